#pragma once
// The directory window: one folder of the directory at a time as a flat list of records, with
// navigation, type-to-filter, the status texts and the record commands. It is the program's
// main window.
#include "firebird/Events.h"
#include "firebird/Firebird.h"
#include "uDirectory.h"
#include "ufSimpleForm.h"

#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class TVirtualNode;
class TfDirectorySearch;
class TDirectoryUndoStack;
class QMimeData;
struct TDirectoryBinItem;
enum class TVTDropPosition;

namespace Ui {
class TfDirectory;
}

class TfDirectory : public TfSimpleForm {
    Q_OBJECT
public:
    // The window reads its folders through `readTransaction`, the shared read transaction of the
    // database module, on that transaction's database; it never ends the transaction.
    explicit TfDirectory(fb::Transaction* readTransaction, QWidget* parent = nullptr);
    ~TfDirectory() override;

    // Opens the program's directory window on the top level of the directory. False when the
    // top level cannot be read: the user has been told why.
    static bool OpenDirectory();

    // ---- Browsing ----
    // Loads and shows the top level; false when it cannot be read (the user has been told why).
    bool InitView();
    // Shows the folder, focusing the row of `focusId` (the first row when it is not there):
    // ClearList, LoadFolder, AddNodes (uVTVUtils) for FItems and AfterFolderChange. Every load
    // goes through here. A folder that cannot be read is reported with the engine's reason; the
    // folder shown before comes back when it still can be read, else the list stays empty.
    bool ReloadFolder(int folderId, int focusId);
    // Fills FItems with the folder's records (the parent entry first inside a folder) and
    // rereads FFolder; returns the folder's id. Raises when the folder cannot be read.
    int LoadFolder(int folderId);
    // The record's parent id; 0 when there is no such record. Raises when it cannot be read.
    int GetParentId(int id);
    void ClearList();
    void AfterFolderChange(int folderId, int focusId);
    void EnterFolder();
    void GoToParent();
    void ApplyFilter(const std::string& text);
    void ClearFilter();
    void UpdateStatus();
    TDirectory* FocusedDirectory() const;
    // The first row, hidden rows included, whose record has the id; none when there is none.
    TVirtualNode* FindNode(int id) const;
    void FocusById(int id);
    // Enables and disables the actions; runs whenever the application idles and right before
    // any action runs.
    void ActionListUpdate();

    // ---- Record commands ----
    // Edits the focused record (Tag 0 or less), creates a folder (Tag 1) or an entry (other
    // positive Tags) by the Tag of the action that fired it.
    void actEditExecute(QAction* sender);
    // Moves the focused record one place up (Tag -1) or down (Tag 1) among its own kind.
    void DoMoveDirectory(QAction* sender);
    void actCopyToClipboardExecute();
    void tmrCopyTimer();

    // ---- Finding a wording anywhere in the directory ----
    // Starts reading the whole directory's index in the background; without it the first
    // search reads it.
    void PrepareSearch();
    // Search mode: the search field and the found records take the place of the folder's rows,
    // which stay as they were underneath.
    void BeginSearch();
    // Back to the folder and the row that were shown before.
    void EndSearch();
    bool Searching() const;
    // Leaves search mode and shows the record in its folder.
    void JumpToRecord(int folderId, int id);
    // The directory changed, by this window or by another program: the next search sees it.
    // Every write path calls it.
    void DirectoryChanged();

