// Sections through the exchange text against a real embedded database file: export, import,
// and the import's all-or-nothing failures.
#include "TestDatabase.h"
#include "TestResult.h"
#include "codec/Codec.h"
#include "uDBDirectoryBin.h"
#include "uDBDirectoryExchange.h"
#include "uKvCSV.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

std::string W(const char* utf8) {
    return std::string(utf8);
}

class Exchange : public ::testing::Test {
protected:
    TestDatabase db;

    // Every row of the table, Ids included, in Id order.
    Lines Snapshot() {
        return db.Rows("SELECT idd, id_parent, order_position, title, description, kind, flags "
                       "FROM directory ORDER BY idd");
    }

    // The record and everything below it without Ids: one text per record, depth first,
    // children by order position.
    void Subtree(int id, int depth, Lines& out, std::vector<int>* ids = nullptr) {
        TDirectory r;
        r.Id = id;
        ASSERT_TRUE(TDBDirectoryReadCmd::Run(r));
        out.push_back(std::to_string(depth) + "|" + r.Title + "|" +
                      std::to_string(r.OrderPosition) + "|" + std::to_string(r.Flags) + "|" +
                      (r.IsFolder ? "folder" : "entry") + "|" + r.Description);
        if (ids) ids->push_back(id);
        for (int child : Children(id))
            Subtree(child, depth + 1, out, ids);
    }

    std::vector<int> Children(int id) {
        fb::Transaction tr(&db.DB());
        tr.Params() = ReadTransactionParams();
        fb::Query q(&db.DB(), &tr);
        q.SetSQL("SELECT idd FROM directory WHERE id_parent = :p ORDER BY order_position, idd");
        q.Param("p").AsInteger(id);
        tr.StartTransaction();
        std::vector<int> children;
        for (q.Open(); !q.Eof(); q.Next())
            children.push_back(q.Field("IDD").AsInteger());
        tr.Commit();
        return children;
    }

    // What the window puts on the clipboard, cut into lines as the window cuts it again.
    Lines ExportText(const TDirectory& record) {
        Lines lines;
        EXPECT_TRUE(TDBDirectoryExportCmd::Run(record, 0, lines));
        lines.insert(lines.begin(), DirectoryExchangeHeader);
        return SplitLines(JoinLines(lines));
    }

    TDirectory Read(int id) {
        TDirectory r;
        r.Id = id;
        EXPECT_TRUE(TDBDirectoryReadCmd::Run(r));
        return r;
    }

    int Count() { return db.QueryInt("SELECT COUNT(*) FROM directory"); }
    int IdOf(const std::string& title) {
        return db.QueryInt("SELECT idd FROM directory WHERE title = '" + title + "'");
    }
    int ParentOf(const std::string& title) {
        return db.QueryInt("SELECT id_parent FROM directory WHERE title = '" + title + "'");
    }
};

} // namespace

TEST_F(Exchange, SectionComesBackUnderAnotherFolderWithNewIds) {
    const int section =
        db.AddRecord(0, W("Раздел «Алгебра»"), true, 300, W("Описание\r\nв две строки"), 7);
    db.AddRecord(section, "", false, 0, W("запись без названия"), 1);
    const int sub = db.AddRecord(section, W("  пробелы с обеих сторон  "), true, 100,
                                 "\ttabs at both ends\t", -3);
    db.AddRecord(sub, "say \"hi\"", false, 50, "a\tb \"quoted\"", 0);
    const int deep = db.AddRecord(sub, "tab\tinside", true, 250, "ends with a quote\"\r\nnext");
    db.AddRecord(deep, W("Ярославль"), false, 0, "\r\n\r\nblank lines first\r\n", 2);
    db.AddRecord(section, "\"", false, 200, " ");
    const int target = db.AddRecord(0, "Target", true, 400);
    db.AddRecord(target, "Already there", false, 0);

    Lines before;
    std::vector<int> sourceIds;
    Subtree(section, 0, before, &sourceIds);
    ASSERT_EQ(before.size(), 7u);
    const Lines untouched = Snapshot();

    std::string error;
    int imported = 0;
    ASSERT_TRUE(
        TDBDirectoryImportCmd::Run(ExportText(Read(section)), target, nullptr, &error, &imported))
        << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(imported, 7);

    const std::vector<int> children = Children(target);
    ASSERT_EQ(children.size(), 2u);
    const int copy = children[1] == IdOf("Already there") ? children[0] : children[1];
    Lines after;
    std::vector<int> copyIds;
    Subtree(copy, 0, after, &copyIds);
    // The section's own record takes its place in the target: the first of its folders, after
    // the way back up.
    Lines expected = before;
    expected[0].replace(expected[0].find("|300|"), 5, "|100|");
    EXPECT_EQ(after, expected);
    for (int id : copyIds)
        EXPECT_EQ(std::count(sourceIds.begin(), sourceIds.end(), id), 0) << id;
    // The source is as it was; only the new rows were added, and the target renumbered around
    // the section.
    EXPECT_EQ(Read(IdOf("Already there")).OrderPosition, 200);
    const Lines now = Snapshot();
    EXPECT_EQ(now.size(), untouched.size() + 7);
    for (const std::string& row : untouched) {
        if (row.find("Already there") != std::string::npos) continue;
        EXPECT_EQ(std::count(now.begin(), now.end(), row), 1) << row;
    }
}

