// The directory window and the dialogs as a screen reader and a keyboard-only user meet them:
// every control Tab reaches has a name, Tab goes in reading order and comes round, the rows are
// read as kind, title and count, hints show their keys, menus open from the keyboard, and a
// status message too long for its bar is shortened with the whole text kept.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"
#include "udmDB.h"
#include "ufAboutZUL.h"
#include "ufBackups.h"
#include "ufDatabaseConnection.h"
#include "ufDirectoryParams.h"
#include "ufRVHelp.h"

#include <QAccessible>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

namespace {

QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

QString Describe(QWidget* widget) {
    return QStringLiteral("%1 \"%2\"").arg(widget->metaObject()->className(),
                                          widget->objectName().isEmpty() ? AccessibleName(widget)
                                                                         : widget->objectName());
}

// The controls Tab visits from the focused one until it comes back to it.
QList<QWidget*> TabRound(QWidget* window) {
    QList<QWidget*> visited;
    QWidget* start = QApplication::focusWidget();
    if (!start || start->window() != window) return visited;
    visited << start;
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start) break;
        visited << now;
    }
    return visited;
}

// Whether `next` comes after `previous` as the eye reads: further down, or on the same line
// further right.
bool ReadsAfter(QWidget* previous, QWidget* next) {
    const QRect a(previous->mapToGlobal(QPoint()), previous->size());
    const QRect b(next->mapToGlobal(QPoint()), next->size());
    const bool sameLine = b.top() < a.bottom() && a.top() < b.bottom();
    return sameLine ? b.left() >= a.left() : b.top() >= a.top();
}

// Whether Tab should stop at the widget: of a group of radio buttons only the chosen one.
bool Reachable(QWidget* widget) {
    const auto* button = qobject_cast<QAbstractButton*>(widget);
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
           !widget->focusProxy() && !(button && button->autoExclusive() && !button->isChecked());
}

