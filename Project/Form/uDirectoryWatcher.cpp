#include "uDirectoryWatcher.h"

#include "uDirectoryFolder.h"

#include <QApplication>
#include <QTimer>

TDirectoryWatcher::TDirectoryWatcher(QObject* parent) : QObject(parent), FRetry(new QTimer(this)) {
    FRetry->setSingleShot(true);
    FRetry->setInterval(200);
    connect(FRetry, &QTimer::timeout, this, &TDirectoryWatcher::Arrived);
}

TDirectoryWatcher::~TDirectoryWatcher() {
    Stop();
}

void TDirectoryWatcher::Listen(TDirectoryFolder& folder) {
    Stop();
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
}

void TDirectoryWatcher::Arrived() {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        FRetry->start();
        return;
    }
    FRetry->stop();
    emit ShowChanges();
}