TEST_F(Exchange, ExportWalksDepthFirstByOrderPosition) {
    const int top = db.AddRecord(0, "Top", true, 0, "", 4);
    // Stored out of order: the walk follows the positions, folders and entries mixed.
    const int second = db.AddRecord(top, "Second", false, 200);
    const int first = db.AddRecord(top, "First", true, 100, W("Текст"));
    db.AddRecord(first, "Inner", false, 0);
    (void)second;

    Lines lines;
    ASSERT_TRUE(TDBDirectoryExportCmd::Run(Read(top), 0, lines));
    EXPECT_EQ(lines, (Lines{"Top\t0\t4\t1\t\"\"", "\tFirst\t100\t0\t1\t" + W("Текст"),
                            "\t\tInner\t0\t0\t0\t\"\"", "\tSecond\t200\t0\t0\t\"\""}));

    Lines entry;
    ASSERT_TRUE(TDBDirectoryExportCmd::Run(Read(second), 0, entry));
    EXPECT_EQ(entry, (Lines{"Second\t200\t0\t0\t\"\""}));

    // The parent entry of a folder list carries the folder's Id: its line, then the folder's
    // content one level deeper. The record's own line comes from the record as given.
    auto up = TDirectory::CreateFolder(top);
    up->Title = ParentEntryTitle;
    Lines content;
    ASSERT_TRUE(TDBDirectoryExportCmd::Run(*up, 0, content));
    ASSERT_EQ(content.size(), 4u);
    EXPECT_EQ(content[0], "...\t0\t0\t1\t\"\"");
    EXPECT_EQ(content[1], "\tFirst\t100\t0\t1\t" + W("Текст"));
}

TEST_F(Exchange, ExportStopsAtARecordAlreadyWritten) {
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (1, 2, 'a', 1)");
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (2, 1, 'b', 1)");
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (3, 2, 'c', 0)");
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (4, 4, 'self', 1)");
    Lines lines;
    ASSERT_TRUE(TDBDirectoryExportCmd::Run(Read(1), 0, lines));
    EXPECT_EQ(lines, (Lines{"a\t0\t0\t1\t\"\"", "\tb\t0\t0\t1\t\"\"", "\t\tc\t0\t0\t0\t\"\""}));
    Lines self;
    ASSERT_TRUE(TDBDirectoryExportCmd::Run(Read(4), 0, self));
    EXPECT_EQ(self, (Lines{"self\t0\t0\t1\t\"\""}));
}

