/*
 * Sets up the log of directory changes, reads from it what other connections changed, and prunes
 * it. AddDirectoryChangeLog makes the tables, then the triggers that fill them. A
 * TDirectoryChangeReader holds a point, a transaction number: Start or StartAt sets it, and Read
 * returns the changes from there on and moves it forward. Pruning records the highest transaction
 * number it deleted, and a reader whose point is not above that mark is told that changes were
 * lost. A read also notices when pruning is due, which PruneIfDue then acts on.
 */
#include "uDBDirectoryChanges.h"

#include "uDB.h"
#include "uDBDirectoryTree.h"
#include "uDBEvents.h"
#include "uDBScripts.h"

#include <limits>
#include <unordered_map>
#include <utility>

namespace {

// The statements of a text whose statements end with a semicolon at the end of a line.
std::vector<std::string> Statements(const std::string& text) {
    std::vector<std::string> statements;
    size_t from = 0;
    // Only a semicolon directly followed by a line feed ends a statement, and both characters are
    // skipped: "A;\nB;\n" gives A and B. A semicolon inside a line does not split.
    for (size_t end; (end = text.find(";\n", from)) != std::string::npos; from = end + 2)
        statements.push_back(text.substr(from, end - from));
    // A last statement without its semicolon is still taken, while trailing blanks are not, as an
    // empty statement could not be executed.
    if (text.find_first_not_of(" \r\n\t", from) != std::string::npos)
        statements.push_back(text.substr(from));
    return statements;
}

void RunEach(fb::Attachment& database, fb::Transaction& transaction, const char* text) {
    fb::Query query(&database, &transaction);
    for (const std::string& statement : Statements(text)) {
        query.SetSQL(statement);
        query.ExecSQL();
    }
}

std::string Number(int64_t value) {
    return std::to_string(value);
}

// stoll throws on a text that is no number, so the columns read through here must hold one; that
// is why ReadSQL turns a missing pruned mark into 0.
int64_t NumberOf(const fb::FieldValue& field) {
    return std::stoll(field.AsString());
}

// The rows, then the pruned mark: rows deleted while the rows were read show in the mark read
// after them. Transaction numbers travel as text (the access layer's integers are 32 bits). In
// the block, a colon stands apart from the name of its own variables, so that the rewriting of
// named parameters leaves them alone.
std::string ReadSQL() {
    const std::string length = std::to_string(ShortDescriptionLength);
    // A row with part 1 is a logged change joined with the record as it stands at the read, not as
    // it was at the change; stored is 0 when the record has no row any more, and a missing parent
    // comes as -2. The single row with part 2 closes the result and reuses two columns: point
    // holds the pruned mark, and stored is 1 when pruning is due, that is, when none was started
    // or the last start is over an hour old.
    return "EXECUTE BLOCK (since_text VARCHAR(20) = :since, own_text VARCHAR(20) = :own) "
           "RETURNS (part SMALLINT, point VARCHAR(20), change_id VARCHAR(20), tx VARCHAR(20), "
           "idd INTEGER, old_parent INTEGER, new_parent INTEGER, stored SMALLINT, "
           "id_parent INTEGER, kind INTEGER, title VARCHAR(1000) CHARACTER SET WIN1251, "
           "short_description VARCHAR(" +
           length +
           ") CHARACTER SET WIN1251, description BLOB SUB_TYPE TEXT CHARACTER SET WIN1251) AS "
           "DECLARE since_tx BIGINT; DECLARE own_conn BIGINT; "
           "BEGIN since_tx = CAST(since_text AS BIGINT); own_conn = CAST(own_text AS BIGINT); "
           "part = 1; "
           "FOR SELECT CAST(c.change_id AS VARCHAR(20)), CAST(c.tx AS VARCHAR(20)), c.idd, "
           "COALESCE(c.old_parent, -2), COALESCE(c.new_parent, -2), IIF(d.idd IS NULL, 0, 1), "
           "d.id_parent, d.kind, d.title, " +
           DescriptionColumns() +
           " FROM directory_changes c LEFT JOIN directory d ON d.idd = c.idd "
           "WHERE c.tx >= : since_tx AND c.conn <> : own_conn ORDER BY c.change_id "
           "INTO change_id, tx, idd, old_parent, new_parent, stored, id_parent, kind, title, "
           "short_description, description DO SUSPEND; "
           "part = 2; change_id = NULL; tx = NULL; idd = NULL; title = NULL; "
           "short_description = NULL; description = NULL; "
           "SELECT CAST(COALESCE(MAX(pruned_max), 0) AS VARCHAR(20)), IIF(MAX(next_at) IS NULL OR "
           "MAX(next_at) < DATEADD(-1 HOUR TO CURRENT_TIMESTAMP), 1, 0) "
           "FROM directory_changes_pruned INTO point, stored; SUSPEND; END";
}

// Deletes what the last pruning's start left behind, once that is an hour old, and starts the
// next; the first pruning only starts.
constexpr const char* PruneSQL =
    "EXECUTE BLOCK AS DECLARE below BIGINT; DECLARE top_tx BIGINT; BEGIN "
    "IF (NOT EXISTS (SELECT 1 FROM directory_changes_pruned)) THEN "
    "INSERT INTO directory_changes_pruned (id, pruned_max, next_below, next_at) "
    "VALUES (1, 0, CURRENT_TRANSACTION, CURRENT_TIMESTAMP); "
    "ELSE BEGIN "
    "SELECT next_below FROM directory_changes_pruned WHERE id = 1 AND "
    "next_at < DATEADD(-1 HOUR TO CURRENT_TIMESTAMP) INTO below; "
    "IF (below IS NOT NULL) THEN BEGIN "
    "SELECT MAX(tx) FROM directory_changes WHERE tx < : below INTO top_tx; "
    "DELETE FROM directory_changes WHERE tx < : below; "
    "UPDATE directory_changes_pruned SET pruned_max = MAXVALUE(pruned_max, COALESCE(: top_tx, 0)), "
    "next_below = CURRENT_TRANSACTION, next_at = CURRENT_TIMESTAMP WHERE id = 1; "
    "END END END";

// Empties the log at once, without the hour's wait, and raises the mark to the highest number
// deleted: a mark of 40 and a top of 75 give 75. MAXVALUE keeps the mark from going down, and
// COALESCE is needed because MAXVALUE with a NULL gives NULL. An empty log changes nothing.
constexpr const char* PruneWholeSQL =
    "EXECUTE BLOCK AS DECLARE top_tx BIGINT; DECLARE pruned BIGINT; BEGIN "
    "SELECT MAX(tx) FROM directory_changes INTO top_tx; "
    "IF (top_tx IS NOT NULL) THEN BEGIN "
    "DELETE FROM directory_changes; "
    "SELECT MAX(pruned_max) FROM directory_changes_pruned INTO pruned; "
    "UPDATE OR INSERT INTO directory_changes_pruned (id, pruned_max, next_below, next_at) "
    "VALUES (1, MAXVALUE(COALESCE(: pruned, 0), : top_tx), CURRENT_TRANSACTION, "
    "CURRENT_TIMESTAMP) MATCHING (id); END END";

} // namespace

