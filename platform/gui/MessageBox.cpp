#include "MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace msg {

namespace {
AnswerHook& Hook() {
    static AnswerHook hook;
    return hook;
}
} // namespace

void SetAnswerHook(AnswerHook hook) {
    Hook() = std::move(hook);
}

Result Show(QWidget* parent, const Box& box) {
    if (Hook()) return Hook()(box);
    QMessageBox mb(parent);
    // A box with no window of the program under it (one shown at start, before the main window
    // exists) would come up behind whatever window is on top, another copy's among them, with
    // its button out of reach.
    if (!parent) mb.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    mb.setWindowTitle(box.caption);
    // Titles, paths and the engine's messages are shown as written: nothing in them is markup.
    mb.setTextFormat(Qt::PlainText);
    mb.setText(QString(box.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The caption is the widget set's English word: a screen reader says what kind of box it is
    // in the user's language, then the text.
    switch (box.icon) {
    case Icon::Error:
        mb.setIcon(QMessageBox::Critical);
        mb.setAccessibleName(QStringLiteral("Ошибка"));
        break;
    case Icon::Information:
        mb.setIcon(QMessageBox::Information);
        mb.setAccessibleName(QStringLiteral("Сообщение"));
        break;
    case Icon::Confirmation:
        mb.setIcon(QMessageBox::Question);
        mb.setAccessibleName(QStringLiteral("Вопрос"));
        break;
    }
    mb.setAccessibleDescription(mb.text());
    QPushButton* ok = mb.addButton(box.okText, QMessageBox::AcceptRole);
    mb.setDefaultButton(ok);
    if (box.buttons == Buttons::OkCancel)
        mb.setEscapeButton(mb.addButton(box.cancelText, QMessageBox::RejectRole));
    else
        mb.setEscapeButton(ok);
    mb.exec();
    return mb.clickedButton() == ok ? Result::Ok : Result::Cancel;
}

void Error(QWidget* parent, const QString& text) {
    Show(parent, {QStringLiteral("Error"), text, Icon::Error, Buttons::Ok});
}

void Information(QWidget* parent, const QString& text) {
    Show(parent, {QStringLiteral("Information"), text, Icon::Information, Buttons::Ok});
}

bool InformationOkCancel(QWidget* parent, const QString& text) {
    return Show(parent, {QStringLiteral("Information"), text, Icon::Information,
                         Buttons::OkCancel}) == Result::Ok;
}

bool Confirm(QWidget* parent, const QString& text) {
    return Show(parent, {QStringLiteral("Confirm"), text, Icon::Confirmation, Buttons::OkCancel}) ==
           Result::Ok;
}

} // namespace msg
