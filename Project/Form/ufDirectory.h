#pragma once
// The directory window: one folder of the directory at a time as a flat list of records, with
// navigation, type-to-filter, the status texts and the record commands. It is the program's
// main window. It shows and asks: what is shown is the shown-folder model's, every change is the
// editor's.
#include "uDirectoryBars.h"
#include "uDirectoryEditor.h"
#include "uDirectoryFolder.h"
#include "uDirectorySession.h"
#include "uKvOutline.h"
#include "ufSimpleForm.h"

#include <QElapsedTimer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMimeData;
class QTimer;
class TVirtualNode;
struct TOutlineRoot;
class TfDirectorySearch;
class TBackupScheduler;
enum class TBackupReason;
class TQuickPaste;
class TDirectoryWatcher;
enum class TVTDropPosition;

namespace Ui {
class TfDirectory;
}

class TfDirectory : public TfSimpleForm {
    Q_OBJECT
public:
    // The window shows `folder`'s folders; it reads through it and never writes through it.
    explicit TfDirectory(std::unique_ptr<TDirectoryFolder> folder, QWidget* parent = nullptr);
    ~TfDirectory() override;

    // Opens the program's directory window on the top level of the directory. False when the
    // top level cannot be read: the user has been told why.
    static bool OpenDirectory();

    TDirectoryFolder& Folder() { return *FFolder; }
    TDirectoryEditor& Editor() { return FEditor; }
    TDirectorySession& Session() { return FSession; }

    // ---- Browsing ----
    // Loads and shows the top level; false when it cannot be read (the user has been told why).
    bool InitView();
    // Shows the folder, focusing the row of `focusId` (the first row when it is not there):
    // ClearList, LoadFolder, the rows for its records and AfterFolderChange. Every load goes
    // through here. A folder that cannot be read is reported with the engine's reason; the
    // folder shown before comes back when it still can be read, else the list stays empty.
    // Without `counts` the folders' counts of children are left for FillCounts.
    bool ReloadFolder(int folderId, int focusId, bool counts = true);
    // Reads the folder into the model; false when it cannot be read (`failure` says why).
    bool LoadFolder(int folderId, TCommandFailure& failure, bool counts = true);
    // The record's parent id; 0 when there is no such record.
    bool GetParentId(int id, int& parentId, TCommandFailure& failure);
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

    // ---- Team directory: the connection, and other users' changes ----
    // Listens for the changes other programs commit to the directory the window reads,
    // replacing any earlier listener; each one reloads what the window shows.
    void ListenForChanges();
    void StopListening();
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
    // Other users' news come again after the server went away: the window's own connection is
    // opened again.
    void ServerBack();
    QAction* actDatabaseConnection;
    // Keeps backups of the local file (the one of the day at once, if due); none for a server's
    // directory, whose backups are its administrator's.
    void KeepBackups();
    // The backups' window; a restored backup is shown from the top level.
    void actBackupsExecute();
    QAction* actBackups;
    // Converts the local file made before Unicode, after a question; shown from the top level.
    void actConvertToUnicodeExecute();
    QAction* actConvertToUnicode;

    // ---- Actions of other units (help, about, clipboard exchange) ----
    void actUserGuideExecute();
    void actLicenseExecute();
    void actAboutExecute();
    void actExportClipboardExecute();
    void actImportClipboardExecute();
    // The same exchange text kept in a file, to travel by mail or on a stick.
    void actExportFileExecute();
    void actImportFileExecute();
    // Asks, then imports the exchange text of the file into the shown folder; a file that is
    // none is refused as the clipboard's import refuses its text.
    void ImportSectionFile(const QString& path);
    QAction* actExportFile;
    QAction* actImportFile;
    // Plain text from the clipboard, one record per line, folders by indentation.
    void actPasteListExecute();
    QAction* actPasteList;
    // ---- Several records at once, lists, documents ----
    // Copies the selected records (or the focused folder's content) as a nested list, plain
    // and HTML; Tag 1 with their descriptions.
    void actCopyListExecute(QAction* sender);
    // The focused section, or the selected records, as an .odt or .docx document.
    void actSaveDocumentExecute();
    QAction* actCopyList;
    QAction* actCopyListDescriptions;
    // Bullets or numbers in the lists copied (the setting ListNumbers).
    QAction* actListNumbers;
    QAction* actSaveDocument;
    // Pasting into any program: the global key combination and `kavrel --quick-paste`.
    void StartQuickPaste();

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
    bool InBin() const { return FFolder->InBin(); }
    // Clears the mark of actCut.
    void ClearCut();

