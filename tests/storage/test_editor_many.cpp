// Several records changed at once through the editor, against a real database: all of them or
// none, and one undo step that takes them all back to their places and makes them all again.
#include "BinFixture.h"
#include "uDirectoryEditor.h"

namespace {

class EditorMany : public BinFixture {
protected:
    TDirectoryEditor editor;
    Tree t{};
    void SetUp() override { t = Build(); }
};

} // namespace

TEST_F(EditorMany, DeleteManyIsOneStep) {
    const std::vector<std::string> before = Snapshot();
    const std::vector<std::string> shown = Folder(t.F);
    const auto deleted = editor.DeleteMany({t.A, t.Y}, "2", t.F, t.X);
    ASSERT_TRUE(deleted.Done) << deleted.Failure.Text;
    EXPECT_EQ(deleted.FocusId, t.X);
    EXPECT_EQ(Parent(t.A), DirectoryBinId);
    EXPECT_EQ(Parent(t.Y), DirectoryBinId);
    EXPECT_EQ(Parent(t.B), t.A);
    const std::vector<std::string> inBin = Snapshot();

    const auto undone = editor.Undo();
    ASSERT_TRUE(undone.Done) << undone.Failure.Text;
    EXPECT_EQ(undone.Description, "2");
    EXPECT_EQ(undone.FolderId, t.F);
    // Back in their places, the folder's order as it was.
    EXPECT_EQ(Folder(t.F), shown);
    EXPECT_FALSE(editor.CanUndo());
    ASSERT_TRUE(editor.Redo().Done);
    EXPECT_EQ(Snapshot(), inBin);
    ASSERT_TRUE(editor.Undo().Done);
    EXPECT_EQ(Folder(t.F), shown);
    // The bin's notes are gone with the records' return: everything is as it was.
    std::vector<std::string> now = Snapshot();
    std::erase_if(now, [](const std::string& row) { return row.rfind("bin:", 0) == 0; });
    EXPECT_EQ(now, before);
}

TEST_F(EditorMany, ARefusedRecordLeavesAllInPlace) {
    // Y is in the bin already: deleting it again is refused, and A must not go either.
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.Y));
    const std::vector<std::string> before = Snapshot();
    const auto outcome = editor.DeleteMany({t.A, t.Y}, "2", t.F, t.X);
    EXPECT_FALSE(outcome.Done);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(editor.CanUndo());
}

TEST_F(EditorMany, MoveManyKeepsTheirOrderAndIsOneStep) {
    const std::vector<std::string> before = Snapshot();
    // X and Y after B in A: X among A's folders after B, Y after X, which for an entry is first
    // among the entries.
    const auto moved = editor.MoveMany({t.X, t.Y}, t.A, t.B, "2", t.F, t.X);
    ASSERT_TRUE(moved.Done) << moved.Failure.Text;
    EXPECT_EQ(Folder(t.A), (std::vector<std::string>{"B|100|", "X|200|", "Y|300|", "E|400|"}));
    EXPECT_EQ(Folder(t.F), std::vector<std::string>{"A|100|"});
    ASSERT_TRUE(editor.Undo().Done);
    EXPECT_EQ(Snapshot(), before);
    ASSERT_TRUE(editor.Redo().Done);
    EXPECT_EQ(Folder(t.A), (std::vector<std::string>{"B|100|", "X|200|", "Y|300|", "E|400|"}));
}

TEST_F(EditorMany, AMoveRefusedForOneMovesNone) {
    const std::vector<std::string> before = Snapshot();
    // A cannot go into its own subfolder B: Y, first in the list, stays too.
    const auto outcome = editor.MoveMany({t.Y, t.A}, t.B, DirectoryPlaceLast, "2", t.F, 0);
    EXPECT_FALSE(outcome.Done);
    EXPECT_EQ(outcome.Failure.Kind, TFailureKind::Refused);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(editor.CanUndo());
}

TEST_F(EditorMany, SeveralCutArePastedTogether) {
    editor.CutMany({t.X, t.Y}, "2");
    EXPECT_EQ(editor.CutIds(), (std::vector<int>{t.X, t.Y}));
    const auto pasted = editor.Paste(t.G, DirectoryPlaceLast, 0);
    ASSERT_TRUE(pasted.Done) << pasted.Failure.Text;
    EXPECT_TRUE(editor.CutIds().empty());
    EXPECT_EQ(Parent(t.X), t.G);
    EXPECT_EQ(Parent(t.Y), t.G);
    ASSERT_TRUE(editor.Undo().Done);
    EXPECT_EQ(Parent(t.X), t.F);
    EXPECT_EQ(Parent(t.Y), t.F);
}
