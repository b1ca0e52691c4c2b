#pragma once
// The changes made in the directory window during this session, to be taken back and made again
// step by step. Every step is carried out by storage commands that refuse, changing nothing, when
// the database no longer allows it (the record was changed or moved since); the window then says
// so and the step stays where it was.
#include "uDBDirectory.h"
#include "uDBDirectoryBin.h"
#include "uDBDirectoryExchange.h"
#include "uDBDirectoryMove.h"
#include "uDirectory.h"
#include "uDirectorySearch.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

// Where the window shows the outcome of an undo or a redo: the folder to load and the record to
// focus there (0: none in particular).
struct TUndoPlace {
    TUndoPlace(int folderId = 0, int focusId = 0, std::vector<int> ids = {})
        : FolderId(folderId), FocusId(focusId), Ids(std::move(ids)) {}
    int FolderId = 0;
    int FocusId = 0;
    // The records whose rows the step wrote (or took away).
    std::vector<int> Ids;
    // Those rows as stored now, where the step has them at hand, and the records it moved (Id,
    // new folder) with their texts unchanged.
    std::optional<TDirectorySearchChange> Written;
    std::vector<std::pair<int, int>> Moved;
    // Given to a step that runs long: its stop, which takes it back whole, and its progress.
    std::stop_token Stop;
    TDirectoryProgress Progress;
};

class TUndoStep {
public:
    virtual ~TUndoStep() = default;
    // What the status bar names: the record's title or the step in a few words.
    virtual std::string Description() const = 0;
    // Fails, changing nothing, when refused or when the storage failed.
    virtual TDBResult Undo(TUndoPlace& place) = 0;
    // Taking it back deletes records for good (an import's): worth a backup first.
    virtual bool UndoDeletesForGood() const { return false; }
    // Taking it back or making it again takes as long as the directory is large (an import's):
    // it runs beside the window.
    virtual bool Long() const { return false; }
    virtual TDBResult Redo(TUndoPlace& place) = 0;
};

// A record created in the window: taken back by deleting it for good, made again with its Id.
std::unique_ptr<TUndoStep> MakeCreateStep(const TDirectory& created);
// A record edited in the window, as it was before and after.
std::unique_ptr<TUndoStep> MakeEditStep(const TDirectory& before, const TDirectory& after);
// A record moved (keys, cut and paste, drag): `undo` is what the move command handed back,
// `forward` the move that was made.
std::unique_ptr<TUndoStep> MakeMoveStep(const std::string& title, const TDirectoryMoveUndo& forward,
                                        const TDirectoryMoveUndo& undo);
// A record deleted into the bin from the folder `folderId`.
std::unique_ptr<TUndoStep> MakeDeleteStep(const std::string& title, int id, int folderId);
// A record restored from the bin into the folder `folderId`.
std::unique_ptr<TUndoStep> MakeRestoreStep(const std::string& title, int id, int folderId);
// An import into `folderId`: `lines` are the imported text, `ids` the records it made (drawn by
// the import itself, so nobody else's record is among them). Taken back as a whole; made again
// by importing the same text, placed as `placement` says, which gives new Ids.
std::unique_ptr<TUndoStep> MakeImportStep(std::vector<std::string> lines, int folderId,
                                          std::vector<int> ids, TImportPlacement placement);

// Several records of the folder `folderId` deleted into the bin at once (in this order), and
// taken back at once, all or none.
std::unique_ptr<TUndoStep> MakeDeleteManyStep(const std::string& description, std::vector<int> ids,
                                              int folderId);
// Several records moved at once (in this order): `forward` the moves made, `undo` what each move
// command handed back. Taken back and made again all or none.
std::unique_ptr<TUndoStep> MakeMoveManyStep(const std::string& description,
                                            std::vector<TDirectoryMoveUndo> forward,
                                            std::vector<TDirectoryMoveUndo> undo);

class TDirectoryUndoStack {
public:
    // A new change: the steps undone before it can no longer be made again.
    void Push(std::unique_ptr<TUndoStep> step);
    bool CanUndo() const { return FDone > 0; }
    bool CanRedo() const { return FDone < FSteps.size(); }
    // The next undo deletes records for good.
    bool UndoDeletesForGood() const { return CanUndo() && FSteps[FDone - 1]->UndoDeletesForGood(); }
    // The step the next undo (or redo) runs; none when there is nothing to take back (or to make
    // again). Running it touches nothing of the stack, so it may run beside the window while the
    // window asks the stack what it holds.
    TUndoStep* Next(bool redo) const;
    // The step Next gave was taken: it moves to the other side.
    void Taken(bool redo);
    void Clear();

private:
    std::vector<std::unique_ptr<TUndoStep>> FSteps;
    // The steps before this index are done; the rest were undone.
    size_t FDone = 0;
};