TDBResult PruneDirectoryChangesWhole(fb::Attachment& database) {
    return InOwnTransaction(&database, WriteTransactionParams(), [&](fb::Transaction& transaction) {
        fb::Query query(&database, &transaction);
        query.SetSQL(PruneWholeSQL);
        query.ExecSQL();
    });
}

// Asks whether the trigger depends on the log table, not merely whether it exists, so a trigger of
// that name that does not use the log counts as none. A failed look also gives false.
bool HasDirectoryChangeLog(fb::Attachment& database) {
    bool found = false;
    (void)InOwnTransaction(&database, ReadTransactionParams(), [&](fb::Transaction& transaction) {
        fb::Query query(&database, &transaction);
        query.SetSQL("SELECT 1 FROM rdb$dependencies WHERE rdb$dependent_name = :trigger AND "
                     "rdb$depended_on_name = 'DIRECTORY_CHANGES' ROWS 1");
        query.Param("trigger").AsString(DirectoryChangeTrigger);
        query.Open();
        found = !query.Eof();
        query.Close();
    });
    return found;
}

void AddDirectoryBinChangeTrigger(fb::Attachment& database, fb::Transaction& transaction) {
    fb::Query query(&database, &transaction);
    // Executed as one statement and not through RunEach, because a trigger's body has semicolons
    // of its own at which Statements could cut it.
    query.SetSQL(DirectoryBinEventsDDL);
    query.ExecSQL();
    RunEach(database, transaction, DirectoryBinChangesGrantsDDL);
}

