// The whole-directory search index, filled directly (no database).
#include "codec/Codec.h"
#include "core/Assertion.h"
#include "uDirectory.h"
#include "uDirectorySearch.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

struct TRow {
    int Id;
    int ParentId;
    bool IsFolder;
    const char* Title;
    const char* Description;
};

TDirectory Record(const TRow& row) {
    TDirectory record;
    record.Id = row.Id;
    record.ParentId = row.ParentId;
    record.IsFolder = row.IsFolder;
    record.Title = std::string(row.Title);
    record.Description = std::string(row.Description);
    return record;
}

void Load(TDirectorySearch& index, const std::vector<TRow>& rows) {
    index.BeginLoad();
    for (const TRow& row : rows)
        index.Update(Record(row));
    index.EndLoad();
}

std::vector<int> Found(const TDirectorySearch& index, const char* textUtf8) {
    const TSearchHits hits = index.Search(std::string(textUtf8));
    std::vector<int> ids;
    for (int i = 0; i < hits.Count(); ++i)
        ids.push_back(index.Result(hits, i).Id);
    return ids;
}

// Math (1) > Algebra (2) > equations (3); a top-level entry with Ё (4); a Latin entry in Math
// (5); the recycle bin's top (6, ID_PARENT -1) with a child (7); a record under a missing parent
// (8); one under an entry (9); two folders whose parents point at each other (10, 11).
const std::vector<TRow> Fixture = {
    {1, 0, true, "Математика", ""},
    {2, 1, true, "Алгебра", ""},
    {3, 2, false, "Решение уравнений", "Линейные и квадратные\r\nСистемы уравнений ab-cd"},
    {4, 0, false, "Ёлка и ежик", ""},
    {5, 1, false, "English Text", "mixed Case"},
    {6, -1, true, "Удалённая алгебра", "уравнения"},
    {7, 6, false, "Уравнение в корзине", ""},
    {8, 999, false, "Потерянное уравнение", ""},
    {9, 3, false, "Уравнение под записью", ""},
    {10, 11, true, "Цикл уравнение", ""},
    {11, 10, true, "Цикл уравнение два", ""},
};

class Search : public ::testing::Test {
protected:
    void SetUp() override { Load(index, Fixture); }
    TDirectorySearch index;
};

} // namespace

TEST_F(Search, TableOfTexts) {
    const struct {
        const char* text;
        std::vector<int> ids;
    } cases[] = {
        {"уравнен", {3}},            // reachable records only
        {"РЕШЕНИЕ", {3}},            // case ignored
        {"елка", {4}},               // stored Ё, typed е
        {"ЁЖИК", {4}},               // stored е, typed Ё
        {"линейные решение", {3}},   // title and description
        {"квадратные СИСТЕМЫ", {3}}, // two lines of the description, any order
        {"english CASE", {5}},       // Latin, both fields
        {"ab-cd", {3}},              // punctuation inside a word
        {"b-c", {3}},                // a word spanning punctuation
        {"алгебра", {2}},            // not the bin's folder
        {"и", {1, 4, 3}},            // folders first, then entries by path
        {"  \t ", {}},               // no words
        {"xyz", {}},                 // no match
        {"решение xyz", {}},         // every word must occur
        {"ение\r\nсист", {3}},       // line breaks in the text split words too
        {"Text\nmixed", {5}},        // a word never spans title and description
        {"textmixed", {}},           //
        {"удалённая", {}},           // the bin's records
        {"корзине", {}},             //
        {"потерянное", {}},          // under a missing parent
        {"записью", {}},             // under an entry
        {"цикл", {}},                // in a cycle of parent links
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(index, c.text), c.ids) << c.text;
}

