#pragma once
// Every change the user makes to the directory: a storage command, the step that takes it back,
// and the news that the directory changed, in one call that tells what happened, why it failed
// and which folder and record to show afterwards. The undo steps and the record marked to be
// moved belong to one database and end when it changes.
#include "uDB.h"
#include "uDBDirectory.h"
#include "uDBDirectoryExchange.h"
#include "uDirectory.h"
#include "uDirectoryChange.h"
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

// What every change gives back: whether it was done, why not, and where the window shows it.
struct TChangeOutcome {
    bool Done = false;
    // Why it was not done: a refusal (the directory no longer allows it) or the storage's error.
    TCommandFailure Failure;
    // The folder to load and the record to focus there (0: none in particular).
    int FolderId = 0;
    int FocusId = 0;
};

// A saved edit.
struct TSaveOutcome : TChangeOutcome {
    TSaveResult Save = TSaveResult::Saved;
    // The record as it is stored now.
    std::optional<TDirectory> Written;
};

// A record taken back from the bin.
struct TRestoreOutcome : TChangeOutcome {
    // Its former folder is gone: it went to the top level.
    bool FormerFolderLost = false;
    // Stopped at the user's request: nothing changed.
    bool Stopped = false;
};

// An import of an exchange text or of a list.
struct TImportOutcome : TChangeOutcome {
    int RecordCount = 0;
    // Why the text was refused; Failure then holds the engine's reason only where
    // it says more.
    std::string ImportError;
    // Stopped at the user's request: nothing of it was stored.
    bool Stopped = false;
};

// A change that runs beside the window (emptying the bin), or an undo or a redo.
struct TLongOutcome : TChangeOutcome {
    // What an undo or a redo took back or made again.
    std::string Description;
    // Stopped at the user's request: nothing changed.
    bool Stopped = false;
};

// What the storage part of an import gave, on whichever thread it ran.
struct TImportResult {
    TDBResult Stored;
    // Its stop was requested before it ended: nothing of it stays.
    bool Stopped = false;
    // Why the text was refused.
    std::string Error;
    int Count = 0;
    // The Ids it drew, in the order of their lines, and the records as stored.
    std::vector<int> Made;
    TDirectorySearchChange Written;
    // How the same text is placed when it is stored again (a redo).
    TImportPlacement Placement = TImportPlacement::LastOfKind;
};

class TDirectoryEditor {
public:
    TDirectoryEditor();
    ~TDirectoryEditor();
    TDirectoryEditor(const TDirectoryEditor&) = delete;
    TDirectoryEditor& operator=(const TDirectoryEditor&) = delete;

    // Told after every write, done or not: what may have changed.
    std::function<void(const TDirectoryChange& change)> OnChanged;
    // Storage work that takes as long as the directory is large; it may stop early when `stop`
    // is requested, taking back everything it did.
    using TLongWork = std::function<TDBResult(std::stop_token stop, const TDirectoryProgress&)>;
    // Runs such work, `doing` naming it (UTF-8), and returns once it has ended: beside the window,
    // over a connection of its own, while nothing else changes the directory. `stopped` is set
    // when it ended because its stop was requested. Unset: the work runs here.
    std::function<TDBResult(const char* doing, const TLongWork& work, bool& stopped)> RunLong;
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
    TChangeOutcome Create(const TDirectory& record, int afterId);
    // Writes the texts, kind and flags of `edited` over the stored row, which held `opened` when
    // the dialog opened; a move or a delete by someone else stays, and a change by someone else
    // is overwritten only when `ask` says so.
    TSaveOutcome Edit(const TDirectory& opened, const TDirectory& edited,
                      const TConflictQuestion& ask);
    // Puts the record with its subtree into the bin; `neighbourId` takes the focus when it is
    // gone.
    TChangeOutcome Delete(int id, const std::string& title, int folderId, int neighbourId);
    // Puts several records of the folder (each with its subtree) into the bin at once, all or
    // none, as one undo step named `description`.
    TChangeOutcome DeleteMany(const std::vector<int>& ids, const std::string& description,
                              int folderId, int neighbourId);
    // Runs long (a large section comes back).
    TRestoreOutcome Restore(int id, const std::string& title, int neighbourId);
    // Deletes a record of the bin for good. Runs long.
    TLongOutcome Purge(int id, int neighbourId);
    // Runs long.
    TLongOutcome EmptyBin(int shownFolderId, int neighbourId);
    // Moves the record into `parentId` after `afterId`; `focusId` is focused in the shown folder
    // afterwards.
    TChangeOutcome Move(int id, int parentId, int afterId, const std::string& title,
                        int shownFolderId, int focusId);
    // Moves the shown folder's row `index` one place up (-1) or down (1) among its own kind; the
    // folder's rows follow at once. Not done, with no failure, where there is no place to go.
    TChangeOutcome Reorder(TDirectoryFolder& folder, int index, int direction);
    // Moves several records into `parentId` at once, all or none, as one undo step: the first
    // after `afterId`, each next one after the one before it.
    TChangeOutcome MoveMany(const std::vector<int>& ids, int parentId, int afterId,
                            const std::string& description, int shownFolderId, int focusId);
    // An exchange text is imported into the folder in two parts. This is its storage part, for
    // any thread whose commands' database is the directory (a connection of its own beside the
    // window): it touches nothing of the editor. A `stop` requested before it ends takes it back
    // whole.
    static TImportResult StoreImport(const std::vector<std::string>& lines, int folderId,
                                     const TProgress& progress = {}, std::stop_token stop = {});
    // The rest, on the editor's thread: the outcome, the undo step over exactly the Ids drawn,
    // and the news of the change with the records as stored. A stopped import changed nothing
    // and leaves neither.
    TImportOutcome FinishImport(TImportResult stored, std::vector<std::string> lines, int folderId);
    // Stores a list read from a document as new records of the folder, right after `afterId`.
    // Runs long.
    TImportOutcome ImportList(const TKvList& list, int folderId, int afterId);
    // An undo or redo of an import runs long.
    TLongOutcome Undo();
    TLongOutcome Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // The next undo deletes records for good (it takes back an import).
    bool UndoDeletesForGood() const;

    // ---- The records marked to be moved (cut, then pasted) ----
    void Cut(int id, const std::string& title);
    // Several records at once, in the order they go; `description` names them.
    void CutMany(std::vector<int> ids, const std::string& description);
    void ClearCut();
    // The first record marked; 0 when none is.
    int CutId() const { return FCutIds.empty() ? 0 : FCutIds.front(); }
    const std::vector<int>& CutIds() const { return FCutIds; }
    const std::string& CutTitle() const { return FCutTitle; }
    // Moves the marked records into the folder after `afterId`; the mark ends when they moved.
    TChangeOutcome Paste(int folderId, int afterId, int focusOnFailure);

private:
    // Fills the outcome's common part from the result and tells of the change.
    void Finish(TChangeOutcome& outcome, const TDBResult& result, int folderId, int focusId,
                TDirectoryChange change);
    TDBResult Long(const char* doing, const TLongWork& work, bool& stopped);
    // `written` gets the record as stored when it is saved.
    TSaveResult SaveEdited(const TDirectory& opened, const TDirectory& edited,
                           const TConflictQuestion& ask, TCommandFailure& failure,
                           TDirectory& written);
    TLongOutcome UndoStep(bool redo);

    std::unique_ptr<TDirectoryUndoStack> FUndo;
    std::vector<int> FCutIds;
    std::string FCutTitle;
};
