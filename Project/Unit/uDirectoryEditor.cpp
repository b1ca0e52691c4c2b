#include "uDirectoryEditor.h"

#include "codec/Codec.h"
#include "uDBDirectoryBin.h"
#include "uDBDirectoryExchange.h"
#include "uDBDirectoryList.h"
#include "uDBDirectoryMove.h"
#include "uDirectoryFolder.h"

#include <algorithm>

namespace {

// What the user wrote into a record; its place (parent, position) is not his edit.
bool SameContent(const TDirectory& a, const TDirectory& b) {
    return a.Title == b.Title && a.Description == b.Description && a.IsFolder == b.IsFolder &&
           a.Flags == b.Flags;
}

// Records that went into another folder with their subtrees, their texts unchanged.
TDirectoryChange MovedTo(const std::vector<int>& ids, int parentId, std::vector<int> folders) {
    TDirectoryChange change(ids, std::move(folders), TDirectorySearchChange());
    for (const int id : ids)
        change.Moved.emplace_back(id, parentId);
    return change;
}

TDirectoryChange Stepped(TUndoPlace place, bool redo) {
    TDirectoryChange change(std::move(place.Ids), {}, std::move(place.Written),
                            redo ? TChangeSource::Redo : TChangeSource::Undo);
    change.Moved = std::move(place.Moved);
    return change;
}

} // namespace

TDirectoryEditor::TDirectoryEditor() : FUndo(std::make_unique<TDirectoryUndoStack>()) {}

TDirectoryEditor::~TDirectoryEditor() = default;

void TDirectoryEditor::DatabaseChanged() {
    FUndo->Clear();
    ClearCut();
}

void TDirectoryEditor::Finish(TChangeOutcome& outcome, const TDBResult& result, int folderId,
                              int focusId, TDirectoryChange change) {
    outcome.Done = result.Done;
    outcome.Failure = result.Failure;
    outcome.FolderId = folderId;
    outcome.FocusId = focusId;
    if (change.Folders.empty() && !change.Everything) change.Folders = {folderId};
    // What failed changed nothing.
    if (!result.Done) {
        change.Written = TDirectorySearchChange();
        change.Moved.clear();
    }
    if (OnChanged) OnChanged(change);
}

TDBResult TDirectoryEditor::Long(const char* doing, const TLongWork& work, bool& stopped) {
    stopped = false;
    if (RunLong) return RunLong(doing, work, stopped);
    return work({}, {});
}

std::unique_ptr<TDirectory> TDirectoryEditor::NewRecord(int folderId, bool isFolder,
                                                        TCommandFailure& failure) {
    int id = -1;
    const TDBResult drawn = NewDirectoryId(id);
    // No record is ever stored under a failed draw.
    if (!drawn || id <= 0) {
        failure = drawn.Failure;
        return nullptr;
    }
    auto created = std::make_unique<TDirectory>();
    created->Id = id;
    created->ParentId = folderId;
    created->IsFolder = isFolder;
    return created;
}

TChangeOutcome TDirectoryEditor::Create(const TDirectory& record, int afterId) {
    TChangeOutcome outcome;
    TDirectory stored;
    // The record and its place are written together: none is left where it happened to be
    // stored. Another user's change of the folder is waited for, and the work done again when
    // it got in between.
    const TDBResult done = InWaitingTransaction([&](fb::Transaction& transaction) {
        stored = record;
        if (TDBResult inserted = TDBDirectoryInsertCmd::Run(stored, &transaction); !inserted)
            return inserted;
        TDBResult placed =
            TDBDirectoryPlaceCmd::Run(stored.Id, afterId, stored.OrderPosition, &transaction);
        // The record it was to follow went meanwhile: it goes last rather than not at all.
        if (!placed && placed.Failure.Kind == TFailureKind::Refused)
            placed = TDBDirectoryPlaceCmd::Run(stored.Id, DirectoryPlaceLast, stored.OrderPosition,
                                               &transaction);
        return placed;
    });
    Finish(outcome, done, record.ParentId, record.Id,
           TDirectoryChange({record.Id}, {}, TDirectorySearchChange{{stored}, {}}));
    // Made again, it takes the place it has now.
    if (done) FUndo->Push(MakeCreateStep(stored));
    return outcome;
}