// Every alphabet Unicode folds is found in any letter case; marks count the characters shown.
TEST(SearchAlphabets, CaseIsIgnoredInEveryAlphabet) {
    TDirectorySearch index;
    Load(index, {{1, 0, false, "Übung: Größe, Leçon ÉLÈVE", "Әлифба Өйрәнү"},
                 {2, 0, false, "x² ≤ √2·π", "H₂SO₄ → 2H⁺, Ω"},
                 {3, 0, false, "Ubung Grosse 2", ""}});
    const struct {
        const char* text;
        std::vector<int> ids;
    } cases[] = {
        {"ÜBUNG größe", {1}},   // German
        {"übung GRÖSSE", {}},   // ß is not SS: one character folds to one
        {"ubung", {3}},         // ü is not u
        {"leçon élève", {1}},   // French
        {"ӘЛИФБА өйРӘНҮ", {1}}, // Tatar
        {"≤ √2", {2}},          // mathematics
        {"h₂so₄ ω", {2}},       // chemistry, Greek
        {"2", {3, 2}},          // ² and ₂ are not 2; "2H" and "√2" hold one
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(index, c.text), c.ids) << c.text;
    const TSearchHits hits = index.Search("лиф РӘН");
    ASSERT_EQ(hits.Count(), 1);
    const TSearchResult r = index.Result(hits, 0);
    EXPECT_EQ(r.DescriptionLine, "Әлифба Өйрәнү");
    EXPECT_EQ(r.LineMarks, (std::vector<TSearchMark>{{1, 3}, {9, 3}}));
}

TEST_F(Search, ResultCarriesPathLineAndMarks) {
    const struct {
        const char* text;
        int id;
        const char* title;
        const char* path;
        const char* line;
        std::vector<TSearchMark> titleMarks;
        std::vector<TSearchMark> lineMarks;
    } cases[] = {
        {"линейные решение",
         3,
         "Решение уравнений",
         "\\Математика\\Алгебра",
         "Линейные и квадратные",
         {{0, 7}},
         {{0, 8}}},
        {"ab-cd систем",
         3,
         "Решение уравнений",
         "\\Математика\\Алгебра",
         "Системы уравнений ab-cd",
         {},
         {{0, 6}, {18, 5}}},
        // Every word in the title: no line. Overlapping and touching words merge.
        {"ёлк лка ежик", 4, "Ёлка и ежик", "", "", {{0, 4}, {7, 4}}, {}},
        {"ни", 3, "Решение уравнений", "\\Математика\\Алгебра", "", {{4, 2}, {14, 2}}, {}},
        {"case", 5, "English Text", "\\Математика", "mixed Case", {}, {{6, 4}}},
    };
    for (const auto& c : cases) {
        const TSearchHits hits = index.Search(std::string(c.text));
        ASSERT_EQ(hits.Count(), 1) << c.text;
        const TSearchResult r = index.Result(hits, 0);
        EXPECT_EQ(r.Id, c.id) << c.text;
        EXPECT_EQ(r.Title, std::string(c.title)) << c.text;
        EXPECT_EQ(r.Path, std::string(c.path)) << c.text;
        EXPECT_EQ(r.DescriptionLine, std::string(c.line)) << c.text;
        EXPECT_EQ(r.TitleMarks, c.titleMarks) << c.text;
        EXPECT_EQ(r.LineMarks, c.lineMarks) << c.text;
    }
    const TSearchHits folder = index.Search(std::string("алгеб"));
    ASSERT_EQ(folder.Count(), 1);
    const TSearchResult r = index.Result(folder, 0);
    EXPECT_TRUE(r.IsFolder);
    EXPECT_EQ(r.ParentId, 1);
    EXPECT_EQ(r.Path, std::string("\\Математика"));
}

// The records used lately: in the order given, once each, only those a search could find; their
// descriptions come back as stored.
TEST_F(Search, ListedRecordsKeepTheirOrderAndDescriptionsComeBackWhole) {
    // 7: in the bin, 8: under a missing parent, 10: in a cycle, 42: no such record.
    const TSearchHits hits = index.Listed({5, 3, 7, 8, 10, 42, 5, 1});
    ASSERT_TRUE(index.IsCurrent(hits));
    std::vector<int> ids;
    for (int i = 0; i < hits.Count(); ++i)
        ids.push_back(index.Result(hits, i).Id);
    EXPECT_EQ(ids, (std::vector<int>{5, 3, 1}));
    const TSearchResult r = index.Result(hits, 1);
    EXPECT_EQ(r.Title, std::string("Решение уравнений"));
    EXPECT_EQ(r.Path, std::string("\\Математика\\Алгебра"));
    EXPECT_TRUE(r.TitleMarks.empty());
    EXPECT_TRUE(r.DescriptionLine.empty());
    EXPECT_EQ(index.Listed({}).Count(), 0);

    EXPECT_EQ(index.Description(3),
              std::string("Линейные и квадратные\r\nСистемы уравнений ab-cd"));
    EXPECT_EQ(index.Description(5), "mixed Case");
    EXPECT_EQ(index.Description(4), "");
    EXPECT_EQ(index.Description(6), "");
    EXPECT_EQ(index.Description(42), "");
    index.Remove(3);
    EXPECT_EQ(index.Description(3), "");
    EXPECT_FALSE(index.IsCurrent(hits));
}

