/*
 * Reads the directory tree and rewrites its order inside the caller's transaction, which the
 * constructor starts if none is running; committing is left to the caller. The free functions
 * order siblings, find a place among them, and build the record select and turn its rows into
 * records. TDirectoryTree climbs parent links, descends them, locks rows and renumbers a folder.
 * Sibling lists hold folders first and then records, as Children returns them, and both the place
 * functions and Renumber rely on that order.
 */
#include "uDBDirectoryTree.h"

#include <algorithm>
#include <map>
#include <unordered_set>

// Folders come first, then lower positions. The Id breaks ties, so rows that share a position
// still sort the same way each time.
bool InFolderOrder(const TSibling& a, const TSibling& b) {
    if (a.IsFolder != b.IsFolder) return a.IsFolder;
    if (a.OrderPosition != b.OrderPosition) return a.OrderPosition < b.OrderPosition;
    return a.Id < b.Id;
}

// Needs rows sorted by InFolderOrder. With two folders and one record, folders take indexes 0 to 1
// and records start at 2; without records the start is the size of the list, a valid place to
// insert.
size_t KindBegin(const std::vector<TSibling>& rows, bool isFolder) {
    if (isFolder) return 0;
    return size_t(
        std::find_if(rows.begin(), rows.end(), [](const TSibling& s) { return !s.IsFolder; }) -
        rows.begin());
}

size_t KindEnd(const std::vector<TSibling>& rows, bool isFolder) {
    return isFolder ? KindBegin(rows, false) : rows.size();
}

// Gives the index to insert at, or nothing when `afterId` is not among the rows. After a row of
// the other kind the place is the border between the kinds: with folders 1, 2 and record 3, a
// record put after folder 1 and a folder put after record 3 both get index 2.
std::optional<size_t> PlaceAfter(const std::vector<TSibling>& rows, bool isFolder, int afterId) {
    if (afterId == DirectoryPlaceFirst) return KindBegin(rows, isFolder);
    if (afterId == DirectoryPlaceLast) return KindEnd(rows, isFolder);
    const auto after =
        std::find_if(rows.begin(), rows.end(), [&](const TSibling& s) { return s.Id == afterId; });
    if (after == rows.end()) return std::nullopt;
    return after->IsFolder == isFolder ? size_t(after - rows.begin()) + 1 : KindEnd(rows, true);
}

// Splits the text over two columns, at most one of them not null. A short text travels inside the
// row as VARCHAR, and only a longer one comes as a blob, which Firebird fetches separately.
std::string DescriptionColumns() {
    const std::string length = std::to_string(ShortDescriptionLength);
    return "CASE WHEN CHAR_LENGTH(d.description) <= " + length +
           " THEN CAST(d.description AS VARCHAR(" + length +
           ") CHARACTER SET UTF8) END AS short_description, CASE WHEN "
           "CHAR_LENGTH(d.description) > " +
           length + " THEN d.description END AS description";
}

std::string DescriptionOf(const fb::Query& row) {
    std::string text = row.Field("SHORT_DESCRIPTION").AsString();
    return text.empty() ? row.Field("DESCRIPTION").AsString() : text;
}

std::string ChildCountOf(const std::string& folder) {
    return "(SELECT COUNT(*) FROM directory c WHERE c.id_parent = " + folder + ".idd)";
}

// Without counts a folder gets -1, which sets "not counted" apart from an empty folder's 0. The
// text ends with a space so that a condition can follow directly.
std::string RecordSelect(bool withDescription, bool withCounts) {
    // A folder's rows count only their folders' children (only theirs is shown).
    const std::string counts = !withCounts       ? "IIF(d.kind = 1, -1, 0)"
                               : withDescription ? ChildCountOf("d")
                                                 : "IIF(d.kind = 1, " + ChildCountOf("d") + ", 0)";
    return "SELECT d.idd, d.id_parent, d.order_position, d.title, d.kind, d.flags, " +
           (withDescription ? DescriptionColumns()
                            : std::string("IIF(d.description IS NULL, 0, 1) AS described")) +
           ", " + counts + " AS childs FROM directory d ";
}

