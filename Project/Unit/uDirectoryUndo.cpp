#include "uDirectoryUndo.h"

#include "codec/Codec.h"
#include "uDBDirectoryExchange.h"

namespace {

class TCreateStep : public TUndoStep {
public:
    explicit TCreateStep(const TDirectory& created) : FRecord(created) {}
    std::string Description() const override { return FRecord.Title; }
    bool Undo(TUndoPlace& place) override {
        place = {FRecord.ParentId, 0, {FRecord.Id}};
        return TDBDirectoryPurgeSetCmd::Run({FRecord.Id});
    }
    bool Redo(TUndoPlace& place) override {
        place = {FRecord.ParentId, FRecord.Id, {FRecord.Id}};
        return TDBDirectoryInsertCmd::Run(FRecord);
    }

private:
    TDirectory FRecord;
};

class TEditStep : public TUndoStep {
public:
    TEditStep(const TDirectory& before, const TDirectory& after) : FBefore(before), FAfter(after) {}
    std::string Description() const override { return FAfter.Title; }
    bool Undo(TUndoPlace& place) override {
        place = {FBefore.ParentId, FBefore.Id, {FBefore.Id}};
        return TDBDirectoryCheckedUpdateCmd::Run(FAfter, FBefore);
    }
    bool Redo(TUndoPlace& place) override {
        place = {FAfter.ParentId, FAfter.Id, {FAfter.Id}};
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
    bool Undo(TUndoPlace& place) override { return Run(FBackward, FForward, place); }
    bool Redo(TUndoPlace& place) override { return Run(FForward, FBackward, place); }

private:
    static bool Run(const TDirectoryMoveUndo& move, TDirectoryMoveUndo& reverse,
                    TUndoPlace& place) {
        place = {move.ParentId, move.Id, {move.Id}};
        TDirectoryMoveUndo handedBack;
        if (!TDBDirectoryMoveCmd::Run(move.Id, move.ParentId, move.AfterId, nullptr, &handedBack))
            return false;
        reverse = handedBack;
        return true;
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
    bool Undo(TUndoPlace& place) override { return Toggle(place); }
    bool Redo(TUndoPlace& place) override { return Toggle(place); }

private:
    bool Toggle(TUndoPlace& place) {
        if (FInBin) {
            TDirectoryRestore restored;
            if (!TDBDirectoryRestoreCmd::Run(FId, restored)) return false;
            FFolderId = restored.ParentId;
            place = {FFolderId, FId, {FId}};
        } else {
            if (!TDBDirectoryDeleteCmd::Run(FId)) return false;
            place = {FFolderId, 0, {FId}};
        }
        FInBin = !FInBin;
        return true;
    }
    std::string FTitle;
    int FId;
    int FFolderId;
    bool FInBin;
};

class TImportStep : public TUndoStep {
public:
    TImportStep(std::vector<std::string> lines, int folderId, std::vector<int> ids,
                TImportPlacement placement)
        : FLines(std::move(lines)), FFolderId(folderId), FIds(std::move(ids)),
          FPlacement(placement) {}
    std::string Description() const override {
        return std::string("импорт (записей: ") + std::to_string(FIds.size()) + ")";
    }
    bool Undo(TUndoPlace& place) override {
        place = {FFolderId, 0, FIds};
        return TDBDirectoryPurgeSetCmd::Run(FIds);
    }
    bool UndoDeletesForGood() const override { return true; }
    bool Redo(TUndoPlace& place) override {
        place = {FFolderId, 0, {}};
        // The same text imported before: only the storage can fail it now.
        std::vector<int> made;
        if (!TDBDirectoryImportCmd::Run(FLines, FFolderId, nullptr, nullptr, nullptr, {}, &made, {},
                                        FPlacement))
            return false;
        // The records come back with new Ids: the next undo takes back these.
        FIds = std::move(made);
        place.Ids = FIds;
        if (!FIds.empty()) place.FocusId = FIds.front();
        return true;
    }

private:
    std::vector<std::string> FLines;
    int FFolderId;
    std::vector<int> FIds;
    TImportPlacement FPlacement;
};

} // namespace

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

void TDirectoryUndoStack::Push(std::unique_ptr<TUndoStep> step) {
    FSteps.resize(FDone);
    FSteps.push_back(std::move(step));
    FDone = FSteps.size();
}

bool TDirectoryUndoStack::Undo(TUndoPlace& place, std::string& description) {
    if (!CanUndo()) return false;
    TUndoStep& step = *FSteps[FDone - 1];
    description = step.Description();
    if (!step.Undo(place)) return false;
    --FDone;
    return true;
}

bool TDirectoryUndoStack::Redo(TUndoPlace& place, std::string& description) {
    if (!CanRedo()) return false;
    TUndoStep& step = *FSteps[FDone];
    description = step.Description();
    if (!step.Redo(place)) return false;
    ++FDone;
    return true;
}

void TDirectoryUndoStack::Clear() {
    FSteps.clear();
    FDone = 0;
}
