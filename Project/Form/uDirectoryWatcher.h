#pragma once
// Other users' changes to a team's directory, handed to the window's thread: at once for what
// only needs to know (the search), and for the rows when no dialog or box is open, since a reload
// under one would change what it refers to. A database that does not announce its changes (no
// change trigger) is looked at instead: the shown folder's stamp, read while nothing else goes on.
// Where the database keeps the record of changes, the news comes with what others changed, and
// the rows are read again only when it touched them.
#include <QObject>
#include <memory>
#include <string>

class QTimer;
class TDirectoryChangeListener;
class TDirectoryFolder;
struct TDirectoryChanges;

class TDirectoryWatcher : public QObject {
    Q_OBJECT
public:
    explicit TDirectoryWatcher(QObject* parent);
    ~TDirectoryWatcher() override;

    // Listens on the database the folder reads, replacing any earlier listener.
    void Listen(TDirectoryFolder& folder);
    // No news comes after it returns.
    void Stop();
    // The window read the shown folder anew: where changes are looked for, they count from now.
    void FolderShown();

    // How often the shown folder is looked at when changes are not announced.
    static constexpr int LookInterval = 2000;

signals:
    // Another program committed a change, what is not known.
    void Changed();
    // Another program committed these changes (ShowChanges follows when they touch the rows).
    void ChangesRead(std::shared_ptr<const TDirectoryChanges> changes);
    // The database keeps no record of changes: others' changes are found the slow way.
    void ChangesUnlogged();
    // ...and the shown rows may be read again now.
    void ShowChanges();
    // The database does not announce changes: they are found by looking, a little later.
    void ChangesSlow();
    // The news stopped coming: the server cannot be reached. Said once until they come again.
    void NewsLost();
    // The news comes again after the server went away (it restarted): the window's own
    // connection may have gone with it, and what changed meanwhile was not told. Right before
    // the rows may be read again (ShowChanges), when no dialog or box is open.
    void Resumed();

private:
    void Arrived();
    void Look();
    std::unique_ptr<TDirectoryChangeListener> FListener;
    // Counts the listeners stopped: what a stopped one said is not taken.
    int FListening = 0;
    // The news came again after a loss: Resumed is due with the next ShowChanges.
    bool FResumed = false;
    QTimer* FRetry;
    QTimer* FLook;
    TDirectoryFolder* FFolder = nullptr;
    int FLookedFolder = 0;
    std::string FStamp;
};
