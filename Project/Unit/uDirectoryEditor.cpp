#include "uDirectoryEditor.h"

#include "uDBDirectoryBin.h"
#include "uDBDirectoryExchange.h"
#include "uDBDirectoryList.h"
#include "uDBDirectoryMove.h"
#include "uDirectoryFolder.h"

namespace {

// What the user wrote into a record; its place (parent, position) is not his edit.
bool SameContent(const TDirectory& a, const TDirectory& b) {
    return a.Title == b.Title && a.Description == b.Description && a.IsFolder == b.IsFolder &&
           a.Flags == b.Flags;
}

} // namespace

TDirectoryEditor::TDirectoryEditor() : FUndo(std::make_unique<TDirectoryUndoStack>()) {}

TDirectoryEditor::~TDirectoryEditor() = default;

void TDirectoryEditor::DatabaseChanged() {
    FUndo->Clear();
    ClearCut();
}

TEditOutcome TDirectoryEditor::Finish(bool done, int folderId, int focusId,
                                      const std::vector<int>& ids) {
    TEditOutcome outcome;
    outcome.Done = done;
    if (!done) outcome.Failure = LastCommandFailure();
    outcome.FolderId = folderId;
    outcome.FocusId = focusId;
    if (OnChanged) OnChanged(ids);
    return outcome;
}

std::unique_ptr<TDirectory> TDirectoryEditor::NewRecord(int folderId, bool isFolder,
                                                        TCommandFailure& failure) {
    const int id = NewDirectoryId();
    // No record is ever stored under the failed draw's -1.
    if (id <= 0) {
        failure = LastCommandFailure();
        return nullptr;
    }
    auto created = std::make_unique<TDirectory>();
    created->Id = id;
    created->ParentId = folderId;
    created->IsFolder = isFolder;
    return created;
}

TEditOutcome TDirectoryEditor::Create(const TDirectory& record, int afterId) {
    TDirectory stored;
    // The record and its place are written together: none is left where it happened to be
    // stored. Another user's change of the folder is waited for, and the work done again when
    // it got in between.
    const bool done = InWaitingTransaction([&](fb::Transaction& transaction) {
        stored = record;
        if (!TDBDirectoryInsertCmd::Run(stored, &transaction)) return false;
        if (TDBDirectoryPlaceCmd::Run(stored.Id, afterId, stored.OrderPosition, &transaction))
            return true;
        // The record it was to follow went meanwhile: it goes last rather than not at all.
        return LastCommandFailure().Kind == TFailureKind::Refused &&
               TDBDirectoryPlaceCmd::Run(stored.Id, DirectoryPlaceLast, stored.OrderPosition,
                                         &transaction);
    });
    TEditOutcome outcome = Finish(done, record.ParentId, record.Id, {record.Id});
    // Made again, it takes the place it has now.
    if (done) FUndo->Push(MakeCreateStep(stored));
    return outcome;
}

TEditOutcome TDirectoryEditor::Edit(const TDirectory& opened, const TDirectory& edited,
                                    const TConflictQuestion& ask) {
    TEditOutcome outcome;
    outcome.FolderId = opened.ParentId;
    outcome.FocusId = opened.Id;
    TDirectory written;
    outcome.Save = SaveEdited(opened, edited, ask, outcome.Failure, written);
    outcome.Done = outcome.Save == TSaveResult::Saved;
    if (outcome.Done) {
        outcome.Written = written;
        if (OnWritten) OnWritten(written);
    } else if (OnChanged) {
        OnChanged({opened.Id});
    }
    return outcome;
}