// Text as directories wrote it before titles and descriptions were quoted on every occasion:
// unquoted fields, empty descriptions as nothing after the last tab, no multi-line fields.
TEST_F(Exchange, OldStyleTextImportsAsBefore) {
    const Lines text = SplitLines(W("#TALVER-DIRECTORY-EXCHANGE#\r\n"
                                    "Раздел\t0\t5\t1\tОписание раздела\r\n"
                                    "\tЗапись 1\t100\t0\t0\t\r\n"
                                    "\tПодраздел\t200\t0\t1\t\"С \"\"кавычками\"\" и\tтабом\"\r\n"
                                    "\t\tВложенная\t0\t9\t0\ttext \"as is\"\r\n"
                                    "\tЗапись 2\t300\tx\tTRUE\r\n"
                                    "\t\t700\t0\t1\tempty title\r\n"));
    const int target = db.AddRecord(0, "Target", true, 0);
    int imported = 0;
    ASSERT_TRUE(TDBDirectoryImportCmd::Run(text, target, nullptr, nullptr, &imported));
    EXPECT_EQ(imported, 6);

    const TDirectory section = Read(IdOf(W("Раздел")));
    EXPECT_EQ(section.ParentId, target);
    EXPECT_EQ(section.Flags, 5);
    EXPECT_TRUE(section.IsFolder);
    EXPECT_EQ(section.Description, W("Описание раздела"));

    const TDirectory first = Read(IdOf(W("Запись 1")));
    EXPECT_EQ(first.ParentId, section.Id);
    EXPECT_EQ(first.OrderPosition, 100);
    EXPECT_FALSE(first.IsFolder);
    EXPECT_EQ(first.Description, "");

    const TDirectory sub = Read(IdOf(W("Подраздел")));
    EXPECT_EQ(sub.ParentId, section.Id);
    EXPECT_EQ(sub.Description, W("С \"кавычками\" и\tтабом"));
    const TDirectory inner = Read(IdOf(W("Вложенная")));
    EXPECT_EQ(inner.ParentId, sub.Id);
    EXPECT_EQ(inner.Flags, 9);
    EXPECT_EQ(inner.Description, "text \"as is\"");

    const TDirectory second = Read(IdOf(W("Запись 2")));
    EXPECT_EQ(second.ParentId, section.Id);
    EXPECT_EQ(second.Flags, 0) << "not a number reads as 0";
    EXPECT_TRUE(second.IsFolder) << "the word True in any letter case";

    // An empty title written unquoted: the line reads one level too deep and its fields move
    // up by one, exactly as such text always read.
    const TDirectory shifted = Read(IdOf("700"));
    EXPECT_EQ(shifted.ParentId, second.Id);
    EXPECT_EQ(shifted.OrderPosition, 0);
    EXPECT_EQ(shifted.Flags, 1);
    EXPECT_FALSE(shifted.IsFolder) << "\"empty title\" is no Boolean";
    EXPECT_EQ(shifted.Description, "");
}

TEST_F(Exchange, LevelsTakeTheParentLastSetForThem) {
    const Lines text = {DirectoryExchangeHeader, "A\t0\t0\t1",     "\tB\t0\t0\t1",
                        "\t\tC\t0\t0\t0",        "\tD\t100\t0\t1", "\t\t\tE\t0\t0\t0"};
    int imported = 0;
    ASSERT_TRUE(TDBDirectoryImportCmd::Run(text, 0, nullptr, nullptr, &imported));
    EXPECT_EQ(imported, 5);
    EXPECT_EQ(ParentOf("A"), 0);
    EXPECT_EQ(ParentOf("B"), IdOf("A"));
    EXPECT_EQ(ParentOf("C"), IdOf("B"));
    EXPECT_EQ(ParentOf("D"), IdOf("A"));
    EXPECT_EQ(ParentOf("E"), IdOf("D")) << "a level-3 line right after a level-1 line";
}

TEST_F(Exchange, ImportTakesLevelsUpToOneHundred) {
    Lines text = {DirectoryExchangeHeader};
    for (int level = 0; level <= DirectoryExchangeMaxLevel; ++level)
        text.push_back(std::string(size_t(level), '\t') + "L" + std::to_string(level));
    ASSERT_TRUE(TDBDirectoryImportCmd::Run(text, 0));
    EXPECT_EQ(ParentOf("L100"), IdOf("L99"));
}

// Empty lines after the last record (as a clipboard often carries) are harmless; an empty line
// with records after it would cut the section short, so the text is refused at that line.
TEST_F(Exchange, EmptyLinesOnlyAtTheEnd) {
    struct Case {
        const char* name;
        Lines text;
        int imported;
        std::string error;
    };
    const Case cases[] = {
        {"at the end", {DirectoryExchangeHeader, "A\t0\t0\t1", "\tB", "", " \t ", ""}, 2, ""},
        {"before records",
         {DirectoryExchangeHeader, "A\t0\t0\t1", "\tB", " \t ", "", "\tC"},
         0,
         W("Строка 4: пустая строка между записями.")},
        {"first line",
         {DirectoryExchangeHeader, "", "A"},
         0,
         W("Строка 2: пустая строка между записями.")},
        {"only empty", {DirectoryExchangeHeader, "", "\t"}, 0, ""},
    };
    for (const Case& c : cases) {
        std::string error = "stale";
        int imported = -1;
        EXPECT_EQ(TDBDirectoryImportCmd::Run(c.text, 0, nullptr, &error, &imported),
                  c.error.empty())
            << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(imported, c.imported) << c.name;
        EXPECT_EQ(Count(), c.imported) << c.name;
        db.ExecSQL("DELETE FROM directory");
    }
}

