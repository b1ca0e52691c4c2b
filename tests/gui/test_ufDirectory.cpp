// The directory window while browsing: folders entered and left by keys and by the parent
// entry, the status texts, the type-to-filter, the painted rows and their heights, the enabling
// rules of browsing, placement and failures of the database.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"
#include "uSpTBXUtils.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

// Drives a real directory window through key presses, mouse events and actions, then compares what
// it shows with what the database holds. Qt Test calls init before each test function and each
// data row, so a test starts from the same freshly filled tree and may add, delete or break things
// before opening the window. Checks look from three sides: the row captions, the status labels and
// the folder object behind them. Message boxes are collected in f.boxes, so a test can prove that
// a failure was told or that nothing was. Globals that shape the window are set before f.Open().
class TestDirectoryWindow : public QObject {
    Q_OBJECT

    DirectoryWindowFixture f;
    // Ids of the two nested folders, drawn anew by Fill before each test; tests compare them with
    // FolderId(), where 0 stands for the top level.
    int math = 0;
    int algebra = 0;

    // Top level: two folders and three entries; Математика holds two folders and three entries;
    // Алгебра holds twelve entries.
    void Fill() {
        // The arguments are parent id, title, folder flag and position. Positions, not the order
        // of these calls, decide the order shown: Заключение at 0 comes before Введение at 100
        // although it is added later.
        math = f.db->AddRecord(0, W("Математика"), true, 0);
        f.db->AddRecord(0, W("Русский язык"), true, 100);
        f.db->AddRecord(0, W("Введение"), false, 100);
        f.db->AddRecord(0, W("Заключение"), false, 0);
        f.db->AddRecord(0, W("Итоги"), false, 200);
        algebra = f.db->AddRecord(math, W("Алгебра"), true, 0);
        f.db->AddRecord(math, W("Геометрия"), true, 100);
        f.db->AddRecord(math, W("Анализ данных"), false, 0);
        f.db->AddRecord(math, W("Дроби"), false, 100);
        f.db->AddRecord(math, W("Числа"), false, 200);
        // Twelve entries give a count of two digits, so that the typed text "(1" can match the
        // beginning of "(12)".
        for (int i = 1; i <= 12; ++i)
            f.db->AddRecord(algebra, W("Задача ") + std::to_string(i), false, i * 100);
    }

    // Folders come first, then entries, each group by position. The number in brackets counts
    // direct children: Математика shows 5 for two folders and three entries, and the twelve
    // records inside Алгебра are not added.
    const QStringList TopRows = {"Математика (5)", "Русский язык (0)", "Заключение", "Введение",
                                 "Итоги"};
    // Inside a folder the parent entry takes row 0, so this list has six rows while the count
    // label says 5.
    const QStringList MathRows = {"...",           "Алгебра (12)", "Геометрия (0)",
                                  "Анализ данных", "Дроби",        "Числа"};

    QString CountText() const { return f.w->Bars.lblCount->text(); }
    QString FilterText() const { return f.w->Bars.lblFilter->text(); }
    // A hidden bar reads as an empty string, whatever its label still holds. isHidden() is asked
    // rather than isVisible(), because it tells whether the bar itself was hidden and does not
    // depend on its parents being on screen.
    QString ChainText() const {
        return f.Bar("tbDirChain")->isHidden() ? QString() : f.w->Bars.lblDirChain->text();
    }
    // Takes the background colour three pixels in from the right edge at half the row's height,
    // away from the short titles. The row number counts hidden rows too. View coordinates are used
    // as image pixels, which agree at a device pixel ratio of 1.
    QColor PixelOfRow(const QImage& image, int row) const {
        const QRect rect = f.List()->GetDisplayRect(f.Row(row));
        return image.pixelColor(rect.right() - 3, rect.center().y());
    }

private slots:
    // SetUp has to come first, since Fill writes through f.db. The window is not opened here, so
    // that a test can still change records or globals beforehand.
    void init() {
        f.SetUp();
        Fill();
    }
    void cleanup() { f.TearDown(); }

