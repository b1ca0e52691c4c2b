// The search index loaded from a real embedded database file, checked against a plain scan.
#include "InsertRecords.h"
#include "TestDatabase.h"
#include "TestResult.h"
#include "codec/Codec.h"
#include "uDBDirectory.h"
#include "uDBDirectoryMove.h"
#include "uDBDirectorySearch.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

// The bytes pass through unchanged, so sizes and offsets taken from the result count bytes, and a
// Cyrillic letter takes two.
std::string W(const char* utf8) {
    return std::string(utf8);
}

// A directory of `count` records with Cyrillic and Latin in both cases, Ё and ё, punctuation and
// line breaks; some folders in the recycle bin, some records under a missing parent or under an
// entry, and two folders that hold each other.
std::vector<TDirectory> Generated(int count, std::mt19937& random) {
    static const char* const pieces[] = {"ма", "Те",  "ёж",    "ЁЛ", "ка",  "АЛ",  "геб", "ра",
                                         "qu", "ICK", "Xy",    "з",  "про", "ект", "е",   "Е",
                                         "ё",  "-",   "ab-cd", ".",  ",",   "!",   "(с)", "«",
                                         "»",  "№",   "1",     "42", "ур",  "ОВ"};
    // The plain remainder gives the same numbers with every standard library, which the standard
    // distributions do not promise. `n` must be above zero.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const auto word = [&] {
        std::string w;
        for (int i = 0, n = 1 + pick(3); i < n; ++i)
            w += W(pieces[pick(int(std::size(pieces)))]);
        return w;
    };
    // Gives 1 to `most` words: `words(5)` draws 0 to 4 more after the first. Each word is one to
    // three pieces run together, so matches can lie across the border of two pieces.
    const auto words = [&](int most) {
        std::string text = word();
        for (int i = 0, n = pick(most); i < n; ++i)
            text += " " + word();
        return text;
    };
    std::vector<TDirectory> records;
    std::vector<int> folders;
    for (int id = 1; id <= count; ++id) {
        TDirectory r;
        r.Id = id;
        // The first five are folders without a draw, so later records have parents to choose from;
        // after them about one in eight is a folder.
        r.IsFolder = id <= 5 || pick(8) == 0;
        // Only folders already generated are offered, so this choice cannot close a cycle. Folders
        // in the bin or under a missing parent stay on offer, which puts whole branches out of
        // reach.
        r.ParentId =
            folders.empty() || pick(10) == 0 ? 0 : folders[size_t(pick(int(folders.size())))];
        if (pick(40) == 0)
            r.ParentId = -1; // the bin's top
        else if (pick(60) == 0)
            r.ParentId = count + 1000 + id; // no such parent
        else if (pick(60) == 0 && id > 1)
            r.ParentId = id - 1; // perhaps an entry
        r.Title = words(5);
        // Half the records get no description, the others one to three lines. `n` is drawn once,
        // in the loop's initialiser; in the condition it would be drawn anew on each pass.
        for (int i = 0, n = pick(2) == 0 ? 0 : 1 + pick(3); i < n; ++i)
            r.Description += (i ? "\r\n" : "") + words(6);
        // Comes after the parent is chosen, so a folder cannot become its own parent.
        if (r.IsFolder) folders.push_back(id);
        records.push_back(r);
    }
    // With a count of 2000 these are 2001 and 2002, each the other's parent. Neither leads to the
    // top, so a walk up from them ends only if it is bounded.
    TDirectory a, b;
    a.Id = count + 1;
    b.Id = count + 2;
    a.ParentId = b.Id;
    b.ParentId = a.Id;
    a.IsFolder = b.IsFolder = true;
    a.Title = b.Title = words(3);
    records.push_back(a);
    records.push_back(b);
    return records;
}

