#pragma once
// Every change the user makes to the directory: a storage command, the step that takes it back,
// and the news that the directory changed, in one call that tells what happened, why it failed
// and which folder and record to show afterwards. The undo steps and the record marked to be
// moved belong to one database and end when it changes.
#include "uDB.h"
#include "uDBDirectoryExchange.h"
#include "uDirectory.h"
#include "uDirectoryUndo.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class TDirectoryFolder;
struct TKvList;

// How a save of an edited record ended.
enum class TSaveResult {
    Saved,
    // The storage failed; Failure says why.
    Failed,
    // Someone else deleted the record, or put it into the bin, meanwhile.
    Gone,
    // Someone else changed it meanwhile and the user kept their version.
    KeptTheirs,
    // Someone else changed it again between the question and the write.
    ChangedAgain,
    // A folder that holds records stays a folder; Failure says why.
    HoldsRecords,
};

struct TEditOutcome {
    bool Done = false;
    // Why it was not done: a refusal (the directory no longer allows it) or the storage's error.
    TCommandFailure Failure;
    // Where the window shows the outcome: the folder to load and the record to focus there (0:
    // none in particular).
    int FolderId = 0;
    int FocusId = 0;
    // What an undo or a redo took back or made again.
    std::string Description;
    TSaveResult Save = TSaveResult::Saved;
    // A restore whose former folder is gone put the record at the top level.
    bool FormerFolderLost = false;
    // An import: the records stored, and why the text was refused; Failure then
    // holds the engine's reason only where it says more.
    int RecordCount = 0;
    std::string ImportError;
    // A saved edit: the record as it is stored now.
    std::optional<TDirectory> Written;
    // An import stopped at the user's request: nothing of it was stored.
    bool Stopped = false;
};

// What the storage part of an import gave, on whichever thread it ran.
struct TImportResult {
    bool Done = false;
    // Its stop was requested before it ended: nothing of it stays.
    bool Stopped = false;
    TCommandFailure Failure;
    // Why the text was refused.
    std::string Error;
    int Count = 0;
    // The Ids it drew, in the order of their lines.
    std::vector<int> Made;
    // How the same text is placed when it is stored again (a redo).
    TImportPlacement Placement = TImportPlacement::LastOfKind;
};

class TDirectoryEditor {
public:
    TDirectoryEditor();
    ~TDirectoryEditor();
    TDirectoryEditor(const TDirectoryEditor&) = delete;
    TDirectoryEditor& operator=(const TDirectoryEditor&) = delete;

    // Told after every write, done or not: the directory may have changed, in the rows of `ids`
    // (whose subtrees follow them); empty: anywhere.
    std::function<void(const std::vector<int>& ids)> OnChanged;
    // Told instead, after an edit saved: the record as written, which needs no reading again.
    std::function<void(const TDirectory& record)> OnWritten;
    // Asked when someone else changed a record the user edited: true to write the user's version
    // over `theirs`.
    using TConflictQuestion = std::function<bool(const TDirectory& theirs)>;
    // Told how many records a long import has handled so far.
    using TProgress = std::function<void(int records)>;

    // Another database is open: nothing of the earlier one may be undone or moved in this one.
    void DatabaseChanged();

    // A new record of the folder with a fresh Id; null when no Id could be drawn.
    std::unique_ptr<TDirectory> NewRecord(int folderId, bool isFolder, TCommandFailure& failure);
    // Stores a new record in its folder right after the record `afterId`, whatever its kind (or
    // first or last of all: DirectoryPlaceFirst, DirectoryPlaceLast).
    TEditOutcome Create(const TDirectory& record, int afterId);
    // Writes the texts, kind and flags of `edited` over the stored row, which held `opened` when
    // the dialog opened; a move or a delete by someone else stays, and a change by someone else
    // is overwritten only when `ask` says so.
    TEditOutcome Edit(const TDirectory& opened, const TDirectory& edited,
                      const TConflictQuestion& ask);
    // Puts the record with its subtree into the bin; `neighbourId` takes the focus when it is
    // gone.
    TEditOutcome Delete(int id, const std::string& title, int folderId, int neighbourId);
    TEditOutcome Restore(int id, const std::string& title, int neighbourId);
    // Deletes a record of the bin for good.
    TEditOutcome Purge(int id, int neighbourId);
    TEditOutcome EmptyBin(int shownFolderId, int neighbourId);
    // Moves the record into `parentId` after `afterId`; `focusId` is focused in the shown folder
    // afterwards.
    TEditOutcome Move(int id, int parentId, int afterId, const std::string& title,
                      int shownFolderId, int focusId);
    // Moves the shown folder's row `index` one place up (-1) or down (1) among its own kind; the
    // folder's rows follow at once. Not done, with no failure, where there is no place to go.
    TEditOutcome Reorder(TDirectoryFolder& folder, int index, int direction);
    // An exchange text is imported into the folder in two parts. This is its storage part, for
    // any thread whose commands' database is the directory (a connection of its own beside the
    // window): it touches nothing of the editor. A `stop` requested before it ends takes it back
    // whole.
    static TImportResult StoreImport(const std::vector<std::string>& lines, int folderId,
                                     const TProgress& progress = {}, std::stop_token stop = {});
    // The rest, on the editor's thread: the outcome, the undo step over exactly the Ids drawn,
    // and the news of the change. A stopped import changed nothing and leaves neither.
    TEditOutcome FinishImport(TImportResult stored, std::vector<std::string> lines, int folderId);
    // Stores a list read from a document as new records of the folder, right after `afterId`.
    TEditOutcome ImportList(const TKvList& list, int folderId, int afterId);
    TEditOutcome Undo();
    TEditOutcome Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // The next undo deletes records for good (it takes back an import).
    bool UndoDeletesForGood() const;

    // ---- The record marked to be moved (cut, then pasted) ----
    void Cut(int id, const std::string& title);
    void ClearCut();
    int CutId() const { return FCutId; }
    const std::string& CutTitle() const { return FCutTitle; }
    // Moves the marked record into the folder after `afterId`; the mark ends when it moved.
    TEditOutcome Paste(int folderId, int afterId, int focusOnFailure);

private:
    TEditOutcome Finish(bool done, int folderId, int focusId, const std::vector<int>& ids);
    // `written` gets the record as stored when it is saved.
    TSaveResult SaveEdited(const TDirectory& opened, const TDirectory& edited,
                           const TConflictQuestion& ask, TCommandFailure& failure,
                           TDirectory& written);
    TEditOutcome UndoStep(bool redo);

    std::unique_ptr<TDirectoryUndoStack> FUndo;
    int FCutId = 0;
    std::string FCutTitle;
};