TSaveResult TDirectoryEditor::SaveEdited(const TDirectory& opened, const TDirectory& edited,
                                         const TConflictQuestion& ask, TCommandFailure& failure,
                                         TDirectory& written) {
    // Mostly the row still holds what the dialog showed: compared and written in one go.
    bool holdsRecords = false;
    if (TDBDirectoryCheckedUpdateCmd::Run(opened, edited, nullptr, &holdsRecords)) {
        written = edited;
        written.ParentId = opened.ParentId;
        FUndo->Push(MakeEditStep(opened, written));
        return TSaveResult::Saved;
    }
    if (holdsRecords) {
        failure = LastCommandFailure();
        return TSaveResult::HoldsRecords;
    }
    if (LastCommandFailure().Kind != TFailureKind::Refused) {
        failure = LastCommandFailure();
        return TSaveResult::Failed;
    }
    // Someone else changed, moved or deleted it meanwhile: what is stored now decides.
    TDirectory stored;
    stored.Id = edited.Id;
    bool found = false;
    if (!TDBDirectoryReadCmd::Run(stored, found)) {
        failure = LastCommandFailure();
        return TSaveResult::Failed;
    }
    if (!found || stored.ParentId == DirectoryBinId) return TSaveResult::Gone;
    if (!SameContent(stored, opened) && !SameContent(stored, edited) && !ask(stored))
        return TSaveResult::KeptTheirs;
    // Only while the row still holds what was compared: a change in between is not overwritten.
    if (TDBDirectoryCheckedUpdateCmd::Run(stored, edited, nullptr, &holdsRecords)) {
        // Undone, the row gets back what this write replaced, wherever it is by then.
        written = edited;
        written.ParentId = stored.ParentId;
        FUndo->Push(MakeEditStep(stored, written));
        return TSaveResult::Saved;
    }
    failure = LastCommandFailure();
    if (holdsRecords) return TSaveResult::HoldsRecords;
    TDirectory now;
    now.Id = edited.Id;
    bool stillThere = false;
    const bool changedAgain =
        TDBDirectoryReadCmd::Run(now, stillThere) &&
        (!stillThere || !SameContent(now, stored) || now.ParentId != stored.ParentId);
    return changedAgain ? TSaveResult::ChangedAgain : TSaveResult::Failed;
}

TEditOutcome TDirectoryEditor::Delete(int id, const std::string& title, int folderId,
                                      int neighbourId) {
    const bool done = TDBDirectoryDeleteCmd::Run(id);
    TEditOutcome outcome = Finish(done, folderId, done ? neighbourId : id, {id});
    if (done) {
        FUndo->Push(MakeDeleteStep(title, id, folderId));
        if (id == FCutId) ClearCut();
    }
    return outcome;
}

TEditOutcome TDirectoryEditor::Restore(int id, const std::string& title, int neighbourId) {
    TDirectoryRestore restored;
    const bool done = TDBDirectoryRestoreCmd::Run(id, restored);
    TEditOutcome outcome = Finish(done, DirectoryBinId, done ? neighbourId : id, {id});
    if (done) {
        FUndo->Push(MakeRestoreStep(title, id, restored.ParentId));
        outcome.FormerFolderLost = restored.FormerFolderLost;
    }
    return outcome;
}

TEditOutcome TDirectoryEditor::Purge(int id, int neighbourId) {
    const bool done = TDBDirectoryPurgeCmd::Run(id);
    return Finish(done, DirectoryBinId, done ? neighbourId : id, {id});
}

TEditOutcome TDirectoryEditor::EmptyBin(int shownFolderId, int neighbourId) {
    const bool done = TDBDirectoryBinEmptyCmd::Run();
    // The bin itself is gone from sight once empty.
    const bool inBin = shownFolderId == DirectoryBinId;
    // Which records went with the bin is not known here: anything may have changed.
    return Finish(done, inBin ? 0 : shownFolderId, inBin ? 0 : neighbourId, {});
}

TEditOutcome TDirectoryEditor::Move(int id, int parentId, int afterId, const std::string& title,
                                    int shownFolderId, int focusId) {
    TDirectoryMoveUndo undo;
    const bool done = TDBDirectoryMoveCmd::Run(id, parentId, afterId, nullptr, &undo);
    TEditOutcome outcome = Finish(done, shownFolderId, focusId, {id});
    if (done) FUndo->Push(MakeMoveStep(title, {id, parentId, afterId}, undo));
    return outcome;
}

