/*
 * Takes back directory changes and makes them again: each step runs database commands and
 * describes the outcome in the TUndoPlace it is given, with rewritten or removed rows in Written
 * and new parents in Moved. Several steps replace their own data after a success, so Undo and Redo
 * of one step must alternate. TDirectoryUndoStack keeps the steps in order and FDone marks the
 * border between done and undone. Next only hands out a step and Taken moves the border, so a step
 * that failed can stay where it is.
 */
#include "uDirectoryUndo.h"

#include "codec/Codec.h"
#include "uDBDirectoryExchange.h"

namespace {

// Undo purges the record, so redo has only this full copy to insert it from.
class TCreateStep : public TUndoStep {
public:
    explicit TCreateStep(const TDirectory& created) : FRecord(created) {}
    std::string Description() const override { return FRecord.Title; }
    TDBResult Undo(TUndoPlace& place) override {
        // Assigning the braced list replaces the whole place, so Written must be set after it. The
        // focus is 0 because the record is about to go.
        place = {FRecord.ParentId, 0, {FRecord.Id}};
        place.Written = TDirectorySearchChange{{}, {FRecord.Id}};
        return TDBDirectoryPurgeSetCmd::Run({FRecord.Id});
    }
    TDBResult Redo(TUndoPlace& place) override {
        place = {FRecord.ParentId, FRecord.Id, {FRecord.Id}};
        place.Written = TDirectorySearchChange{{FRecord}, {}};
        return TDBDirectoryInsertCmd::Run(FRecord);
    }

private:
    TDirectory FRecord;
};

class TEditStep : public TUndoStep {
public:
    TEditStep(const TDirectory& before, const TDirectory& after) : FBefore(before), FAfter(after) {}
    std::string Description() const override { return FAfter.Title; }
    TDBResult Undo(TUndoPlace& place) override {
        place = {FBefore.ParentId, FBefore.Id, {FBefore.Id}};
        place.Written = TDirectorySearchChange{{FBefore}, {}};
        // First the state the edit left, then the one to put back; Redo passes them the other way
        // round.
        return TDBDirectoryCheckedUpdateCmd::Run(FAfter, FBefore);
    }
    TDBResult Redo(TUndoPlace& place) override {
        place = {FAfter.ParentId, FAfter.Id, {FAfter.Id}};
        place.Written = TDirectorySearchChange{{FAfter}, {}};
        return TDBDirectoryCheckedUpdateCmd::Run(FBefore, FAfter);
    }

private:
    TDirectory FBefore;
    TDirectory FAfter;
};

class TMoveStep : public TUndoStep {
public:
    TMoveStep(const std::string& title, const TDirectoryMoveUndo& forward,
              const TDirectoryMoveUndo& undo)
        : FTitle(title), FForward(forward), FBackward(undo) {}
    std::string Description() const override { return FTitle; }
    // Each move hands back the move that takes it back: the other direction is kept up to date,
    // as renumbering and other changes may have moved its neighbours.
    TDBResult Undo(TUndoPlace& place) override { return Run(FBackward, FForward, place); }
    TDBResult Redo(TUndoPlace& place) override { return Run(FForward, FBackward, place); }

private:
    static TDBResult Run(const TDirectoryMoveUndo& move, TDirectoryMoveUndo& reverse,
                         TUndoPlace& place) {
        place = {move.ParentId, move.Id, {move.Id}};
        place.Written = TDirectorySearchChange();
        place.Moved = {{move.Id, move.ParentId}};
        TDirectoryMoveUndo handedBack;
        TDBResult moved =
            TDBDirectoryMoveCmd::Run(move.Id, move.ParentId, move.AfterId, nullptr, &handedBack);
        // Only a move that succeeded replaces the opposite direction; after a failure both stay as
        // they were and the same call can be repeated. If record 7 left its place behind 5 in
        // folder 3, the move handed back names 7, folder 3 and 5.
        if (moved) reverse = handedBack;
        return moved;
    }
    std::string FTitle;
    TDirectoryMoveUndo FForward;
    TDirectoryMoveUndo FBackward;
};

// A record's trip into the bin and back: `inBin` tells where the change left it.
class TBinStep : public TUndoStep {
public:
    TBinStep(const std::string& title, int id, int folderId, bool inBin)
        : FTitle(title), FId(id), FFolderId(folderId), FInBin(inBin) {}
    std::string Description() const override { return FTitle; }
    TDBResult Undo(TUndoPlace& place) override { return Toggle(place); }
    TDBResult Redo(TUndoPlace& place) override { return Toggle(place); }

private:
    // Serves both directions, as FInBin alone decides what is done. A delete step starts with
    // true: undo restores and leaves false, redo deletes and leaves true. A restore step starts
    // with false and runs the other way round. A failed command returns before place or the flag
    // is touched, so a later call tries the same thing again.
    TDBResult Toggle(TUndoPlace& place) {
        if (FInBin) {
            TDirectoryRestore restored;
            if (TDBResult done = TDBDirectoryRestoreCmd::Run(FId, restored); !done) return done;
            // The folder is taken from the restore's result; the delete branch later reports it as
            // the folder the record left.
            FFolderId = restored.ParentId;
            place = {FFolderId, FId, {FId}};
            place.Moved = {{FId, FFolderId}};
        } else {
            if (TDBResult done = TDBDirectoryDeleteCmd::Run(FId); !done) return done;
            place = {FFolderId, 0, {FId}};
            place.Moved = {{FId, DirectoryBinId}};
        }
        place.Written = TDirectorySearchChange();
        FInBin = !FInBin;
        return TDBResult::Ok();
    }
    std::string FTitle;
    int FId;
    int FFolderId;
    bool FInBin;
};

// Keeps the source lines so that redo can import them again after undo has purged the records.
// FIds names the latest import: if the first made 101 and 102 and a redo made 201 and 202, the
// next undo purges 201 and 202.
class TImportStep : public TUndoStep {
public:
    TImportStep(std::vector<std::string> lines, int folderId, std::vector<int> ids,
                TImportPlacement placement)
        : FLines(std::move(lines)), FFolderId(folderId), FIds(std::move(ids)),
          FPlacement(placement) {}
    std::string Description() const override {
        return std::string("импорт (записей: ") + std::to_string(FIds.size()) + ")";
    }
    TDBResult Undo(TUndoPlace& place) override {
        // The fields are set one at a time because place also brings in Stop and Progress, which
        // the purge below needs; a braced list would replace them too.
        place.FolderId = FFolderId;
        place.FocusId = 0;
        place.Ids = FIds;
        TDBResult purged = TDBDirectoryPurgeSetCmd::Run(FIds, nullptr, place.Stop, place.Progress);
        // FIds is copied, not moved: Description still counts it while the step waits to be
        // redone.
        if (purged) place.Written = TDirectorySearchChange{{}, FIds};
        return purged;
    }
    bool UndoDeletesForGood() const override { return true; }
    bool Long() const override { return true; }
    TDBResult Redo(TUndoPlace& place) override {
        place.FolderId = FFolderId;
        place.FocusId = 0;
        // The new Ids are not known until the import ends, so a failure leaves this list empty.
        place.Ids.clear();
        // The same text imported before: only the storage can fail it now.
        std::vector<int> made;
        TDirectorySearchChange written;
        TDBResult imported =
            TDBDirectoryImportCmd::Run(FLines, FFolderId, nullptr, nullptr, nullptr, place.Progress,
                                       &made, place.Stop, FPlacement, &written);
        if (!imported) return imported;
        place.Written = std::move(written);
        // The records come back with new Ids: the next undo takes back these.
        FIds = std::move(made);
        place.Ids = FIds;
        if (!FIds.empty()) place.FocusId = FIds.front();
        return imported;
    }

private:
    std::vector<std::string> FLines;
    int FFolderId;
    std::vector<int> FIds;
    TImportPlacement FPlacement;
};

// Deleted records come back last one first: each returns behind the record it followed when it
// left, which the ones deleted before it then still follow.
class TBinManyStep : public TUndoStep {
public:
    TBinManyStep(const std::string& description, std::vector<int> ids, int folderId)
        : FDescription(description), FIds(std::move(ids)), FFolderId(folderId) {}
    std::string Description() const override { return FDescription; }
    TDBResult Undo(TUndoPlace& place) override {
        // Kept aside until the whole transaction has succeeded, so a restore that fails midway
        // leaves FFolderId as it was. The loop ends with the first Id, whose parent is therefore
        // the one kept.
        int folderId = FFolderId;
        TDBResult done = InWaitingTransaction([&](fb::Transaction& t) {
            // Take A, B, C, D with B deleted and then C: both left from behind A. Restoring C
            // gives A, C, D, and then B gives A, B, C, D. In the other order C would land between
            // A and B.
            for (auto id = FIds.rbegin(); id != FIds.rend(); ++id) {
                TDirectoryRestore restored;
                if (TDBResult back = TDBDirectoryRestoreCmd::Run(*id, restored, &t); !back)
                    return back;
                folderId = restored.ParentId;
            }
            return TDBResult::Ok();
        });
        if (!done) return done;
        FFolderId = folderId;
        // Place reads FFolderId, so it is assigned first. FIds must not be empty, as front() needs
        // an element.
        Place(place, FIds.front(), FFolderId);
        return done;
    }
    TDBResult Redo(TUndoPlace& place) override {
        TDBResult done = InWaitingTransaction([&](fb::Transaction& t) {
            for (const int id : FIds)
                if (TDBResult deleted = TDBDirectoryDeleteCmd::Run(id, &t); !deleted)
                    return deleted;
            return TDBResult::Ok();
        });
        if (done) Place(place, 0, DirectoryBinId);
        return done;
    }

private:
    void Place(TUndoPlace& place, int focusId, int movedTo) const {
        place = {FFolderId, focusId, FIds};
        place.Written = TDirectorySearchChange();
        // The assignment above left Moved empty, so pairs do not pile up when one place serves
        // several calls. Undoing Ids 4 and 9 into folder 3 gives {4, 3} and {9, 3}.
        for (const int id : FIds)
            place.Moved.emplace_back(id, movedTo);
    }
    std::string FDescription;
    std::vector<int> FIds;
    int FFolderId;
};

class TMoveManyStep : public TUndoStep {
public:
    TMoveManyStep(const std::string& description, std::vector<TDirectoryMoveUndo> forward,
                  std::vector<TDirectoryMoveUndo> undo)
        : FDescription(description), FForward(std::move(forward)), FBackward(std::move(undo)) {}
    std::string Description() const override { return FDescription; }
    // Taken back last move first, so that each record finds the neighbour it left.
    TDBResult Undo(TUndoPlace& place) override { return Run(FBackward, FForward, true, place); }
    TDBResult Redo(TUndoPlace& place) override { return Run(FForward, FBackward, false, place); }

private:
    static TDBResult Run(const std::vector<TDirectoryMoveUndo>& moves,
                         std::vector<TDirectoryMoveUndo>& reverse, bool lastFirst,
                         TUndoPlace& place) {
        std::vector<TDirectoryMoveUndo> handedBack(moves.size());
        TDBResult done = InWaitingTransaction([&](fb::Transaction& t) {
            for (size_t n = 0; n < moves.size(); ++n) {
                // With three moves and lastFirst, n = 0, 1, 2 gives i = 2, 1, 0. The reverse goes
                // into slot i, not n, so both lists stay paired by index and the next call can
                // walk them in its own order.
                const size_t i = lastFirst ? moves.size() - 1 - n : n;
                const TDirectoryMoveUndo& move = moves[i];
                if (TDBResult moved = TDBDirectoryMoveCmd::Run(move.Id, move.ParentId, move.AfterId,
                                                               &t, &handedBack[i]);
                    !moved)
                    return moved;
            }
            return TDBResult::Ok();
        });
        if (!done) return done;
        // Until the whole transaction has succeeded, reverse keeps its old list. At least one move
        // is required, as front() is taken next.
        reverse = std::move(handedBack);
        place = {moves.front().ParentId, moves.front().Id, {}};
        place.Written = TDirectorySearchChange();
        for (const TDirectoryMoveUndo& move : moves) {
            place.Ids.push_back(move.Id);
            place.Moved.emplace_back(move.Id, move.ParentId);
        }
        return done;
    }
    std::string FDescription;
    std::vector<TDirectoryMoveUndo> FForward;
    std::vector<TDirectoryMoveUndo> FBackward;
};

} // namespace