// The plain way: every record read by a query of its own, reachability by walking up its
// parents, Unicode upper case for the comparison.
class TReference {
public:
    // Takes a copy of the whole table, folded once here; later changes to the table do not show in
    // it.
    explicit TReference(TestDatabase& db) {
        fb::Transaction tr(&db.DB());
        tr.Params() = ReadTransactionParams();
        tr.StartTransaction();
        fb::Query q(&db.DB(), &tr);
        q.SetSQL("SELECT * FROM directory");
        for (q.Open(); !q.Eof(); q.Next()) {
            Row& row = FRows[q.Field("IDD").AsInteger()];
            row.ParentId = q.Field("ID_PARENT").AsInteger();
            row.IsFolder = q.Field("KIND").AsInteger() == 1;
            row.Title = Fold(q.Field("TITLE").AsString());
            row.Description = Fold(q.Field("DESCRIPTION").AsString());
        }
        tr.Commit();
    }

    // Each word must occur in the title or the description, but different words may be found in
    // different fields. Reachability is checked last, only for records whose text matches.
    std::set<int> Find(const std::string& text) const {
        const QStringList words = Fold(text).simplified().split(' ', Qt::SkipEmptyParts);
        std::set<int> ids;
        // Without this a blank text would match every reachable record, since no word would be
        // there to fail.
        if (words.isEmpty()) return ids;
        for (const auto& [id, row] : FRows) {
            bool all = true;
            for (const QString& w : words)
                all = all && (row.Title.contains(w) || row.Description.contains(w));
            if (all && Reachable(id)) ids.insert(id);
        }
        return ids;
    }

private:
    struct Row {
        int ParentId = 0;
        bool IsFolder = false;
        QString Title;
        QString Description;
    };
    // Upper case comes first, so one replacement covers both letters: ёжик becomes ЁЖИК, then
    // ЕЖИК. Stored and searched text must both go through here to compare equal.
    static QString Fold(const std::string& text) {
        return codec::ToQt(text).toUpper().replace(QChar(0x401), QChar(0x415));
    }
    // `id` must be a key of `FRows`, or `at` throws; the walk keeps to this by moving only to
    // parents it has found. The kind of the starting record does not matter, but every parent must
    // be a folder.
    bool Reachable(int id) const {
        // A chain without a cycle cannot have more steps than there are rows, so running out of
        // steps proves a cycle.
        for (size_t steps = 0; steps <= FRows.size(); ++steps) {
            const int parent = FRows.at(id).ParentId;
            if (parent == 0) return true;
            const auto up = FRows.find(parent);
            // A record at the bin's top ends here too: its parent is -1, and no generated row has
            // that Id.
            if (up == FRows.end() || !up->second.IsFolder) return false;
            id = parent;
        }
        return false; // went round a cycle
    }
    std::map<int, Row> FRows;
};

// Search texts made from the records: fragments of a title or a description (one may hold a
// blank, so two words), case changed, Е and Ё swapped; and some made of pieces alone.
std::vector<std::string> Texts(const std::vector<TDirectory>& records, std::mt19937& random) {
    const auto pick = [&](size_t n) { return size_t(random() % n); };
    const auto fragment = [&](const std::string& from) {
        // No piece puts a q straight after an x, so this word matches no generated record and the
        // whole text must find nothing.
        if (from.empty()) return std::string("xq");
        // Offset and length are in bytes: 1 to 6 of them, so at most three whole Cyrillic letters,
        // and a cut may fall inside a letter. `substr` shortens a piece that would run past the
        // end.
        const size_t at = pick(from.size());
        QString text = codec::ToQt(from.substr(at, 1 + pick(6)));
        text = pick(2) ? text.toUpper() : text.toLower();
        // Goes one way, every Е to Ё in both cases, so the text finds its source only if the
        // search treats the two letters as one.
        if (pick(3) == 0)
            text.replace(QChar(0x415), QChar(0x401)).replace(QChar(0x435), QChar(0x451));
        return codec::FromQt(text);
    };
    // These join or cut pieces: "QUICK" needs "qu" followed by "ICK" with case ignored, and "b-c"
    // lies inside "ab-cd".
    std::vector<std::string> texts = {W("ёж"), W("ЕЖ ма"), W("ab-cd"), "b-c", W("«1"), "QUICK"};
    for (int i = 0; i < 120; ++i) {
        const TDirectory& r = records[pick(records.size())];
        std::string text = fragment(r.Title);
        if (pick(2)) text += " " + fragment(r.Description);
        texts.push_back(text);
    }
    return texts;
}

