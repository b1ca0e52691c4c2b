#include "uDBDirectoryBin.h"

#include "codec/Win1251.h"
#include "uDBDirectory.h"
#include "uDBScripts.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>

namespace {

// A walk down the tree goes on from the records it reached at this depth: Firebird's recursive
// queries stop at 1024 levels.
constexpr int WalkDepth = 1000;

// Where the chain of parents above a record leads.
enum class TReach { Top, Bin, Missing, Cycle };

struct TRow {
    int ParentId = 0;
    bool IsFolder = false;
    int OrderPosition = 0;
};

struct TSibling {
    int Id = 0;
    bool IsFolder = false;
    int OrderPosition = 0;
};

// The bounds of one kind within a folder's records in the window's order.
size_t KindBegin(const std::vector<TSibling>& rows, bool isFolder) {
    if (isFolder) return 0;
    return size_t(
        std::find_if(rows.begin(), rows.end(), [](const TSibling& s) { return !s.IsFolder; }) -
        rows.begin());
}

size_t KindEnd(const std::vector<TSibling>& rows, bool isFolder) {
    return isFolder ? KindBegin(rows, false) : rows.size();
}

// The statements the bin and move commands share, all in the command's one transaction. Each text
// keeps its query, so a loop over thousands of records binds and runs without preparing again.
class TStore {
public:
    explicit TStore(fb::Transaction& transaction) : FTransaction(transaction) {
        if (!FTransaction.InTransaction()) FTransaction.StartTransaction();
    }

    fb::Query& Statement(const std::string& sql) {
        auto& query = FQueries[sql];
        if (!query) {
            query = std::make_unique<fb::Query>(CommandDatabase, &FTransaction);
            query->SetSQL(sql);
        }
        return *query;
    }

    bool BinTableExists() {
        fb::Query& q = Statement("SELECT 1 AS found FROM rdb$relations "
                                 "WHERE rdb$relation_name = 'DIRECTORY_BIN'");
        q.Open();
        const bool found = !q.Eof();
        q.Close();
        return found;
    }

    // Ids below 1 have no row: 0 is the top level and -1 the bin.
    std::optional<TRow> Row(int id) {
        if (id <= 0) return std::nullopt;
        fb::Query& q = Statement("SELECT d.id_parent, d.kind, d.order_position FROM directory d "
                                 "WHERE d.idd = :idd");
        q.Param("IDD").AsInteger(id);
        q.Open();
        std::optional<TRow> row;
        if (!q.Eof())
            row = TRow{q.Field("ID_PARENT").AsInteger(), q.Field("KIND").AsInteger() == 1,
                       q.Field("ORDER_POSITION").AsInteger()};
        q.Close();
        return row;
    }