TEditOutcome TDirectoryEditor::Reorder(TDirectoryFolder& folder, int index, int direction) {
    TDirectoryList& items = folder.Items();
    TEditOutcome outcome;
    outcome.FolderId = folder.FolderId();
    const int target = index + direction;
    if (index < 0 || index >= items.Count() || target < 0 || target >= items.Count() ||
        (direction != -1 && direction != 1))
        return outcome;
    const TDirectory* record = items.Items(index);
    const TDirectory* neighbour = items.Items(target);
    // Folders move among folders and entries among entries, never past the parent entry (nor a
    // record shown like it), and the bin's row is no neighbour to change places with.
    if (!folder.IsRecord(record) || !folder.IsRecord(neighbour) || TitledAsParentEntry(*record) ||
        TitledAsParentEntry(*neighbour) || neighbour->IsFolder != record->IsFolder)
        return outcome;
    outcome.FocusId = record->Id;
    // The record of its kind it follows afterwards, as a move names its place.
    const int afterId =
        direction < 0 ? folder.PreviousOfKind(target, record->IsFolder) : neighbour->Id;
    const int id = record->Id;
    outcome = Move(id, folder.FolderId(), afterId, record->Title, folder.FolderId(), id);
    if (!outcome.Done) return outcome;
    // The storage renumbered the folder as the rows now stand: the rows follow without a read.
    items.Move(index, target);
    items.Renumber();
    folder.RowsMoved();
    return outcome;
}

TImportResult TDirectoryEditor::StoreImport(const std::vector<std::string>& lines, int folderId,
                                            const TProgress& progress, std::stop_token stop) {
    TImportResult stored;
    stored.Done = TDBDirectoryImportCmd::Run(lines, folderId, nullptr, &stored.Error, &stored.Count,
                                             progress, &stored.Made, stop);
    if (!stored.Done) {
        stored.Failure = LastCommandFailure();
        stored.Stopped = stop.stop_requested();
    }
    return stored;
}

TEditOutcome TDirectoryEditor::FinishImport(TImportResult stored, std::vector<std::string> lines,
                                            int folderId) {
    if (stored.Stopped) {
        TEditOutcome outcome;
        outcome.Stopped = true;
        outcome.FolderId = folderId;
        return outcome;
    }
    const std::vector<int>& made = stored.Made;
    TEditOutcome outcome = Finish(stored.Done, folderId, made.empty() ? 0 : made.front(), made);
    outcome.Failure = stored.Failure;
    outcome.RecordCount = stored.Count;
    outcome.ImportError = stored.Error;
    // The import's own reason is said once: the engine's is kept where it says more.
    if (outcome.Failure.Text == stored.Error) outcome.Failure.Text.clear();
    // What the import drew its Ids for is exactly what an undo takes back.
    if (stored.Done)
        FUndo->Push(
            MakeImportStep(std::move(lines), folderId, std::move(stored.Made), stored.Placement));
    return outcome;
}

TEditOutcome TDirectoryEditor::ImportList(const TKvList& list, int folderId, int afterId) {
    TImportResult stored;
    std::vector<std::string> lines;
    // The lines carry the places the list's records got.
    stored.Placement = TImportPlacement::AsWritten;
    stored.Done = TDBDirectoryListImportCmd::Run(list, folderId, afterId, nullptr, &stored.Error,
                                                 &lines, &stored.Count, &stored.Made);
    if (!stored.Done) stored.Failure = LastCommandFailure();
    return FinishImport(std::move(stored), std::move(lines), folderId);
}

TEditOutcome TDirectoryEditor::UndoStep(bool redo) {
    TUndoPlace place;
    std::string description;
    const bool done = redo ? FUndo->Redo(place, description) : FUndo->Undo(place, description);
    TEditOutcome outcome = Finish(done, place.FolderId, place.FocusId, place.Ids);
    outcome.Description = description;
    return outcome;
}

TEditOutcome TDirectoryEditor::Undo() {
    return UndoStep(false);
}

TEditOutcome TDirectoryEditor::Redo() {
    return UndoStep(true);
}

bool TDirectoryEditor::CanUndo() const {
    return FUndo->CanUndo();
}

bool TDirectoryEditor::CanRedo() const {
    return FUndo->CanRedo();
}

bool TDirectoryEditor::UndoDeletesForGood() const {
    return FUndo->UndoDeletesForGood();
}

void TDirectoryEditor::Cut(int id, const std::string& title) {
    FCutId = id;
    FCutTitle = title;
}

void TDirectoryEditor::ClearCut() {
    FCutId = 0;
    FCutTitle.clear();
}

TEditOutcome TDirectoryEditor::Paste(int folderId, int afterId, int focusOnFailure) {
    const int id = FCutId;
    TEditOutcome outcome = Move(id, folderId, afterId, FCutTitle, folderId, id);
    if (outcome.Done)
        ClearCut();
    else
        outcome.FocusId = focusOnFailure;
    return outcome;
}