    // ---- The window's place ----
    // "Поверх других окон": the window stays above other programs' windows, or not.
    void actStayOnTopExecute();
    QAction* actStayOnTop;
    // The place, size and folder the user left the window in go into the settings, once she
    // moved or resized it or went into another folder since it opened.
    void KeepWindowState();

    // ---- Controls made in code (the rest come from the form's design) ----
    TDirectoryBars Bars;
    QTimer* tmrCopy;
    QTimer* tmrStart;
    QAction* actFind;
    TfDirectorySearch* FSearch;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the outcome of a change: the folder and record it names, then its failure below
    // `sentence` when it failed.
    void ShowOutcome(const TChangeOutcome& outcome, const QString& sentence);
    // Shows a saved edit in its row as written; false when the row cannot show it so (it is not
    // shown, or its kind and with it its place changed): the folder is then to be read again.
    bool ShowWritten(const TDirectory& written);
    // The reload sequence; on failure the list is left empty and `failure` says why.
    bool TryReloadFolder(int folderId, int focusId, TCommandFailure& failure, bool counts = true);
    // Reads the counts of children the first showing left out, and shows them.
    void FillCounts();
    // Where the first showing's paint is awaited for FillCounts; none once it came.
    QWidget* FCountsAfterPaint = nullptr;
    // An error box: the sentence, then the reason (the engine's message as a rule) on a line of
    // its own; for a lost connection to the server, the offer to reconnect.
    void ReportFailure(const QString& sentence, const TCommandFailure& failure);
    // Where a row dropped on a row goes (its folder and the record to follow); false when the
    // drop moves nothing.
    bool DropTarget(const TDirectory& from, const TDirectory& to, TVTDropPosition position,
                    int& parentId, int& afterId) const;
    // The Id of the row that takes the focus when the focused one goes away.
    int NeighbourId() const;
    // A new record of the shown folder with a fresh Id; none when no Id could be drawn (the user
    // has been told why).
    std::unique_ptr<TDirectory> NewRecord(bool folder);
    // Stores a record made in the window in the shown folder after the focused row, and shows it.
    void StoreNewRecord(const TDirectory& created);
    // Where a new or pasted record goes: after the focused record, else first (`binRowLast`:
    // before the bin's row, as the last of its kind).
    int PlaceAfterFocused(bool binRowLast) const;
    bool vstDragOver(const QMimeData& data, TVirtualNode* source, TVirtualNode* target,
                     TVTDropPosition position) const;
    void vstDragDrop(const QMimeData& data, TVirtualNode* source, TVirtualNode* target,
                     TVTDropPosition position);
    void DropText(const QString& text);
    // Hands the section's exchange text (header first, CR LF) on, beside the window; false when
    // it could not (its reason is the caller's to tell).
    using TSectionDelivery = std::function<bool(const std::string& text)>;
    // Reads the focused record's section (`title` receives its title) beside the window and
    // hands it to `deliver` there; false when it was not (the user has been told why, but for a
    // failed delivery).
    bool ExportSection(const TSectionDelivery& deliver, std::string& title);
    // Gives the whole exchange text to import; false, with the reason, when it cannot be
    // stored. Runs beside the window.
    using TSectionText = std::function<bool(std::string& text, std::string& refusal)>;
    // Imports the exchange text `read` gives, asked for and its start checked, into the shown
    // folder and reports it. A text of 50 MB is converted and cut into lines beside the window.
    void ImportSection(const TSectionText& read);
    // A short message in the status bar, until the status is shown anew after two seconds.
    void ShowStatusMessage(const QString& text);
    void UndoStep(bool redo);
    // Runs a change that deletes records for good once a backup of the local file is made.
    void AfterBackup(TBackupReason reason, std::function<void()> change);
    // The title on the clipboard and the copy message in the status bar (its fields filled in,
    // asked first; nothing is copied when the user gives up).
    void CopyTitle(const std::string& title);
    // With several rows selected: their titles on the clipboard, one a line. False when fewer
    // than two records are selected, and nothing was done.
    bool CopyTitles();
    void SetupLists();
    // With several records selected: they go into the bin together (asked first), are marked
    // to be moved together, or are dropped together where `source`'s drop lands (in `parentId`
    // after `afterId`; `to` is the row dropped on), each as one undo step. False when fewer than
    // two are selected (or the row dragged is not one of them): nothing was done.
    bool DeleteSelected();
    bool CutSelected();
    bool DropSelected(TVirtualNode& source, const TDirectory& to, int parentId, int afterId);
    // The selected rows' records that are shown, in row order (not the way back, not the bin's
    // row).
    std::vector<const TDirectory*> SelectedRecords() const;
    // What a list or a document takes: the selected records with their subtrees, else the
    // focused record; of a folder (or the way back, standing for the shown folder) its content
    // alone unless `folderItself`. Empty when there is nothing to take.
    std::vector<TOutlineRoot> OutlineRoots(bool folderItself) const;
    // Reads them beside the window; false when they could not be read (the user has been told).
    bool ReadOutline(const std::vector<TOutlineRoot>& roots, TKvOutline& outline);
    // Opens the help page of the code above this window.
    void ShowHelp(unsigned code);
    // A long action's state in the status bar, painted at once.
    void ShowProgress(const QString& text);
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void SetupActions();
    void SetupTeam();
    // Runs the action's handler after the enabling rules have been applied anew; an action they
    // disable does nothing.
    void Bind(QAction* action, void (TfDirectory::*handler)());
    void Bind(QAction* action, void (TfDirectory::*handler)(QAction*));
    // Executes the action as its shortcut would, with the enabling rules applied first.
    void ExecuteAction(QAction* action);