TEST_F(Exchange, TextThatIsNoExchangeTextImportsNothing) {
    const Lines texts[] = {
        {},
        {DirectoryExchangeHeader},
        {"#talver-directory-exchange#", "A"},
        {DirectoryExchangeHeader + " ", "A"},
        {" " + DirectoryExchangeHeader, "A"},
        {"A\t0\t0\t1", "B\t0\t0\t1"},
    };
    for (const Lines& text : texts) {
        EXPECT_FALSE(IsDirectoryExchangeText(text));
        int imported = -1;
        EXPECT_TRUE(TDBDirectoryImportCmd::Run(text, 0, nullptr, nullptr, &imported));
        EXPECT_EQ(imported, 0);
    }
    EXPECT_TRUE(IsDirectoryExchangeText({DirectoryExchangeHeader, ""}));
    EXPECT_EQ(Count(), 0);
}

// Every failure leaves the database exactly as it was and says why, with the line it met.
TEST_F(Exchange, FailedImportStoresNothingAndSaysWhy) {
    const int target = db.AddRecord(0, "Target", true, 0);
    db.AddRecord(target, "Kept", false, 0, "d");
    db.ExecAsOwner("ALTER TABLE directory ADD CONSTRAINT ck_no_boom CHECK (title <> 'boom')");
    const Lines before = Snapshot();

    struct Case {
        const char* name;
        Lines text;
        std::string reason;
    };
    const Case cases[] = {
        {"malformed",
         {DirectoryExchangeHeader, "Top\t0\t0\t1", "\tGood\t0\t0\t0", "\t\"Bad title\t100\t0\t0",
          "\tAfter\t200\t0\t0"},
         W("Строка 4: поле в кавычках не закрыто.")},
        {"save fails part-way",
         {DirectoryExchangeHeader, "Top\t0\t0\t1", "\tOne", "\t\tTwo", "\tboom", "\tLast"},
         W("Строка 5: не удалось сохранить запись в базе данных.")},
        {"first line too deep for the next",
         {DirectoryExchangeHeader, "\tTop\t0\t0\t1", "Shallower"},
         W("Строка 3: уровень вложенности записи не соответствует предыдущим строкам: нет "
           "раздела, в который её поместить.")},
        {"deeper than one hundred",
         {DirectoryExchangeHeader, "Top", std::string(101, '\t') + "Deep"},
         W("Строка 3: уровень вложенности записи больше 100.")},
        {"first line deeper than one hundred",
         {DirectoryExchangeHeader, std::string(101, '\t') + "Deep"},
         W("Строка 2: уровень вложенности записи больше 100.")},
    };
    for (const Case& c : cases) {
        std::string error = "stale";
        int imported = -1;
        EXPECT_FALSE(TDBDirectoryImportCmd::Run(c.text, target, nullptr, &error, &imported))
            << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
        EXPECT_EQ(imported, 0) << c.name;
        EXPECT_EQ(Snapshot(), before) << c.name;
    }
}

TEST_F(Exchange, FailedGeneratorDrawStoresNothing) {
    db.ExecAsOwner("DROP SEQUENCE gen_directory_id");
    ASSERT_EQ(NextGeneratorValue("GEN_DIRECTORY_ID"), -1);
    std::string error;
    EXPECT_FALSE(
        TDBDirectoryImportCmd::Run({DirectoryExchangeHeader, "A", "\tB"}, 0, nullptr, &error));
    EXPECT_EQ(error, W("Строка 2: не удалось получить номер для новой записи."));
    EXPECT_EQ(Count(), 0);
}

// With a caller's transaction the import writes into it and leaves ending it to the caller.
TEST_F(Exchange, ImportInACallersTransaction) {
    fb::Transaction outer(&db.DB());
    outer.Params() = WriteTransactionParams();
    ASSERT_TRUE(TDBDirectoryImportCmd::Run({DirectoryExchangeHeader, "A", "\tB"}, 0, &outer));
    EXPECT_TRUE(outer.InTransaction());
    EXPECT_EQ(Count(), 0) << "nothing committed yet";
    outer.Commit();
    EXPECT_EQ(Count(), 2);
}