void SetRecordParams(fb::Query& query, const TDirectory& record) {
    query.Param("IDD").AsInteger(record.Id);
    query.Param("ID_PARENT").AsInteger(record.ParentId);
    query.Param("ORDER_POSITION").AsInteger(record.OrderPosition);
    query.Param("TITLE").AsString(record.Title);
    query.Param("DESCRIPTION").AsString(record.Description);
    query.Param("KIND").AsInteger(record.IsFolder ? 1 : 0);
    query.Param("FLAGS").AsInteger(record.Flags);
}

// The columns present decide what is filled. With DESCRIBED in place of the text, the description
// is emptied and marked pending if one is stored; without CHILDS the record keeps its earlier
// count.
void FillRecord(TDirectory& record, const fb::Query& row) {
    record.Id = row.Field("IDD").AsInteger();
    record.ParentId = row.Field("ID_PARENT").AsInteger();
    record.OrderPosition = row.Field("ORDER_POSITION").AsInteger();
    record.Title = row.Field("TITLE").AsString();
    record.IsFolder = row.Field("KIND").AsInteger() == 1;
    record.Flags = row.Field("FLAGS").AsInteger();
    if (row.HasField("SHORT_DESCRIPTION")) {
        record.Description = DescriptionOf(row);
        record.DescriptionPending = false;
    }
    if (row.HasField("DESCRIBED")) {
        record.Description.clear();
        record.DescriptionPending = row.Field("DESCRIBED").AsInteger() == 1;
    }
    if (row.HasField("CHILDS")) record.ChildCount = row.Field("CHILDS").AsInteger();
}

TDirectoryTree::TDirectoryTree(fb::Transaction& transaction) : FTransaction(transaction) {
    if (!FTransaction.InTransaction()) FTransaction.StartTransaction();
}

// Renumber asks this first, because a statement that names a missing table fails.
bool TDirectoryTree::BinTableExists() {
    fb::Query q(CommandDatabase, &FTransaction);
    q.SetSQL("SELECT 1 AS found FROM rdb$relations WHERE rdb$relation_name = 'DIRECTORY_BIN'");
    q.Open();
    return !q.Eof();
}

std::optional<TDirectoryTree::TRow> TDirectoryTree::Row(int id) {
    if (id <= 0) return std::nullopt;
    fb::Query q(CommandDatabase, &FTransaction);
    q.SetSQL("SELECT d.id_parent, d.kind, d.order_position FROM directory d WHERE d.idd = :idd");
    q.Param("IDD").AsInteger(id);
    q.Open();
    if (q.Eof()) return std::nullopt;
    return TRow{q.Field("ID_PARENT").AsInteger(), q.Field("KIND").AsInteger() == 1,
                q.Field("ORDER_POSITION").AsInteger()};
}

// Climbs from the record to the top level or the bin. `path` is appended to, not cleared, and gets
// the record itself first: for 7 in folder 4 at the top level it gets 7, 4. The end points are
// left out, and after Cycle or Missing it holds the part climbed so far. Without the `seen` set a
// loop of parent links would never end.
TReach TDirectoryTree::Reach(int id, std::vector<int>* path) {
    std::unordered_set<int> seen;
    for (int current = id;;) {
        if (current == 0) return TReach::Top;
        if (current == DirectoryBinId) return TReach::Bin;
        if (!seen.insert(current).second) return TReach::Cycle;
        const std::optional<TRow> row = Row(current);
        if (!row) return TReach::Missing;
        if (path) path->push_back(current);
        current = row->ParentId;
    }
}

bool TDirectoryTree::IsLiveFolder(int id) {
    if (id == 0) return true;
    const std::optional<TRow> row = Row(id);
    return row && row->IsFolder && Reach(id) == TReach::Top;
}

// Locks the row before climbing from it, so no other transaction can move or delete this folder
// until this one ends. The top level has no row to lock and passes at once.
bool TDirectoryTree::HoldLiveFolder(int id) {
    if (id == 0) return true;
    fb::Query q(CommandDatabase, &FTransaction);
    q.SetSQL("SELECT d.kind FROM directory d WHERE d.idd = :idd WITH LOCK");
    q.Param("IDD").AsInteger(id);
    q.Open();
    const bool folder = !q.Eof() && q.Field("KIND").AsInteger() == 1;
    q.Close();
    return folder && Reach(id) == TReach::Top;
}