// The framework builds a new fixture for each test, so every test starts with its own database and
// an index not yet loaded.
class SearchStorage : public ::testing::Test {
protected:
    TestDatabase db;
    TDirectorySearch index;
};

} // namespace

TEST_F(SearchStorage, FindsWhatAPlainScanFinds) {
    std::mt19937 random(20240611);
    const std::vector<TDirectory> records = Generated(2000, random);
    InsertRecords(db, records);
    ASSERT_TRUE(TDBDirectorySearchLoadCmd::Run(index));
    ASSERT_TRUE(index.Loaded());

    // Read after the load with no write in between, so the index and the reference describe the
    // same rows.
    const TReference reference(db);
    size_t found = 0;
    for (const std::string& text : Texts(records, random)) {
        const TSearchHits hits = index.Search(text);
        std::set<int> ids;
        bool entries = false;
        for (int i = 0; i < hits.Count(); ++i) {
            const TSearchResult r = index.Result(hits, i);
            ids.insert(r.Id);
            // `entries` turns true at the first entry and stays so; a folder after that point
            // breaks the order.
            EXPECT_FALSE(entries && r.IsFolder) << "folders come first";
            entries = entries || !r.IsFolder;
        }
        // The set drops repeats, so equal sizes mean that no record was returned twice.
        EXPECT_EQ(ids.size(), size_t(hits.Count())) << text;
        ASSERT_EQ(ids, reference.Find(text)) << codec::ToQt(text).toStdString();
        found += ids.size();
    }
    // Two empty results also compare equal, so this keeps the test from passing on texts that
    // match nothing. A record counts once for each text that finds it.
    EXPECT_GT(found, 1000u) << "the texts find something";
}

TEST_F(SearchStorage, ResultsCarryStoredTitleAndTheChainOfTheirFolder) {
    std::mt19937 random(7);
    InsertRecords(db, Generated(400, random));
    ASSERT_TRUE(TDBDirectorySearchLoadCmd::Run(index));
    const TSearchHits hits = index.Search(W("а"));
    // Keeps the loop below from passing with few or no hits to check.
    ASSERT_GT(hits.Count(), 50);
    for (int i = 0; i < hits.Count(); ++i) {
        const TSearchResult r = index.Result(hits, i);
        TDirectory stored;
        stored.Id = r.Id;
        ASSERT_TRUE(TDBDirectoryReadCmd::Run(stored));
        EXPECT_EQ(r.Title, stored.Title);
        EXPECT_EQ(r.ParentId, stored.ParentId);
        EXPECT_EQ(r.IsFolder, stored.IsFolder);
        TDirectoryList chain;
        // The chain starts at the parent, since a result's path names the folders above the record
        // and not the record itself.
        ASSERT_TRUE(TDBDirectoryReadChainCmd::Run(chain, r.ParentId));
        EXPECT_EQ(r.Path, chain.ChainText(true)) << r.Id;
    }
}

TEST_F(SearchStorage, LoadsDescriptionsTheBinAndReflectsASavedRecord) {
    const int folder = db.AddRecord(0, W("Математика"), true, 0);
    const int entry = db.AddRecord(folder, W("Тестирование"), false, 0,
                                   W("Тесты с выбором\r\nПроводятся ёжиком"));
    const int bin = db.AddRecord(-1, W("Удалённое тестирование"), true, 0);
    db.AddRecord(bin, W("Тестирование в корзине"), false, 0);

    ASSERT_TRUE(TDBDirectorySearchLoadCmd::Run(index));
    // Four records are stored; the folder in the bin and the record inside it are not counted.
    EXPECT_EQ(index.Count(), 2);
    const TSearchHits hits = index.Search(W("тест ЕЖИК"));
    ASSERT_EQ(hits.Count(), 1);
    const TSearchResult r = index.Result(hits, 0);
    EXPECT_EQ(r.Id, entry);
    EXPECT_EQ(r.Path, W("\\Математика"));
    EXPECT_EQ(r.DescriptionLine, W("Проводятся ёжиком"));
    // Position and length count letters, not bytes: "Проводятся" has ten and the blank is at 10,
    // so "ёжик" starts at 11 and is 4 long. In UTF-8 bytes it would start at 21.
    EXPECT_EQ(r.LineMarks, (std::vector<TSearchMark>{{11, 4}}));

    TDirectory saved;
    saved.Id = entry;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(saved));
    // The copy must be taken before the title changes, as the checked update is given both the
    // record as read and the record as wanted.
    const TDirectory before = saved;
    saved.Title = W("Контрольная работа");
    ASSERT_TRUE(TDBDirectoryCheckedUpdateCmd::Run(before, saved));
    index.Update(saved);
    // The description has "Тесты" but not "тестир", so only the old title could still match here.
    EXPECT_EQ(index.Search(W("тестир")).Count(), 0);
    EXPECT_EQ(index.Search(W("контрольная")).Count(), 1);
}

