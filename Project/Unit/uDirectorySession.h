#pragma once
// One open directory under the windows: the shown folder, the editor that makes every change,
// the one search index of the whole directory, and one stream of changes. The directory window,
// its search panel and the quick paste observe it and keep nothing of their own that it has.
//
// The index is read beside the window once it is wanted, and from then on kept current from the
// stream: what this program wrote goes in as written, with no read; what others wrote comes in
// through TakeIn. All upkeep of the index runs beside the window, one piece at a time; while it
// runs the index is withdrawn (Index() is empty) and the changes that come meanwhile wait.
#include "uAsyncTask.h"
#include "uDirectoryChange.h"
#include "uDirectoryEditor.h"
#include "uDirectoryFolder.h"
#include "uDirectorySearch.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QTimer;
struct TDirectoryChanges;

class TDirectorySession : public QObject {
    Q_OBJECT
public:
    // The session reads and writes through the commands' database of its thread, which `folder`
    // reads too.
    explicit TDirectorySession(std::unique_ptr<TDirectoryFolder> folder, QObject* parent = nullptr);
    ~TDirectorySession() override;

    TDirectoryFolder& Folder() { return *FFolder; }
    TDirectoryEditor& Editor() { return FEditor; }

    // ---- The search index ----
    // The index as it is now; empty until it is read and while it is brought up to date
    // (IndexChanged tells when it is back).
    std::shared_ptr<const TDirectorySearch> Index() const { return FBusy ? nullptr : FIndex; }
    // The index is wanted: it is read beside the window (`soon`: at once; else after a moment, so
    // that it does not compete with the window's first paint), and kept current from then on.
    void PrepareIndex(bool soon);
    // It is being read, or waits for its moment to be; bringing it up to date is not reading it.
    bool IndexBusy() const { return FWaiting || (FBusy && FReading); }
    // Why the latest read of it failed; empty when it did not fail.
    const std::string& IndexFailure() const { return FFailure; }

    // ---- Changes ----
    // Where changes made elsewhere come in (another program, a reader of what others wrote):
    // rows given are taken in as they are, Ids alone are read, and a change that names nothing
    // has what was written since the index's read read. Published like every change.
    void TakeIn(TDirectoryChange change);
    // The same for what the record of changes told.
    void TakeIn(const std::shared_ptr<const TDirectoryChanges>& changes);
    // Others committed a change, what is not known.
    void OthersChanged();
    // Another database is open, or what changed is not known at all: everything is read anew.
    void DirectoryChanged();

signals:
    // Every change: made here, by an undo or a redo, or by others.
    void Changed(const TDirectoryChange& change);
    // The index is about to change beside the window: stop searching it and let go of whatever
    // was made from it.
    void IndexLeaving();
    // The index is back, read or brought up to date, or its read failed (IndexFailure).
    void IndexChanged();

private:
    struct TWork;
    void Publish(TDirectoryChange change);
    // Starts the next piece of upkeep when none runs.
    void Pump();
    void Done(TWork work);

    std::unique_ptr<TDirectoryFolder> FFolder;
    TDirectoryEditor FEditor;
    std::shared_ptr<TDirectorySearch> FIndex;
    // Changes the index has not taken in yet.
    std::vector<TDirectoryChange> FPending;
    bool FWanted = false;
    // Upkeep runs beside the window; a read waits for its moment.
    bool FBusy = false;
    bool FReading = false;
    bool FWaiting = false;
    std::string FFailure;
    QTimer* FLater;
    // Last: it ends, and its task with it, before what the task reports to.
    TAsyncTask FWork;
};