// Visits each record below `root` once, without the root itself. `visit` gets the query standing
// on the current row and must take what it needs before returning. False means stopped, with some
// records perhaps already visited.
bool TDirectoryTree::Walk(int root, bool wholeRecords,
                          const std::function<void(const fb::Query&)>& visit,
                          const std::stop_token& stop) {
    // The root's own row is never taken again: any cycle of parent links that one part of the
    // walk can reach runs through that part's root, and so ends there.
    const std::string columns = wholeRecords ? "d.idd, d.id_parent, d.order_position, d.title, " +
                                                   DescriptionColumns() + ", d.kind, d.flags"
                                             : std::string("d.idd, d.id_parent");
    fb::Query q(CommandDatabase, &FTransaction);
    q.SetSQL("WITH RECURSIVE walk AS (SELECT " + columns +
             ", CAST(1 AS INTEGER) AS depth FROM directory d WHERE d.id_parent = :root AND "
             "d.idd <> :root UNION ALL SELECT " +
             columns +
             ", CAST(w.depth + 1 AS INTEGER) FROM directory d JOIN walk w ON d.id_parent = w.idd "
             "WHERE w.depth < " +
             std::to_string(DirectoryWalkDepth) + " AND d.idd <> :root) SELECT * FROM walk");
    // A part ends at the bound: the records it left there are the roots of the next parts.
    std::unordered_set<int> seen{root};
    std::vector<int> roots{root};
    while (!roots.empty()) {
        const int next = roots.back();
        roots.pop_back();
        q.Param("ROOT").AsInteger(next);
        for (q.Open(); !q.Eof(); q.Next()) {
            if (stop.stop_requested()) return false;
            const int id = q.Field("IDD").AsInteger();
            // A record met again is neither visited nor made a root a second time, which is what
            // lets the outer loop end when the links form a cycle.
            if (!seen.insert(id).second) continue;
            visit(q);
            // With a bound of 3 and a chain 10, 11, 12, 13, 14 walked from 10, the first part ends
            // at 13, which becomes a root, and the next part finds 14 at depth 1.
            if (q.Field("DEPTH").AsInteger() >= DirectoryWalkDepth) roots.push_back(id);
        }
        q.Close();
    }
    return true;
}

std::vector<int> TDirectoryTree::Below(int id) {
    std::vector<int> ids;
    Walk(id, false, [&](const fb::Query& row) { ids.push_back(row.Field("IDD").AsInteger()); });
    return ids;
}

std::vector<TSibling> TDirectoryTree::Children(int parentId, int except) {
    fb::Query q(CommandDatabase, &FTransaction);
    q.SetSQL("SELECT d.idd, d.kind, d.order_position FROM directory d "
             "WHERE d.id_parent = :id_parent");
    q.Param("ID_PARENT").AsInteger(parentId);
    std::vector<TSibling> rows;
    for (q.Open(); !q.Eof(); q.Next()) {
        const int id = q.Field("IDD").AsInteger();
        if (id != except)
            rows.push_back(
                {id, q.Field("KIND").AsInteger() == 1, q.Field("ORDER_POSITION").AsInteger()});
    }
    q.Close();
    std::sort(rows.begin(), rows.end(), InFolderOrder);
    return rows;
}

// Transactions that reorder the same folder meet on this lock, so their renumberings cannot
// interleave.
void TDirectoryTree::HoldOrder(int parentId) {
    if (parentId < 0) return;
    fb::Query q(CommandDatabase, &FTransaction);
    // The top level has no row of its own: its records stand for it, each held as it is read.
    if (parentId == 0)
        q.SetSQL("SELECT d.idd FROM directory d WHERE d.id_parent = 0 WITH LOCK");
    else
        q.SetSQL("SELECT d.idd FROM directory d WHERE d.idd = :idd WITH LOCK");
    if (parentId > 0) q.Param("IDD").AsInteger(parentId);
    // Firebird locks row by row as the rows are fetched, so the loop must run to the end although
    // it uses nothing.
    for (q.Open(); !q.Eof(); q.Next()) {
    }
    q.Close();
}