TEST_F(SearchStorage, AFailedLoadLeavesTheIndexEmptyAndNotLoaded) {
    // The table goes through the connection that loads, which may drop it as the owner only.
    db.DB().Close();
    db.OpenAsOwner(db.DB());
    db.AddRecord(0, "a", false, 0);
    // A good load comes first, so the failed one has a record to clear away rather than an index
    // that was empty all along.
    ASSERT_TRUE(TDBDirectorySearchLoadCmd::Run(index));
    db.ExecSQL("DROP TABLE directory");
    const TDBResult loaded = TDBDirectorySearchLoadCmd::Run(index);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(index.Loaded());
    EXPECT_EQ(index.Count(), 0);
    EXPECT_FALSE(loaded.Failure.Text.empty());
}

// Changes put into a loaded index from the Ids alone: a rename, a move into the bin, a record
// deleted for good, one added, an Id never stored; a long description comes as a BLOB of its own.
TEST_F(SearchStorage, RowsReadBackByIdKeepTheIndexCurrent) {
    const int folder = db.AddRecord(0, W("Математика"), true, 0);
    const int renamed = db.AddRecord(folder, W("Уравнения"), false, 0);
    const int binned = db.AddRecord(folder, W("Неравенства"), false, 100);
    const int gone = db.AddRecord(folder, W("Функции"), false, 200);
    ASSERT_TRUE(TDBDirectorySearchLoadCmd::Run(index));
    ASSERT_EQ(index.Count(), 4);

    db.ExecSQL("UPDATE directory SET title = '" + W("Квадратные уравнения") +
               "' WHERE idd = " + std::to_string(renamed));
    db.ExecSQL("UPDATE directory SET id_parent = -1 WHERE idd = " + std::to_string(binned));
    db.ExecSQL("DELETE FROM directory WHERE idd = " + std::to_string(gone));
    // The searched word stands after the 3000 filler characters, so it is found only if the
    // description was read to its end.
    const std::string longText = W("Начало ") + std::string(3000, 'x') + W(" интеграл");
    const int added = db.AddRecord(folder, W("Анализ"), false, 300, longText);
    const int neverStored = added + 100;

    TDirectorySearchChange change;
    // The Ids come unsorted, with `renamed` twice. Each record is answered once: three rows, and
    // the two Ids without a row in `Gone`, in ascending order.
    ASSERT_TRUE(Ok(TDBDirectorySearchReadCmd::Run(
        {neverStored, renamed, binned, gone, added, renamed}, change)));
    ASSERT_EQ(change.Rows.size(), 3u);
    EXPECT_EQ(change.Gone, (std::vector<int>{gone, neverStored}));
    // The third row is `added`, which has the highest Id of the three; `binned` is among the rows
    // too, because a record in the bin is still stored.
    EXPECT_EQ(change.Rows[2].Description, longText);
    index.Apply(change);

    // Of the four loaded, `binned` and `gone` drop out and `added` joins: the folder, `renamed`
    // and `added` remain.
    EXPECT_EQ(index.Count(), 3);
    EXPECT_EQ(index.Search(W("квадратные")).Count(), 1);
    EXPECT_EQ(index.Search(W("неравенства")).Count(), 0);
    EXPECT_EQ(index.Search(W("функции")).Count(), 0);
    const TSearchHits hits = index.Search(W("интеграл"));
    ASSERT_EQ(hits.Count(), 1);
    EXPECT_EQ(index.Result(hits, 0).Path, W("\\Математика"));
}