TEST(SearchOrder, FoldersFirstThenByPathTitleAndId) {
    TDirectorySearch index;
    Load(index, {
                    {1, 0, true, "b", ""},
                    {2, 0, true, "A b", ""},
                    {3, 2, true, "x", "m"},
                    {4, 1, false, "m", ""},
                    {5, 3, false, "m", ""},
                    {6, 2, false, "M", ""},
                    {7, 2, false, "m", ""},
                    {8, 0, false, "zm", ""},
                    {9, 1, true, "m", ""},
                    {10, 0, true, "AB", "m"},
                });
    // Folders: path "" (AB), then "\A b" (x), then "\b" (m). Entries: path "" first, then
    // "\A b" before "\A b\x" (a chain before the chains that go on from it) before "\b"; equal
    // titles by Id.
    EXPECT_EQ(Found(index, "m"), (std::vector<int>{10, 3, 9, 8, 6, 7, 5, 4}));
}

// Numbers in titles count by their value, wherever they stand; the rest as before.
TEST(SearchOrder, NumbersInTitlesByTheirValue) {
    const struct {
        const char* name;
        // Entries of the top level, in the order expected.
        std::vector<const char*> titles;
    } cases[] = {
        {"lessons", {"Урок 1", "Урок 2", "Урок 10", "Урок 100", "Урок 103"}},
        {"a number at the start",
         {"2 класс урок", "9 класс урок", "10 класс урок", "11 класс урок"}},
        {"outline numbers part by part",
         {"урок 1.2", "урок 1.9", "урок 1.10", "урок 2.1", "урок 10.1"}},
        {"a second number decides when the first is equal",
         {"урок 5, тема 3", "урок 5, тема 12", "урок 6, тема 1"}},
        {"longer than the prefix and than 64 bits",
         {"урок 99", "урок 123456789", "урок 123456789012345678901", "урок 223456789012345678901"}},
        {"leading zeros: the value first, fewer zeros first",
         {"урок 1", "урок 01", "урок 001", "урок 2", "урок 010"}},
        {"shorter first, letters after numbers as bytes order them",
         {"урок", "урок 2", "урок 2а", "урок 3", "урок а"}},
        {"text before the number as before, case ignored",
         {"Алгебра урок 3", "алгебра урок 20", "Геометрия урок 1"}},
    };
    for (const auto& c : cases) {
        std::vector<TRow> rows;
        // Stored in the opposite order, so that the Ids order nothing.
        for (size_t i = 0; i < c.titles.size(); ++i)
            rows.push_back(
                {int(c.titles.size() - i), 0, false, c.titles[c.titles.size() - 1 - i], ""});
        TDirectorySearch index;
        Load(index, rows);
        std::vector<int> expected;
        for (size_t i = 0; i < c.titles.size(); ++i)
            expected.push_back(int(i) + 1);
        EXPECT_EQ(Found(index, "урок"), expected) << c.name;
    }
}

// Folders count by their numbers too, and with them the paths their records are ordered by.
TEST(SearchOrder, FolderPathsByTheNumbersInThem) {
    TDirectorySearch index;
    Load(index, {
                    {1, 0, true, "Глава 10", ""},
                    {2, 0, true, "Глава 9", ""},
                    {3, 1, false, "задача", ""},
                    {4, 2, false, "задача", ""},
                    {5, 2, true, "Глава 9.10", ""},
                    {6, 2, true, "Глава 9.2", ""},
                    {7, 5, false, "задача", ""},
                    {8, 6, false, "задача", ""},
                });
    EXPECT_EQ(Found(index, "глава"), (std::vector<int>{2, 1, 6, 5}));
    // \Глава 9, \Глава 9\Глава 9.2, \Глава 9\Глава 9.10, \Глава 10.
    EXPECT_EQ(Found(index, "задача"), (std::vector<int>{4, 8, 7, 3}));
}