TEST_F(Exchange, WindowReportsRecordsBelowTheSectionsOwnRecord) {
    const int folder = db.AddRecord(0, W("Алгебра"), true, 0);
    const Lines text = {DirectoryExchangeHeader, "Folder\t0\t0\t1", "\tOne", "\tTwo", "\tThree"};
    int imported = 0;
    ASSERT_TRUE(TDBDirectoryImportCmd::Run(text, folder, nullptr, nullptr, &imported));
    EXPECT_EQ(ExchangeImportedMessage(folder, W("Алгебра"), imported),
              W("Импорт в раздел \"Алгебра\" завершен. \r\nИмпортировано записей: 3"));
    EXPECT_EQ(ExchangeImportedMessage(0, "", imported),
              W("Импорт завершен. \r\nИмпортировано записей: 3"));
}

// Long descriptions travel whole; a title longer than its column refuses the import at its
// line, and nothing is stored.
TEST_F(Exchange, LongTextImportsWholeOrIsRefused) {
    const size_t sizes[] = {65536 + 10, 1024 * 1024};
    for (const size_t size : sizes) {
        std::string text;
        for (size_t i = 0; i < size; ++i)
            text.push_back(char('a' + i % 26));
        std::string error;
        int imported = 0;
        ASSERT_TRUE(TDBDirectoryImportCmd::Run({DirectoryExchangeHeader, "Long\t0\t0\t0\t" + text},
                                               0, nullptr, &error, &imported))
            << error;
        EXPECT_EQ(imported, 1);
        EXPECT_TRUE(Read(IdOf("Long")).Description == text) << size;
        db.ExecSQL("DELETE FROM directory");

        const TDBResult refused = TDBDirectoryImportCmd::Run(
            {DirectoryExchangeHeader, "Top\t0\t0\t1", "\t" + text + "\t0\t0\t0\tdescription"}, 0,
            nullptr, &error, &imported);
        EXPECT_FALSE(refused);
        EXPECT_EQ(error, W("Строка 3: ") + DirectoryTitleTooLongMessage()) << size;
        EXPECT_EQ(refused.Failure.Text, error);
        EXPECT_EQ(Count(), 0);
    }
}

// A title's length counts characters, whatever their length in UTF-8: as long as the column, of
// characters of two, three and four bytes, it imports; one more refuses the import at its line.
TEST_F(Exchange, TitleLengthCountsCharacters) {
    for (const char* character : {"ж", "≤", "😀"}) {
        std::string title;
        for (int i = 0; i < DirectoryTitleLength; ++i)
            title += character;
        std::string error;
        int imported = 0;
        ASSERT_TRUE(TDBDirectoryImportCmd::Run({DirectoryExchangeHeader, title + "\t0\t0\t0\t"}, 0,
                                               nullptr, &error, &imported))
            << character << ": " << error;
        EXPECT_EQ(db.Rows("SELECT title FROM directory"), std::vector<std::string>{title + "|"});
        db.ExecSQL("DELETE FROM directory");
        EXPECT_FALSE(TDBDirectoryImportCmd::Run(
            {DirectoryExchangeHeader, "Top\t0\t0\t1", "\t" + title + character + "\t0\t0\t0\t"}, 0,
            nullptr, &error, &imported));
        EXPECT_EQ(error, "Строка 3: " + DirectoryTitleTooLongMessage()) << character;
        EXPECT_EQ(Count(), 0);
    }
}

// An import that meets a row already stored under an Id the generator hands out fails as a
// whole instead of overwriting it; once the generator is brought past the stored Ids the same
// text imports.
TEST_F(Exchange, ImportNeverOverwritesAnExistingRecord) {
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (2, 0, 'stored', 1)");
    const Lines before = Snapshot();
    const Lines text = {DirectoryExchangeHeader, "A\t0\t0\t1", "\tB", "\tC"};
    std::string error;
    const TDBResult refused = TDBDirectoryImportCmd::Run(text, 0, nullptr, &error);
    EXPECT_FALSE(refused);
    EXPECT_EQ(error, W("Строка 3: не удалось сохранить запись в базе данных."));
    EXPECT_NE(refused.Failure.Text.find("PK_DIRECTORY"), std::string::npos) << refused.Failure.Text;
    EXPECT_EQ(Snapshot(), before);

    ASSERT_TRUE(PrepareDirectoryDatabase(db.DB()));
    int imported = 0;
    ASSERT_TRUE(TDBDirectoryImportCmd::Run(text, 0, nullptr, &error, &imported)) << error;
    EXPECT_EQ(imported, 3);
    EXPECT_EQ(Read(2).Title, "stored");
    EXPECT_EQ(ParentOf("C"), IdOf("A"));
}

