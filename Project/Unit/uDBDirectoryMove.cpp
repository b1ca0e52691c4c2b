#include "uDBDirectoryMove.h"

#include "codec/Codec.h"

#include <algorithm>
#include <ibase.h>

namespace {

// The count of what the folder :idd holds, as a subquery; the bin's notes only where the bin's
// table is there already.
std::string HeldCountOf(bool withBin) {
    std::string count = "(SELECT COUNT(*) FROM directory c WHERE c.id_parent = :idd)";
    if (withBin)
        count += " + (SELECT COUNT(*) FROM directory_bin b JOIN directory g ON g.idd = b.idd "
                 "WHERE b.former_parent = :idd AND g.id_parent = :bin)";
    return count;
}

} // namespace

std::string FolderHoldsRecordsMessage(int count) {
    return std::string("В папке есть записи (") + std::to_string(count) +
           std::string(", считая удаленные из нее в корзину): папку с записями нельзя "
                       "сделать записью, ее записи стали бы недоступны.\r\nСначала "
                       "перенесите их в другую папку или удалите, а удаленные - из "
                       "корзины.");
}

// ---- Move ----

TDBResult TDBDirectoryMoveCmd::Run(int id, int parentId, int afterId, fb::Transaction* transaction,
                                   TDirectoryMoveUndo* undo) {
    TDBDirectoryMoveCmd cmd(transaction);
    cmd.FId = id;
    cmd.FParentId = parentId;
    cmd.FAfterId = afterId;
    const bool result = cmd.Execute();
    if (undo && result) *undo = cmd.FUndo;
    return cmd.Result(result);
}

bool TDBDirectoryMoveCmd::Execute() {
    return Guard([&] {
        TDirectoryTree tree(*FTransaction);
        const std::optional<TDirectoryTree::TRow> row = tree.Row(FId);
        if (!row) return Refuse("Перемещаемая запись не найдена.");
        if (tree.Reach(FId) == TReach::Bin)
            return Refuse("Запись находится в корзине: её можно только восстановить.");
        if (FParentId != 0) {
            std::vector<int> path;
            const TReach reach = FParentId > 0 ? tree.Reach(FParentId, &path) : TReach::Missing;
            if (std::find(path.begin(), path.end(), FId) != path.end())
                return Refuse("Папку нельзя переместить в саму себя или в папку, вложенную в неё.");
            if (reach == TReach::Missing)
                return Refuse("Папка, в которую перемещается запись, не найдена.");
            if (reach != TReach::Top || !tree.Row(FParentId)->IsFolder)
                return Refuse("Записи можно перемещать только в папки справочника.");
        }

        // Both folders' orders, the lower Id first, as every move takes them.
        tree.HoldOrder(std::min(row->ParentId, FParentId));
        if (FParentId != row->ParentId) tree.HoldOrder(std::max(row->ParentId, FParentId));
        // Where it stood, for the move that takes this one back.
        std::vector<TSibling> former = tree.Children(row->ParentId, 0);
        const size_t formerAt =
            size_t(std::find_if(former.begin(), former.end(),
                                [&](const TSibling& s) { return s.Id == FId; }) -
                   former.begin());
        FUndo = {FId, row->ParentId, DirectoryPlaceFirst};
        if (formerAt < former.size() && formerAt > KindBegin(former, row->IsFolder))
            FUndo.AfterId = former[formerAt - 1].Id;

        std::vector<TSibling> rows = tree.Children(FParentId, FId);
        const std::optional<size_t> at = PlaceAfter(rows, row->IsFolder, FAfterId);
        if (!at)
            return Refuse("Запись, после которой нужно поместить перемещаемую, не найдена в "
                          "папке.");
        rows.insert(rows.begin() + std::ptrdiff_t(*at), {FId, row->IsFolder, row->OrderPosition});
        const bool withinFolder = row->ParentId == FParentId;
        if (!withinFolder) {
            former.erase(former.begin() + std::ptrdiff_t(formerAt));
            tree.Renumber(row->ParentId, former);
        }
        // Within its folder its position is one of the folder's: the bin's notes behind it
        // move along with it.
        tree.Renumber(FParentId, rows, FId, withinFolder);
        return Commit();
    });
}

// ---- Undo of an edit ----

TDBResult TDBDirectoryCheckedUpdateCmd::Run(const TDirectory& expected, const TDirectory& wanted,
                                            fb::Transaction* transaction, bool* holdsRecords) {
    TDBDirectoryCheckedUpdateCmd cmd(transaction);
    cmd.FExpected = &expected;
    cmd.FWanted = &wanted;
    const bool written = cmd.Execute();
    if (holdsRecords) *holdsRecords = cmd.FHoldsRecords;
    return cmd.Result(written);
}

