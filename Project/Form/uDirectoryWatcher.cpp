#include "uDirectoryWatcher.h"

#include "uDBDirectoryChanges.h"
#include "uDirectoryFolder.h"

#include <QApplication>
#include <QTimer>
#include <utility>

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
    // The listener's threads only post the news to this object's thread; what a listener stopped
    // since says is not taken.
    const auto post = [this, listening = FListening](std::function<void()> told) {
        return [this, listening, told = std::move(told)] {
            QMetaObject::invokeMethod(
                this,
                [this, listening, told] {
                    if (listening == FListening) told();
                },
                Qt::QueuedConnection);
        };
    };
    TDirectoryNews news;
    news.changed = post([this] {
        emit Changed();
        Arrived();
    });
    news.read = [post, this, folder = &folder](std::shared_ptr<const TDirectoryChanges> changes) {
        post([this, folder, changes] {
            emit ChangesRead(changes);
            if (folder->TouchedBy(*changes)) Arrived();
        })();
    };
    news.unlogged = post([this] { emit ChangesUnlogged(); });
    // The rows were read before the news came: what changed meanwhile is read now.
    news.listening = post([this] { Arrived(); });
    news.lost = post([this] { emit NewsLost(); });
    news.resumed = post([this] {
        FResumed = true;
        Arrived();
    });
    news.unannounced = post([this, folder = &folder] {
        FFolder = folder;
        FolderShown();
        FLook->start();
        emit ChangesSlow();
    });
    FListener = folder.Listen(std::move(news));
}

void TDirectoryWatcher::Stop() {
    FListener.reset();
    ++FListening;
    FRetry->stop();
    FLook->stop();
    FFolder = nullptr;
    FResumed = false;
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
    // The window's connection comes back before anything is read through it.
    if (std::exchange(FResumed, false)) {
        emit Resumed();
        emit Changed();
    }
    emit ShowChanges();
}
