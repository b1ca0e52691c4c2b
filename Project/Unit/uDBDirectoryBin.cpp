/*
 * Moves directory records into the bin, lists and counts them there, brings them back, and deletes
 * them for good. A delete notes the former parent and position in directory_bin and then turns the
 * record's ID_PARENT into DirectoryBinId; a restore reads that note, finds a place among the
 * present siblings, renumbers the folder and drops the note. The commands share one shape: Run
 * fills the fields, Execute does the work inside Guard through a TDirectoryTree on the command's
 * transaction, and ends with Commit, Refuse or Fail. Only the delete makes the bin's table, so the
 * others ask whether it exists before they name it in a statement.
 */
#include "uDBDirectoryBin.h"

#include "codec/Codec.h"
#include "uDBDirectory.h"
#include "uDBDirectoryChanges.h"
#include "uDBDirectoryExchange.h"
#include "uDBScripts.h"

#include <unordered_set>

namespace {

// Deletes the rows of the table with the Ids, one prepared statement for them all.
void DeleteEach(fb::Transaction& transaction, const std::string& table,
                const std::vector<int>& ids) {
    fb::Query q(CommandDatabase, &transaction);
    // The table name is joined into the text because SQL takes no parameter in its place; the
    // callers here pass fixed names. With no Ids nothing is executed.
    q.SetSQL("DELETE FROM " + table + " WHERE idd = :idd");
    for (int id : ids) {
        q.Param("IDD").AsInteger(id);
        q.ExecSQL();
    }
}

void DeleteRows(fb::Transaction& transaction, const std::vector<int>& ids) {
    DeleteEach(transaction, "directory", ids);
}

// The bin's notes of the records (none of them need have one).
void DeleteNotes(fb::Transaction& transaction, const std::vector<int>& ids) {
    DeleteEach(transaction, "directory_bin", ids);
}

// Makes the bin's table when the database lacks it, in a transaction of its own: the structure
// must be committed before any statement can use it. Whoever made it, every user of the
// directory may use it, as the directory table itself. Where the database keeps the record of
// changes, the bin's trigger follows once the table is there; without it the directory's own
// trigger still names the bin for every record that enters or leaves it.
TDBResult TryMakeBinTable() {
    bool made = false;
    TDBResult there =
        InOwnTransaction(CommandDatabase, WriteTransactionParams(), [&](fb::Transaction& tr) {
            // An existing table ends the work here with `made` still false, so neither the grant
            // nor the trigger is repeated.
            if (TDirectoryTree(tr).BinTableExists()) return;
            fb::Query q(CommandDatabase, &tr);
            q.SetSQL(DirectoryBinDDL);
            q.ExecSQL();
            q.SetSQL("GRANT SELECT, INSERT, UPDATE, DELETE ON directory_bin TO PUBLIC");
            q.ExecSQL();
            made = true;
        });
    // The trigger waits for the transaction above to end, and its own result is dropped: a user
    // who may not add it still gets the bin, since `there` alone decides the outcome.
    if (made && HasDirectoryChangeLog(*CommandDatabase))
        (void)InOwnTransaction(CommandDatabase, WriteTransactionParams(), [](fb::Transaction& tr) {
            AddDirectoryBinChangeTrigger(*CommandDatabase, tr);
        });
    return there;
}

TDBResult EnsureBinTable() {
    // Two connections' first deletes may both find no table and both make it: the one that
    // commits second fails on the system tables' unique key, and the table is there after all.
    if (TDBResult made = TryMakeBinTable()) return made;
    // The second try either finds the table and succeeds with nothing to do, or fails for a reason
    // of its own, which is the one reported; the first failure is dropped.
    return TryMakeBinTable();
}

// "YYYY-MM-DD HH:MM:SS.ffff" as the engine writes a timestamp, to "DD.MM.YYYY HH:MM:SS".
std::string ShownTime(const std::string& stamp) {
    // Nineteen characters reach to the end of the seconds. A shorter text is given back as it is,
    // since substr throws when it starts beyond the end.
    if (stamp.size() < 19) return stamp;
    // Day, month and year are cut from offsets 8, 5 and 0; the eight characters from offset 11 are
    // the time, which leaves the fraction out.
    return stamp.substr(8, 2) + "." + stamp.substr(5, 2) + "." + stamp.substr(0, 4) + " " +
           stamp.substr(11, 8);
}

} // namespace

std::string DirectoryBinTitle() {
    return std::string("Корзина");
}