    void topLevel() {
        f.Open();
        QCOMPARE(f.Rows(), TopRows);
        QCOMPARE(CountText(), QString("Кол-во: 5"));
        QCOMPARE(ChainText(), QString());
        QCOMPARE(f.Focused(), QString("Математика (5)"));
        QCOMPARE(f.w->Folder().FolderId(), 0);
        QCOMPARE(f.w->Folder().Folder().Id, 0);
    }

    // Goes down two levels and back with each pair of keys: Return both ways, then Ctrl+PageDown,
    // Backspace and Ctrl+PageUp. After each way up the focus must be on the folder just left, not
    // on the first row by habit.
    void enterAndLeaveByKeys() {
        f.Open();
        f.Key(Qt::Key_Return);
        QCOMPARE(f.Rows(), MathRows);
        QCOMPARE(f.Focused(), QString("..."));
        QCOMPARE(CountText(), QString("Кол-во: 5"));
        QCOMPARE(ChainText(), QString("\\Математика"));
        QCOMPARE(f.w->Folder().FolderId(), math);
        QCOMPARE(f.w->Folder().Folder().Title, W("Математика"));
        // Enter on the parent entry leads straight back, to the folder just left.
        f.Key(Qt::Key_Return);
        QCOMPARE(f.Rows(), TopRows);
        QCOMPARE(f.Focused(), QString("Математика (5)"));
        QCOMPARE(ChainText(), QString());

        // Entering puts the focus on the parent entry, so a single Down reaches Алгебра and the
        // next Return goes one level deeper.
        f.Key(Qt::Key_PageDown, Qt::ControlModifier);
        f.Key(Qt::Key_Down);
        f.Key(Qt::Key_Return);
        QCOMPARE(ChainText(), QString("\\Математика\\Алгебра"));
        QCOMPARE(CountText(), QString("Кол-во: 12"));
        // Twelve entries and the parent entry.
        QCOMPARE(f.Rows().size(), 13);
        f.Key(Qt::Key_Backspace);
        QCOMPARE(f.Rows(), MathRows);
        QCOMPARE(f.Focused(), QString("Алгебра (12)"));
        f.Key(Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(f.Rows(), TopRows);
        QCOMPARE(f.Focused(), QString("Математика (5)"));
        // At the top level Backspace without a filter changes nothing.
        f.Key(Qt::Key_Backspace);
        QCOMPARE(f.Rows(), TopRows);
        QCOMPARE(f.Focused(), QString("Математика (5)"));
        QVERIFY(f.boxes.isEmpty());
    }

    // Return neither enters an entry nor leaves its own character in the filter.
    void enterOnAnEntryDoesNothing() {
        f.Open();
        f.FocusRow("Введение");
        f.Key(Qt::Key_Return);
        QCOMPARE(f.Rows(), TopRows);
        QCOMPARE(f.Focused(), QString("Введение"));
        QVERIFY(f.w->Folder().Filter().empty());
    }

    // The filter looks for the typed text anywhere in the shown caption, ignoring case. "ал" is
    // found at the start of Алгебра and inside Анализ, but not in Числа, where the letters stand
    // the other way round. The parent entry stays visible without matching, and the focus goes to
    // the first row that does match.
    void filterByTypedLetters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QString>("focused");
        QTest::newRow("lower case")
            << "ал" << QStringList{"...", "Алгебра (12)", "Анализ данных"} << "Алгебра (12)";
        QTest::newRow("upper case")
            << "АЛ" << QStringList{"...", "Алгебра (12)", "Анализ данных"} << "Алгебра (12)";
        // The text found runs across the word boundary of "Анализ данных", so the space is part of
        // the search and does not split it into words.
        QTest::newRow("latin and space")
            << "з д" << QStringList{"...", "Анализ данных"} << "Анализ данных";
        // The digits belong to the count, not to the stored title: the filter is matched against
        // the caption as shown.
        QTest::newRow("child count")
            << "(1" << QStringList{"...", "Алгебра (12)"} << "Алгебра (12)";
        QTest::newRow("empty folder count")
            << "(0" << QStringList{"...", "Геометрия (0)"} << "Геометрия (0)";
    }
    void filterByTypedLetters() {
        QFETCH(QString, typed);
        QFETCH(QStringList, visible);
        QFETCH(QString, focused);
        f.Open();
        // The top level has no parent entry; the expected rows are those of Математика.
        f.Key(Qt::Key_Return);
        f.Type(typed);
        // Rows(true) lists the visible rows, Rows() all of them; the two calls together tell
        // hiding from removing.
        QCOMPARE(f.Rows(true), visible);
        QCOMPARE(f.Focused(), focused);
        QCOMPARE(FilterText(), "Фильтр: " + typed);
        // Rows are hidden, never removed: the folder still holds what it holds.
        QCOMPARE(f.Rows(), MathRows);
        // The parent entry is an item of the folder as well: 1 + 2 folders + 3 entries = 6. The
        // label leaves it out and is not changed by filtering.
        QCOMPARE(f.w->Folder().Items().Count(), 6);
        QCOMPARE(CountText(), QString("Кол-во: 5"));
    }

