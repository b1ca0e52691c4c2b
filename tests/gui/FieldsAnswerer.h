#pragma once
// Answers the fields' window whenever it shows, as a user would.
#include "ufKvFields.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

// Answers the fields' window whenever it shows: what it offered is noted, the next answer fills
// its controls and presses its key (Enter pastes, Escape gives up).
class FieldsAnswerer {
public:
    struct TAnswer {
        std::function<void(TfKvFields&)> Fill;
        Qt::Key Key = Qt::Key_Return;
    };
    std::deque<TAnswer> Answers;
    // One line per showing: each control as "value" or "[choice,choice]value".
    QStringList Offered;

    FieldsAnswerer() {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start();
    }

private:
    void Tick() {
        auto* dialog = qobject_cast<TfKvFields*>(QApplication::activeModalWidget());
        if (!dialog || Answers.empty()) return;
        QStringList controls;
        for (int i = 0;; ++i) {
            QWidget* editor = dialog->findChild<QWidget*>(QStringLiteral("field%1").arg(i));
            if (!editor) break;
            if (auto* edit = qobject_cast<QLineEdit*>(editor)) controls << edit->text();
            if (auto* list = qobject_cast<QComboBox*>(editor)) {
                QStringList items;
                for (int n = 0; n < list->count(); ++n)
                    items << list->itemText(n);
                controls << "[" + items.join(",") + "]" + list->currentText();
            }
        }
        Offered << controls.join("|");
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        if (answer.Fill) answer.Fill(*dialog);
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, answer.Key);
    }
    QTimer FTimer;
};