TSaveOutcome TDirectoryEditor::Edit(const TDirectory& opened, const TDirectory& edited,
                                    const TConflictQuestion& ask) {
    TSaveOutcome outcome;
    outcome.FolderId = opened.ParentId;
    outcome.FocusId = opened.Id;
    TDirectory written;
    outcome.Save = SaveEdited(opened, edited, ask, outcome.Failure, written);
    outcome.Done = outcome.Save == TSaveResult::Saved;
    TDirectoryChange change({opened.Id}, {opened.ParentId});
    if (outcome.Done) {
        outcome.Written = written;
        change.Folders = {written.ParentId};
        change.Written = TDirectorySearchChange{{written}, {}};
    }
    if (OnChanged) OnChanged(change);
    return outcome;
}

TSaveResult TDirectoryEditor::SaveEdited(const TDirectory& opened, const TDirectory& edited,
                                         const TConflictQuestion& ask, TCommandFailure& failure,
                                         TDirectory& written) {
    // Mostly the row still holds what the dialog showed: compared and written in one go.
    bool holdsRecords = false;
    const TDBResult first =
        TDBDirectoryCheckedUpdateCmd::Run(opened, edited, nullptr, &holdsRecords);
    if (first) {
        written = edited;
        written.ParentId = opened.ParentId;
        FUndo->Push(MakeEditStep(opened, written));
        return TSaveResult::Saved;
    }
    if (holdsRecords) {
        failure = first.Failure;
        return TSaveResult::HoldsRecords;
    }
    if (first.Failure.Kind != TFailureKind::Refused) {
        failure = first.Failure;
        return TSaveResult::Failed;
    }
    // Someone else changed, moved or deleted it meanwhile: what is stored now decides.
    TDirectory stored;
    stored.Id = edited.Id;
    bool found = false;
    if (const TDBResult read = TDBDirectoryReadCmd::Run(stored, found); !read) {
        failure = read.Failure;
        return TSaveResult::Failed;
    }
    if (!found || stored.ParentId == DirectoryBinId) return TSaveResult::Gone;
    if (!SameContent(stored, opened) && !SameContent(stored, edited) && !ask(stored))
        return TSaveResult::KeptTheirs;
    // Only while the row still holds what was compared: a change in between is not overwritten.
    const TDBResult second =
        TDBDirectoryCheckedUpdateCmd::Run(stored, edited, nullptr, &holdsRecords);
    if (second) {
        // Undone, the row gets back what this write replaced, wherever it is by then.
        written = edited;
        written.ParentId = stored.ParentId;
        FUndo->Push(MakeEditStep(stored, written));
        return TSaveResult::Saved;
    }
    failure = second.Failure;
    if (holdsRecords) return TSaveResult::HoldsRecords;
    TDirectory now;
    now.Id = edited.Id;
    bool stillThere = false;
    const bool changedAgain =
        TDBDirectoryReadCmd::Run(now, stillThere) &&
        (!stillThere || !SameContent(now, stored) || now.ParentId != stored.ParentId);
    return changedAgain ? TSaveResult::ChangedAgain : TSaveResult::Failed;
}

TChangeOutcome TDirectoryEditor::Delete(int id, const std::string& title, int folderId,
                                        int neighbourId) {
    TChangeOutcome outcome;
    const TDBResult done = TDBDirectoryDeleteCmd::Run(id);
    Finish(outcome, done, folderId, done ? neighbourId : id,
           MovedTo({id}, DirectoryBinId, {folderId, DirectoryBinId}));
    if (done) {
        FUndo->Push(MakeDeleteStep(title, id, folderId));
        if (id == CutId()) ClearCut();
    }
    return outcome;
}

TChangeOutcome TDirectoryEditor::DeleteMany(const std::vector<int>& ids,
                                            const std::string& description, int folderId,
                                            int neighbourId) {
    TChangeOutcome outcome;
    const TDBResult done = InWaitingTransaction([&](fb::Transaction& t) {
        for (const int id : ids)
            if (TDBResult deleted = TDBDirectoryDeleteCmd::Run(id, &t); !deleted) return deleted;
        return TDBResult::Ok();
    });
    Finish(outcome, done, folderId, done ? neighbourId : ids.front(),
           MovedTo(ids, DirectoryBinId, {folderId, DirectoryBinId}));
    if (done) {
        FUndo->Push(MakeDeleteManyStep(description, ids, folderId));
        for (const int id : ids)
            if (std::find(FCutIds.begin(), FCutIds.end(), id) != FCutIds.end()) ClearCut();
    }
    return outcome;
}

