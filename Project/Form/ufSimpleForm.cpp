#include "ufSimpleForm.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

TfSimpleForm::TfSimpleForm(QWidget* parent) : QDialog(parent) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    installEventFilter(this);
}

void TfSimpleForm::childEvent(QChildEvent* event) {
    QDialog::childEvent(event);
    if (event->added()) WatchKeys(event->child());
}

void TfSimpleForm::WatchKeys(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children())
        WatchKeys(child);
}

bool TfSimpleForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) WatchKeys(static_cast<QChildEvent*>(event)->child());
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key goes first to the focused control and may then travel up to its parents; the
        // window looks at it once, on its first delivery.
        QWidget* first = focusWidget() ? focusWidget() : this;
        if (event->type() == QEvent::KeyPress && watched == first &&
            FormKeyDown(key->key(), key->modifiers()))
            return true;
        // A key this window handles itself is not a shortcut of any control.
        if (event->type() == QEvent::ShortcutOverride && key->key() == Qt::Key_W &&
            key->modifiers() == Qt::ControlModifier) {
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfSimpleForm::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    if (key == Qt::Key_W && shift == Qt::ControlModifier) {
        close();
        return true;
    }
    return false;
}

void TfSimpleForm::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
}

void TfSimpleForm::KeepAbove(TfSimpleForm* window, QWidget* opener) {
    if (opener->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->winId();
    opener->winId();
    window->windowHandle()->setTransientParent(opener->windowHandle());
    // A window kept above another would be centred over it: it keeps the screen's centre.
    window->FCentreOnShow = true;
}

void TfSimpleForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Its size is final now, and it is not on the screen yet.
    if (FCentreOnShow && !event->spontaneous()) {
        FCentreOnShow = false;
        const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
        move(shown->availableGeometry().center() - rect().center());
    }
}