// A section far deeper than one recursive query reaches (the engine stops at 1,024 levels) is
// written whole, depth first, with no call nesting per level.
TEST_F(Exchange, ExportOfAVeryDeepSection) {
    constexpr int Depth = 20000;
    db.AddChain(Depth);
    Lines lines;
    int lastProgress = 0;
    std::vector<int> reported;
    ASSERT_TRUE(Ok(TDBDirectoryExportCmd::Run(Read(1), 0, lines, nullptr,
                                              [&](int records) { reported.push_back(records); })));
    ASSERT_EQ(lines.size(), size_t(Depth));
    for (const int level : {0, 1, 1023, 1024, 1999, 2000, Depth - 1}) {
        const std::string& line = lines[size_t(level)];
        const size_t tabs = line.find_first_not_of('\t');
        EXPECT_EQ(tabs, size_t(level));
        EXPECT_EQ(line.substr(tabs), "L" + std::to_string(level + 1) + "\t0\t0\t1\t\"\"");
    }
    ASSERT_EQ(reported.size(), size_t(Depth / DirectoryProgressStep));
    for (const int records : reported) {
        EXPECT_EQ(records, lastProgress + DirectoryProgressStep);
        lastProgress = records;
    }
}

// Whatever part of the section cannot be read, the export as a whole fails and appends
// nothing, so no partial section is ever handed on as if it were complete. A row whose title
// cannot be computed stands for a damaged read: the engine raises while the rows are fetched.
TEST_F(Exchange, ExportFailsWholeWhenAnyPartCannotBeRead) {
    db.AddChain(1100);
    db.AddRecord(1, "sibling", false, 100);
    // The structure changes below must reach the statements of the connection the export uses.
    db.DB().Close();
    db.OpenAsOwner(db.DB());
    const TDirectory top = Read(1);
    db.ExecSQL("ALTER TABLE directory DROP title");
    db.ExecSQL("ALTER TABLE directory ADD title COMPUTED BY ('T' || idd)");
    Lines whole;
    ASSERT_TRUE(Ok(TDBDirectoryExportCmd::Run(top, 0, whole)));
    ASSERT_EQ(whole.size(), 1101u);

    const int brokenIds[] = {3, 1050, 1100};
    for (const int broken : brokenIds) {
        db.ExecSQL(
            "ALTER TABLE directory ALTER title COMPUTED BY (IIF(idd = " + std::to_string(broken) +
            ", CAST(CAST('x' || idd AS INTEGER) AS VARCHAR(20)), 'T' || idd))");
        Lines lines = {"kept"};
        const TDBResult exported = TDBDirectoryExportCmd::Run(top, 0, lines);
        EXPECT_FALSE(exported) << broken;
        EXPECT_EQ(lines, Lines{"kept"}) << broken;
        EXPECT_FALSE(exported.Failure.Text.empty()) << broken;
    }
}

// The import tells how many records it has stored every DirectoryProgressStep records.
TEST_F(Exchange, ImportTellsItsProgress) {
    Lines text = {DirectoryExchangeHeader, "Top\t0\t0\t1"};
    for (int i = 1; i < 1200; ++i)
        text.push_back("\tE" + std::to_string(i) + "\t" + std::to_string(i * 100));
    std::vector<int> reported;
    int imported = 0;
    ASSERT_TRUE(TDBDirectoryImportCmd::Run(text, 0, nullptr, nullptr, &imported,
                                           [&](int records) { reported.push_back(records); }));
    EXPECT_EQ(imported, 1200);
    EXPECT_EQ(reported, (std::vector<int>{500, 1000}));
    EXPECT_EQ(ParentOf("E1199"), IdOf("Top"));
}