    // Backspace has two meanings, chosen by whether a filter is present. With "ал" typed, the
    // first two presses take a letter each and stay in the folder; the third finds the filter
    // empty and goes up.
    void backspaceShortensThenLeaves() {
        f.Open();
        f.Key(Qt::Key_Return);
        f.Type("ал");
        f.Key(Qt::Key_Backspace);
        QCOMPARE(FilterText(), QString("Фильтр: а"));
        // The shorter filter brings back Числа, which holds "а" but not "ал"; Геометрия and Дроби
        // hold neither.
        QCOMPARE(f.Rows(true), (QStringList{"...", "Алгебра (12)", "Анализ данных", "Числа"}));
        f.Key(Qt::Key_Backspace);
        QCOMPARE(FilterText(), QString());
        QCOMPARE(f.Rows(true), MathRows);
        QVERIFY(f.w->Folder().Filter().empty());
        // Emptying the filter must not leave the folder in the same press.
        QCOMPARE(f.w->Folder().FolderId(), math);
        f.Key(Qt::Key_Backspace);
        QCOMPARE(f.Rows(), TopRows);
    }

    // Escape with no filter neither goes up nor moves the focus. With a filter it shows all rows
    // again and keeps the focus on the row the filter had led to, so a found record is not lost.
    void escapeEndsTheFilter() {
        f.Open();
        f.Key(Qt::Key_Return);
        f.Key(Qt::Key_Escape);
        QCOMPARE(f.Rows(true), MathRows);
        QCOMPARE(f.Focused(), QString("..."));
        f.Type("др");
        QCOMPARE(f.Rows(true), (QStringList{"...", "Дроби"}));
        f.Key(Qt::Key_Escape);
        QCOMPARE(f.Rows(true), MathRows);
        QCOMPARE(FilterText(), QString());
        QCOMPARE(f.Focused(), QString("Дроби"));
    }

    // The letter ё in both cases, the euro sign and a carriage return do not start a filter,
    // although ё and € may well stand in titles.
    void ignoredCharacters() {
        f.Open();
        f.Type("ёЁ€\r");
        QVERIFY(f.w->Folder().Filter().empty());
        QCOMPARE(FilterText(), QString());
        QCOMPARE(f.Rows(true), TopRows);
        // Letters beyond Windows-1251 are typed like any other.
        QTest::sendKeyEvent(QTest::Click, f.List(), Qt::Key_unknown, QStringLiteral("Ü"), {});
        // The filter is a byte string, and in UTF-8 this letter takes two bytes. The single
        // Backspace below must therefore drop the whole character to leave the filter empty.
        QCOMPARE(f.w->Folder().Filter(), std::string("Ü"));
        QTest::keyClick(f.List(), Qt::Key_Backspace);
        QVERIFY(f.w->Folder().Filter().empty());
    }

    // At the top level there is no parent entry to remain visible, so a filter without matches
    // hides all rows. The focus and the selection must stay on the record they were on, hidden or
    // not.
    void noMatchLeavesFocusOnTheHiddenRow() {
        f.Open();
        f.FocusRow("Введение");
        f.Type("xyz");
        QCOMPARE(f.Rows(true), QStringList());
        QCOMPARE(f.Focused(), QString("Введение"));
        QVERIFY(f.List()->Selected(f.List()->FocusedNode()));
    }