    void vstKeyPress(char32_t key);
    void vstColumnDblClick(int column);
    void actEnterToChildsExecute();
    void actEscapeToParentExecute();
    void actWordWrapExecute();
    void actShowButtonCaptionsExecute();
    void btnSiteClick();
    void tmrStartTimer();
    void MoveToCorner();
    // Gives the window the size and place kept in the settings; false, the place not given, when
    // none is kept or the kept place is on no screen now.
    bool PlaceAsKept();
    // Sets the window's stay-on-top state as the action has it, without hiding the window.
    void ApplyStayOnTop();
    // Takes a move or resize by the window system while the window settles as the place it was
    // put in.
    void WindowManagerPlaced(const QEvent* event);
    // Where the window was once it was placed (by this window, then by the window manager while
    // it settles); the user's own moves and resizes come later.
    QRect FPlacedGeometry;
    QElapsedTimer FShownAt;
    bool FPlacedAsKept = false;
    // The folder shown at start.
    int FStartFolder = 0;

    // The designed controls (the record list, the bars, the actions), by their design names.
    std::unique_ptr<Ui::TfDirectory> ui;
    // The open directory: the shown folder, the editor, the search index and the changes.
    TDirectorySession FSession;
    TDirectoryFolder* const FFolder;
    TDirectoryEditor& FEditor;
    TDirectoryWatcher* FWatcher;
    TBackupScheduler* FBackups = nullptr;
    std::unique_ptr<TQuickPaste> FQuickPaste;
};

// The name proposed for a section's file: its title, without what a file name cannot hold here
// or on a stick it travels on, and not hidden; then "." and the suffix.
QString SectionFileName(const std::string& title, const QString& suffix);

// The program's directory window while it exists.
extern TfDirectory* fDirectory;