// Every character of Windows-1251 and others the index keeps in codes of three and five bytes.
TEST(SearchTexts, EveryCharacterComesBackAsStored) {
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes.push_back(char(b));
    std::string all = codec::FromWin1251(bytes);
    all.insert(60, "ÜüßÉéӘәΩω≤√²₂→中文😀𝐀𐐀𐐨");
    TDirectory record;
    record.Id = 1;
    record.Title = std::string(codec::LeftChars(all, 150));
    record.Description = "x\r\n" + all;
    TDirectorySearch index;
    index.BeginLoad();
    index.Update(record);
    index.EndLoad();
    // Words in the title, and one only in the description (after its line breaks 0x0A, 0x0D).
    const TSearchHits hits = index.Search("ab ё рс");
    ASSERT_EQ(hits.Count(), 1);
    const TSearchResult r = index.Result(hits, 0);
    EXPECT_EQ(r.Title, record.Title);
    EXPECT_EQ(r.DescriptionLine, all.substr(all.find('\r') + 1));
}

TEST_F(Search, ChangesShowInTheNextSearch) {
    const TSearchHits before = index.Search(std::string("решение"));
    ASSERT_TRUE(index.IsCurrent(before));

    TDirectory renamed = Record(Fixture[2]);
    renamed.Title = std::string("Корни многочленов");
    index.Update(renamed);
    EXPECT_FALSE(index.IsCurrent(before));
    EXPECT_THROW(index.Result(before, 0), EAssertionFailed);
    EXPECT_EQ(Found(index, "решение"), std::vector<int>{});
    EXPECT_EQ(Found(index, "многочлен квадратные"), std::vector<int>{3});

    // A new record, then the folder renamed: the path of what lies below follows.
    index.Update(Record({20, 2, false, "Новая запись", ""}));
    TDirectory math = Record(Fixture[0]);
    math.Title = "M";
    index.Update(math);
    const TSearchHits hits = index.Search(std::string("новая"));
    ASSERT_EQ(hits.Count(), 1);
    EXPECT_EQ(index.Result(hits, 0).Path, std::string("\\M\\Алгебра"));

    // Into the recycle bin: the folder and everything below it are gone from the results.
    TDirectory algebra = Record(Fixture[1]);
    algebra.ParentId = -1;
    index.Update(algebra);
    EXPECT_EQ(Found(index, "многочлен"), std::vector<int>{});
    EXPECT_EQ(Found(index, "новая"), std::vector<int>{});
    // Back out of it.
    algebra.ParentId = 0;
    index.Update(algebra);
    EXPECT_EQ(Found(index, "новая"), std::vector<int>{20});

    index.Remove(20);
    EXPECT_EQ(Found(index, "новая"), std::vector<int>{});
    EXPECT_EQ(index.Count(), 5);
}

TEST_F(Search, BatchedChangesAndManyRewritesStayCorrectAndBounded) {
    index.BeginUpdate();
    index.Update(Record({30, 0, false, "first", ""}));
    index.Remove(30);
    index.Update(Record({31, 0, false, "second", ""}));
    index.EndUpdate();
    EXPECT_EQ(Found(index, "first"), std::vector<int>{});
    EXPECT_EQ(Found(index, "second"), std::vector<int>{31});

    const size_t memory = index.MemoryBytes();
    TDirectory record = Record(Fixture[3]);
    for (int i = 0; i < 500; ++i) {
        record.Title = "version " + std::to_string(i) + std::string(100, 'x');
        index.Update(record);
    }
    EXPECT_EQ(Found(index, "version 499"), std::vector<int>{4});
    EXPECT_EQ(Found(index, "version 498"), std::vector<int>{});
    EXPECT_EQ(Found(index, "ёлка"), std::vector<int>{});
    EXPECT_EQ(Found(index, "уравнений"), std::vector<int>{3});
    EXPECT_LT(index.MemoryBytes(), memory + 2000) << "old texts are dropped";
}