// Others' changes, what they changed not told: the rows the transactions since the index's read
// wrote bring it up to date, also a change begun before the read and committed after it; what
// was read once is not read again; a record deleted for good shows in the number of records.
TEST_F(SearchStorage, ChangesSinceTheReadKeepTheIndexCurrent) {
    const int folder = db.AddRecord(0, W("Математика"), true, 0);
    const int renamed = db.AddRecord(folder, W("Уравнения"), false, 0);
    const int binned = db.AddRecord(folder, W("Неравенства"), false, 100);
    db.AddRecord(folder, W("Функции"), false, 200);
    fb::Attachment other;
    other.OpenLike(db.DB());
    fb::Transaction early(&other);
    early.Params() = WriteTransactionParams();
    // Starts and writes before the load but commits after it, so the load cannot see the new
    // title. A mark that merely skipped transactions older than the load would lose this change.
    early.StartTransaction();
    fb::Query rename(&other, &early);
    rename.SetSQL("UPDATE directory SET title = '" + W("Квадратные уравнения") +
                  "' WHERE idd = " + std::to_string(renamed));
    rename.ExecSQL();
    ASSERT_TRUE(TDBDirectorySearchLoadCmd::Run(index));
    ASSERT_GE(index.Since(), 0);
    EXPECT_EQ(index.Search(W("квадратные")).Count(), 0);
    early.Commit();
    db.ExecSQL("UPDATE directory SET id_parent = -1 WHERE idd = " + std::to_string(binned));
    const int added = db.AddRecord(folder, W("Анализ"), false, 300);

    TDirectorySearchChange change;
    int64_t since = -1;
    int count = 0;
    ASSERT_TRUE(Ok(TDBDirectorySearchChangesCmd::Run(index.Since(), change, since, count)));
    EXPECT_GE(since, index.Since());
    index.Apply(change);
    // Follows `Apply` because the next call asks only for what came after this mark; moving it
    // without the rows would leave them out of the index.
    index.SetSince(since);
    EXPECT_EQ(index.StoredCount(), count);
    // The number covers all stored records, so `binned` counts although no search finds it: four
    // from the start and one added.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(index.Search(W("квадратные")).Count(), 1);
    EXPECT_EQ(index.Search(W("неравенства")).Count(), 0);
    EXPECT_EQ(index.Search(W("анализ")).Count(), 1);

    ASSERT_TRUE(TDBDirectorySearchChangesCmd::Run(index.Since(), change, since, count));
    EXPECT_TRUE(change.Rows.empty()) << change.Rows.size() << " rows read again";

    db.ExecSQL("DELETE FROM directory WHERE idd = " + std::to_string(added));
    ASSERT_TRUE(TDBDirectorySearchChangesCmd::Run(index.Since(), change, since, count));
    index.Apply(change);
    EXPECT_EQ(count, 4);
    // A deleted record leaves no row to read back, so the index still holds its old number; the
    // difference from `count` is what reveals the deletion.
    EXPECT_NE(index.StoredCount(), count);
}

TEST_F(SearchStorage, ALoadStoppedOnRequestLeavesTheIndexEmpty) {
    for (int i = 0; i < 600; ++i)
        db.AddRecord(0, std::to_string(i), false, i);
    std::stop_source stop;
    // The request is made before the load begins, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_FALSE(TDBDirectorySearchLoadCmd::Run(index, nullptr, stop.get_token()));
    EXPECT_FALSE(index.Loaded());
    EXPECT_EQ(index.Count(), 0);
    // A stop request cannot be withdrawn, so this load takes the token of a new source. It uses
    // the same index, which shows that a stopped load does not prevent a later full one.
    ASSERT_TRUE(TDBDirectorySearchLoadCmd::Run(index, nullptr, std::stop_source().get_token()));
    EXPECT_EQ(index.Count(), 600);
}
