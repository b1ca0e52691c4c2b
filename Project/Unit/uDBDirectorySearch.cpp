#include "uDBDirectorySearch.h"

#include <algorithm>

namespace {

// Descriptions up to this many characters come within the row; a longer one as a BLOB of its own,
// which costs a round trip or more to a server. Rows stay small enough for the engine to send
// hundreds of them at a time.
constexpr const char* ShortDescription = "1000";

// The columns the index takes, the description split by its length.
std::string Columns() {
    return std::string("SELECT d.idd, d.id_parent, d.kind, d.title, CASE WHEN "
                       "CHAR_LENGTH(d.description) <= ") +
           ShortDescription + " THEN CAST(d.description AS VARCHAR(" + ShortDescription +
           ") CHARACTER SET WIN1251) END AS short_description, CASE WHEN "
           "CHAR_LENGTH(d.description) > " +
           ShortDescription + " THEN d.description END AS description FROM directory d";
}

constexpr size_t IdsPerStatement = 1000;
constexpr int RowsPerStopCheck = 256;

void ReadRow(const fb::Query& query, TDirectory& record) {
    record.Id = QueryField(query, "IDD").AsInteger();
    record.ParentId = QueryField(query, "ID_PARENT").AsInteger();
    record.IsFolder = QueryField(query, "KIND").AsInteger() == 1;
    record.Title = QueryField(query, "TITLE").AsString();
    record.Description = QueryField(query, "SHORT_DESCRIPTION").AsString();
    if (record.Description.empty())
        record.Description = QueryField(query, "DESCRIPTION").AsString();
}

} // namespace

bool TDBDirectorySearchLoadCmd::Run(TDirectorySearch& index, fb::Transaction* transaction,
                                    std::stop_token stop) {
    TDBDirectorySearchLoadCmd cmd(transaction);
    cmd.FIndex = &index;
    cmd.FStop = std::move(stop);
    const bool ok = cmd.Execute();
    if (!ok) index.Clear();
    return ok;
}

bool TDBDirectorySearchLoadCmd::Execute() {
    return Guard([&] {
        SetSQL(Columns());
        FIndex->BeginLoad();
        // One record object serves every row: its strings keep their room from row to row.
        TDirectory record;
        int rows = 0;
        for (bool row = Exec(); row && !FQuery->Eof(); FQuery->Next()) {
            if (++rows % RowsPerStopCheck == 0 && FStop.stop_requested()) {
                SetLastCommandError("stopped");
                return Fail();
            }
            ReadRow(*FQuery, record);
            FIndex->Update(record);
        }
        FIndex->EndLoad();
        return Commit();
    });
}

bool TDBDirectorySearchReadCmd::Run(const std::vector<int>& ids, TDirectorySearchChange& change,
                                    fb::Transaction* transaction) {
    TDBDirectorySearchReadCmd cmd(transaction);
    cmd.FIds = &ids;
    cmd.FChange = &change;
    return cmd.Execute();
}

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
            FChange->Gone.insert(FChange->Gone.end(), ids.begin() + ptrdiff_t(next),
                                 ids.begin() + ptrdiff_t(to));
        }
        return Commit();
    });
}
