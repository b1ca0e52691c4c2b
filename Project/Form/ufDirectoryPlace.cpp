// The directory window's place on the desktop: the screen's corner at the first start, then
// the place, size and folder the user left it in, and whether it stays above other windows.
#include "uDirectoryBars.h"
#include "uGlobals.h"
#include "ufDirectory.h"
#include "ui_ufDirectory.h"

#include <QAction>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

void TfDirectory::actStayOnTopExecute() {
    globals::StayOnTop = actStayOnTop->isChecked();
    globals::StayOnTopKept = true;
    ApplyStayOnTop();
}

void TfDirectory::ApplyStayOnTop() {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, actStayOnTop->isChecked());
    if (!windowHandle()) {
        setWindowFlags(flags);
        return;
    }
    // Setting the flags anew would hide the window and show it again, placed as at start: the
    // window system is told the change of the window as it is.
    overrideWindowFlags(flags);
    windowHandle()->setFlags(flags);
}

void TfDirectory::tmrStartTimer() {
    tmrStart->stop();
    // Every button of the main toolbar stays in sight: the design width grows by what the
    // buttons beyond the original set take, and only when they do not fit. The buttons have
    // their styled sizes once the window is up.
    const int toolbarWidth = Bars.ToolbarWidth(*ui);
    if (width() < toolbarWidth) resize(toolbarWidth, height());
    if (!FPlacedAsKept) MoveToCorner();
    FPlacedGeometry = geometry();
}

bool TfDirectory::PlaceAsKept() {
    if (!globals::WindowPlaced) return false;
    const QRect kept(globals::WindowLeft, globals::WindowTop, globals::WindowWidth,
                     globals::WindowHeight);
    // The middle of its title bar, where the user takes hold of the window, is on a screen; a
    // place on none (its screen taken away) gives way to the first start's, in the kept size.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(kept.center().x(), kept.top() + 10));
    const QScreen* sized = screen ? screen : QGuiApplication::primaryScreen();
    const QSize size = kept.size().boundedTo(sized->availableGeometry().size());
    if (!screen) {
        resize(size);
        return false;
    }
    // The inside of the window, where it was: the window manager puts its frame around it.
    setGeometry(QRect(kept.topLeft(), size));
    return true;
}

void TfDirectory::moveEvent(QMoveEvent* event) {
    TfSimpleForm::moveEvent(event);
    WindowManagerPlaced(event);
}

void TfDirectory::resizeEvent(QResizeEvent* event) {
    TfSimpleForm::resizeEvent(event);
    WindowManagerPlaced(event);
}

void TfDirectory::WindowManagerPlaced(const QEvent* event) {
    // The window manager may still move the window it has just mapped (its frame, the screen's
    // edges); the window's own moves come as events of its own, not from the window system.
    constexpr qint64 SettleMs = 1000;
    if (event->spontaneous() && FPlacedGeometry.isValid() && FShownAt.elapsed() < SettleMs)
        FPlacedGeometry = geometry();
}

void TfDirectory::KeepWindowState() {
    const QRect now = geometry();
    // A maximised window keeps the place it had before.
    if (FPlacedGeometry.isValid() && now != FPlacedGeometry &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
        globals::WindowPlaced = true;
        globals::WindowLeft = now.x();
        globals::WindowTop = now.y();
        globals::WindowWidth = now.width();
        globals::WindowHeight = now.height();
    }
    if (FFolder->FolderId() != FStartFolder) {
        globals::LastFolderKept = true;
        globals::LastFolder = FFolder->FolderId();
    }
}

void TfDirectory::MoveToCorner() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = frameGeometry();
    move(screen->geometry().width() - frame.width(),
         screen->availableGeometry().height() - frame.height());
}