TDBResult AddDirectoryChangeLog(fb::Attachment& database) {
    // Each call is a transaction of its own, which is what lets the steps below build on committed
    // structure.
    const auto write = [&](const std::function<void(fb::Transaction&)>& body) {
        return InOwnTransaction(&database, WriteTransactionParams(), body);
    };
    bool hasBin = false;
    bool hasTable = false;
    const TDBResult looked = write([&](fb::Transaction& transaction) {
        fb::Query query(&database, &transaction);
        // RDB$DATABASE has exactly one row, so both counts come back in one row and no check for
        // the end is needed.
        query.SetSQL("SELECT (SELECT COUNT(*) FROM rdb$relations WHERE rdb$relation_name = "
                     "'DIRECTORY_BIN') AS bin, (SELECT COUNT(*) FROM rdb$relations WHERE "
                     "rdb$relation_name = 'DIRECTORY_CHANGES') AS changes FROM rdb$database");
        query.Open();
        hasBin = query.Field("BIN").AsInteger() > 0;
        hasTable = query.Field("CHANGES").AsInteger() > 0;
    });
    if (!looked) return looked;
    // The structure is committed before the triggers that use it are made.
    if (!hasTable)
        if (TDBResult made = write([&](fb::Transaction& transaction) {
                RunEach(database, transaction, DirectoryChangesDDL);
            });
            !made)
            return made;
    // Runs also when the table was already there, so a database left with the table but without
    // triggers is completed. Triggers and grants share one transaction and take effect together.
    return write([&](fb::Transaction& transaction) {
        fb::Query query(&database, &transaction);
        query.SetSQL(DirectoryEventsDDL);
        query.ExecSQL();
        RunEach(database, transaction, DirectoryChangesGrantsDDL);
        // Without the bin's table its trigger cannot be made yet; the first delete into the bin
        // adds it after making the table.
        if (hasBin) AddDirectoryBinChangeTrigger(database, transaction);
    });
}

// The number in `own` is the connection whose logged changes the reads leave out.
TDirectoryChangeReader::TDirectoryChangeReader(fb::Attachment& database, int64_t own)
    : FDatabase(database), FOwn(own) {}

void TDirectoryChangeReader::Start() {
    // No transaction is that far: the read gives the point alone.
    const TDirectoryChanges changes = Run(std::numeric_limits<int64_t>::max(), false);
    // The change ids taken by earlier reads belong to the old point, so they are dropped along
    // with it.
    FPoint = changes.To;
    FTaken.clear();
}

void TDirectoryChangeReader::StartAt(int64_t point) {
    // A negative point is allowed and means none: the next Read reports the changes as lost and
    // sets a usable point.
    FPoint = point;
    FTaken.clear();
}

TDirectoryChanges TDirectoryChangeReader::Read() {
    // The point moves on even when the changes were lost, so a loss is told once and the caller
    // must then reload what it shows.
    TDirectoryChanges changes = Run(FPoint, true);
    FPoint = changes.To;
    return changes;
}

TDirectoryChanges TDirectoryChangeReader::ReadSince(int64_t since) {
    // Leaves the point and the taken ids alone, so it can be called between two Reads without
    // disturbing them.
    return Run(since, false);
}

