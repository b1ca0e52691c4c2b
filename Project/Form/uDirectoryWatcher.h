#pragma once
// Other users' changes to a team's directory, handed to the window's thread: at once for what
// only needs to know (the search), and for the rows when no dialog or box is open, since a reload
// under one would change what it refers to.
#include <QObject>
#include <memory>

class QTimer;
class TDirectoryChangeListener;
class TDirectoryFolder;

class TDirectoryWatcher : public QObject {
    Q_OBJECT
public:
    explicit TDirectoryWatcher(QObject* parent);
    ~TDirectoryWatcher() override;

    // Listens on the database the folder reads, replacing any earlier listener.
    void Listen(TDirectoryFolder& folder);
    // No news comes after it returns.
    void Stop();

signals:
    // Another program committed a change.
    void Changed();
    // ...and the shown rows may be read again now.
    void ShowChanges();

private:
    void Arrived();
    std::unique_ptr<TDirectoryChangeListener> FListener;
    QTimer* FRetry;
};