TRestoreOutcome TDirectoryEditor::Restore(int id, const std::string& title, int neighbourId) {
    TRestoreOutcome outcome;
    TDirectoryRestore restored;
    const TDBResult done = Long(
        "Восстановление раздела...",
        [&](std::stop_token stop, const TDirectoryProgress&) {
            return TDBDirectoryRestoreCmd::Run(id, restored, nullptr, stop);
        },
        outcome.Stopped);
    Finish(outcome, done, DirectoryBinId, done ? neighbourId : id,
           MovedTo({id}, restored.ParentId, {DirectoryBinId, restored.ParentId}));
    if (done) {
        FUndo->Push(MakeRestoreStep(title, id, restored.ParentId));
        outcome.FormerFolderLost = restored.FormerFolderLost;
    }
    return outcome;
}

TLongOutcome TDirectoryEditor::Purge(int id, int neighbourId) {
    TLongOutcome outcome;
    // A large section goes with it.
    const TDBResult done = Long(
        "Удаление записи...",
        [id](std::stop_token stop, const TDirectoryProgress&) {
            return TDBDirectoryPurgeCmd::Run(id, nullptr, stop);
        },
        outcome.Stopped);
    // Its subtree, in the bin, is found by no search either way.
    Finish(outcome, done, DirectoryBinId, done ? neighbourId : id,
           TDirectoryChange({id}, {DirectoryBinId}, TDirectorySearchChange{{}, {id}}));
    return outcome;
}

TLongOutcome TDirectoryEditor::EmptyBin(int shownFolderId, int neighbourId) {
    TLongOutcome outcome;
    std::vector<int> gone;
    const TDBResult done = Long(
        "Очистка корзины...",
        [&](std::stop_token stop, const TDirectoryProgress&) {
            return TDBDirectoryBinEmptyCmd::Run(nullptr, &gone, stop);
        },
        outcome.Stopped);
    // The bin itself is gone from sight once empty.
    const bool inBin = shownFolderId == DirectoryBinId;
    TDirectoryChange change(gone, {DirectoryBinId, 0});
    if (done) change.Written = TDirectorySearchChange{{}, std::move(gone)};
    Finish(outcome, done, inBin ? 0 : shownFolderId, inBin ? 0 : neighbourId, std::move(change));
    return outcome;
}

TChangeOutcome TDirectoryEditor::Move(int id, int parentId, int afterId, const std::string& title,
                                      int shownFolderId, int focusId) {
    TChangeOutcome outcome;
    TDirectoryMoveUndo undo;
    const TDBResult done = TDBDirectoryMoveCmd::Run(id, parentId, afterId, nullptr, &undo);
    Finish(outcome, done, shownFolderId, focusId,
           MovedTo({id}, parentId, {shownFolderId, parentId, undo.ParentId}));
    if (done) FUndo->Push(MakeMoveStep(title, {id, parentId, afterId}, undo));
    return outcome;
}

TChangeOutcome TDirectoryEditor::MoveMany(const std::vector<int>& ids, int parentId, int afterId,
                                          const std::string& description, int shownFolderId,
                                          int focusId) {
    TChangeOutcome outcome;
    std::vector<TDirectoryMoveUndo> forward, undo(ids.size());
    const TDBResult done = InWaitingTransaction([&](fb::Transaction& t) {
        // A conflict runs it again from the start.
        forward.clear();
        int after = afterId;
        for (size_t i = 0; i < ids.size(); ++i) {
            forward.push_back({ids[i], parentId, after});
            if (TDBResult moved = TDBDirectoryMoveCmd::Run(ids[i], parentId, after, &t, &undo[i]);
                !moved)
                return moved;
            after = ids[i];
        }
        return TDBResult::Ok();
    });
    std::vector<int> folders = {shownFolderId, parentId};
    for (const TDirectoryMoveUndo& from : undo)
        folders.push_back(from.ParentId);
    Finish(outcome, done, shownFolderId, focusId, MovedTo(ids, parentId, std::move(folders)));
    if (done) FUndo->Push(MakeMoveManyStep(description, std::move(forward), std::move(undo)));
    return outcome;
}

