#include "uDirectoryWatcher.h"

#include "uDirectoryFolder.h"

#include <QApplication>
#include <QTimer>

TDirectoryWatcher::TDirectoryWatcher(QObject* parent)
    : QObject(parent), FRetry(new QTimer(this)), FLook(new QTimer(this)) {
    FRetry->setSingleShot(true);
    FRetry->setInterval(200);
    connect(FRetry, &QTimer::timeout, this, &TDirectoryWatcher::Arrived);
    FLook->setInterval(LookInterval);
    connect(FLook, &QTimer::timeout, this, &TDirectoryWatcher::Look);
}

TDirectoryWatcher::~TDirectoryWatcher() {
    Stop();
}

void TDirectoryWatcher::Listen(TDirectoryFolder& folder) {
    Stop();
    if (!folder.ChangesAnnounced()) {
        FFolder = &folder;
        FolderShown();
        FLook->start();
        emit ChangesSlow();
        return;
    }
    // The listener's thread only posts the news to this object's thread.
    FListener = folder.Listen([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit Changed();
                Arrived();
            },
            Qt::QueuedConnection);
    });
}

void TDirectoryWatcher::Stop() {
    FListener.reset();
    FRetry->stop();
    FLook->stop();
    FFolder = nullptr;
}

void TDirectoryWatcher::FolderShown() {
    if (!FFolder) return;
    // What the rows show was read just now: changes are counted from here.
    FLookedFolder = FFolder->FolderId();
    if (!FFolder->ShownStamp(FStamp)) FStamp.clear();
}

void TDirectoryWatcher::Look() {
    // Nothing is read under an open dialog or box.
    if (!FFolder || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
    // Another folder shown without a stamp of its own: this look only starts counting.
    if (FLookedFolder != FFolder->FolderId() || FStamp.empty()) {
        FolderShown();
        return;
    }
    std::string stamp;
    if (!FFolder->ShownStamp(stamp) || stamp == FStamp) return;
    FStamp = stamp;
    emit Changed();
    emit ShowChanges();
}

void TDirectoryWatcher::Arrived() {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        FRetry->start();
        return;
    }
    FRetry->stop();
    emit ShowChanges();
}
