// Records with their subtrees as a nested list, read from a real embedded database file.
#include "TestDatabase.h"
#include "codec/Codec.h"
#include "uDBDirectoryExchange.h"
#include "uDBDirectoryOutline.h"

#include <gtest/gtest.h>

namespace {

std::string W(const char* utf8) {
    return utf8;
}

// The outline as the plain list writes it, with descriptions, in UTF-8.
std::string Written(const TKvOutline& outline) {
    return codec::ToQt(KvOutlineText(outline, true, TKvListMarks::Bullets)).toStdString();
}

class Outline : public ::testing::Test {
protected:
    TestDatabase db;
    int plan = 0, inner = 0, lone = 0;

    void SetUp() override {
        // Stored out of the window's order on purpose: entries before folders, positions
        // reversed; a description longer than fits within a row.
        plan = db.AddRecord(0, W("План"), true, 0, W("Описание плана"));
        db.AddRecord(plan, W("Вторая"), false, 200);
        db.AddRecord(plan, W("Первая"), false, 100, std::string(3000, 'x'));
        inner = db.AddRecord(plan, W("Вложенная"), true, 300);
        db.AddRecord(inner, W("Глубже"), false, 0);
        lone = db.AddRecord(0, W("Одна"), false, 100, W("Строка 1\r\nСтрока 2"));
    }
};

} // namespace

TEST_F(Outline, RecordsWithSubtreesInTheWindowsOrder) {
    TKvOutline outline;
    ASSERT_TRUE(TDBDirectoryOutlineCmd::Run({{lone, false}, {plan, false}}, outline));
    EXPECT_EQ(Written(outline), "Одна\r\n\tСтрока 1\r\n\tСтрока 2\r\n"
                                "План\r\n\tОписание плана\r\n"
                                "\tВложенная\r\n\t\tГлубже\r\n"
                                "\tПервая\r\n\t\t" +
                                    std::string(3000, 'x') + "\r\n\tВторая\r\n");
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_TRUE(outline[1].IsFolder);
    EXPECT_TRUE(outline[1].Items[0].IsFolder);
    EXPECT_FALSE(outline[1].Items[1].IsFolder);
}

TEST_F(Outline, AFoldersContentAlone) {
    TKvOutline outline;
    ASSERT_TRUE(TDBDirectoryOutlineCmd::Run({{plan, true}}, outline));
    const std::string start = "Вложенная\r\n\tГлубже\r\nПервая\r\n";
    EXPECT_EQ(Written(outline).substr(0, start.size()), start);
    TKvOutline top;
    ASSERT_TRUE(TDBDirectoryOutlineCmd::Run({{0, true}}, top));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(codec::ToQt(top[0].Title).toStdString(), "План");
}

TEST_F(Outline, AGoneRecordGivesNothing) {
    TKvOutline outline;
    db.ExecSQL("DELETE FROM directory WHERE idd = " + std::to_string(lone));
    const TDBResult read = TDBDirectoryOutlineCmd::Run({{plan, false}, {lone, false}}, outline);
    EXPECT_FALSE(read);
    EXPECT_TRUE(outline.empty());
    EXPECT_EQ(read.Failure.Kind, TFailureKind::Refused);
}
