/*
 * Checks a list of directory records: Renumber derives positions from the index in steps of 100,
 * ChainText joins the titles into a path, and Move changes the order. The list takes ownership of
 * each record added and hands back a plain pointer to it.
 */
#include "uDirectory.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TDirectory> Record(const std::string& title, int position) {
    auto r = std::make_unique<TDirectory>();
    r->Title = title;
    r->OrderPosition = position;
    return r;
}

} // namespace

// The old values play no part: the third record goes from 250 to 2 * 100 = 200.
TEST(Renumber, TopLevelPositionsFollowTheIndex) {
    TDirectoryList list;
    list.Add(Record("a", 0));
    list.Add(Record("b", 100));
    list.Add(Record("c", 250));
    list.Renumber();
    EXPECT_EQ(list.Items(0)->OrderPosition, 0);
    EXPECT_EQ(list.Items(1)->OrderPosition, 100);
    EXPECT_EQ(list.Items(2)->OrderPosition, 200);
}

// The parent entry keeps its own 55 but still takes up index 0, so the first real record gets 100,
// not 0.
TEST(Renumber, InsideFolderTheParentEntryKeepsIndexZero) {
    TDirectoryList list;
    auto up = TDirectory::CreateFolder(7);
    up->Title = ParentEntryTitle;
    up->OrderPosition = 55;
    list.Add(std::move(up));
    list.Add(Record("x", 0));
    list.Add(Record("y", 100));
    list.Renumber();
    EXPECT_EQ(list.Items(0)->OrderPosition, 55);
    EXPECT_EQ(list.Items(1)->OrderPosition, 100);
    EXPECT_EQ(list.Items(2)->OrderPosition, 200);
}

// Index 1 would give 100, yet the record keeps 999 although CreateFolder did not make it.
TEST(Renumber, StoredRecordTitledThreeDotsIsLeftAlone) {
    TDirectoryList list;
    list.Add(Record("a", 0));
    list.Add(Record("...", 999));
    list.Renumber();
    EXPECT_EQ(list.Items(1)->OrderPosition, 999);
}

// True walks from the last record to the first. Each title has a backslash before it, so an empty
// list gives an empty text.
TEST(ChainText, OrderAndSeparators) {
    TDirectoryList empty;
    EXPECT_EQ(empty.ChainText(true), "");

    TDirectoryList one;
    one.Add(Record("A", 0));
    EXPECT_EQ(one.ChainText(true), "\\A");
    EXPECT_EQ(one.ChainText(false), "\\A");

    TDirectoryList three;
    three.Add(Record("A", 0));
    three.Add(Record("B", 0));
    three.Add(Record("C", 0));
    EXPECT_EQ(three.ChainText(true), "\\C\\B\\A");
    EXPECT_EQ(three.ChainText(false), "\\A\\B\\C");
}

TEST(TDirectory, CreateFolderAndClear) {
    auto f = TDirectory::CreateFolder(42);
    EXPECT_EQ(f->Id, 42);
    EXPECT_TRUE(f->IsFolder);
    EXPECT_EQ(f->Title, "");
    f->Title = "t";
    f->ChildCount = 3;
    f->Clear();
    EXPECT_EQ(f->Id, 0);
    EXPECT_FALSE(f->IsFolder);
    EXPECT_EQ(f->ChildCount, 0);
    EXPECT_EQ(f->Title, "");
}

TEST(TDirectoryList, MoveKeepsOwnership) {
    TDirectoryList list;
    TDirectory* a = list.Add(Record("a", 0));
    TDirectory* b = list.Add(Record("b", 0));
    TDirectory* c = list.Add(Record("c", 0));
    // The target is the index after the move: a, b, c becomes b, c, a. The pointers from Add stay
    // valid.
    list.Move(0, 2);
    EXPECT_EQ(list.Items(0), b);
    EXPECT_EQ(list.Items(1), c);
    EXPECT_EQ(list.Items(2), a);
    EXPECT_EQ(list.IndexOf(a), 2);
}