// What is wrong with the window for a keyboard and a screen reader: a control Tab reaches
// without a name, Tab out of reading order, a named control Tab never reaches, or Tab that
// does not come round to where it started.
QStringList Faults(QWidget* window, QWidget* first) {
    QStringList faults;
    first->setFocus(Qt::TabFocusReason);
    const QList<QWidget*> round = TabRound(window);
    if (round.isEmpty()) return {QStringLiteral("nothing takes the keyboard")};
    for (qsizetype i = 0; i < round.size(); ++i) {
        if (AccessibleName(round[i]).trimmed().isEmpty())
            faults << "no name: " + Describe(round[i]);
        // The round starts anew at the top: only the last step may go back up.
        if (i > 0 && !ReadsAfter(round[i - 1], round[i]))
            faults << "Tab goes back from " + Describe(round[i - 1]) + " to " + Describe(round[i]);
    }
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (Reachable(widget) && !round.contains(widget))
            faults << "Tab never reaches " + Describe(widget);
    return faults;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

    DirectoryWindowFixture f;
    int folderA = 0;
    int entry = 0;

    // Top level: folder A with two entries and an empty folder B; an entry with a long title.
    void Fill() {
        folderA = f.db->AddRecord(0, W("Папка А"), true, 100);
        f.db->AddRecord(0, W("Папка Б"), true, 200);
        entry = f.db->AddRecord(0, W("Итоги"), false, 300);
        f.db->AddRecord(folderA, W("Первая"), false, 100);
        f.db->AddRecord(folderA, W("Вторая"), false, 200);
    }

    QString Status() const { return f.w->Bars.lblFilter->text(); }

    QStringList RowTexts() const {
        QStringList texts;
        QAbstractItemModel* model = f.List()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 0).data(Qt::AccessibleTextRole).toString();
        return texts;
    }

    // The list's menu after it was opened and closed again: its entries as shown, with their
    // keys, and which of them could be chosen.
    QStringList ListMenu() const {
        QStringList entries;
        for (QAction* action : f.w->Bars.mnuList->actions())
            if (!action->isSeparator() && action->isVisible())
                entries << action->text() + "|" + action->shortcut().toString() + "|" +
                               (action->isEnabled() ? "on" : "off");
        return entries;
    }

    void OpenListMenuByKey() {
        QTest::keyClick(f.List(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(f.w->Bars.mnuList->isVisible());
    }
    void CloseMenus() {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

private slots:
    void init() {
        f.SetUp();
        Fill();
        f.Open();
    }
    void cleanup() {
        CloseMenus();
        f.TearDown();
    }

    // A screen reader says what a row is, as bold type, the count and the bin's picture show.
    void rowsAreReadAsKindTitleAndCount() {
        QCOMPARE(RowTexts(), (QStringList{"Папка, Папка А, 2 записи", "Папка, Папка Б, 0 записей",
                                          "Запись, Итоги"}));
        // The bin's row, and the record marked to be moved.
        f.FocusRow("Итоги");
        f.Key(Qt::Key_Delete);
        f.FocusRow("Папка Б (0)");
        f.Key(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(RowTexts(),
                 (QStringList{"Папка, Папка А, 2 записи",
                              "Папка, Папка Б, 0 записей, вырезана для переноса", "Корзина, 1 запись"}));
        f.FocusRow("Папка А (2)");
        f.Key(Qt::Key_Return);
        QCOMPARE(RowTexts(), (QStringList{"Назад, верхний уровень", "Запись, Первая", "Запись, Вторая"}));
        // The same text reaches the screen reader through the list's accessible table.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.List());
        QVERIFY(list && list->tableInterface());
        QAccessibleInterface* cell = list->tableInterface()->cellAt(1, 0);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QString("Запись, Первая"));
    }

    // A record of the bin tells where it came from when asked for more.
    void binRecordDescribesItsOrigin() {
        f.FocusRow("Итоги");
        f.Key(Qt::Key_Delete);
        f.FocusRow(f.Rows().last());
        f.Key(Qt::Key_Return);
        const QModelIndex row = f.List()->model()->index(1, 0);
        QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), QString("Запись, Итоги"));
        QVERIFY2(row.data(Qt::AccessibleDescriptionRole).toString().startsWith("из верхнего уровня, удалено "),
                 qPrintable(row.data(Qt::AccessibleDescriptionRole).toString()));
    }

    // Every hint ends with the command's key; a hint without a key is left as it was.
    void hintsShowTheirKeys() {
        const struct {
            const char* action;
            const char* hint;
        } cases[] = {
            {"actCopyToClipboard", "Скопировать в буфер обмена (Ctrl+C)"},
            {"actEnterToChilds", "Войти в папку (Enter)"},
            {"actEscapeToParent", "Выйти из папки (Backspace)"},
            {"actNew", "Создать запись в текущей папке (Ins)"},
            {"actDelete", "Удалить запись из справочника (F8)"},
            {"actFind", "Найти запись во всем справочнике (Ctrl+F)"},
            {"actMoveUp", "Переместить запись вверх (Ctrl+Up)"},
            {"actUndo", "Отменить последнее изменение (Ctrl+Z)"},
            {"actRedo", "Повторить отмененное изменение (Ctrl+Y)"},
            {"actWordWrap", "Перенос слов"},
            {"actExportClipboard", "Экспорт записей в буфер обмена"},
        };
        for (const auto& c : cases)
            QCOMPARE(f.Action(c.action)->toolTip(), QString(c.hint));
        QCOMPARE(f.w->Bars.btnCopy->toolTip(),
                 QString("Скопировать в буфер обмена для вставки в документ (Ctrl+C)"));
        // The buttons of the bars show the same hints.
        auto* enter = qobject_cast<QToolButton*>(f.Bar("tb")->widgetForAction(f.Action("actEnterToChilds")));
        QVERIFY(enter);
        QCOMPARE(enter->toolTip(), QString("Войти в папку (Enter)"));
    }

    // Copy, undo and redo are in the list's menu with their keys, enabled as the undo steps
    // allow; the menu opens at the focused row from the keyboard.
    void listMenuHoldsCopyUndoAndRedo() {
        f.FocusRow("Итоги");
        OpenListMenuByKey();
        QCOMPARE(ListMenu(),
                 (QStringList{"Копировать|Ctrl+C|on", "Копировать списком|Ctrl+Shift+C|on",
                              "Копировать списком с описаниями||on", "Вырезать|Ctrl+X|on",
                              "Вставить|Ctrl+V|off", "Удалить|F8|on", "Очистить корзину||off",
                              "Отменить|Ctrl+Z|off", "Повторить|Ctrl+Y|off"}));
        const QRect row = f.List()->GetDisplayRect(f.List()->FocusedNode());
        const QPoint rowBottom = f.List()->viewport()->mapToGlobal(row.bottomLeft());
        const QRect menu = f.w->Bars.mnuList->geometry();
        QVERIFY2(qAbs(menu.top() - rowBottom.y()) <= 2 && menu.left() >= rowBottom.x(),
                 qPrintable(QString("menu at %1,%2, row ends at %3,%4")
                                .arg(menu.left()).arg(menu.top()).arg(rowBottom.x()).arg(rowBottom.y())));
        CloseMenus();
        // A change makes undo possible; undone, redo.
        f.FocusRow("Папка Б (0)");
        f.Key(Qt::Key_Up, Qt::ControlModifier);
        OpenListMenuByKey();
        QVERIFY(ListMenu().contains("Отменить|Ctrl+Z|on"));
        QVERIFY(ListMenu().contains("Повторить|Ctrl+Y|off"));
        CloseMenus();
        f.Key(Qt::Key_Z, Qt::ControlModifier);
        OpenListMenuByKey();
        QVERIFY(ListMenu().contains("Отменить|Ctrl+Z|off"));
        QVERIFY(ListMenu().contains("Повторить|Ctrl+Y|on"));
        // Chosen from the menu by the keyboard, redo does its work.
        const QString before = f.Rows().join(',');
        QTest::keyClick(f.w->Bars.mnuList, Qt::Key_Up);
        QTest::keyClick(f.w->Bars.mnuList, Qt::Key_Return);
        QTRY_VERIFY(!f.w->Bars.mnuList->isVisible());
        QTRY_VERIFY(f.Rows().join(',') != before);
        QVERIFY(Status().startsWith("Повторено: "));
    }

    // The toolbar's menus open from the keyboard once Tab has reached their buttons.
    void toolbarMenusOpenFromTheKeyboard() {
        const struct {
            QToolButton* button;
            QMenu* menu;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } cases[] = {
            {f.w->Bars.btnHelp, f.w->Bars.mnuHelp, Qt::Key_Space, Qt::NoModifier},
            {f.w->Bars.btnHelp, f.w->Bars.mnuHelp, Qt::Key_Down, Qt::AltModifier},
            {f.w->Bars.btnExchange, f.w->Bars.mnuExchange, Qt::Key_Space, Qt::NoModifier},
            {qobject_cast<QToolButton*>(f.Bar("tb")->widgetForAction(f.Action("actNew"))),
             f.w->Bars.mnuNew, Qt::Key_Down, Qt::AltModifier},
        };
        for (const auto& c : cases) {
            QVERIFY(c.button);
            QVERIFY(c.button->focusPolicy() & Qt::TabFocus);
            c.button->setFocus(Qt::TabFocusReason);
            // The menu's own loop runs inside the key: the check is made from within it.
            bool shown = false;
            QTimer check;
            check.setSingleShot(true);
            connect(&check, &QTimer::timeout, this, [&] {
                shown = c.menu->isVisible();
                c.menu->close();
            });
            check.start(0);
            QTest::keyClick(c.button, c.key, c.modifiers);
            QTRY_VERIFY(!c.menu->isVisible());
            QVERIFY2(shown, qPrintable(c.menu->title()));
        }
    }

    // A message longer than the status bar keeps its start (what happened, which record) and is
    // cut where a word ends; the whole text is its hint and stays its text.
    void longStatusMessageFitsTheBar() {
        const QString title = "Очень длинная формулировка " + QString("раз два три ").repeated(12) + "конец";
        f.db->AddRecord(0, codec::FromQt(title), false, 400);
        f.w->ReloadFolder(0, 0);
        f.FocusRow(title);
        f.Key(Qt::Key_C, Qt::ControlModifier);
        TElidedLabel* status = f.w->Bars.lblFilter;
        QCOMPARE(status->text(), "Скопировано: " + title);
        QVERIFY(status->Elided());
        const QString shown = status->ShownText();
        QVERIFY2(shown.startsWith("Скопировано: ") && shown.endsWith(QChar(0x2026)) &&
                     ("Скопировано: " + title).startsWith(shown.chopped(1) + " "),
                 qPrintable(shown));
        QVERIFY(status->fontMetrics().horizontalAdvance(shown) <= status->contentsRect().width());
        QCOMPARE(status->CurrentHint(), "Скопировано: " + title);
        QCOMPARE(AccessibleName(status), "Скопировано: " + title);
        // Wider, the window shows more of it; wide enough, all of it and the filter's own hint.
        f.w->resize(f.w->width() + 200, f.w->height());
        QTRY_VERIFY(status->ShownText().size() > shown.size());
        f.w->resize(f.w->width() + 4000, f.w->height());
        QTRY_VERIFY(!status->Elided());
        QVERIFY(status->CurrentHint().startsWith("С помощью фильтра"));
    }

    // Where a message is cut: after the last whole word that fits with the ellipsis, inside the
    // first word only when even that one does not fit.
    void statusMessagesAreCutAtAWord_data() {
        QTest::addColumn<QString>("text");
        // The start that should show (before the ellipsis); the label is made just wide enough.
        QTest::addColumn<QString>("start");
        const QString copied = "Скопировано: Умение решать задачи алгебраическим способом";
        QTest::newRow("two words") << copied << "Скопировано: Умение";
        QTest::newRow("all but the last")
            << copied << "Скопировано: Умение решать задачи алгебраическим";
        QTest::newRow("the first word only") << copied << "Скопировано:";
        QTest::newRow("blanks between words") << "Отменено:   перенос   записи в папку"
                                              << "Отменено:   перенос";
        QTest::newRow("a line break is a blank") << "Вырезано: первая\nвторая строка"
                                                 << "Вырезано: первая вторая";
    }
    void statusMessagesAreCutAtAWord() {
        QFETCH(QString, text);
        QFETCH(QString, start);
        const QString ellipsis(QChar(0x2026));
        TElidedLabel label;
        label.setText(text);
        const QMargins margins = label.contentsMargins();
        const int room = label.fontMetrics().horizontalAdvance(start + ellipsis);
        // A little more room than the start needs, less than the next word would.
        label.setFixedWidth(margins.left() + margins.right() + room + 2);
        QCOMPARE(label.ShownText(), start + ellipsis);
        QVERIFY(label.Elided());
        QCOMPARE(label.CurrentHint(), text);
    }

    // A first word wider than the label is cut inside it; a text that fits is shown whole.
    void statusMessageCutInsideItsFirstWordOnlyWhenItMust() {
        TElidedLabel label;
        label.setText("Скопировано: Умение");
        label.setFixedWidth(label.fontMetrics().horizontalAdvance("Скопир") +
                            label.contentsMargins().left() + label.contentsMargins().right());
        const QString shown = label.ShownText();
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() > 1 &&
                     QString("Скопировано").startsWith(shown.chopped(1)),
                 qPrintable(shown));
        QVERIFY(label.fontMetrics().horizontalAdvance(shown) <= label.contentsRect().width());
        label.setFixedWidth(label.fontMetrics().horizontalAdvance(label.text()) + 20);
        QCOMPARE(label.ShownText(), label.text());
        QVERIFY(!label.Elided());
    }

    // An undo says what it undid, and a long title is shortened the same way.
    void undoSaysWhatItUndid() {
        const QString title = "Формулировка " + QString("очень длинная ").repeated(15) + "конец";
        f.FocusRow("Итоги");
        f.Key(Qt::Key_Delete);
        f.Key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(Status().startsWith("Отменено: ") && Status().contains("Итоги"),
                 qPrintable(Status()));
        f.Key(Qt::Key_Y, Qt::ControlModifier);
        QVERIFY2(Status().startsWith("Повторено: ") && Status().contains("Итоги"),
                 qPrintable(Status()));
        f.db->AddRecord(0, codec::FromQt(title), false, 400);
        f.w->ReloadFolder(0, 0);
        f.FocusRow(title);
        f.Key(Qt::Key_Delete);
        f.Key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Status().startsWith("Отменено: "));
        QVERIFY(f.w->Bars.lblFilter->Elided());
        QVERIFY(f.w->Bars.lblFilter->ShownText().startsWith("Отменено: "));
    }

    // The directory window: Tab goes through the main toolbar, the list and the status bar,
    // every stop with a name.
    void directoryWindowByKeyboard() {
        const QStringList faults = Faults(f.w.get(), f.w->Bars.btnCopy);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // Every dialog: Tab in reading order, every stop named.
    void dialogsByKeyboard_data() {
        QTest::addColumn<QString>("dialog");
        for (const char* name : {"record", "connection", "backups", "about", "help"})
            QTest::newRow(name) << name;
    }
    void dialogsByKeyboard() {
        QFETCH(QString, dialog);
        globals::DBPath = f.db->Path();
        std::unique_ptr<QWidget> window;
        TDirectory record;
        record.Title = W("Алгебра");
        if (dialog == "record") {
            auto params = std::make_unique<TfDirectoryParams>();
            params->SetDirectory(&record);
            window = std::move(params);
        }
        else if (dialog == "connection")
            window = std::make_unique<TfDatabaseConnection>();
        else if (dialog == "backups")
            window = std::make_unique<TfBackups>();
        else if (dialog == "about")
            window = std::make_unique<TfAboutZUL>();
        else
            window = std::make_unique<TfRVHelp>();
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // From the control where the eye starts: the top one, the left one of a line.
        QList<QWidget*> controls;
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (Reachable(widget)) controls << widget;
        QVERIFY2(!controls.isEmpty(), "nothing takes the keyboard");
        const auto place = [](QWidget* w) {
            const QPoint p = w->mapToGlobal(QPoint());
            return std::pair(p.y(), p.x());
        };
        std::sort(controls.begin(), controls.end(),
                  [&](QWidget* a, QWidget* b) { return place(a) < place(b); });
        const QStringList faults = Faults(window.get(), controls.first());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The dialogs with a cancelling button close with Escape too, as nothing is taken.
    void escapeCancelsTheDialogs() {
        globals::DBPath = f.db->Path();
        TfDatabaseConnection connection;
        TfBackups backups;
        for (QDialog* dialog : std::initializer_list<QDialog*>{&connection, &backups}) {
            dialog->show();
            QApplication::setActiveWindow(dialog);
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : dialog, Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
        }
    }
};
KV_QTEST(TestAccessibility)
#include "test_Accessibility.moc"