// ---- Delete into the bin ----

bool TDBDirectoryDeleteCmd::Execute() {
    return Guard([&] {
        // The table is made in a transaction apart from this command's, so it stays even when the
        // delete is refused below or the caller rolls back.
        if (TDBResult made = EnsureBinTable(); !made) return Fail(made.Failure);
        TDirectoryTree tree(*FTransaction);
        const std::optional<TDirectoryTree::TRow> row = tree.Row(FId);
        if (!row) return Refuse("Удаляемая запись не найдена.");
        // Comparing ParentId with DirectoryBinId would catch only the bin's top records; Reach
        // also catches a record deep inside a deleted folder, which must not become a top record
        // of its own.
        if (tree.Reach(FId) == TReach::Bin) return Refuse("Запись уже находится в корзине.");
        fb::Query bin(CommandDatabase, FTransaction);
        // MATCHING makes a note left from earlier for the same Id be overwritten, with a fresh
        // time, instead of colliding with the new one.
        bin.SetSQL(
            "UPDATE OR INSERT INTO directory_bin (idd, former_parent, former_position, deleted_at) "
            "VALUES (:idd, :former_parent, :former_position, CURRENT_TIMESTAMP) MATCHING (idd)");
        bin.Param("IDD").AsInteger(FId);
        // The parent and position come from the row read before the move; after the UPDATE below
        // the old parent could no longer be learned from the table.
        bin.Param("FORMER_PARENT").AsInteger(row->ParentId);
        bin.Param("FORMER_POSITION").AsInteger(row->OrderPosition);
        bin.ExecSQL();
        fb::Query move(CommandDatabase, FTransaction);
        // ORDER_POSITION is left alone, and the rows below the record are not touched: they follow
        // it through their own parent links.
        move.SetSQL("UPDATE directory SET id_parent = :id_parent WHERE idd = :idd");
        move.Param("ID_PARENT").AsInteger(DirectoryBinId);
        move.Param("IDD").AsInteger(FId);
        move.ExecSQL();
        return Commit();
    });
}

// ---- Counts ----

TDBResult TDBDirectorySubtreeCountCmd::Run(int id, int& count, fb::Transaction* transaction,
                                           std::vector<int>* ids) {
    TDBDirectorySubtreeCountCmd cmd(transaction);
    cmd.FId = id;
    cmd.FIds = ids;
    const bool result = cmd.Execute();
    // Copied out on failure too; FCount starts at 0, so a failure before the counting gives 0.
    count = cmd.FCount;
    return cmd.Result(result);
}

bool TDBDirectorySubtreeCountCmd::Execute() {
    return Guard([&] {
        TDirectoryTree tree(*FTransaction);
        std::vector<int> below = tree.Below(FId);
        FCount = int(below.size());
        if (FIds) {
            // Assign replaces whatever the caller's list held. For record 7 with 8 and 9 below it
            // the count is 2 and the list is 7, 8, 9.
            FIds->assign(1, FId);
            FIds->insert(FIds->end(), below.begin(), below.end());
        }
        return Commit();
    });
}

TDBResult TDBDirectoryBinCountCmd::Run(int& count, fb::Transaction* transaction) {
    TDBDirectoryBinCountCmd cmd(transaction);
    const bool result = cmd.Execute();
    count = cmd.FCount;
    return cmd.Result(result);
}

bool TDBDirectoryBinCountCmd::Execute() {
    return Guard([&] {
        TDirectoryTree tree(*FTransaction);
        FCount = int(tree.Below(DirectoryBinId).size());
        return Commit();
    });
}

// ---- Reading the bin ----

TDBResult TDBDirectoryBinReadCmd::Run(std::vector<TDirectoryBinItem>& items,
                                      fb::Transaction* transaction) {
    TDBDirectoryBinReadCmd cmd(transaction);
    cmd.FItems = &items;
    items.clear();
    return cmd.Result(cmd.Execute());
}

