// The record dialog: what it shows, what OK writes into the record, the ways out that leave the
// record untouched, and text the directory cannot store.
#include "QtTestMain.h"
#include "RecordDialogControls.h"
#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "uDBDirectory.h"
#include "uGlobals.h"
#include "ufDirectoryParams.h"

#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// The bytes of the literal go in unchanged, so an expected value must have the same encoding as
// the text OK writes into the record.
std::string W(const char* utf8) {
    return std::string(utf8);
}

// A record with every field set, so that a field written by mistake shows.
TDirectory Sample() {
    TDirectory d;
    d.Id = 17;
    d.ParentId = 4;
    d.OrderPosition = 300;
    d.Flags = 5;
    d.ChildCount = 2;
    d.IsFolder = false;
    d.Title = W("Алгебра");
    // The lines are parted by CR LF, the form OK writes back, and the second holds a no-break
    // space. QPlainTextEdit::toPlainText turns such a space into a plain one, so a dialog that
    // read its text that way would fail the comparisons made with this value.
    d.Description = W("Первая строка\r\nвторая\u00a0строка");
    return d;
}

// Compares the same eight fields that Sample sets. A field added to TDirectory has to go into
// both, or a wrong write to it passes unnoticed.
bool SameRecord(const TDirectory& a, const TDirectory& b) {
    return a.Id == b.Id && a.ParentId == b.ParentId && a.OrderPosition == b.OrderPosition &&
           a.Flags == b.Flags && a.ChildCount == b.ChildCount && a.IsFolder == b.IsFolder &&
           a.Title == b.Title && a.Description == b.Description;
}

} // namespace

// Each test gives the dialog the address of its own record, and OK writes through that pointer.
// The record is therefore declared before the dialog and outlives it.
class TestDirectoryParams : public QObject {
    Q_OBJECT

    QStringList boxes;

    // Shows the dialog modally; `steps` runs once it is up. A dialog the steps leave open is
    // closed with the result 99.
    int Run(TfDirectoryParams& dialog, const std::function<void(TRecordDialog&)>& steps) {
        // Queued before exec() and run by the event loop that exec() starts. The lambda may
        // capture by reference, because exec() blocks this function until the dialog is done. With
        // the dialog as context, the timer can't fire after the dialog is gone.
        QTimer::singleShot(0, &dialog, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            TRecordDialog controls(dialog);
            steps(controls);
            // A failed check inside the steps returns from the steps alone, so control still gets
            // here and exec() ends instead of waiting for a user. 99 is neither Accepted (1) nor
            // Rejected (0), so a test that compares the result sees that its own step didn't close
            // the dialog.
            if (dialog.isVisible()) dialog.done(99);
        });
        return dialog.exec();
    }
    // Sends one key click for each UTF-16 unit, with the character itself as the event's text: "г"
    // goes as key code U+0413 with the text "г". The text goes in at the cursor and replaces only
    // what is selected. A character outside the basic plane would be split into two clicks, so the
    // tests put emoji in with setText or setPlainText.
    static void TypeInto(QWidget* widget, const QString& text) {
        widget->setFocus();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(ch.toUpper().unicode()), QString(ch),
                                Qt::NoModifier);
    }

