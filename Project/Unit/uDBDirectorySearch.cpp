/*
 * Feeds the directory's search index in three ways: a full load, a reread by Ids, and a read of
 * the rows written since a given transaction number. All three share one column list and one row
 * reader, so a row is filled the same way whichever path it took. Each static Run builds a
 * command, hands it pointers to the caller's objects and returns the result of Execute, whose body
 * runs inside Guard. The number from OldestActive links them: a load leaves it in the index, and a
 * changes read takes such a number as its lower bound and gives the next one.
 */
#include "uDBDirectorySearch.h"

#include "uDBDirectoryTree.h"

#include <algorithm>

namespace {

// The columns the index takes.
std::string Columns() {
    return "SELECT d.idd, d.id_parent, d.kind, d.title, " + DescriptionColumns() +
           " FROM directory d";
}

constexpr size_t IdsPerStatement = 1000;
constexpr int RowsPerStopCheck = 256;

void ReadRow(const fb::Query& query, TDirectory& record) {
    record.Id = QueryField(query, "IDD").AsInteger();
    record.ParentId = QueryField(query, "ID_PARENT").AsInteger();
    record.IsFolder = QueryField(query, "KIND").AsInteger() == 1;
    record.Title = QueryField(query, "TITLE").AsString();
    record.Description = DescriptionOf(query);
}

} // namespace

TDBResult TDBDirectorySearchLoadCmd::Run(TDirectorySearch& index, fb::Transaction* transaction,
                                         std::stop_token stop) {
    TDBDirectorySearchLoadCmd cmd(transaction);
    cmd.FIndex = &index;
    cmd.FStop = std::move(stop);
    const bool ok = cmd.Execute();
    // Rows taken in before a stop or an error would otherwise pass for the whole directory.
    if (!ok) index.Clear();
    return cmd.Result(ok);
}

namespace {

// The oldest transaction still active: every change committed from now on is one of its or of a
// later one's, and its rows carry that transaction's number. -1 when the user may not read it.
int64_t OldestActive(fb::Transaction& transaction) {
    try {
        fb::Query query(CommandDatabase, &transaction);
        query.SetSQL("SELECT CAST(MON$OLDEST_ACTIVE AS VARCHAR(20)) AS oldest FROM mon$database");
        query.Open();
        return query.Eof() ? -1 : std::stoll(query.Field("OLDEST").AsString());
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

bool TDBDirectorySearchLoadCmd::Execute() {
    return Guard([&] {
        if (!FTransaction->InTransaction()) FTransaction->StartTransaction();
        // Taken before the rows are read, so a change committed while the load runs carries this
        // number or a later one and the next changes read finds it. Taken afterwards, such a
        // change could be missed.
        const int64_t since = OldestActive(*FTransaction);
        SetSQL(Columns());
        FIndex->BeginLoad();
        // One record object serves every row: its strings keep their room from row to row.
        TDirectory record;
        int rows = 0;
        for (bool row = Exec(); row && !FQuery->Eof(); FQuery->Next()) {
            // The stop is first looked at on row 256, then on row 512; a table of 255 rows is read
            // to its end regardless.
            if (++rows % RowsPerStopCheck == 0 && FStop.stop_requested()) {
                return Fail(Refusal("stopped"));
            }
            ReadRow(*FQuery, record);
            FIndex->Update(record);
        }
        FIndex->EndLoad();
        FIndex->SetSince(since);
        return Commit();
    });
}

TDBResult TDBDirectorySearchReadCmd::Run(const std::vector<int>& ids,
                                         TDirectorySearchChange& change,
                                         fb::Transaction* transaction) {
    TDBDirectorySearchReadCmd cmd(transaction);
    cmd.FIds = &ids;
    cmd.FChange = &change;
    return cmd.Result(cmd.Execute());
}

// Merges two ascending lists, the sorted Ids and the rows in Id order. With Ids 3, 5, 9 and rows
// 5, 9, row 5 first sends 3 to Gone and then steps past 5. Duplicates must go beforehand, or the
// second copy of a found Id would be reported as gone.
bool TDBDirectorySearchReadCmd::Execute() {
    return Guard([&] {
        std::vector<int> ids = *FIds;
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        FChange->Rows.clear();
        FChange->Gone.clear();
        for (size_t from = 0; from < ids.size(); from += IdsPerStatement) {
            const size_t to = std::min(ids.size(), from + IdsPerStatement);
            // Integers only: the list is written into the statement as it is.
            std::string list;
            for (size_t i = from; i < to; ++i) {
                if (i > from) list += ',';
                list += std::to_string(ids[i]);
            }
            SetSQL(Columns() + " WHERE d.idd IN (" + list + ") ORDER BY d.idd");
            size_t next = from;
            for (bool row = Exec(); row && !FQuery->Eof(); FQuery->Next()) {
                TDirectory& record = FChange->Rows.emplace_back();
                ReadRow(*FQuery, record);
                for (; next < to && ids[next] < record.Id; ++next)
                    FChange->Gone.push_back(ids[next]);
                if (next < to && ids[next] == record.Id) ++next;
            }
            // Ids above the last row found have no later row to push them out of the list, so they
            // are added here.
            FChange->Gone.insert(FChange->Gone.end(), ids.begin() + ptrdiff_t(next),
                                 ids.begin() + ptrdiff_t(to));
        }
        return Commit();
    });
}

TDBResult TDBDirectorySearchChangesCmd::Run(int64_t since, TDirectorySearchChange& change,
                                            int64_t& newSince, int& count) {
    TDBDirectorySearchChangesCmd cmd(nullptr);
    cmd.FSince = since;
    cmd.FChange = &change;
    const bool ok = cmd.Execute();
    // On failure the caller's number and count stay as they were, though `change` may already hold
    // some rows.
    if (ok) {
        newSince = cmd.FNewSince;
        count = cmd.FCount;
    }
    return cmd.Result(ok);
}

bool TDBDirectorySearchChangesCmd::Execute() {
    return Guard([&] {
        // One view of the table for the rows and their number alike.
        FTransaction->Params() = {"concurrency", "nowait", "read"};
        FTransaction->StartTransaction();
        FNewSince = OldestActive(*FTransaction);
        // Refused before the change is cleared, so the caller's lists are still intact here.
        if (FNewSince < 0) return Refuse("Не удалось узнать, что изменилось в справочнике.");
        FChange->Rows.clear();
        FChange->Gone.clear();
        // Written with the number, which no parameter would make faster: it is an integer.
        SetSQL(Columns() + " WHERE d.rdb$record_version >= " + std::to_string(FSince));
        for (bool row = Exec(); row && !FQuery->Eof(); FQuery->Next())
            ReadRow(*FQuery, FChange->Rows.emplace_back());
        FQuery->Close();
        SetSQL("SELECT COUNT(*) AS n FROM directory");
        Exec();
        FCount = Field("N").AsInteger();
        return Commit();
    });
}