TDirectoryChanges TDirectoryChangeReader::Run(int64_t since, bool skipTaken) {
    TDirectoryChanges changes;
    changes.From = since;
    fb::Transaction transaction(&FDatabase);
    transaction.Params() = ReadTransactionParams();
    transaction.StartTransaction();
    // Every transaction below it had ended when this one started, so what it wrote is read
    // below; the engine tells it without a look at every connection (as the monitoring tables
    // would take, for every copy on every change).
    changes.To = transaction.OldestSnapshot();
    // No point at all: nothing tells what changed.
    if (since < 0) {
        transaction.Commit();
        changes.Lost = true;
        if (skipTaken) FTaken.clear();
        return changes;
    }
    fb::Query query(&FDatabase, &transaction);
    query.SetSQL(ReadSQL());
    query.Param("since").AsString(Number(since));
    query.Param("own").AsString(Number(FOwn));
    std::unordered_set<int64_t> taken;
    // The latest state read of each record: a row of the change, or gone.
    std::unordered_map<int, size_t> rowOf;
    std::unordered_set<int> gone;
    int64_t pruned = 0;
    for (query.Open(); !query.Eof(); query.Next()) {
        if (query.Field("PART").AsInteger() == 2) {
            pruned = NumberOf(query.Field("POINT"));
            FPruneDue = query.Field("STORED").AsInteger() == 1;
            continue;
        }
        const int64_t id = NumberOf(query.Field("CHANGE_ID"));
        const int64_t tx = NumberOf(query.Field("TX"));
        // Such a row is visible now but will be selected again from the new point. With To at 120,
        // a change by transaction 125 is read now and met again in the next read. It is noted
        // before the skip below, so that a row still at or above To in a later read stays noted.
        if (tx >= changes.To) taken.insert(id);
        if (skipTaken && FTaken.count(id)) continue;
        // Added before the test for a missing record, so the list also tells which folders a
        // deleted record touched.
        TDirectoryChangeRow& row = changes.Rows.emplace_back();
        row.Id = query.Field("IDD").AsInteger();
        row.OldParent = query.Field("OLD_PARENT").AsInteger();
        row.NewParent = query.Field("NEW_PARENT").AsInteger();
        if (query.Field("STORED").AsInteger() == 0) {
            gone.insert(row.Id);
            continue;
        }
        // Rows come in the order of the changes, so a later row that finds the record stored
        // overrules an earlier one that did not.
        gone.erase(row.Id);
        TDirectory record;
        record.Id = row.Id;
        record.ParentId = query.Field("ID_PARENT").AsInteger();
        record.IsFolder = query.Field("KIND").AsInteger() == 1;
        record.Title = query.Field("TITLE").AsString();
        record.Description = DescriptionOf(query);
        // The map remembers the record's index in Change.Rows. A record changed three times gives
        // three entries in changes.Rows but one here, overwritten by the latest.
        const auto [at, added] = rowOf.try_emplace(row.Id, changes.Change.Rows.size());
        if (added)
            changes.Change.Rows.push_back(std::move(record));
        else
            changes.Change.Rows[at->second] = std::move(record);
    }
    query.Close();
    transaction.Commit();
    // Equality is a loss too: the read wants rows from `since` on, and with both at 75 a row of
    // transaction 75 has already been deleted.
    if (since <= pruned) {
        changes.Lost = true;
        changes.Rows.clear();
        changes.Change = {};
    }
    // A record gone at the end is no row of the change.
    std::erase_if(changes.Change.Rows,
                  [&](const TDirectory& record) { return gone.count(record.Id) > 0; });
    changes.Change.Gone.assign(gone.begin(), gone.end());
    // Replaced, not added to: ids below the new point are never selected again, so the set holds
    // only what the next read can meet.
    if (skipTaken) FTaken = std::move(taken);
    return changes;
}

void TDirectoryChangeReader::PruneIfDue() {
    // The flag is cleared before the attempt, so a failed pruning is not repeated until another
    // read finds it due.
    if (!std::exchange(FPruneDue, false)) return;
    (void)InOwnTransaction(&FDatabase, WriteTransactionParams(), [&](fb::Transaction& transaction) {
        fb::Query query(&FDatabase, &transaction);
        // The statement tests the hour again, so when another connection has pruned meanwhile
        // nothing is deleted. Rows go in two steps: a pruning in transaction 500 stores 500 as
        // next_below, and one at least an hour later deletes the rows below 500. Readers thus have
        // an hour or more to fetch a change before it goes.
        query.SetSQL(PruneSQL);
        query.ExecSQL();
    });
}