    // Walks up from the record `id` (itself included in `path`) to the top level or the bin.
    TReach Reach(int id, std::vector<int>* path = nullptr) {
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

    // A folder that the top level reaches: where records may go.
    bool IsLiveFolder(int id) {
        if (id == 0) return true;
        const std::optional<TRow> row = Row(id);
        return row && row->IsFolder && Reach(id) == TReach::Top;
    }

    // The Ids of every record below `id`, each once, in no particular order.
    // Stored data with a cycle of parent links cannot make it loop.
    std::vector<int> Below(int id) {
        fb::Query& q =
            Statement("WITH RECURSIVE t (idd, lvl) AS ("
                      " SELECT d.idd, CAST(1 AS INTEGER) FROM directory d WHERE d.id_parent = :root"
                      " UNION ALL"
                      " SELECT d.idd, CAST(t.lvl + 1 AS INTEGER) FROM directory d"
                      " JOIN t ON d.id_parent = t.idd WHERE t.lvl < " +
                      std::to_string(WalkDepth) + ") SELECT idd, lvl FROM t");
        std::vector<int> ids;
        std::unordered_set<int> seen{id};
        std::vector<int> roots{id};
        while (!roots.empty()) {
            const int root = roots.back();
            roots.pop_back();
            q.Param("ROOT").AsInteger(root);
            for (q.Open(); !q.Eof(); q.Next()) {
                const int child = q.Field("IDD").AsInteger();
                if (!seen.insert(child).second) continue;
                ids.push_back(child);
                if (q.Field("LVL").AsInteger() >= WalkDepth) roots.push_back(child);
            }
            q.Close();
        }
        return ids;
    }

    // The records of a folder in the window's order (folders first, then entries, each by
    // position), leaving out `except`.
    std::vector<TSibling> Children(int parentId, int except) {
        fb::Query& q = Statement("SELECT d.idd, d.kind, d.order_position FROM directory d "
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
        std::stable_sort(rows.begin(), rows.end(), [](const TSibling& a, const TSibling& b) {
            if (a.IsFolder != b.IsFolder) return a.IsFolder;
            if (a.OrderPosition != b.OrderPosition) return a.OrderPosition < b.OrderPosition;
            return a.Id < b.Id;
        });
        return rows;
    }

    // Gives the folder's records the positions the window's renumbering gives them (steps of 100,
    // from 100 inside a folder, where the entry back up takes the first place, from 0 at the top)
    // and writes those that changed; the record `placedId` also gets the folder as its parent.
    // Records in the bin that came from this folder keep their place among the others: each
    // former position moves with the record it followed, so a later restore still finds it.
    // `placedKeepsPosition`: the placed record's position counts among the folder's own (a
    // restore), rather than being one of another folder (a move).
    void Renumber(int parentId, const std::vector<TSibling>& rows, int placedId = 0,
                  bool placedKeepsPosition = false) {
        // Each record of the bin from here, after which record of its kind it stood (0: before
        // all), in their order.
        std::vector<std::pair<TSibling, int>> ghosts;
        if (BinTableExists()) {
            fb::Query& q = Statement(
                "SELECT b.idd, b.former_position, d.kind FROM directory_bin b "
                "JOIN directory d ON d.idd = b.idd WHERE b.former_parent = :former_parent "
                "AND d.id_parent = :bin ORDER BY b.former_position, b.deleted_at, b.idd");
            q.Param("FORMER_PARENT").AsInteger(parentId);
            q.Param("BIN").AsInteger(DirectoryBinId);
            for (q.Open(); !q.Eof(); q.Next()) {
                const TSibling ghost{q.Field("IDD").AsInteger(), q.Field("KIND").AsInteger() == 1,
                                     q.Field("FORMER_POSITION").AsInteger()};
                if (ghost.Id == placedId) continue;
                int anchor = 0;
                for (const TSibling& row : rows)
                    if (row.IsFolder == ghost.IsFolder && row.OrderPosition < ghost.OrderPosition &&
                        (row.Id != placedId || placedKeepsPosition))
                        anchor = row.Id;
                ghosts.emplace_back(ghost, anchor);
            }
            q.Close();
        }

        fb::Query& position =
            Statement("UPDATE directory SET order_position = :order_position WHERE idd = :idd");
        fb::Query& placed = Statement("UPDATE directory SET id_parent = :id_parent, "
                                      "order_position = :order_position WHERE idd = :idd");
        const int first = parentId > 0 ? 1 : 0;
        std::map<int, int> positions;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int wanted = (int(i) + first) * 100;
            positions[rows[i].Id] = wanted;
            if (rows[i].Id == placedId) {
                placed.Param("ID_PARENT").AsInteger(parentId);
                placed.Param("ORDER_POSITION").AsInteger(wanted);
                placed.Param("IDD").AsInteger(placedId);
                placed.ExecSQL();
            } else if (rows[i].OrderPosition != wanted) {
                position.Param("ORDER_POSITION").AsInteger(wanted);
                position.Param("IDD").AsInteger(rows[i].Id);
                position.ExecSQL();
            }
        }

        fb::Query& note = Statement(
            "UPDATE directory_bin SET former_position = :former_position WHERE idd = :idd");
        std::map<std::pair<bool, int>, int> taken;
        for (const auto& [ghost, anchor] : ghosts) {
            // Before the first record of its kind: just below where that kind starts.
            const int base = anchor ? positions[anchor]
                                    : (int(KindBegin(rows, ghost.IsFolder)) + first - 1) * 100;
            const int wanted = base + ++taken[{ghost.IsFolder, anchor}];
            if (ghost.OrderPosition == wanted) continue;
            note.Param("FORMER_POSITION").AsInteger(wanted);
            note.Param("IDD").AsInteger(ghost.Id);
            note.ExecSQL();
        }
    }

    void DeleteRows(const std::vector<int>& ids) { DeleteEach("directory", ids); }
    // The bin's notes of the records (none of them need have one).
    void DeleteNotes(const std::vector<int>& ids) { DeleteEach("directory_bin", ids); }

private:
    void DeleteEach(const std::string& table, const std::vector<int>& ids) {
        fb::Query& q = Statement("DELETE FROM " + table + " WHERE idd = :idd");
        for (int id : ids) {
            q.Param("IDD").AsInteger(id);
            q.ExecSQL();
        }
    }

    fb::Transaction& FTransaction;
    std::map<std::string, std::unique_ptr<fb::Query>> FQueries;
};

// Makes the bin's table when the database lacks it, in a transaction of its own: the structure
// must be committed before any statement can use it. Whoever made it, every user of the
// directory may use it, as the directory table itself.
bool TryMakeBinTable() {
    fb::Transaction transaction(CommandDatabase);
    transaction.Params() = WriteTransactionParams();
    try {
        TStore store(transaction);
        if (!store.BinTableExists()) {
            store.Statement(DirectoryBinDDL).ExecSQL();
            store.Statement("GRANT SELECT, INSERT, UPDATE, DELETE ON directory_bin TO PUBLIC")
                .ExecSQL();
        }
        transaction.Commit();
        return true;
    } catch (const std::exception& error) {
        SetLastCommandError(error.what());
        try {
            if (transaction.InTransaction()) transaction.Rollback();
        } catch (...) {
            // A lost connection leaves nothing to roll back.
        }
        return false;
    }
}

bool EnsureBinTable() {
    // Two connections' first deletes may both find no table and both make it: the one that
    // commits second fails on the system tables' unique key, and the table is there after all.
    return TryMakeBinTable() || TryMakeBinTable();
}

// "YYYY-MM-DD HH:MM:SS.ffff" as the engine writes a timestamp, to "DD.MM.YYYY HH:MM:SS".
std::string ShownTime(const std::string& stamp) {
    if (stamp.size() < 19) return stamp;
    return stamp.substr(8, 2) + "." + stamp.substr(5, 2) + "." + stamp.substr(0, 4) + " " +
           stamp.substr(11, 8);
}

} // namespace

bool TDBDirectoryBinWriteCmd::Refuse(const char* reasonUtf8) {
    SetLastCommandError(win1251::FromUtf8(reasonUtf8));
    return Fail();
}

std::string DirectoryBinTitle() {
    return win1251::FromUtf8("Корзина");
}

// ---- Delete into the bin ----

bool TDBDirectoryDeleteCmd::Execute() {
    return Guard([&] {
        if (!EnsureBinTable()) return Fail();
        TStore store(*FTransaction);
        const std::optional<TRow> row = store.Row(FId);
        if (!row) return Refuse("Удаляемая запись не найдена.");
        if (store.Reach(FId) == TReach::Bin) return Refuse("Запись уже находится в корзине.");
        fb::Query& bin = store.Statement(
            "UPDATE OR INSERT INTO directory_bin (idd, former_parent, former_position, deleted_at) "
            "VALUES (:idd, :former_parent, :former_position, CURRENT_TIMESTAMP) MATCHING (idd)");
        bin.Param("IDD").AsInteger(FId);
        bin.Param("FORMER_PARENT").AsInteger(row->ParentId);
        bin.Param("FORMER_POSITION").AsInteger(row->OrderPosition);
        bin.ExecSQL();
        fb::Query& move = store.Statement("UPDATE directory SET id_parent = :id_parent "
                                          "WHERE idd = :idd");
        move.Param("ID_PARENT").AsInteger(DirectoryBinId);
        move.Param("IDD").AsInteger(FId);
        move.ExecSQL();
        return Commit();
    });
}

// ---- Counts ----

bool TDBDirectorySubtreeCountCmd::Run(int id, int& count, fb::Transaction* transaction,
                                      std::vector<int>* ids) {
    TDBDirectorySubtreeCountCmd cmd(transaction);
    cmd.FId = id;
    cmd.FIds = ids;
    const bool result = cmd.Execute();
    count = cmd.FCount;
    return result;
}

bool TDBDirectorySubtreeCountCmd::Execute() {
    return Guard([&] {
        TStore store(*FTransaction);
        std::vector<int> below = store.Below(FId);
        FCount = int(below.size());
        if (FIds) {
            FIds->assign(1, FId);
            FIds->insert(FIds->end(), below.begin(), below.end());
        }
        return Commit();
    });
}

bool TDBDirectoryBinCountCmd::Run(int& count, fb::Transaction* transaction) {
    TDBDirectoryBinCountCmd cmd(transaction);
    const bool result = cmd.Execute();
    count = cmd.FCount;
    return result;
}

bool TDBDirectoryBinCountCmd::Execute() {
    return Guard([&] {
        TStore store(*FTransaction);
        FCount = int(store.Below(DirectoryBinId).size());
        return Commit();
    });
}

// ---- Reading the bin ----

bool TDBDirectoryBinReadCmd::Run(std::vector<TDirectoryBinItem>& items,
                                 fb::Transaction* transaction) {
    TDBDirectoryBinReadCmd cmd(transaction);
    cmd.FItems = &items;
    items.clear();
    return cmd.Execute();
}

bool TDBDirectoryBinReadCmd::Execute() {
    return Guard([&] {
        TStore store(*FTransaction);
        if (!store.BinTableExists()) return Commit();
        // A row of the bin without its note (written by hand) still shows, as from the top.
        fb::Query& q =
            store.Statement("SELECT d.idd, b.former_parent, b.former_position, "
                            "CAST(b.deleted_at AS VARCHAR(24)) AS deleted_at FROM directory d "
                            "LEFT JOIN directory_bin b ON b.idd = d.idd WHERE d.id_parent = :bin "
                            "ORDER BY b.deleted_at DESC NULLS LAST, d.idd");
        q.Param("BIN").AsInteger(DirectoryBinId);
        for (q.Open(); !q.Eof(); q.Next()) {
            TDirectoryBinItem item;
            item.Record.Id = q.Field("IDD").AsInteger();
            item.FormerParentId = q.Field("FORMER_PARENT").AsInteger();
            item.FormerPosition = q.Field("FORMER_POSITION").AsInteger();
            item.DeletedAt = ShownTime(q.Field("DELETED_AT").AsString());
            FItems->push_back(std::move(item));
        }
        q.Close();
        for (TDirectoryBinItem& item : *FItems) {
            if (!TDBDirectoryReadCmd::Run(item.Record, FTransaction)) return Fail();
            item.FormerFolderLost = !store.IsLiveFolder(item.FormerParentId);
            if (item.FormerFolderLost || item.FormerParentId == 0) continue;
            TDirectoryList chain;
            if (!TDBDirectoryReadChainCmd::Run(chain, item.FormerParentId, FTransaction))
                return Fail();
            item.FormerPath = chain.ChainText(true);
        }
        return Commit();
    });
}

// ---- Restore ----

bool TDBDirectoryRestoreCmd::Run(int id, TDirectoryRestore& result, fb::Transaction* transaction) {
    TDBDirectoryRestoreCmd cmd(transaction);
    cmd.FId = id;
    const bool ok = cmd.Execute();
    result = cmd.FResult;
    return ok;
}

bool TDBDirectoryRestoreCmd::Execute() {
    return Guard([&] {
        TStore store(*FTransaction);
        const std::optional<TRow> row = store.Row(FId);
        if (!row || row->ParentId != DirectoryBinId) return Refuse("Запись не найдена в корзине.");
        std::optional<int> formerParent;
        int formerPosition = 0;
        const bool binTable = store.BinTableExists();
        if (binTable) {
            fb::Query& q = store.Statement("SELECT b.former_parent, b.former_position "
                                           "FROM directory_bin b WHERE b.idd = :idd");
            q.Param("IDD").AsInteger(FId);
            q.Open();
            if (!q.Eof()) {
                formerParent = q.Field("FORMER_PARENT").AsInteger();
                formerPosition = q.Field("FORMER_POSITION").AsInteger();
            }
            q.Close();
        }
        FResult.FormerFolderLost = !formerParent || !store.IsLiveFolder(*formerParent);
        FResult.ParentId = FResult.FormerFolderLost ? 0 : *formerParent;

        std::vector<TSibling> rows = store.Children(FResult.ParentId, FId);
        size_t at = KindEnd(rows, row->IsFolder);
        if (!FResult.FormerFolderLost)
            for (size_t i = KindBegin(rows, row->IsFolder); i < at; ++i)
                if (rows[i].OrderPosition >= formerPosition) {
                    at = i;
                    break;
                }
        rows.insert(rows.begin() + std::ptrdiff_t(at), {FId, row->IsFolder, formerPosition});
        store.Renumber(FResult.ParentId, rows, FId, !FResult.FormerFolderLost);
        if (binTable) store.DeleteNotes({FId});
        return Commit();
    });
}

std::string DirectoryRestoredToTopMessage(const std::string& title) {
    return win1251::FromUtf8("Папка, из которой была удалена запись \"") + title +
           win1251::FromUtf8("\", удалена или находится в корзине.\r\nЗапись восстановлена на "
                             "верхний уровень справочника.");
}

// ---- Deleting for good ----

bool TDBDirectoryPurgeCmd::Execute() {
    return Guard([&] {
        TStore store(*FTransaction);
        const std::optional<TRow> row = store.Row(FId);
        if (!row || row->ParentId != DirectoryBinId) return Refuse("Запись не найдена в корзине.");
        std::vector<int> ids = store.Below(FId);
        ids.push_back(FId);
        store.DeleteRows(ids);
        if (store.BinTableExists()) store.DeleteNotes({FId});
        return Commit();
    });
}

bool TDBDirectoryBinEmptyCmd::Run(fb::Transaction* transaction) {
    TDBDirectoryBinEmptyCmd cmd(transaction);
    return cmd.Execute();
}

bool TDBDirectoryBinEmptyCmd::Execute() {
    return Guard([&] {
        TStore store(*FTransaction);
        store.DeleteRows(store.Below(DirectoryBinId));
        if (store.BinTableExists()) store.Statement("DELETE FROM directory_bin").ExecSQL();
        return Commit();
    });
}

bool TDBDirectoryPurgeSetCmd::Run(const std::vector<int>& ids, fb::Transaction* transaction) {
    TDBDirectoryPurgeSetCmd cmd(transaction);
    cmd.FIds = &ids;
    return cmd.Execute();
}

bool TDBDirectoryPurgeSetCmd::Execute() {
    return Guard([&] {
        TStore store(*FTransaction);
        const std::unordered_set<int> set(FIds->begin(), FIds->end());
        for (int id : set) {
            if (!store.Row(id))
                return Refuse("Записи, которые нужно удалить, уже нет в справочнике.");
            for (const TSibling& child : store.Children(id, 0))
                if (!set.count(child.Id))
                    return Refuse("В удаляемую папку с тех пор добавлены другие записи.");
        }
        const std::vector<int> ids(set.begin(), set.end());
        store.DeleteRows(ids);
        if (store.BinTableExists()) store.DeleteNotes(ids);
        return Commit();
    });
}

// ---- Move ----

bool TDBDirectoryMoveCmd::Run(int id, int parentId, int afterId, fb::Transaction* transaction,
                              TDirectoryMoveUndo* undo) {
    TDBDirectoryMoveCmd cmd(transaction);
    cmd.FId = id;
    cmd.FParentId = parentId;
    cmd.FAfterId = afterId;
    const bool result = cmd.Execute();
    if (undo && result) *undo = cmd.FUndo;
    return result;
}

bool TDBDirectoryMoveCmd::Execute() {
    return Guard([&] {
        TStore store(*FTransaction);
        const std::optional<TRow> row = store.Row(FId);
        if (!row) return Refuse("Перемещаемая запись не найдена.");
        if (store.Reach(FId) == TReach::Bin)
            return Refuse("Запись находится в корзине: её можно только восстановить.");
        if (FParentId != 0) {
            std::vector<int> path;
            const TReach reach = FParentId > 0 ? store.Reach(FParentId, &path) : TReach::Missing;
            if (std::find(path.begin(), path.end(), FId) != path.end())
                return Refuse("Папку нельзя переместить в саму себя или в папку, вложенную в неё.");
            if (reach == TReach::Missing)
                return Refuse("Папка, в которую перемещается запись, не найдена.");
            if (reach != TReach::Top || !store.Row(FParentId)->IsFolder)
                return Refuse("Записи можно перемещать только в папки справочника.");
        }

        // Where it stood, for the move that takes this one back.
        std::vector<TSibling> former = store.Children(row->ParentId, 0);
        const size_t formerAt =
            size_t(std::find_if(former.begin(), former.end(),
                                [&](const TSibling& s) { return s.Id == FId; }) -
                   former.begin());
        FUndo = {FId, row->ParentId, DirectoryPlaceFirst};
        if (formerAt < former.size() && formerAt > KindBegin(former, row->IsFolder))
            FUndo.AfterId = former[formerAt - 1].Id;

        std::vector<TSibling> rows = store.Children(FParentId, FId);
        size_t at = 0;
        if (FAfterId == DirectoryPlaceFirst)
            at = KindBegin(rows, row->IsFolder);
        else if (FAfterId == DirectoryPlaceLast)
            at = KindEnd(rows, row->IsFolder);
        else {
            const auto after = std::find_if(rows.begin(), rows.end(),
                                            [&](const TSibling& s) { return s.Id == FAfterId; });
            if (after == rows.end())
                return Refuse("Запись, после которой нужно поместить перемещаемую, не найдена в "
                              "папке.");
            // Past a record of the other kind it goes where its own kind meets that one.
            at = after->IsFolder == row->IsFolder ? size_t(after - rows.begin()) + 1
                                                  : KindEnd(rows, true);
        }
        rows.insert(rows.begin() + std::ptrdiff_t(at), {FId, row->IsFolder, row->OrderPosition});
        if (row->ParentId != FParentId) {
            former.erase(former.begin() + std::ptrdiff_t(formerAt));
            store.Renumber(row->ParentId, former);
        }
        store.Renumber(FParentId, rows, FId);
        return Commit();
    });
}

// ---- Undo of an edit ----

bool TDBDirectoryCheckedUpdateCmd::Run(const TDirectory& expected, const TDirectory& wanted,
                                       fb::Transaction* transaction) {
    TDBDirectoryCheckedUpdateCmd cmd(transaction);
    cmd.FExpected = &expected;
    cmd.FWanted = &wanted;
    return cmd.Execute();
}

bool TDBDirectoryCheckedUpdateCmd::Execute() {
    return Guard([&] {
        // The lock keeps the row as compared until the update is committed.
        SetSQL("SELECT d.id_parent, d.title, d.description, d.kind, d.flags FROM directory d "
               "WHERE d.idd = :idd FOR UPDATE WITH LOCK");
        Param("IDD").AsInteger(FWanted->Id);
        const bool same = Exec() && Field("ID_PARENT").AsInteger() == FExpected->ParentId &&
                          Field("TITLE").AsString() == FExpected->Title &&
                          Field("DESCRIPTION").AsString() == FExpected->Description &&
                          (Field("KIND").AsInteger() == 1) == FExpected->IsFolder &&
                          Field("FLAGS").AsInteger() == FExpected->Flags;
        if (!same)
            return Refuse("Запись с тех пор изменена или удалена: отменить действие нельзя.");
        SetSQL("UPDATE directory SET title = :title, description = :description, kind = :kind, "
               "flags = :flags WHERE idd = :idd");
        Param("TITLE").AsString(FWanted->Title);
        Param("DESCRIPTION").AsString(FWanted->Description);
        Param("KIND").AsInteger(FWanted->IsFolder ? 1 : 0);
        Param("FLAGS").AsInteger(FWanted->Flags);
        Param("IDD").AsInteger(FWanted->Id);
        Exec();
        return Commit();
    });
}