    // ---- Team directory: the connection, and other users' changes ----
    // Listens for the changes other programs commit to the directory on `database` (the one the
    // window reads), replacing any earlier listener; each one reloads what the window shows.
    // The program's local file has no other users: nothing is listened for there.
    void ListenForChanges(fb::Attachment& database);
    void StopListening();
    // Another program changed the directory: the shown folder is reloaded at once, or when the
    // modal dialog or box that is open closes.
    void DirectoryChangedElsewhere();
    // Rereads the shown folder keeping the focused record (by Id), the filter and the scroll
    // position. A folder that is gone (deleted, or moved into the bin) gives way to the nearest
    // folder above it that is still there, and the user is told.
    void RefreshShownFolder();
    // The caption: the product's title, and the server and database when it is not the local file.
    void UpdateCaption();
    // The connection dialog; a new connection reopens the window on the top level.
    void actDatabaseConnectionExecute();
    // Opens the same database again (the server went away and came back) and rereads the shown
    // folder; false, the user told why, when it still cannot be reached.
    bool ReconnectDatabase();
    // Writes the edited record over its stored row, only its texts, kind and flags: a move or a
    // delete by someone else stays. When someone else changed the record since `opened` was read,
    // the user sees their version and chooses; false when nothing was written (the user has been
    // told why, unless he chose to keep their version).
    bool SaveEditedRecord(const TDirectory& opened, const TDirectory& edited);
    QAction* actDatabaseConnection;

    // ---- Actions of other units (help, about, clipboard exchange) ----
    void actUserGuideExecute();
    void actLicenseExecute();
    void actAboutExecute();
    void actExportClipboardExecute();
    void actImportClipboardExecute();

    // ---- Organising: the bin, moves between folders, drag and drop, undo ----
    // Asks, then puts the focused record with its subtree into the bin; in the bin, asks, then
    // deletes it for good.
    void actDeleteExecute();
    // Takes the focused record of the bin back to its former folder and place.
    void actRestoreExecute();
    void actEmptyBinExecute();
    // Marks the focused record to be moved by actPaste.
    void actCutExecute();
    // Moves the marked record into the shown folder, after the focused record.
    void actPasteExecute();
    void actUndoExecute();
    void actRedoExecute();
    // The shown folder is the bin.
    bool InBin() const;
    // Clears the mark of actCut.
    void ClearCut();
    // The record marked by actCut (0 when none) and its title.
    int FCutId = 0;
    std::string FCutTitle;

    // ---- State of the shown folder ----
    // Id of the shown folder; 0 for the top level.
    int FFolderId = 0;
    // The shown folder's own record; empty with Id 0 at the top level.
    std::unique_ptr<TDirectory> FFolder;
    // The shown folder's records in row order; the rows refer to them.
    std::unique_ptr<TDirectoryList> FItems;
    // The folder chain: the shown folder first, then its parent, up to the top level.
    std::unique_ptr<TDirectoryList> FChain;
    // The filter as typed (Windows-1251); empty when no filter is active.
    std::string FFilter;

    // ---- Controls made in code (the rest come from the form's design) ----
    QToolButton* btnCopy;
    QToolButton* btnSite;
    QToolButton* btnHelp;
    QToolButton* btnExchange;
    QMenu* mnuNew;
    QMenu* mnuHelp;
    QMenu* mnuExchange;
    QLabel* lblCount;
    QLabel* lblFilter;
    QLabel* lblDirChain;
    QTimer* tmrCopy;
    QTimer* tmrStart;
    QAction* actFind;
    TfDirectorySearch* FSearch;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // ---- Organising ----
    // Fills FItems with the bin's records (the parent entry first) and FBinItems beside them.
    void LoadBin();
    // Moves the record and records the move for undo; a refusal or failure is reported.
    // Then shows the shown folder again with `focusId` focused.
    bool MoveRecord(int id, int parentId, int afterId, const std::string& title, int focusId);
    // Where a row dropped on a row goes (its folder and the record to follow); false when the
    // drop moves nothing.
    bool DropTarget(const TDirectory& from, const TDirectory& to, TVTDropPosition position,
                    int& parentId, int& afterId) const;
    // A new record of the shown folder with a fresh Id; none when no Id could be drawn (the user
    // has been told why).
    std::unique_ptr<TDirectory> NewRecord(bool folder);
    // The Id of the row that takes the focus when the focused one goes away.
    int NeighbourId() const;
    // The top level shows the bin's row after its records.
    bool HasBinRow() const;
    // Stores a record made in the window in the shown folder after the focused row, and shows
    // it; false when it could not be stored (the user has been told why).
    bool StoreNewRecord(std::unique_ptr<TDirectory> created);
    bool vstDragOver(const QMimeData& data, TVirtualNode* source, TVirtualNode* target,
                     TVTDropPosition position) const;
    void vstDragDrop(const QMimeData& data, TVirtualNode* source, TVirtualNode* target,
                     TVTDropPosition position);
    void DropText(const QString& text);
    // A short message in the status bar, until the status is shown anew after two seconds.
    void ShowStatusMessage(const QString& text);
    // Undoes the latest change or redoes the latest undone one; the folder concerned is shown
    // anew and the outcome reported.
    void UndoStep(bool redo);
    // What the bin keeps about each of its records, in the order of FItems after the parent
    // entry.
    std::vector<TDirectoryBinItem> FBinItems;
    std::unique_ptr<TDirectoryUndoStack> FUndo;