private slots:
    // Runs before each test function and each data row. Some tests change globals::FontSize, and
    // others count the boxes from zero, so neither may carry over.
    void init() {
        globals::ResetSettings();
        boxes.clear();
        // The hook answers in place of a message box, so a click on OK that raises one returns at
        // once and its text can be checked afterwards.
        msg::SetAnswerHook([this](const msg::Box& box) {
            boxes << box.text;
            return msg::Result::Ok;
        });
    }
    // The hook holds a pointer to this object, so it is taken out after each test, a failed one
    // included.
    void cleanup() { msg::SetAnswerHook(nullptr); }

    void showsTheRecord() {
        TDirectory record = Sample();
        TfDirectoryParams dialog;
        dialog.SetDirectory(&record);
        Run(dialog, [](TRecordDialog& d) {
            QCOMPARE(d.windowTitle(), QString("Реквизиты: Алгебра"));
            QCOMPARE(d.eTitle->text(), QString("Алгебра"));
            // The raw text keeps the no-break space and shows the line break as a paragraph
            // separator. The CR LF of the record must become exactly one such break, with no stray
            // CR left in a line.
            QCOMPARE(d.eDesc->document()->toRawText(), QString("Первая строка") +
                                                           QChar(QChar::ParagraphSeparator) +
                                                           QString("вторая\u00a0строка"));
            QVERIFY(!d.cbIsFolder->isChecked());
            QCOMPARE(d.btnOk->text(), QString("ОК"));
            QCOMPARE(d.btnCancel->text(), QString("Отмена"));
            QVERIFY(d.btnOk->isDefault());
            // The title has the keyboard; Tab walks the fields, then the buttons.
            QCOMPARE(d.focusWidget(), d.eTitle);
            // The title has the focus already, so five Tabs go once round and end on it again. The
            // first step on from eDesc also shows that Tab leaves the description and isn't typed
            // into it.
            QWidget* order[] = {d.eDesc, d.cbIsFolder, d.btnOk, d.btnCancel, d.eTitle};
            for (QWidget* next : order) {
                QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
                QCOMPARE(d.focusWidget(), next);
            }
        });
    }

    void newFolderShowsEmptyFieldsAndTheCheckBoxSet() {
        TDirectory record;
        record.IsFolder = true;
        TfDirectoryParams dialog;
        dialog.SetDirectory(&record);
        Run(dialog, [](TRecordDialog& d) {
            QCOMPARE(d.windowTitle(), QString("Реквизиты: "));
            QVERIFY(d.eTitle->text().isEmpty());
            QVERIFY(d.eDesc->toPlainText().isEmpty());
            QVERIFY(d.cbIsFolder->isChecked());
        });
    }

    void okWritesTheControlsOnly() {
        TDirectory record = Sample();
        TfDirectoryParams dialog;
        dialog.SetDirectory(&record);
        const int result = Run(dialog, [](TRecordDialog& d) {
            // With everything selected, the first typed character replaces the old title; without
            // this the new text would be added to it.
            d.eTitle->selectAll();
            TypeInto(d.eTitle, "Геометрия «плоская»");
            // The caption keeps the title as it was on opening.
            QCOMPARE(d.windowTitle(), QString("Реквизиты: Алгебра"));
            d.eDesc->moveCursor(QTextCursor::End);
            d.eDesc->setFocus();
            // Return in the description must start a new line and not press the default button,
            // hence the check that the dialog is still up.
            QTest::keyClick(d.eDesc, Qt::Key_Return);
            QVERIFY(d.isVisible());
            TypeInto(d.eDesc, "третья");
            d.cbIsFolder->setChecked(true);
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        // Starts from a fresh Sample and changes three fields, so the other five must come through
        // OK as they were.
        TDirectory expected = Sample();
        expected.Title = W("Геометрия «плоская»");
        // The break typed with Return is stored as CR LF like the one already there, and the
        // no-break space survives the round trip through the editor.
        expected.Description = W("Первая строка\r\nвторая\u00a0строка\r\nтретья");
        expected.IsFolder = true;
        QVERIFY(SameRecord(record, expected));
    }

    void enterInTheTitlePressesOk() {
        TDirectory record = Sample();
        TfDirectoryParams dialog;
        dialog.SetDirectory(&record);
        const int result = Run(dialog, [](TRecordDialog& d) {
            d.eTitle->clear();
            TypeInto(d.eTitle, "   ");
            QTest::keyClick(d.eTitle, Qt::Key_Return);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        // Blanks are taken as typed: no trimming, no check for an empty title.
        QCOMPARE(record.Title, std::string("   "));
    }

    void waysOutLeaveTheRecordUntouched_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
        QTest::newRow("Ctrl+W") << 3;
    }
    void waysOutLeaveTheRecordUntouched() {
        QFETCH(int, way);
        TDirectory record = Sample();
        TfDirectoryParams dialog;
        dialog.SetDirectory(&record);
        const int result = Run(dialog, [way](TRecordDialog& d) {
            // All three controls are changed first, so a way out that wrote any of them would make
            // the record differ from Sample.
            TypeInto(d.eTitle, "изменено");
            TypeInto(d.eDesc, "изменено");
            d.cbIsFolder->setChecked(true);
            // The two keyboard ways are sent to the title, so the focus is brought back from the
            // description.
            d.eTitle->setFocus();
            switch (way) {
            case 0:
                QTest::mouseClick(d.btnCancel, Qt::LeftButton);
                break;
            case 1:
                QTest::keyClick(d.eTitle, Qt::Key_Escape);
                break;
            case 2:
                d.close();
                break;
            case 3:
                QTest::keyClick(d.eTitle, Qt::Key_W, Qt::ControlModifier);
                break;
            }
        });
        // Rejected, and not 99, shows that the way out closed the dialog by itself.
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(SameRecord(record, Sample()));
    }

    void refusesWhatWindows1251CannotHold_data() {
        QTest::addColumn<bool>("inTitle");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reported");
        // The reported text ends with just the characters that can't be stored: "Задача 中文" gives
        // "中文", without the Russian word before it. The second row does the same with an emoji,
        // which is two units in a QString and must be reported whole.
        QTest::newRow("title") << true << "Задача 中文"
                               << "Название\" содержит символы, которые "
                                  "справочник не может сохранить: 中文";
        QTest::newRow("description") << false << "smile 😀 ok"
                                     << "Описание\" содержит символы, "
                                        "которые справочник не может "
                                        "сохранить: 😀";
    }
    // In a directory made before Unicode.
    void refusesWhatWindows1251CannotHold() {
        QFETCH(bool, inTitle);
        QFETCH(QString, typed);
        QFETCH(QString, reported);
        // The field not under test keeps Sample's text, which Windows-1251 can hold, no-break
        // space included. The single box must therefore be about the field that was changed.
        TDirectory record = Sample();
        TfDirectoryParams dialog;
        dialog.SetDirectory(&record);
        dialog.SetOnlyWin1251(true);
        const int result = Run(dialog, [&](TRecordDialog& d) {
            QPlainTextEdit* desc = d.eDesc;
            if (inTitle)
                d.eTitle->setText(typed);
            else
                desc->setPlainText(typed);
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
            // The refused OK leaves the dialog open, shows one box and writes nothing, not even
            // the field that could be stored.
            QVERIFY(d.isVisible());
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes.first().contains(reported), qPrintable(boxes.first()));
            QVERIFY2(boxes.first().endsWith("\r\n" + codec::ToQt(ConvertibleToUnicodeNote())),
                     qPrintable(boxes.first()));
            QVERIFY(SameRecord(record, Sample()));
            // Once the text can be stored, OK takes it.
            if (inTitle)
                d.eTitle->setText("Задача");
            else
                desc->setPlainText("smile ok");
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        // Still one box, so the second OK raised none.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(inTitle ? record.Title : record.Description,
                 inTitle ? W("Задача") : std::string("smile ok"));
    }

    // A new directory keeps every character exactly as typed.
    void keepsEveryCharacterInANewDirectory() {
        TDirectory record = Sample();
        TfDirectoryParams dialog;
        dialog.SetDirectory(&record);
        const QString title = QStringLiteral("Übung — «квадрат» x² ≤ √2·π, № 5, café 😀");
        // The single line feed here must reach the record as CR LF, as the expected text below has
        // it.
        const QString description = QStringLiteral("Ә Ө Ү Җ Ң Һ\nH₂SO₄ → 2H⁺ + SO₄²⁻");
        const int result = Run(dialog, [&](TRecordDialog& d) {
            d.eTitle->setText(title);
            d.eDesc->setPlainText(description);
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(boxes.isEmpty());
        QCOMPARE(record.Title, codec::FromQt(title));
        QCOMPARE(record.Description, std::string("Ә Ө Ү Җ Ң Һ\r\nH₂SO₄ → 2H⁺ + SO₄²⁻"));
    }

    void titleFitsTheColumn() {
        TDirectory record = Sample();
        TfDirectoryParams dialog;
        dialog.SetDirectory(&record);
        QCOMPARE(TRecordDialog(dialog).eTitle->maxLength(), DirectoryTitleLength);
        Run(dialog, [](TRecordDialog& d) {
            // Twenty characters over the limit; the line edit cuts the text to its maxLength, so
            // OK sees only the part that fits.
            d.eTitle->setText(QString(DirectoryTitleLength + 20, QChar(0x0436)));
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
        std::string expected;
        // The limit counts characters, not bytes: "ж" takes two bytes in UTF-8, so a full title
        // here is twice DirectoryTitleLength bytes long.
        for (int i = 0; i < DirectoryTitleLength; ++i)
            expected += "ж";
        QCOMPARE(record.Title, expected);
    }

    // At any font size the dialog is large enough for what it holds: every control gets the room
    // it asks for, inside the dialog, the buttons apart, and the description keeps lines to write
    // in. Screenshots of each size stay in $KAVREL_SHOTS when that is set.
    void growsToFitItsContent_data() {
        QTest::addColumn<int>("fontSize");
        for (const int size : {8, 10, 12, 20, 28})
            QTest::addRow("FontSize %d", size) << size;
    }
    void growsToFitItsContent() {
        QFETCH(int, fontSize);
        // Set before the dialog is constructed, since the dialog has its font from then on.
        globals::FontSize = fontSize;
        TDirectory record = Sample();
        record.IsFolder = true;
        TfDirectoryParams dialog;
        dialog.SetDirectory(&record);
        Run(dialog, [&](TRecordDialog& d) {
            // Faults are gathered and reported together at the end, so one run names every control
            // that doesn't fit at this size.
            QStringList faults;
            const QRect inside = dialog.rect();
            for (QWidget* control : std::initializer_list<QWidget*>{
                     d.eTitle, d.eDesc, d.cbIsFolder, d.btnOk, d.btnCancel,
                     dialog.findChild<QWidget*>("lblTitle"),
                     dialog.findChild<QWidget*>("lblDesc")}) {
                // Mapped to the dialog's coordinates, because a control's own position is relative
                // to its parent, which need not be the dialog.
                const QRect at(control->mapTo(&dialog, QPoint()), control->size());
                // The description can scroll, so only its minimum is asked for here; its useful
                // height is checked separately below.
                const QSize wanted =
                    control == d.eDesc ? control->minimumSizeHint() : control->sizeHint();
                if (!inside.contains(at)) faults << control->objectName() + " outside the dialog";
                if (at.width() < wanted.width() || at.height() < wanted.height())
                    faults << QStringLiteral("%1 %2x%3, wants %4x%5")
                                  .arg(control->objectName())
                                  .arg(at.width())
                                  .arg(at.height())
                                  .arg(wanted.width())
                                  .arg(wanted.height());
            }
            const QRect ok(d.btnOk->mapTo(&dialog, QPoint()), d.btnOk->size());
            const QRect cancel(d.btnCancel->mapTo(&dialog, QPoint()), d.btnCancel->size());
            if (ok.intersects(cancel)) faults << "the buttons overlap";
            // A caption keeps a character's room on either side, a line's half above and below.
            const QFontMetrics metrics = dialog.fontMetrics();
            // With an average character of 8 pixels and a line spacing of 20, a caption 24 wide
            // needs a button at least 24 + 2 * 8 = 40 wide and 20 * 3 / 2 = 30 high.
            for (QPushButton* button : {d.btnOk, d.btnCancel})
                if (button->width() - metrics.horizontalAdvance(button->text()) <
                        2 * metrics.averageCharWidth() ||
                    button->height() < metrics.lineSpacing() * 3 / 2)
                    faults << QStringLiteral("%1 crowded: %2x%3")
                                  .arg(button->text())
                                  .arg(button->width())
                                  .arg(button->height());
            // Some ten lines to write in, unless the dialog takes the screen's height already.
            const int lines = d.eDesc->viewport()->height() / metrics.lineSpacing();
            // Too few lines are a fault only while the dialog is below nine tenths of the
            // available height: on a screen with 800 pixels free, below 720.
            if (lines < 10 &&
                dialog.height() < dialog.screen()->availableGeometry().height() * 9 / 10)
                faults << QStringLiteral("the description shows %1 lines").arg(lines);
            // Taken before the check below, which returns on failure, so a size that has faults
            // gets its picture too.
            if (const QByteArray shots = qgetenv("KAVREL_SHOTS"); !shots.isEmpty())
                dialog.grab().save(QStringLiteral("%1/record-dialog-%2.png")
                                       .arg(QString::fromLocal8Bit(shots))
                                       .arg(fontSize));
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
        });
    }

    void fontSizeFromTheSettings() {
        globals::FontSize = 12;
        TfDirectoryParams dialog;
        QCOMPARE(dialog.font().pointSize(), 12);
        QCOMPARE(TRecordDialog(dialog).eDesc->font().pointSize(), 12);
        // The dialog is never shown here, so this is the size it has straight from its constructor
        // at 12 points.
        QCOMPARE(dialog.size(), QSize(484, 418));
    }
};

KV_QTEST(TestDirectoryParams)
#include "test_ufDirectoryParams.moc"