bool TDBDirectoryCheckedUpdateCmd::Execute() {
    return Guard([&] {
        // A folder becomes an entry only while it holds nothing: looked at by the write itself,
        // so that a record added after the caller looked still keeps it a folder.
        const bool becomesEntry = FExpected->IsFolder && !FWanted->IsFolder;
        // A record another user is still writing into it counts too (their import may run for
        // a while): read so, the look meets it as a conflict instead of passing it by.
        if (becomesEntry && FOwnsTransaction && !FTransaction->InTransaction())
            std::replace(FTransaction->Params().begin(), FTransaction->Params().end(),
                         std::string("rec_version"), std::string("no_rec_version"));
        const bool withBin = becomesEntry && TDirectoryTree(*FTransaction).BinTableExists();
        // Compared and written in one statement, which a server answers at once: the row is
        // written only while it holds what is expected, and a row in the bin never is.
        SetSQL("UPDATE directory SET title = :title, description = :description, kind = :kind, "
               "flags = :flags WHERE idd = :idd AND id_parent = :expected_parent AND id_parent "
               "<> :bin AND COALESCE(title, '') = :expected_title AND COALESCE(description, '') "
               "= :expected_description AND IIF(kind = 1, 1, 0) = :expected_kind AND "
               "COALESCE(flags, 0) = :expected_flags" +
               (becomesEntry ? " AND " + HeldCountOf(withBin) + " = 0" : std::string()) +
               " RETURNING idd");
        Param("TITLE").AsString(FWanted->Title);
        Param("DESCRIPTION").AsString(FWanted->Description);
        Param("KIND").AsInteger(FWanted->IsFolder ? 1 : 0);
        Param("FLAGS").AsInteger(FWanted->Flags);
        Param("IDD").AsInteger(FWanted->Id);
        Param("EXPECTED_PARENT").AsInteger(FExpected->ParentId);
        Param("BIN").AsInteger(DirectoryBinId);
        Param("EXPECTED_TITLE").AsString(FExpected->Title);
        Param("EXPECTED_DESCRIPTION").AsString(FExpected->Description);
        Param("EXPECTED_KIND").AsInteger(FExpected->IsFolder ? 1 : 0);
        Param("EXPECTED_FLAGS").AsInteger(FExpected->Flags);
        try {
            Exec();
        } catch (const fb::Error& error) {
            if (!becomesEntry || !(error.Has(isc_lock_conflict) || error.Has(isc_deadlock) ||
                                   error.Has(isc_update_conflict)))
                throw;
            FHoldsRecords = true;
            return Fail(
                Refusal(std::string("Другой пользователь сейчас изменяет эту папку или добавляет в "
                                    "нее записи: папку с записями нельзя сделать записью.")));
        }
        if (!Field("IDD").IsNull()) return Commit();
        if (becomesEntry) {
            int held = 0;
            if (TDBDirectoryHeldCountCmd::Run(FWanted->Id, held, FTransaction) && held > 0) {
                FHoldsRecords = true;
                return Fail(Refusal(FolderHoldsRecordsMessage(held)));
            }
        }
        return Refuse("Запись с тех пор изменена или удалена: отменить действие нельзя.");
    });
}

// ---- What a folder holds ----

TDBResult TDBDirectoryHeldCountCmd::Run(int id, int& count, fb::Transaction* transaction) {
    TDBDirectoryHeldCountCmd cmd(transaction);
    cmd.FId = id;
    const bool read = cmd.Execute();
    if (read) count = cmd.FCount;
    return cmd.Result(read);
}

bool TDBDirectoryHeldCountCmd::Execute() {
    return Guard([&] {
        const bool withBin = TDirectoryTree(*FTransaction).BinTableExists();
        SetSQL("SELECT " + HeldCountOf(withBin) + " AS held FROM rdb$database");
        Param("IDD").AsInteger(FId);
        if (withBin) Param("BIN").AsInteger(DirectoryBinId);
        Exec();
        FCount = Field("HELD").AsInteger();
        return Commit();
    });
}

// ---- The place of a record just made ----

TDBResult TDBDirectoryPlaceCmd::Run(int id, int afterId, int& position,
                                    fb::Transaction* transaction) {
    TDBDirectoryPlaceCmd cmd(transaction);
    cmd.FId = id;
    cmd.FAfterId = afterId;
    const bool placed = cmd.Execute();
    if (placed) position = cmd.FPosition;
    return cmd.Result(placed);
}

bool TDBDirectoryPlaceCmd::Execute() {
    return Guard([&] {
        TDirectoryTree tree(*FTransaction);
        const std::optional<TDirectoryTree::TRow> row = tree.Row(FId);
        if (!row) return Refuse("Запись не найдена.");
        tree.HoldOrder(row->ParentId);
        std::vector<TSibling> rows = tree.Children(row->ParentId, FId);
        size_t at = FAfterId == DirectoryPlaceLast ? rows.size() : 0;
        if (FAfterId != DirectoryPlaceFirst && FAfterId != DirectoryPlaceLast) {
            const auto after = std::find_if(rows.begin(), rows.end(),
                                            [&](const TSibling& s) { return s.Id == FAfterId; });
            if (after == rows.end())
                return Refuse("Запись, после которой нужно поместить новую, не найдена в папке.");
            at = size_t(after - rows.begin()) + 1;
        }
        rows.insert(rows.begin() + std::ptrdiff_t(at), {FId, row->IsFolder, row->OrderPosition});
        FPosition = tree.Renumber(row->ParentId, rows, FId);
        return Commit();
    });
}