    // The reload sequence; on failure the list is left empty and `reason` says why.
    bool TryReloadFolder(int folderId, int focusId, std::string& reason);
    // An error box: the sentence, then the reason (Windows-1251, the engine's message as a
    // rule) on a line of its own.
    void ReportFailure(const QString& sentence, const std::string& reason);
    // The title on the clipboard and the copy message in the status bar.
    void CopyTitle(const std::string& title);
    // Makes FSearchTexts anew from the rows.
    void BuildSearchTexts();
    // Opens the help page of the code above this window.
    void ShowHelp(unsigned code);
    // A long action's state in the status bar, painted at once.
    void ShowProgress(const QString& text);
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void BuildBars();
    void SetupActions();
    // Runs the action's handler after the enabling rules have been applied anew; an action they
    // disable does nothing.
    void Bind(QAction* action, void (TfDirectory::*handler)());
    void Bind(QAction* action, void (TfDirectory::*handler)(QAction*));
    // Executes the action as its shortcut would, with the enabling rules applied first.
    void ExecuteAction(QAction* action);

    QString vstGetText(TVirtualNode* node, int column) const;
    QString vstGetHint(TVirtualNode* node, int column) const;
    void vstPaintText(TVirtualNode* node, int column, QFont& font) const;
    void vstBeforeCellPaint(QPainter& painter, TVirtualNode* node, int column,
                            const QRect& cellRect) const;
    void vstInitNode(TVirtualNode* node);
    void vstMeasureItem(TVirtualNode* node, int& height);
    void vstKeyPress(unsigned char key);
    void vstColumnDblClick(int column);

    void actEnterToChildsExecute();
    void actEscapeToParentExecute();
    void actWordWrapExecute();
    void actShowButtonCaptionsExecute();
    void btnSiteClick();
    void tmrStartTimer();
    void MoveToCorner();

    // The rows' texts in the representatives of their upper-case forms, one after the other in
    // row order; row i's text starts at FSearchStarts[i], and one more start closes the last.
    // Typing into the filter then compares bytes only.
    std::string FSearchTexts;
    std::vector<size_t> FSearchStarts;
    // The designed controls (the record list, the bars, the actions), by their design names.
    std::unique_ptr<Ui::TfDirectory> ui;
    fb::Transaction* FReadTransaction;
    // Pushes the site link and the help button to the main toolbar's right end.
    QWidget* FToolbarSpacer = nullptr;
    // Team directory: the change listener, and the retry of a reload kept back by a modal dialog.
    std::unique_ptr<fb::EventListener> FChangeListener;
    QTimer* tmrChanged;
    // Builds the connection command into the help menu.
    void SetupTeam();
    // Whether the folder is still reachable from the top level (not deleted, not in the bin).
    bool FolderExists(int folderId);
    // When the reason tells that the connection to the server is lost, the failure box says so
    // and offers to reconnect; true when it was shown.
    bool OfferReconnect(const QString& sentence, const std::string& reason);
};

// The program's directory window while it exists.
extern TfDirectory* fDirectory;