std::unique_ptr<TUndoStep> MakeDeleteManyStep(const std::string& description, std::vector<int> ids,
                                              int folderId) {
    return std::make_unique<TBinManyStep>(description, std::move(ids), folderId);
}

std::unique_ptr<TUndoStep> MakeMoveManyStep(const std::string& description,
                                            std::vector<TDirectoryMoveUndo> forward,
                                            std::vector<TDirectoryMoveUndo> undo) {
    return std::make_unique<TMoveManyStep>(description, std::move(forward), std::move(undo));
}

std::unique_ptr<TUndoStep> MakeCreateStep(const TDirectory& created) {
    return std::make_unique<TCreateStep>(created);
}

std::unique_ptr<TUndoStep> MakeEditStep(const TDirectory& before, const TDirectory& after) {
    return std::make_unique<TEditStep>(before, after);
}

std::unique_ptr<TUndoStep> MakeMoveStep(const std::string& title, const TDirectoryMoveUndo& forward,
                                        const TDirectoryMoveUndo& undo) {
    return std::make_unique<TMoveStep>(title, forward, undo);
}

std::unique_ptr<TUndoStep> MakeDeleteStep(const std::string& title, int id, int folderId) {
    return std::make_unique<TBinStep>(title, id, folderId, true);
}

std::unique_ptr<TUndoStep> MakeRestoreStep(const std::string& title, int id, int folderId) {
    return std::make_unique<TBinStep>(title, id, folderId, false);
}