TEST(SearchLoad, ChangesBeforeTheFirstLoadAreLeftToIt) {
    TDirectorySearch index;
    index.Update(Record(Fixture[0]));
    EXPECT_FALSE(index.Loaded());
    EXPECT_EQ(index.Count(), 0);
    Load(index, Fixture);
    EXPECT_TRUE(index.Loaded());
    EXPECT_EQ(index.Count(), 5);
    index.Clear();
    EXPECT_FALSE(index.Loaded());
    EXPECT_EQ(Found(index, "алгебра"), std::vector<int>{});
}

TEST_F(Search, StoppedSearchFindsNothingAndSearchesRunSideBySide) {
    std::stop_source source;
    source.request_stop();
    const TSearchHits stopped = index.Search("a", source.get_token());
    EXPECT_TRUE(stopped.Cancelled());
    EXPECT_EQ(stopped.Count(), 0);

    std::vector<int> a, b;
    {
        std::jthread one([&] { a = Found(index, "и"); });
        std::jthread two([&] { b = Found(index, "и"); });
    }
    EXPECT_EQ(a, (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(b, a);
}

namespace {

// Every found record of every word, in display order, with its path: what a user can tell.
std::vector<std::string> Everything(const TDirectorySearch& index) {
    std::vector<std::string> seen;
    for (const char* word : {"а", "е", "и", "о", "у", "x", "e", "t"}) {
        const TSearchHits hits = index.Search(std::string(word));
        for (int i = 0; i < hits.Count(); ++i) {
            const TSearchResult result = index.Result(hits, i);
            seen.push_back(std::to_string(result.Id) + " " + result.Path + " " + result.Title);
        }
        seen.push_back("|");
    }
    return seen;
}

} // namespace

// Changes taken in one by one give the index that reading everything anew gives: entries
// rewritten in their folder (put before, between and after the others), removed, several at
// once, and the changes that move the tree about.
TEST(SearchChanges, TakenInGiveWhatAFreshReadGives) {
    std::vector<TRow> rows = Fixture;
    for (int i = 0; i < 6; ++i) {
        static const char* const titles[] = {"Уравнение б", "Уравнение г", "Уравнение е",
                                             "Уравнение ж", "Уравнение и", "Уравнение к"};
        rows.push_back({40 + i, 2, false, titles[i], ""});
    }
    struct Case {
        const char* change;
        std::vector<TRow> rows;
        std::vector<int> gone;
    };
    const std::vector<Case> cases = {
        {"an entry retitled to come first", {{43, 2, false, "Уравнение а", ""}}, {}},
        {"to come last", {{41, 2, false, "Уравнение я", ""}}, {}},
        {"between two others", {{40, 2, false, "Уравнение з", "и описание"}}, {}},
        {"at the top level", {{4, 0, false, "Ёлка", "новое"}}, {}},
        {"out of reach", {{7, 6, false, "Уравнение в корзине, другое", ""}}, {}},
        {"two at once", {{42, 2, false, "Уравнение ю", ""}, {44, 2, false, "Уравнение в", ""}}, {}},
        {"one removed", {}, {45}},
        {"one removed and one retitled", {{40, 2, false, "Уравнение ё", ""}}, {41}},
        {"moved to another folder", {{42, 1, false, "Уравнение ю", ""}}, {}},
        {"a folder retitled", {{2, 1, true, "Алгебра и начала", ""}}, {}},
        {"a new entry", {{50, 2, false, "Уравнение новое", ""}}, {}},
        {"an entry that becomes a folder", {{44, 2, true, "Уравнение в", ""}}, {}},
    };
    TDirectorySearch taken;
    Load(taken, rows);
    std::map<int, TRow> now;
    for (const TRow& row : rows)
        now.insert_or_assign(row.Id, row);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TDirectorySearchChange change;
        for (const TRow& row : c.rows) {
            change.Rows.push_back(Record(row));
            now.insert_or_assign(row.Id, row);
        }
        change.Gone = c.gone;
        for (const int id : c.gone)
            now.erase(id);
        taken.Apply(change);
        TDirectorySearch fresh;
        std::vector<TRow> stored;
        for (const auto& [id, row] : now)
            stored.push_back(row);
        Load(fresh, stored);
        EXPECT_EQ(Everything(taken), Everything(fresh));
        EXPECT_EQ(taken.Count(), fresh.Count());
        EXPECT_EQ(taken.StoredCount(), fresh.StoredCount());
    }
}
