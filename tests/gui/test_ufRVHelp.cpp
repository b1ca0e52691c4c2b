// The help viewer: pages by help code, the two assertion messages, the background order, one
// window at a time that keeps the user's place, the keys that close it, and its links.
#include "QtTestMain.h"
#include "codec/Codec.h"
#include "core/Assertion.h"
#include "gui/Shell.h"
#include "uGlobals.h"
#include "ufRVHelp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <functional>

// Drives the static TfRVHelp::ShowHelp against pages and pictures that each test writes into one
// temporary folder, then reads the result from the live window. The fixture points the global help
// path at that folder, empties it before each test and records link addresses through the shell's
// open hook. Helpers find the window among the application's top-level widgets, because the tests
// do not keep a handle from ShowHelp. FreeHelp runs after each test, so a window from one test
// does not reach the next.
class TestHelpViewer : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The globals are shared by the whole process, so their old values are kept here for
    // cleanupTestCase to put back.
    std::string savedHelpPath;
    std::string savedID;
    // Addresses passed to the open hook during the current test, in order; init empties the list.
    QStringList opened;

    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    // The helper returns void because QVERIFY expands to a plain return when the check fails.
    void WritePage(const QString& name, const QString& html) const {
        QFile file(Path(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The charset declaration matches the toUtf8 bytes, so Cyrillic pages read back correctly.
        // The argument lands after the head, which lets a caller pass a body tag or a style block
        // of its own.
        file.write("<html><head><meta charset=\"utf-8\"></head>" + html.toUtf8() + "</html>");
    }
    // JPEG is lossy, so a colour written here may come back slightly changed; tests compare it
    // with Near, not for equality.
    void WriteJpeg(const QString& name, const QColor& color) const {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(color);
        QVERIFY(picture.save(Path(name), "JPEG"));
    }
    // The list includes hidden windows, so its size tells a closed window that still exists from
    // one that was destroyed.
    static QList<TfRVHelp*> HelpWindows() {
        QList<TfRVHelp*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* help = qobject_cast<TfRVHelp*>(widget)) windows << help;
        return windows;
    }
    // Returns null both for no window and for more than one, so a leftover second window fails a
    // test instead of being picked by chance.
    static TfRVHelp* Help() {
        const QList<TfRVHelp*> windows = HelpWindows();
        return windows.size() == 1 ? windows.front() : nullptr;
    }
    static bool AnyHelpVisible() {
        for (TfRVHelp* help : HelpWindows())
            if (help->isVisible()) return true;
        return false;
    }
    // The message of the assertion failure `call` raises; empty when it raises none.
    static QString AssertionMessage(const std::function<void()>& call) {
        // Only EAssertionFailed is turned into text; an exception of another type passes through
        // to the test.
        try {
            call();
        } catch (const EAssertionFailed& e) {
            return codec::ToQt(e.what());
        }
        return {};
    }
    // The colour the page's background shows at its top-left corner.
    static QColor BackgroundColor(TfRVHelp* help) {
        const QBrush brush = help->rv->document()->rootFrame()->frameFormat().background();
        // A picture background arrives as a texture brush, so its colour is sampled from the
        // picture. Pixel (4, 4) lies inside the 16 by 16 images of WriteJpeg. With no brush the
        // result is an invalid QColor, which Near rejects.
        if (brush.style() == Qt::TexturePattern) return brush.textureImage().pixelColor(4, 4);
        return brush.style() == Qt::NoBrush ? QColor() : brush.color();
    }
    // Each channel may differ by up to 23, which leaves room for JPEG rounding: 255 against 240
    // passes, 255 against 231 does not. An invalid first colour never matches.
    static bool Near(const QColor& a, const QColor& b) {
        return a.isValid() && qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 &&
               qAbs(a.blue() - b.blue()) < 24;
    }
    // Clicks the middle of the first occurrence of `text` in the help window.
    static void ClickText(TfRVHelp* help, const QString& text) {
        QTextCursor cursor = help->rv->document()->find(text);
        QVERIFY(!cursor.isNull());
        // For a six-letter word that starts at position 20, the selection runs from 20 to 26 and
        // the middle is 23, well inside the link.
        const int middle = (cursor.selectionStart() + cursor.selectionEnd()) / 2;
        // Setting the position drops the selection, so cursorRect measures this one spot.
        cursor.setPosition(middle);
        const QRect place = help->rv->cursorRect(cursor);
        // cursorRect answers in viewport coordinates, so the click has to go to the viewport and
        // not to the browser widget around it.
        QTest::mouseClick(help->rv->viewport(), Qt::LeftButton, {}, place.center());
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        savedHelpPath = globals::HelpPath;
        savedID = globals::ID;
        // The path gets a closing slash, since dir.path() has none and page names are expected
        // directly after it.
        globals::HelpPath = dir.path().toStdString() + "/";
        // The link tests expect this value in lower case, as r2=dir.
        globals::ID = "Dir";
    }
    void cleanupTestCase() {
        globals::HelpPath = savedHelpPath;
        globals::ID = savedID;
    }
    void init() {
        QDir folder(dir.path());
        // Removes the pages and pictures of the previous test; a background.jpg left behind would
        // change the background order seen by the next one.
        for (const QString& name : folder.entryList(QDir::Files))
            folder.remove(name);
        opened.clear();
        // The lambda holds a pointer to this fixture, so cleanup has to take the hook out again.
        shell::SetOpenHook([this](const QString& address) { opened << address; });
    }
    void cleanup() {
        // Without this, a window left open by one test would break another that expects no visible
        // help.
        TfRVHelp::FreeHelp();
        shell::SetOpenHook(nullptr);
    }

    // 0 and 8 lie directly on either side of the valid codes 1 to 7; 1000 is far beyond them.
    void codeOutsideTheTable_data() {
        QTest::addColumn<unsigned>("code");
        QTest::newRow("0") << 0u;
        QTest::newRow("8") << 8u;
        QTest::newRow("1000") << 1000u;
    }
    void codeOutsideTheTable() {
        QFETCH(unsigned, code);
        // Real pages are present, so the failure can only come from the code and not from an empty
        // folder.
        for (const char* page : {"MainForm.rvf", "DirectoryForm.rvf", "License.rvf"})
            WritePage(page, "<p>page</p>");
        const QString message = AssertionMessage([&] { TfRVHelp::ShowHelp(code); });
        // The comparison stops at the opening bracket. What follows is only required to contain
        // ufRVHelp, so the test does not depend on the exact text there.
        QVERIFY2(message.startsWith(QStringLiteral("На найден код файла помощи: %1 (").arg(code)),
                 qPrintable(message));
        QVERIFY(message.contains("ufRVHelp"));
        QVERIFY(!AnyHelpVisible());
    }

    void missingPageNamesItsFullPath() {
        WritePage("DirectoryForm.rvf", "<p>guide</p>");
        // A good page is opened first, so the failing call has a visible window to take away.
        TfRVHelp::ShowHelp(5);
        QVERIFY(AnyHelpVisible());
        const QString message = AssertionMessage([] { TfRVHelp::ShowHelp(6); });
        QVERIFY2(message.startsWith(QStringLiteral("Не найден файл помощи: ") +
                                    Path("License.rvf") + QStringLiteral(" (код: 6) (")),
                 qPrintable(message));
        // The window shown before is gone, the new one is never shown.
        QCOMPARE(HelpWindows().size(), 1);
        QVERIFY(!AnyHelpVisible());
    }

    void everyCodeOfTheTableOpensItsPage_data() {
        QTest::addColumn<unsigned>("code");
        QTest::addColumn<QString>("page");
        QTest::newRow("1") << 1u << "MainForm.rvf";
        QTest::newRow("2") << 2u << "PrintUMKForm.rvf";
        QTest::newRow("3") << 3u << "UMKForm.rvf";
        QTest::newRow("4") << 4u << "About.rvf";
        QTest::newRow("5") << 5u << "DirectoryForm.rvf";
        QTest::newRow("6") << 6u << "License.rvf";
        QTest::newRow("7") << 7u << "UserParamsForm.rvf";
    }
    void everyCodeOfTheTableOpensItsPage() {
        QFETCH(unsigned, code);
        QFETCH(QString, page);
        // All seven pages exist and each contains its own file name. A wrong entry in the table
        // then shows the wrong text instead of failing as a missing file.
        for (const char* name : {"MainForm.rvf", "PrintUMKForm.rvf", "UMKForm.rvf", "About.rvf",
                                 "DirectoryForm.rvf", "License.rvf", "UserParamsForm.rvf"})
            WritePage(name, "<p>Страница " + QString::fromLatin1(name) + "</p>");
        TfRVHelp::ShowHelp(code);
        TfRVHelp* help = Help();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->rv->toPlainText(), "Страница " + page);
        QCOMPARE(help->windowTitle(), QStringLiteral("Справка"));
    }

    // Each step deletes the picture that won the step before, which reveals the next choice: the
    // picture named after the page, then background.jpg, then the page's bgcolor. ShowHelp is
    // called again each time because the background is chosen while the page opens.
    void backgroundOwnThenSharedThenThePagesOwn() {
        WritePage("DirectoryForm.rvf", "<body bgcolor=\"#ffff00\"><p>guide</p></body>");
        WriteJpeg("DirectoryForm.jpg", Qt::red);
        WriteJpeg("background.jpg", Qt::blue);

        TfRVHelp::ShowHelp(5);
        QVERIFY(Near(BackgroundColor(Help()), Qt::red));

        QVERIFY(QFile::remove(Path("DirectoryForm.jpg")));
        TfRVHelp::ShowHelp(5);
        QVERIFY(Near(BackgroundColor(Help()), Qt::blue));

        QVERIFY(QFile::remove(Path("background.jpg")));
        TfRVHelp::ShowHelp(5);
        // This colour comes from the HTML and not from a JPEG, so it must match exactly.
        QCOMPARE(BackgroundColor(Help()), QColor(Qt::yellow));
        QVERIFY(Help()->isVisible());
    }

    void backgroundIsTiledBehindTheWholePage() {
        QString lines;
        // Two hundred paragraphs make the page far taller than the window, so there is something
        // to scroll.
        for (int i = 0; i < 200; ++i)
            lines += QStringLiteral("<p>строка %1</p>").arg(i);
        WritePage("DirectoryForm.rvf", lines);
        WriteJpeg("background.jpg", Qt::green);
        TfRVHelp::ShowHelp(5);
        TfRVHelp* help = Help();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        // Scrolled to the end of a long page, the picture is still behind the text.
        help->rv->verticalScrollBar()->setValue(help->rv->verticalScrollBar()->maximum());
        const QImage shot = help->rv->viewport()->grab().toImage();
        // Opposite corners are sampled after scrolling. A 16 pixel picture painted once at the top
        // of the document would have scrolled away and would miss both.
        QVERIFY(Near(shot.pixelColor(shot.width() - 3, shot.height() - 3), Qt::green));
        QVERIFY(Near(shot.pixelColor(2, 2), Qt::green));
    }

    // An own picture that exists but cannot be decoded raises EInvalidGraphic; it is not treated
    // as if it were absent.
    void undecodableBackgroundIsRaisedAndTheWindowStaysHidden() {
        WritePage("DirectoryForm.rvf", "<p>guide</p>");
        QFile broken(Path("DirectoryForm.jpg"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("this is no picture");
        // Closing flushes the bytes to disk before ShowHelp reads the file.
        broken.close();
        QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, TfRVHelp::ShowHelp(5));
        QVERIFY(!AnyHelpVisible());
    }

    void secondCallLeavesOneWindowOnTheNewPage() {
        WritePage("DirectoryForm.rvf", "<p>guide</p>");
        WritePage("License.rvf", "<p>licence</p>");
        TfRVHelp::ShowHelp(5);
        TfRVHelp::ShowHelp(6);
        // Hidden windows count too, so merely hiding the first window would fail here.
        QCOMPARE(HelpWindows().size(), 1);
        QVERIFY(Help()->isVisible());
        QCOMPARE(Help()->rv->toPlainText(), QStringLiteral("licence"));
    }

    void reopenedWindowKeepsPlaceAndSize() {
        WritePage("DirectoryForm.rvf", "<p>guide</p>");
        WritePage("License.rvf", "<p>licence</p>");
        TfRVHelp::ShowHelp(5);
        TfRVHelp* first = Help();
        // The starting size differs from the 600 by 400 set below, so the later match can only
        // come from the remembered place.
        QCOMPARE(first->size(), QSize(782, 535));
        first->move(40, 50);
        first->resize(600, 400);
        first->close();
        // The pointer is still usable after close, because closing hides the window without
        // deleting it.
        QVERIFY(!first->isVisible());
        QCOMPARE(HelpWindows().size(), 1); // closing only hides it

        TfRVHelp::ShowHelp(6);
        // The window is looked up again; the first pointer is not used after the second ShowHelp.
        TfRVHelp* second = Help();
        QVERIFY(second->isVisible());
        QCOMPARE(second->pos(), QPoint(40, 50));
        QCOMPARE(second->size(), QSize(600, 400));
    }

    void failedPageDoesNotLoseThePlace() {
        WritePage("DirectoryForm.rvf", "<p>guide</p>");
        TfRVHelp::ShowHelp(5);
        Help()->move(70, 30);
        Help()->resize(500, 300);
        // License.rvf was never written, so this call fails between two good ones. The position
        // and size set above must survive it, although the failed call shows no window.
        QVERIFY(!AssertionMessage([] { TfRVHelp::ShowHelp(6); }).isEmpty());
        TfRVHelp::ShowHelp(5);
        QCOMPARE(Help()->pos(), QPoint(70, 30));
        QCOMPARE(Help()->size(), QSize(500, 300));
    }

    // Modifiers must match exactly: Escape closes only on its own, and Ctrl+W stops closing once
    // Shift is added.
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << true;
        QTest::newRow("Shift+Escape")
            << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Escape")
            << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
        QTest::newRow("Alt+Escape")
            << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::AltModifier) << false;
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << true;
        QTest::newRow("Ctrl+Shift+W")
            << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
            << false;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, closes);
        WritePage("DirectoryForm.rvf", "<p>guide</p>");
        TfRVHelp::ShowHelp(5);
        TfRVHelp* help = Help();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        // The key goes to the text browser, the child that has the focus while a user reads, so
        // the test also proves that the browser does not swallow it.
        help->rv->setFocus();
        QTest::keyClick(help->rv, Qt::Key(key), modifiers);
        QCOMPARE(help->isVisible(), !closes);
        // A closing key hides the window like close does, so one window remains in both cases.
        QCOMPARE(HelpWindows().size(), 1);
    }

    // The product parameters follow "?" when the address has no query and "&" when it has one:
    // news?id=7 becomes news?id=7&r1=product&r2=dir. An empty expected value means that the open
    // hook must not be called.
    void linkOpensItsStoredTarget_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("query appended") << "http://www.kirven.ru/talver-gem/"
                                        << "http://www.kirven.ru/talver-gem/?r1=product&r2=dir";
        QTest::newRow("after a query of its own")
            << "https://kirven.ru/news?id=7"
            << "https://kirven.ru/news?id=7&r1=product&r2=dir";
        // An address that already carries the product parameters stays as it is, so r2=gem is not
        // replaced by dir and nothing is added twice.
        QTest::newRow("already a product link") << "http://kirven.ru/?r1=product&r2=gem"
                                                << "http://kirven.ru/?r1=product&r2=gem";
        // A round trip through QUrl would put the scheme and host in lower case, so this row
        // requires the address to be taken from the text in the page.
        QTest::newRow("stored text kept as written")
            << "HTTP://Kirven.RU/%D0%A1?Q=A%20B"
            << "HTTP://Kirven.RU/%D0%A1?Q=A%20B&r1=product&r2=dir";
        QTest::newRow("mail") << "mailto:support@kirven.ru"
                              << "mailto:support@kirven.ru?r1=product&r2=dir";
        QTest::newRow("local program") << "/usr/bin/xterm"
                                       << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("other scheme") << "javascript:alert(1)"
                                      << "";
    }
    void linkOpensItsStoredTarget() {
        QFETCH(QString, target);
        QFETCH(QString, expected);
        // Escaping turns "&" in the target into an entity, which the HTML parser turns back, so
        // the link holds exactly the target.
        WritePage("DirectoryForm.rvf",
                  "<p>Перейдите по <a href=\"" + target.toHtmlEscaped() + "\">ссылке</a>.</p>");
        TfRVHelp::ShowHelp(5);
        TfRVHelp* help = Help();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        ClickText(help, QStringLiteral("ссылке"));
        // Comparing the whole list also checks that one click opens the address once.
        QCOMPARE(opened, expected.isEmpty() ? QStringList() : QStringList{expected});
        // Clicking plain text opens nothing.
        opened.clear();
        ClickText(help, QStringLiteral("Перейдите"));
        QVERIFY(opened.isEmpty());
    }

    void linkOpensFromTheKeyboard() {
        WritePage("DirectoryForm.rvf", "<p>Текст и <a href=\"http://Kirven.ru/A\">ссылка</a>.</p>");
        TfRVHelp::ShowHelp(5);
        TfRVHelp* help = Help();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        help->rv->setFocus();
        // Tab moves the focus to the first link of a QTextBrowser and Return follows it. The
        // capitals in the host and path must reach the hook unchanged.
        QTest::keyClick(help->rv, Qt::Key_Tab);
        QTest::keyClick(help->rv, Qt::Key_Return);
        QCOMPARE(opened, QStringList{"http://Kirven.ru/A?r1=product&r2=dir"});
    }

    void shippedPagesOpenOverTheirBackgrounds_data() {
        QTest::addColumn<unsigned>("code");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("background");
        QTest::newRow("1") << 1u << "Главное окно конструктора"
                           << "background.jpg";
        QTest::newRow("2") << 2u << "Печать УМК"
                           << "background.jpg";
        QTest::newRow("3") << 3u << "Учебно-методический комплекс"
                           << "background.jpg";
        QTest::newRow("4") << 4u << "О программе"
                           << "background.jpg";
        // The only row with a picture of its own; the other pages share background.jpg.
        QTest::newRow("5") << 5u << "Справочник формулировок"
                           << "DirectoryForm.jpg";
        QTest::newRow("6") << 6u << "Лицензионное соглашение"
                           << "background.jpg";
        QTest::newRow("7") << 7u << "Параметры пользователя"
                           << "background.jpg";
    }
    void shippedPagesOpenOverTheirBackgrounds() {
        QFETCH(unsigned, code);
        QFETCH(QString, heading);
        QFETCH(QString, background);
        const QString shipped = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../deploy/Help/");
        globals::HelpPath = shipped.toStdString();
        TfRVHelp::ShowHelp(code);
        // The path is put back before the first check, because a failing check leaves the test at
        // once and later tests would then read the shipped folder.
        globals::HelpPath = dir.path().toStdString() + "/";
        TfRVHelp* help = Help();
        QVERIFY(help && help->isVisible());
        QVERIFY(help->rv->toPlainText().startsWith(heading));
        const QImage picture(shipped + background);
        QVERIFY(!picture.isNull());
        // QImage equality also compares the pixel format, so the file's picture is first converted
        // to the format the brush holds. The pixels must then be identical.
        QCOMPARE(help->rv->document()->rootFrame()->frameFormat().background().textureImage(),
                 picture.convertToFormat(help->rv->document()
                                             ->rootFrame()
                                             ->frameFormat()
                                             .background()
                                             .textureImage()
                                             .format()));
    }

    void pageStylesMergeIntoTheBaseStyleSheet() {
        WritePage("DirectoryForm.rvf",
                  "<h1>Заголовок</h1><p>Обычный <span class=\"keywords\">ключ</span> "
                  "<a href=\"http://a.ru\">переход</a></p>");
        WritePage("License.rvf", "<style>h1 { color: #ff0000; }</style><h1>Заголовок</h1>");
        // find selects the first occurrence, and charFormat describes the character just before
        // the cursor, here the last one of the word. Help() is called on each use, so the same
        // lambda reads the new window after the second ShowHelp.
        const auto format = [](const QString& text) {
            return Help()->rv->document()->find(text).charFormat();
        };

        TfRVHelp::ShowHelp(5);
        QCOMPARE(format("Заголовок").foreground().color(), QColor(Qt::blue));
        QCOMPARE(format("Заголовок").fontWeight(), int(QFont::Bold));
        // Only the first family is compared; any fallback families after it are left open.
        QCOMPARE(format("Обычный").fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
        QCOMPARE(format("ключ").foreground().color(), QColor(0x80, 0, 0));
        QVERIFY(format("ключ").fontItalic());
        QCOMPARE(format("переход").foreground().color(), QColor(0, 0x80, 0));
        QVERIFY(format("переход").fontUnderline());

        // The page's own rule wins where it says something; the base gives the rest.
        TfRVHelp::ShowHelp(6);
        QCOMPARE(format("Заголовок").foreground().color(), QColor(Qt::red));
        QCOMPARE(format("Заголовок").fontWeight(), int(QFont::Bold));
    }
};

// The moc output is included below because a class with Q_OBJECT is defined in this .cpp file.
KV_QTEST(TestHelpViewer)
#include "test_ufRVHelp.moc"
