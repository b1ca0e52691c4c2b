#include "uBackupScheduler.h"

#include "firebird/Firebird.h"

#include <QPointer>

TBackupScheduler::TBackupScheduler(std::string databasePath, QObject* parent)
    : QObject(parent), FDatabasePath(std::move(databasePath)) {}

TBackupScheduler::~TBackupScheduler() = default;

void TBackupScheduler::StartDaily() {
    if (BackupDue(FDatabasePath, std::time(nullptr))) BackupThen(TBackupReason::Daily);
}

void TBackupScheduler::BackupThen(TBackupReason reason, std::function<void()> then) {
    ++FPending;
    // One backup at a time: the one before has ended (or runs to its end here first).
    std::jthread before = std::move(FThread);
    FThread =
        std::jthread([this, reason, before = std::move(before), then = std::move(then)]() mutable {
            if (before.joinable()) before.join();
            QString failure;
            try {
                MakeBackup(FDatabasePath, std::time(nullptr), reason);
            } catch (const std::exception& e) {
                failure = QString::fromLocal8Bit(e.what());
            }
            // Queued to the owner's thread; dropped when the owner is gone by then.
            QMetaObject::invokeMethod(
                this, [this, failure, then] { Finished(failure, then); }, Qt::QueuedConnection);
        });
}

void TBackupScheduler::Finished(const QString& failure, const std::function<void()>& then) {
    --FPending;
    if (failure.isEmpty())
        emit Made();
    else
        emit Failed(QStringLiteral("Резервная копия не создана: ") + failure);
    if (then) then();
}