std::unique_ptr<TUndoStep> MakeImportStep(std::vector<std::string> lines, int folderId,
                                          std::vector<int> ids, TImportPlacement placement) {
    return std::make_unique<TImportStep>(std::move(lines), folderId, std::move(ids), placement);
}

// Steps from FDone on have been undone, and a new step makes them obsolete. With three steps, two
// of them undone, FDone is 1: resize drops the last two, and the push leaves two steps and FDone
// 2.
void TDirectoryUndoStack::Push(std::unique_ptr<TUndoStep> step) {
    FSteps.resize(FDone);
    FSteps.push_back(std::move(step));
    FDone = FSteps.size();
}

// FSteps[FDone] is the first undone step, FSteps[FDone - 1] the last one in effect. The stack
// keeps ownership, so the pointer holds only until Push or Clear drops the step.
TUndoStep* TDirectoryUndoStack::Next(bool redo) const {
    if (redo) return CanRedo() ? FSteps[FDone].get() : nullptr;
    return CanUndo() ? FSteps[FDone - 1].get() : nullptr;
}

// Meant to follow a success of the step that Next gave for the same `redo`. Bounds are not checked
// here, so a call without such a step would put FDone outside the steps held.
void TDirectoryUndoStack::Taken(bool redo) {
    if (redo)
        ++FDone;
    else
        --FDone;
}

// Both are reset together: with FDone above the number of steps, resize in Push would add empty
// ones.
void TDirectoryUndoStack::Clear() {
    FSteps.clear();
    FDone = 0;
}