bool TDBDirectoryBinReadCmd::Execute() {
    return Guard([&] {
        TDirectoryTree tree(*FTransaction);
        // Without the table the query below could not even be prepared, so this is a success with
        // an empty list.
        if (!tree.BinTableExists()) return Commit();
        // A row of the bin without its note (written by hand) still shows, as from the top.
        fb::Query q(CommandDatabase, FTransaction);
        // Rows without a note have no time and go to the end; equal times are settled by Id, which
        // keeps the order steady between reads. The cast gives the text that ShownTime cuts up.
        q.SetSQL("SELECT d.idd, b.former_parent, b.former_position, "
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
        // The details need further reads for each item, so they are made after the cursor is
        // closed, on the same transaction.
        for (TDirectoryBinItem& item : *FItems) {
            if (TDBResult read = TDBDirectoryReadCmd::Run(item.Record, FTransaction); !read)
                return Fail(read.Failure);
            item.FormerFolderLost = !tree.IsLiveFolder(item.FormerParentId);
            if (item.FormerFolderLost || item.FormerParentId == 0) continue;
            TDirectoryList chain;
            if (TDBResult read =
                    TDBDirectoryReadChainCmd::Run(chain, item.FormerParentId, FTransaction);
                !read)
                return Fail(read.Failure);
            item.FormerPath = chain.ChainText(true);
        }
        return Commit();
    });
}

// ---- Restore ----

TDBResult TDBDirectoryRestoreCmd::Run(int id, TDirectoryRestore& result,
                                      fb::Transaction* transaction, std::stop_token stop) {
    TDBDirectoryRestoreCmd cmd(transaction);
    cmd.FId = id;
    cmd.FStop = std::move(stop);
    const bool ok = cmd.Execute();
    result = cmd.FResult;
    return cmd.Result(ok);
}

bool TDBDirectoryRestoreCmd::Execute() {
    return Guard([&] {
        TDirectoryTree tree(*FTransaction);
        const std::optional<TDirectoryTree::TRow> row = tree.Row(FId);
        // A record inside a deleted folder has that folder as its parent, not the bin, and is
        // refused here: it can come back only with the folder.
        if (!row || row->ParentId != DirectoryBinId) return Refuse("Запись не найдена в корзине.");
        // Empty means that no note was found, which must stay distinct from a noted parent of 0,
        // the top level.
        std::optional<int> formerParent;
        int formerPosition = 0;
        const bool binTable = tree.BinTableExists();
        if (binTable) {
            fb::Query q(CommandDatabase, FTransaction);
            q.SetSQL("SELECT b.former_parent, b.former_position FROM directory_bin b "
                     "WHERE b.idd = :idd");
            q.Param("IDD").AsInteger(FId);
            q.Open();
            if (!q.Eof()) {
                formerParent = q.Field("FORMER_PARENT").AsInteger();
                formerPosition = q.Field("FORMER_POSITION").AsInteger();
            }
            q.Close();
        }
        // A missing note counts as a lost folder, so such a record goes to the top level.
        FResult.FormerFolderLost = !formerParent || !tree.IsLiveFolder(*formerParent);
        FResult.ParentId = FResult.FormerFolderLost ? 0 : *formerParent;

        std::vector<TSibling> rows = tree.Children(FResult.ParentId, FId);
        // The end of the record's own kind is the default place, kept when the folder is lost or
        // no sibling stands at or after the former position.
        size_t at = KindEnd(rows, row->IsFolder);
        // Only siblings of the same kind are compared, and the record goes before the first one at
        // or above its former position. With siblings at 100, 200 and 400 and a former position of
        // 300 it lands before 400; with a former position of 200 it lands before the one at 200.
        if (!FResult.FormerFolderLost)
            for (size_t i = KindBegin(rows, row->IsFolder); i < at; ++i)
                if (rows[i].OrderPosition >= formerPosition) {
                    at = i;
                    break;
                }
        rows.insert(rows.begin() + std::ptrdiff_t(at), {FId, row->IsFolder, formerPosition});
        tree.Renumber(FResult.ParentId, rows, FId, !FResult.FormerFolderLost);
        // Removed in the same transaction as the move, so a rolled back restore keeps its note and
        // can be tried again.
        if (binTable) DeleteNotes(*FTransaction, {FId});
        // The last moment a stop takes everything back.
        if (FStop.stop_requested()) return Fail(Refusal(DirectoryStoppedMessage()));
        return Commit();
    });
}

std::string DirectoryRestoredToTopMessage(const std::string& title) {
    return std::string("Папка, из которой была удалена запись \"") + title +
           std::string("\", удалена или находится в корзине.\r\nЗапись восстановлена на "
                       "верхний уровень справочника.");
}

// ---- Deleting for good ----

TDBResult TDBDirectoryPurgeCmd::Run(int id, fb::Transaction* transaction, std::stop_token stop) {
    TDBDirectoryPurgeCmd cmd(transaction);
    cmd.FId = id;
    cmd.FStop = std::move(stop);
    return cmd.Result(cmd.Execute());
}

bool TDBDirectoryPurgeCmd::Execute() {
    return Guard([&] {
        TDirectoryTree tree(*FTransaction);
        const std::optional<TDirectoryTree::TRow> row = tree.Row(FId);
        if (!row || row->ParentId != DirectoryBinId) return Refuse("Запись не найдена в корзине.");
        // Collected before anything is deleted, because the walk depends on the rows' parent
        // links; the record itself is not in the result and is added after.
        std::vector<int> ids = tree.Below(FId);
        ids.push_back(FId);
        if (FStop.stop_requested()) return Fail(Refusal(DirectoryStoppedMessage()));
        DeleteRows(*FTransaction, ids);
        // A delete writes a note for the record it moves and none for those below it, so one Id is
        // enough here.
        if (tree.BinTableExists()) DeleteNotes(*FTransaction, {FId});
        // The last moment a stop takes everything back.
        if (FStop.stop_requested()) return Fail(Refusal(DirectoryStoppedMessage()));
        return Commit();
    });
}

TDBResult TDBDirectoryBinEmptyCmd::Run(fb::Transaction* transaction, std::vector<int>* gone,
                                       std::stop_token stop) {
    TDBDirectoryBinEmptyCmd cmd(transaction);
    cmd.FStop = std::move(stop);
    const bool emptied = cmd.Execute();
    // After a failure the rows are not taken as deleted, so the caller gets an empty list and not
    // the Ids collected so far.
    if (gone) *gone = emptied ? std::move(cmd.FGone) : std::vector<int>();
    return cmd.Result(emptied);
}

bool TDBDirectoryBinEmptyCmd::Execute() {
    return Guard([&] {
        TDirectoryTree tree(*FTransaction);
        FGone = tree.Below(DirectoryBinId);
        if (FStop.stop_requested()) return Fail(Refusal(DirectoryStoppedMessage()));
        DeleteRows(*FTransaction, FGone);
        if (tree.BinTableExists()) {
            fb::Query notes(CommandDatabase, FTransaction);
            // Clears the table whole instead of by Id, which also removes notes whose record is no
            // longer in the bin.
            notes.SetSQL("DELETE FROM directory_bin");
            notes.ExecSQL();
        }
        // The last moment a stop takes everything back.
        if (FStop.stop_requested()) return Fail(Refusal(DirectoryStoppedMessage()));
        return Commit();
    });
}

TDBResult TDBDirectoryPurgeSetCmd::Run(const std::vector<int>& ids, fb::Transaction* transaction,
                                       std::stop_token stop, const TDirectoryProgress& progress) {
    TDBDirectoryPurgeSetCmd cmd(transaction);
    cmd.FIds = &ids;
    cmd.FStop = std::move(stop);
    cmd.FProgress = progress;
    return cmd.Result(cmd.Execute());
}

bool TDBDirectoryPurgeSetCmd::Execute() {
    return Guard([&] {
        TDirectoryTree tree(*FTransaction);
        // The set drops repeated Ids, so a record is checked and deleted once, and makes the
        // lookup of each child below cheap.
        const std::unordered_set<int> set(FIds->begin(), FIds->end());
        int looked = 0;
        for (int id : set) {
            if (FStop.stop_requested()) return Fail(Refusal(DirectoryStoppedMessage()));
            // The count advances only when someone listens. For 1200 records progress is told at
            // 500 and 1000; the last 200 are not announced.
            if (FProgress && ++looked % DirectoryProgressStep == 0) FProgress(looked);
            if (!tree.Row(id))
                return Refuse("Записи, которые нужно удалить, уже нет в справочнике.");
            // Looking at direct children is enough, since a child in the set gets its own turn.
            // With the set 5 and 6, where 6 lies in 5, a new record 7 inside 6 is found when 6 is
            // looked at.
            for (const TSibling& child : tree.Children(id, 0))
                if (!set.count(child.Id))
                    return Refuse("В удаляемую папку с тех пор добавлены другие записи.");
        }
        // Reached only when all records have passed, so a refusal has deleted nothing.
        const std::vector<int> ids(set.begin(), set.end());
        DeleteRows(*FTransaction, ids);
        // All the Ids are passed, because each record of the set may have been put in the bin on
        // its own and have a note.
        if (tree.BinTableExists()) DeleteNotes(*FTransaction, ids);
        if (FStop.stop_requested()) return Fail(Refusal(DirectoryStoppedMessage()));
        return Commit();
    });
}
