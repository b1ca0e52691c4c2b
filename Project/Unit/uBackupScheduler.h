#pragma once
// The program's backups of its local file, made beside the window on a thread of their own (the
// engine's tools working in processes of their own), so that the window never waits for one. What
// became of each comes back to the thread that owns the scheduler as queued signals.
#include <QObject>
#include <QString>

#include "uDBBackup.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

class TBackupScheduler : public QObject {
    Q_OBJECT
public:
    explicit TBackupScheduler(std::string databasePath, QObject* parent = nullptr);
    // Waits for a backup that still runs.
    ~TBackupScheduler() override;

    // The backup of the day: started when the database has none of today yet.
    void StartDaily();
    // Starts a backup (after the one running, if any); `then` runs on the owner's thread once it
    // has ended, made or not: the change it guards comes after it.
    void BackupThen(TBackupReason reason, std::function<void()> then = {});
    // Whether a backup runs or waits to.
    bool Busy() const { return FPending > 0; }

signals:
    // A backup was made.
    void Made();
    // A backup failed: what the status bar says, with the reason.
    void Failed(const QString& text);

private:
    void Finished(const QString& failure, const std::function<void()>& then);

    std::string FDatabasePath;
    int FPending = 0;
    std::jthread FThread;
};