TChangeOutcome TDirectoryEditor::Reorder(TDirectoryFolder& folder, int index, int direction) {
    TDirectoryList& items = folder.Items();
    TChangeOutcome outcome;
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
    stored.Stored =
        TDBDirectoryImportCmd::Run(lines, folderId, nullptr, &stored.Error, &stored.Count, progress,
                                   &stored.Made, stop, stored.Placement, &stored.Written);
    stored.Stopped = !stored.Stored && stop.stop_requested();
    return stored;
}

TImportOutcome TDirectoryEditor::FinishImport(TImportResult stored, std::vector<std::string> lines,
                                              int folderId) {
    TImportOutcome outcome;
    if (stored.Stopped) {
        outcome.Stopped = true;
        outcome.FolderId = folderId;
        return outcome;
    }
    const std::vector<int>& made = stored.Made;
    TDirectoryChange change(made);
    if (stored.Stored) change.Written = std::move(stored.Written);
    Finish(outcome, stored.Stored, folderId, made.empty() ? 0 : made.front(), std::move(change));
    outcome.RecordCount = stored.Count;
    outcome.ImportError = stored.Error;
    // The import's own reason is said once: the engine's is kept where it says more.
    if (outcome.Failure.Text == stored.Error) outcome.Failure.Text.clear();
    // What the import drew its Ids for is exactly what an undo takes back.
    if (stored.Stored)
        FUndo->Push(
            MakeImportStep(std::move(lines), folderId, std::move(stored.Made), stored.Placement));
    return outcome;
}

TImportOutcome TDirectoryEditor::ImportList(const TKvList& list, int folderId, int afterId) {
    TImportResult stored;
    std::vector<std::string> lines;
    // The lines carry the places the list's records got.
    stored.Placement = TImportPlacement::AsWritten;
    stored.Stored = Long(
        "Вставка списка...",
        [&](std::stop_token stop, const TDirectoryProgress&) {
            return TDBDirectoryListImportCmd::Run(list, folderId, afterId, nullptr, &stored.Error,
                                                  &lines, &stored.Count, &stored.Made, stop,
                                                  &stored.Written);
        },
        stored.Stopped);
    return FinishImport(std::move(stored), std::move(lines), folderId);
}

TLongOutcome TDirectoryEditor::UndoStep(bool redo) {
    TLongOutcome outcome;
    TUndoStep* const step = FUndo->Next(redo);
    if (!step) {
        outcome.Failure = Refusal(std::string("Нечего отменять или повторять."));
        return outcome;
    }
    outcome.Description = step->Description();
    TUndoPlace place;
    const auto run = [&](std::stop_token stop, const TDirectoryProgress& progress) {
        place.Stop = std::move(stop);
        place.Progress = progress;
        return redo ? step->Redo(place) : step->Undo(place);
    };
    // Only a step that takes as long as the directory is large goes beside the window.
    const TDBResult done =
        step->Long() ? Long(redo ? "Повтор импорта..." : "Отмена импорта...", run, outcome.Stopped)
                     : run({}, {});
    if (outcome.Stopped) {
        outcome.FolderId = place.FolderId;
        return outcome;
    }
    if (done) FUndo->Taken(redo);
    Finish(outcome, done, place.FolderId, place.FocusId, Stepped(std::move(place), redo));
    return outcome;
}

TLongOutcome TDirectoryEditor::Undo() {
    return UndoStep(false);
}

TLongOutcome TDirectoryEditor::Redo() {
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
    FCutIds = {id};
    FCutTitle = title;
}

void TDirectoryEditor::CutMany(std::vector<int> ids, const std::string& description) {
    FCutIds = std::move(ids);
    FCutTitle = description;
}

void TDirectoryEditor::ClearCut() {
    FCutIds.clear();
    FCutTitle.clear();
}

TChangeOutcome TDirectoryEditor::Paste(int folderId, int afterId, int focusOnFailure) {
    const int id = CutId();
    TChangeOutcome outcome = FCutIds.size() > 1
                                 ? MoveMany(FCutIds, folderId, afterId, FCutTitle, folderId, id)
                                 : Move(id, folderId, afterId, FCutTitle, folderId, id);
    if (outcome.Done)
        ClearCut();
    else
        outcome.FocusId = focusOnFailure;
    return outcome;
}