// A stop requested while the text is read, while its records are stored, or after the last one
// but before the commit takes the import back whole: nothing of it stays, and it says why.
TEST_F(Exchange, AStoppedImportStoresNothing) {
    const int kept = db.AddRecord(0, "kept", true, 0);
    db.AddRecord(kept, "inside", false, 100, "text");
    const Lines before = Snapshot();
    Lines text = {DirectoryExchangeHeader, "Top\t0\t0\t1"};
    for (int i = 1; i < 1000; ++i)
        text.push_back("\tE" + std::to_string(i) + "\t" + std::to_string(i * 100));
    // When the stop comes: 0 before anything, else at that report of progress (1000: the last).
    for (const int at : {0, 500, 1000}) {
        std::stop_source stop;
        if (at == 0) stop.request_stop();
        std::string error;
        int imported = -1;
        std::vector<int> made = {-1};
        EXPECT_FALSE(TDBDirectoryImportCmd::Run(
            text, kept, nullptr, &error, &imported,
            [&](int records) {
                if (records == at) stop.request_stop();
            },
            &made, stop.get_token()))
            << at;
        EXPECT_EQ(error, DirectoryStoppedMessage()) << at;
        EXPECT_EQ(imported, 0) << at;
        EXPECT_EQ(made, std::vector<int>()) << at;
        EXPECT_EQ(Snapshot(), before) << at;
    }
    // Not stopped, the same text is stored whole.
    int imported = 0;
    ASSERT_TRUE(TDBDirectoryImportCmd::Run(text, kept, nullptr, nullptr, &imported));
    EXPECT_EQ(imported, 1000);
}

// A stop requested while the section is read from the database or while its lines are written
// appends nothing.
TEST_F(Exchange, AStoppedExportAppendsNothing) {
    const int top = db.AddRecord(0, "Top", true, 0);
    for (int i = 1; i <= 1200; ++i)
        db.AddRecord(top, "E" + std::to_string(i), false, i * 100);
    for (const int at : {0, 500}) {
        std::stop_source stop;
        if (at == 0) stop.request_stop();
        Lines lines = {"kept"};
        const TDBResult exported = TDBDirectoryExportCmd::Run(
            Read(top), 0, lines, nullptr,
            [&](int records) {
                if (records == at) stop.request_stop();
            },
            stop.get_token());
        EXPECT_FALSE(exported) << at;
        EXPECT_EQ(lines, Lines{"kept"}) << at;
        EXPECT_EQ(exported.Failure.Text, DirectoryStoppedMessage()) << at;
    }
}

// Each folder's records in the text follow their positions as stored, folders and entries mixed;
// a section imported and exported again gives the same lines (its own record's line aside,
// whose position is the place it took).
TEST_F(Exchange, ExportKeepsTheStoredOrderOfFoldersAndEntries) {
    const int top = db.AddRecord(0, "Top", true, 0);
    db.AddRecord(top, "Late folder", true, 300);
    db.AddRecord(top, "Early entry", false, 100);
    const int middle = db.AddRecord(top, "Middle folder", true, 200);
    db.AddRecord(middle, "Inner entry", false, 0);
    db.AddRecord(middle, "Inner folder", true, 100);
    db.AddRecord(top, "Last entry", false, 400);
    Lines lines;
    ASSERT_TRUE(TDBDirectoryExportCmd::Run(Read(top), 0, lines));
    const Lines expected = {"Top\t0\t0\t1\t\"\"",
                            "\tEarly entry\t100\t0\t0\t\"\"",
                            "\tMiddle folder\t200\t0\t1\t\"\"",
                            "\t\tInner entry\t0\t0\t0\t\"\"",
                            "\t\tInner folder\t100\t0\t1\t\"\"",
                            "\tLate folder\t300\t0\t1\t\"\"",
                            "\tLast entry\t400\t0\t0\t\"\""};
    EXPECT_EQ(lines, expected);

    const int target = db.AddRecord(0, "Target", true, 100);
    Lines text = lines;
    text.insert(text.begin(), DirectoryExchangeHeader);
    ASSERT_TRUE(TDBDirectoryImportCmd::Run(text, target));
    const std::vector<int> copies = Children(target);
    ASSERT_EQ(copies.size(), 1u);
    Lines again;
    ASSERT_TRUE(TDBDirectoryExportCmd::Run(Read(copies[0]), 0, again));
    Lines expectedAgain = expected;
    expectedAgain[0] = "Top\t100\t0\t1\t\"\"";
    EXPECT_EQ(again, expectedAgain);
}