    void filterLocksTheWayToTheParent() {
        f.Open();
        f.Key(Qt::Key_Return);
        f.Type("ал");
        // Typing moved the focus to Алгебра, where Return would try the way down; the parent entry
        // has to be focused again to try the way up.
        f.FocusRow("...");
        f.Key(Qt::Key_Return);
        QCOMPARE(f.w->Folder().FolderId(), math);
        // Row 0 is the parent entry, visible despite the filter, so the double click really lands
        // on it.
        const QRect first = f.List()->visualRect(f.List()->model()->index(0, 0));
        QTest::mouseDClick(f.List()->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(f.w->Folder().FolderId(), math);
        QCOMPARE(FilterText(), QString("Фильтр: ал"));
        // With the filter gone the same Return on the same row goes up, which shows that the
        // filter alone had held it back.
        f.Key(Qt::Key_Escape);
        f.Key(Qt::Key_Return);
        QCOMPARE(f.w->Folder().FolderId(), 0);
        QCOMPARE(f.Focused(), QString("Математика (5)"));
    }

    void doubleClickEntersAFolder() {
        f.Open();
        const QRect first = f.List()->visualRect(f.List()->model()->index(0, 0));
        QTest::mouseDClick(f.List()->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(f.Rows(), MathRows);
        QCOMPARE(f.Focused(), QString("..."));
    }

    // The top level has no parent entry of its own, so the "..." found here is the stored folder.
    // It is matched by its title: it stays visible under a filter it does not contain, and editing
    // is disabled on it.
    void storedDotsRecordActsLikeTheParentEntry() {
        f.db->AddRecord(0, "...", true, 300);
        f.Open();
        QVERIFY(f.Rows().contains("..."));
        f.Type("зак");
        QCOMPARE(f.Rows(true), (QStringList{"...", "Заключение"}));
        f.Key(Qt::Key_Escape);
        f.FocusRow("...");
        // Applies the enabling rules at once; otherwise they would wait for the next idle moment
        // and the check could read an older state.
        f.w->ActionListUpdate();
        QVERIFY(!f.Action("actEdit")->isEnabled());
    }

    // The stripe depends on the parity of a row's index among all rows, so filtering does not
    // recolour the rows that remain.
    void stripesFollowTheAbsoluteIndex() {
        f.Open();
        // The first row is selected after opening, and the selection's colour would hide the
        // stripe being measured.
        f.List()->ClearSelection();
        QImage image = f.List()->viewport()->grab().toImage();
        const QColor white(Qt::white);
        const QColor cream(255, 251, 240);
        QCOMPARE(PixelOfRow(image, 0), white);
        QCOMPARE(PixelOfRow(image, 1), cream);
        QCOMPARE(PixelOfRow(image, 2), white);
        // The top line of a row.
        const QRect second = f.List()->visualRect(f.List()->model()->index(1, 0));
        // The topmost pixel line of a row is a separator in the palette's button colour, not part
        // of the stripe.
        QCOMPARE(image.pixelColor(second.right() - 3, second.top()),
                 f.List()->palette().color(QPalette::Button));
        // Hiding the second row leaves the first and the third both white.
        f.Type("е");
        QCOMPARE(f.Rows(true), (QStringList{"Математика (5)", "Заключение", "Введение"}));
        f.List()->ClearSelection();
        image = f.List()->viewport()->grab().toImage();
        QCOMPARE(PixelOfRow(image, 0), white);
        QCOMPARE(PixelOfRow(image, 2), white);
        // Введение has index 3 and stays cream, although it is now the third visible row; counting
        // visible rows would have made it white.
        QCOMPARE(PixelOfRow(image, 3), cream);
    }

    void foldersAreBold() {
        f.Open();
        QFont font = f.List()->font();
        // The handler that prepares the text is called directly and changes the font passed to it,
        // so no picture has to be examined.
        f.List()->OnPaintText(f.Row(0), 0, font);
        QVERIFY(font.bold());
        // Starts again from the list's own font, as the previous call has left this one bold.
        font = f.List()->font();
        f.List()->OnPaintText(f.Row(2), 0, font);
        QVERIFY(!font.bold());
    }

    void rowHeightsWithWordWrap() {
        const std::string longTitle =
            W("Очень длинная формулировка, которая никак не помещается в одну строку списка "
              "записей справочника и потому переносится на следующие строки");
        // Position 300 puts the record behind Итоги at 200, which makes it row 5.
        f.db->AddRecord(0, longTitle, false, 300);
        f.Open();
        auto heightOf = [this](int row) {
            return f.List()->visualRect(f.List()->model()->index(row, 0)).height();
        };
        QCOMPARE(f.List()->DefaultNodeHeight(), 25);
        QCOMPARE(heightOf(5), 25);
        f.Action("actWordWrap")->trigger();
        QVERIFY(globals::DirectoryWordWrap);
        // Heights may be worked out after the action returns, hence the retrying check. Two lines
        // of text and 4 pixels are the least that proves wrapping; the exact number of lines
        // depends on the font and the width.
        QTRY_VERIFY(heightOf(5) >= 2 * QFontMetrics(f.List()->font()).lineSpacing() + 4);
        // Wrapping must not raise a row whose title fits on one line.
        QCOMPARE(heightOf(4), 25);
        f.Action("actWordWrap")->trigger();
        QVERIFY(!globals::DirectoryWordWrap);
        QTRY_COMPARE(heightOf(5), 25);
        QCOMPARE(heightOf(0), 25);
    }

    void wordWrapFromTheSettings() {
        // Set before Open, because the window takes the mode over while it is being made; the
        // checked action, the variable heights and the multi-line rows must all agree with it.
        globals::DirectoryWordWrap = true;
        f.Open();
        QVERIFY(f.Action("actWordWrap")->isChecked());
        QVERIFY(f.List()->VariableNodeHeight());
        QVERIFY(f.List()->MultiLine(f.Row(0)));
    }

    // The expected numbers follow the size in proportion to size 8, rounded down. For 9, the row
    // is 20 * 9 / 8 = 22.5, taken as 22, and the scale is 100 * 9 / 8 = 112.5, taken as 112.
    void fontSizeSetsRowsAndBarItems_data() {
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("scale");
        QTest::newRow("10") << 10 << 25 << 125;
        QTest::newRow("9") << 9 << 22 << 112;
        QTest::newRow("8") << 8 << 20 << 100;
    }
    void fontSizeSetsRowsAndBarItems() {
        QFETCH(int, fontSize);
        QFETCH(int, rowHeight);
        QFETCH(int, scale);
        globals::FontSize = fontSize;
        f.Open();
        QCOMPARE(f.w->font().pointSize(), fontSize);
        QCOMPARE(f.List()->font().pointSize(), fontSize);
        QCOMPARE(f.List()->header()->font().pointSize(), fontSize);
        QCOMPARE(f.List()->DefaultNodeHeight(), rowHeight);
        QCOMPARE(f.List()->NodeHeight(f.Row(3)), rowHeight);
        // NodeHeight is the list's own figure, visualRect the place the view has really laid out;
        // the latter may follow only after events have been handled.
        QTRY_COMPARE(f.List()->visualRect(f.List()->model()->index(3, 0)).height(), rowHeight);
        const QList<QWidget*> items = {f.w->Bars.btnCopy, f.w->Bars.btnSite, f.w->Bars.lblCount, f.w->Bars.lblFilter,
                                       f.w->Bars.mnuHelp};
        for (QWidget* item : items) {
            QCOMPARE(ItemFontScale(item), scale);
            // Compared as a fraction, since scale 112 gives 8.96 points and a whole point size
            // would lose the difference from 9.
            QCOMPARE(item->font().pointSizeF(), 8.0 * scale / 100.0);
        }
    }

    void captionAndSiteButton() {
        globals::Title = W("ТАЛВЕР-ГЕМ: Справочник");
        globals::ID = "Dir";
        QStringList opened;
        // The hook receives the address instead of a browser being started.
        shell::SetOpenHook([&](const QString& address) { opened << address; });
        f.Open();
        QCOMPARE(f.w->windowTitle(), QString("ТАЛВЕР-ГЕМ: Справочник"));
        QCOMPARE(f.w->Bars.btnSite->text(), QString("http://www.kirven.ru"));
        QCOMPARE(f.w->Bars.btnSite->toolTip(), QString("Посмотреть что нового на сайте Кирвен"));
        QTest::mouseClick(f.w->Bars.btnSite, Qt::LeftButton);
        // The button shows the bare address, while the one opened also carries the product, taken
        // from globals::ID in lower case: "Dir" becomes "dir".
        QCOMPARE(opened, QStringList{"http://www.kirven.ru?r1=product&r2=dir"});
    }

    void buttonCaptionsSwitch() {
        f.Open();
        QCOMPARE(f.Bar("tb")->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        f.Action("actShowButtonCaptions")->trigger();
        QVERIFY(!globals::ShowButtonCaptions);
        QCOMPARE(f.Bar("tb")->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(f.w->Bars.btnCopy->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // The site button has its address as its text and must keep it when the other buttons drop
        // their captions.
        QCOMPARE(f.w->Bars.btnSite->toolButtonStyle(), Qt::ToolButtonTextOnly);
        f.Action("actShowButtonCaptions")->trigger();
        QVERIFY(globals::ShowButtonCaptions);
        QCOMPARE(f.w->Bars.btnHelp->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }

    // The horizontal place comes from the full screen width, the vertical one from the height
    // without the taskbar. On a 1920 x 1080 screen with 1040 available, a frame of 400 x 600 goes
    // to (1520, 440). The move follows the showing, so the position is polled.
    void movesToTheCornerAfterShowing() {
        f.Open();
        const QScreen* screen = QGuiApplication::primaryScreen();
        QTRY_COMPARE(f.w->frameGeometry().topLeft(),
                     QPoint(screen->geometry().width() - f.w->frameGeometry().width(),
                            screen->availableGeometry().height() - f.w->frameGeometry().height()));
        QVERIFY(f.w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // Titles are plain text in the rows but part of rich text in the tooltip, where they have to
    // be escaped. The two added records become rows 5 and 6.
    void textIsShownExactly() {
        f.db->AddRecord(0, W("№ 5 «ёжик» — 100 € ‰"), false, 300);
        f.db->AddRecord(0, W("<b>не разметка</b>"), false, 400,
                        W("Первая строка\r\nвторая строка  "));
        f.Open();
        QCOMPARE(f.Rows().at(5), QString("№ 5 «ёжик» — 100 € ‰"));
        QCOMPARE(f.Rows().at(6), QString("<b>не разметка</b>"));
        const QString hint =
            f.List()->model()->data(f.List()->model()->index(6, 0), Qt::ToolTipRole).toString();
        QVERIFY2(hint.contains("&lt;b&gt;не разметка&lt;/b&gt;<br>Первая строка<br>вторая строка"),
                 qPrintable(hint));
        // The two spaces at the end of the description are trimmed in the hint.
        QVERIFY(!hint.contains("строка  "));
        const QString titleOnly =
            f.List()->model()->data(f.List()->model()->index(2, 0), Qt::ToolTipRole).toString();
        // A record without a description gets a hint that ends with its title, with no empty line
        // after it.
        QVERIFY2(titleOnly.endsWith(">Заключение</p>"), qPrintable(titleOnly));
    }

    // The refused combinations come first and visibility is checked in between; after the last
    // press the window is closed and could prove nothing more.
    void ctrlWClosesOnlyWithCtrlAlone() {
        f.Open();
        f.Key(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        f.Key(Qt::Key_W, Qt::AltModifier);
        QVERIFY(f.w->isVisible());
        f.Key(Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!f.w->isVisible());
    }

    // Browsing part of the rules; the record commands' part is walked with them.
    void browsingEnablingRules() {
        f.Open();
        // The cases form one walk: each arranges its state from where the previous one ended, so
        // their order matters and a case cannot be moved or run alone.
        struct Case {
            const char* name;
            std::function<void()> arrange;
            bool escape, enter, edit, del;
        };
        const Case cases[] = {
            {"top level, folder", [] {}, false, true, true, true},
            {"top level, entry", [this] { f.FocusRow("Итоги"); }, false, false, true, true},
            {"inside, parent entry",
             [this] {
                 // The previous case left the focus on an entry, from which Return would not
                 // enter.
                 f.FocusRow("Математика (5)");
                 f.Key(Qt::Key_Return);
             },
             true, true, false, false},
            {"inside, entry", [this] { f.FocusRow("Дроби"); }, true, false, true, true},
            {"inside, filter", [this] { f.Type("др"); }, false, false, true, true},
            {"filter ended", [this] { f.Key(Qt::Key_Escape); }, true, false, true, true},
        };
        for (const Case& c : cases) {
            // The rules are applied directly, so that the outcome does not depend on when the
            // window becomes idle.
            c.arrange();
            f.w->ActionListUpdate();
            QVERIFY2(f.Action("actEscapeToParent")->isEnabled() == c.escape, c.name);
            QVERIFY2(f.Action("actEnterToChilds")->isEnabled() == c.enter, c.name);
            QVERIFY2(f.Action("actEdit")->isEnabled() == c.edit, c.name);
            QVERIFY2(f.Action("actDelete")->isEnabled() == c.del, c.name);
        }
    }

    void rulesFollowIdleAndPrecedeEveryAction() {
        f.Open();
        // Focus moved without any rule being applied: the next idle moment applies them.
        f.FocusRow("Итоги");
        // Still enabled from when the folder had the focus: moving the focus does not recompute
        // the rules by itself.
        QVERIFY(f.Action("actEnterToChilds")->isEnabled());
        // Runs the event loop for 50 ms, which gives the window the idle moment it needs.
        QEventLoop waiting;
        QTimer::singleShot(50, &waiting, &QEventLoop::quit);
        waiting.exec();
        QVERIFY(!f.Action("actEnterToChilds")->isEnabled());
        // An action whose rule has turned since does nothing when fired.
        f.FocusRow("Математика (5)");
        f.Key(Qt::Key_Return);
        f.Type("д");
        // Forced on, because a disabled QAction ignores trigger() by itself and the test would
        // pass without the window checking its rule again.
        f.Action("actEscapeToParent")->setEnabled(true);
        f.Action("actEscapeToParent")->trigger();
        QCOMPARE(f.w->Folder().FolderId(), math);
        QCOMPARE(FilterText(), QString("Фильтр: д"));
    }

    void hintTimings() {
        f.Open();
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 100);
        // Four line breaks, that is five lines of explanation.
        QCOMPARE(f.w->Bars.lblFilter->toolTip().count('\n'), 4);
        QVERIFY(f.w->Bars.lblFilter->toolTip().startsWith("С помощью фильтра"));
    }

    // The engine's reason is the box's last line, below the window's own sentence.
    static QString Reason(const QString& box) { return box.split("\r\n").last(); }

    void leavingFailureIsReportedAndTheNextLoadRecovers() {
        f.Open();
        f.Key(Qt::Key_Return);
        // Kept for comparing after the failure: a list cleared before the parent was read would
        // differ from it.
        const QStringList folderRows = f.Rows();
        f.BreakDatabase();
        f.Key(Qt::Key_Backspace);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes.first().startsWith("Error|Не удалось прочитать папку"));
        QVERIFY(Reason(f.boxes.first()).contains("not connected"));
        // The way up could not be read: the window stays in the folder, whole.
        QCOMPARE(f.Rows(), folderRows);
        QCOMPARE(f.w->Folder().FolderId(), math);
        f.RestoreDatabase();
        // Added while the folder is still shown; its appearance after the next Backspace proves
        // that the top level was read from the database and not taken from memory.
        f.db->AddRecord(0, W("Новая"), false, 300);
        f.Key(Qt::Key_Backspace);
        QCOMPARE(f.Rows(), TopRows + QStringList{"Новая"});
        QCOMPARE(f.Focused(), QString("Математика (5)"));
        // Still the one box of the failed attempt: the successful one adds none.
        QCOMPARE(f.boxes.size(), 1);
    }

    // The first showing paints its rows before the folders' counts of children are read; they
    // follow at once, and read again the filter's index.
    void countsFollowTheFirstRows() {
        // Make builds the window without showing it, which holds it at the stage where the rows
        // are there and the counts are not. Open would pass over this stage.
        f.Make();
        QVERIFY(f.w->Folder().CountsPending());
        QCOMPARE(f.Rows().first(), QString("Математика"));
        f.Show();
        QCOMPARE(f.Rows(), TopRows);
        // The count became known after the rows did, so this match fails if the filter still works
        // on the captions without counts.
        f.Type(QStringLiteral("(5"));
        QCOMPARE(f.Rows(true), QStringList{"Математика (5)"});
    }

    // Counts that cannot be read leave no list of rows without them: the reason is told as for
    // any read of a folder.
    void countsThatCannotBeReadAreReported() {
        f.Make();
        // Broken between Make and Show: the rows have been read by now, and the read that fails is
        // the one for the counts.
        f.BreakDatabase();
        f.Show();
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes.first().startsWith("Error|Не удалось прочитать папку"));
        QCOMPARE(f.Rows(), QStringList());
    }

    // Unlike a failed way up, which keeps the rows, a failed way down leaves an empty list with a
    // count of 0, and the folder id stays that of the top level.
    void enteringFailureIsReportedWithoutAHalfList() {
        f.Open();
        f.BreakDatabase();
        f.Key(Qt::Key_Return);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes.first().startsWith("Error|Не удалось прочитать папку"));
        QVERIFY(Reason(f.boxes.first()).contains("not connected"));
        QCOMPARE(f.Rows(), QStringList());
        QCOMPARE(f.w->Bars.lblCount->text(), QString("Кол-во: 0"));
        QCOMPARE(f.w->Folder().FolderId(), 0);
        f.RestoreDatabase();
        QVERIFY(f.w->InitView());
        // InitView returns before the counts are read; comparing at once could meet captions
        // without their brackets.
        QTRY_VERIFY(!f.w->Folder().CountsPending());
        QCOMPARE(f.Rows(), TopRows);
    }

    void modelStaysConsistent() {
        f.Open();
        // The tester listens to the model's signals from here on and turns a breach of the model's
        // contract into a test failure, so it has to exist before the first key.
        QAbstractItemModelTester tester(f.List()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.Key(Qt::Key_Return);
        f.Type("а");
        f.Key(Qt::Key_Escape);
        // The filter had led to Алгебра, so Down goes to Геометрия and the next Return enters a
        // folder without records, a case the tester should see too.
        f.Key(Qt::Key_Down);
        f.Key(Qt::Key_Return);
        f.Key(Qt::Key_Backspace);
        f.Key(Qt::Key_Backspace);
        QCOMPARE(f.Rows(), TopRows);
    }

    void emptyTopLevel() {
        // Removes what Fill stored, before the window reads it. Without rows there is no focused
        // record, and both the double click and Return must cope with that silently.
        f.db->ExecSQL("DELETE FROM directory");
        f.Open();
        QCOMPARE(f.Rows(), QStringList());
        QCOMPARE(CountText(), QString("Кол-во: 0"));
        QTest::mouseDClick(f.List()->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
        f.Key(Qt::Key_Return);
        QCOMPARE(f.w->Folder().FolderId(), 0);
        QVERIFY(f.boxes.isEmpty());
    }

    // The shipped user guide names every command of the help and exchange menus by the caption
    // the menu shows and with each of its keys, and the quick paste's combination: a command
    // renamed or added without the guide is caught here.
    void userGuideNamesTheMenusCommands() {
        f.Open();
        QFile page(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../deploy/Help/DirectoryForm.rvf"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        QTextDocument guide;
        // Read as HTML and turned into plain text, so tags inside a caption do not matter;
        // simplified() joins captions broken over lines.
        guide.setHtml(QString::fromUtf8(page.readAll()));
        const QString text = guide.toPlainText().simplified();
        QStringList missing;
        for (QMenu* menu : {f.w->Bars.mnuHelp, f.w->Bars.mnuExchange}) {
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) continue;
                // The ampersand marks the mnemonic letter in a menu caption and is not part of the
                // words in the guide.
                const QString caption = QString(action->text()).remove(QLatin1Char('&'));
                if (!text.contains(caption)) missing << caption;
                for (const QKeySequence& key : action->shortcuts())
                    if (!text.contains(key.toString())) missing << caption + ": " + key.toString();
            }
        }
        if (!text.contains(QString::fromLatin1(globals::DefaultQuickPasteShortcut)))
            missing << QString::fromLatin1(globals::DefaultQuickPasteShortcut);
        // The gaps are gathered first, so one run names them all and not just the first.
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
    }
};

// The .moc include below is needed because a Q_OBJECT class is defined in a .cpp file.
KV_QTEST(TestDirectoryWindow)
#include "test_ufDirectory.moc"