// Numbers the rows by their place in `rows`, which is the wanted order, while each OrderPosition
// still holds the old number. Notes in the bin are rewritten to match, so a later restore finds
// the same neighbours. Returns the placed record's new position, or 0 when it is not among the
// rows.
int TDirectoryTree::Renumber(int parentId, const std::vector<TSibling>& rows, int placedId,
                             bool placedKeepsPosition) {
    // Each record of the bin from here with the record of its kind it stood behind (0: before
    // all): the last one, in the folder's order before this renumbering, whose position is below
    // the one the note keeps. A restore puts it back before the first whose position is not.
    std::vector<std::pair<TSibling, int>> ghosts;
    if (BinTableExists()) {
        fb::Query q(CommandDatabase, &FTransaction);
        q.SetSQL("SELECT b.idd, b.former_position, d.kind FROM directory_bin b "
                 "JOIN directory d ON d.idd = b.idd WHERE b.former_parent = :former_parent "
                 "AND d.id_parent = :bin ORDER BY b.former_position, b.deleted_at, b.idd");
        q.Param("FORMER_PARENT").AsInteger(parentId);
        q.Param("BIN").AsInteger(DirectoryBinId);
        for (q.Open(); !q.Eof(); q.Next()) {
            const TSibling ghost{q.Field("IDD").AsInteger(), q.Field("KIND").AsInteger() == 1,
                                 q.Field("FORMER_POSITION").AsInteger()};
            // The record being placed takes its position from `rows`, so its note needs no new
            // number.
            if (ghost.Id == placedId) continue;
            const TSibling* behind = nullptr;
            // The rows stand in the new order while the search is for the last match in the old
            // one, so all of them are compared. The placed row is passed over unless its old
            // position counts in this folder.
            for (const TSibling& row : rows)
                if (row.IsFolder == ghost.IsFolder && row.OrderPosition < ghost.OrderPosition &&
                    (row.Id != placedId || placedKeepsPosition) &&
                    (!behind || InFolderOrder(*behind, row)))
                    behind = &row;
            ghosts.emplace_back(ghost, behind ? behind->Id : 0);
        }
    }

    fb::Query position(CommandDatabase, &FTransaction);
    position.SetSQL("UPDATE directory SET order_position = :order_position WHERE idd = :idd");
    fb::Query placed(CommandDatabase, &FTransaction);
    placed.SetSQL("UPDATE directory SET id_parent = :id_parent, order_position = :order_position "
                  "WHERE idd = :idd");
    // A folder's rows get 100, 200 and so on; those of the top level start at 0.
    const int first = parentId > 0 ? 1 : 0;
    std::map<int, int> positions;
    int placedPosition = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int wanted = (int(i) + first) * 100;
        positions[rows[i].Id] = wanted;
        // Written even when the number is unchanged, since its parent may differ.
        if (rows[i].Id == placedId) {
            placed.Param("ID_PARENT").AsInteger(parentId);
            placed.Param("ORDER_POSITION").AsInteger(wanted);
            placed.Param("IDD").AsInteger(placedId);
            placed.ExecSQL();
            // A row already in place is not written, which also keeps it out of the rows a changes
            // read finds by record version.
            placedPosition = wanted;
        } else if (rows[i].OrderPosition != wanted) {
            position.Param("ORDER_POSITION").AsInteger(wanted);
            position.Param("IDD").AsInteger(rows[i].Id);
            position.ExecSQL();
        }
    }
    if (ghosts.empty()) return placedPosition;

    fb::Query note(CommandDatabase, &FTransaction);
    note.SetSQL("UPDATE directory_bin SET former_position = :former_position WHERE idd = :idd");
    // Counts the notes given out behind each row. The kind is part of the key because 0, before
    // all, is shared by folders and records.
    std::map<std::pair<bool, int>, int> taken;
    for (const auto& [ghost, behind] : ghosts) {
        // Before the first record of its kind: just below where that kind starts.
        const int base =
            behind ? positions[behind] : (int(KindBegin(rows, ghost.IsFolder)) + first - 1) * 100;
        // Two notes behind a row at 200 become 201 and 202, below the next row at 300, in the
        // order the query sorted them. Before all records of a folder that holds two subfolders,
        // the base is (2 + 1 - 1) * 100 = 200, so the first note gets 201.
        const int wanted = base + ++taken[{ghost.IsFolder, behind}];
        if (ghost.OrderPosition == wanted) continue;
        note.Param("FORMER_POSITION").AsInteger(wanted);
        note.Param("IDD").AsInteger(ghost.Id);
        note.ExecSQL();
    }
    return placedPosition;
}