// A line followed by deeper lines receives them: it is stored as a folder, whatever kind it
// gives, so that no record is stored under an entry.
TEST_F(Exchange, ALineWithDeeperLinesIsStoredAsAFolder) {
    const Lines text = {DirectoryExchangeHeader, "A\t0\t0\t0",   "\tB\t0\t0\t0",
                        "\t\t\tC\t0\t0\t0",      "\tD\t0\t0\t0", "E\t0\t0\tFALSE"};
    ASSERT_TRUE(TDBDirectoryImportCmd::Run(text, 0));
    const struct {
        const char* title;
        int kind;
        const char* parent;
    } expected[] = {
        {"A", 1, nullptr}, {"B", 1, "A"}, {"C", 0, "B"}, {"D", 0, "A"}, {"E", 0, nullptr}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.title);
        EXPECT_EQ(
            db.QueryInt(std::string("SELECT kind FROM directory WHERE title = '") + e.title + "'"),
            e.kind);
        EXPECT_EQ(ParentOf(e.title), e.parent ? IdOf(e.parent) : 0);
    }
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory d WHERE EXISTS (SELECT 1 FROM "
                          "directory c WHERE c.id_parent = d.idd) AND d.kind <> 1"),
              0);
}

// The section's own records go last of their kind in the folder that receives them, whatever
// position their lines carry, and the folder is renumbered: no two records share a place.
TEST_F(Exchange, AnImportedSectionGoesLastOfItsKind) {
    struct Case {
        const char* name;
        bool inFolder;
    };
    for (const Case c : {Case{"top level", false}, Case{"folder", true}}) {
        SCOPED_TRACE(c.name);
        db.ExecSQL("DELETE FROM directory");
        const int target = c.inFolder ? db.AddRecord(0, "Target", true, 0) : 0;
        db.AddRecord(target, "Folder 1", true, 0);
        db.AddRecord(target, "Folder 2", true, 100);
        db.AddRecord(target, "Entry 1", false, 0);
        db.AddRecord(target, "Entry 2", false, 100);
        const Lines text = {DirectoryExchangeHeader, "New folder\t0\t0\t1", "\tInside\t0\t0\t0",
                            "New entry\t0\t0\t0"};
        ASSERT_TRUE(TDBDirectoryImportCmd::Run(text, target));
        const int first = c.inFolder ? 100 : 0;
        const struct {
            const char* title;
            int position;
        } expected[] = {{"Folder 1", first},
                        {"Folder 2", first + 100},
                        {"New folder", first + 200},
                        {"Entry 1", first + 300},
                        {"Entry 2", first + 400},
                        {"New entry", first + 500},
                        {"Inside", 0}};
        for (const auto& e : expected)
            EXPECT_EQ(Read(IdOf(e.title)).OrderPosition, e.position) << e.title;
    }
}

// The folder shown when the import began may be gone, in the bin, an entry by now, or being
// changed by another user: nothing is stored under it then.
TEST_F(Exchange, AnImportIntoWhatIsNoLongerAFolderStoresNothing) {
    const Lines text = {DirectoryExchangeHeader, "Section\t0\t0\t1", "\tInside\t0\t0\t0"};
    struct Case {
        const char* name;
        std::function<int(TestDatabase&)> target;
    };
    std::unique_ptr<fb::Attachment> other;
    std::unique_ptr<fb::Transaction> changing;
    const Case cases[] = {
        {"an entry", [](TestDatabase& d) { return d.AddRecord(0, "Entry", false, 0); }},
        {"a folder that is gone", [](TestDatabase&) { return 99999; }},
        {"a folder in the bin",
         [](TestDatabase& d) {
             const int id = d.AddRecord(0, "Binned", true, 0);
             EXPECT_TRUE(TDBDirectoryDeleteCmd::Run(id));
             return id;
         }},
        {"a folder another user is making an entry",
         [&](TestDatabase& d) {
             const int id = d.AddRecord(0, "Changing", true, 0);
             other = d.Connect();
             changing = std::make_unique<fb::Transaction>(other.get());
             changing->Params() = WriteTransactionParams();
             fb::Query q(other.get(), changing.get());
             q.SetSQL("UPDATE directory SET kind = 0 WHERE idd = " + std::to_string(id));
             changing->StartTransaction();
             q.ExecSQL();
             return id;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int target = c.target(db);
        const int before = Count();
        std::string error;
        EXPECT_FALSE(TDBDirectoryImportCmd::Run(text, target, nullptr, &error));
        EXPECT_FALSE(error.empty());
        if (changing) {
            changing->Commit();
            changing.reset();
        }
        EXPECT_EQ(Count(), before);
        EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory WHERE title = 'Inside'"), 0);
    }
}
