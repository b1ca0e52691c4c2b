// The launcher's title screen: texts from the product description, keys, the colours taken from
// the picture, the window fitted to its picture, and starting the product program.
#include "QtTestMain.h"
#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "gui/Shell.h"
#include "uGlobals.h"
#include "ufStart.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

namespace {

// Runs the launcher window TfStart with its surroundings replaced: the global product description,
// a temporary program folder, and hooks that record message boxes and opened addresses. The window
// takes its texts from the globals, so a test changes them before it creates the form. Layout
// tests show the form, reduce it to a Placement and compare distances. The start tests place a
// small script in the Project folder and wait for the marker file it leaves. Cleanup removes the
// hooks and restores the globals and the current folder.
std::string W(const char* utf8) {
    return std::string(utf8);
}

// Opens the window's inner steps to the tests.
class TestableStart : public TfStart {
public:
    using TfStart::ApplyPictureColors;
};

// Where the controls sit relative to the window's edges.
struct Placement {
    int height = 0;
    int titleHeight = 0;
    QRect img;
    QRect grad;
    int startLeft = 0;
    // Measured from the bottom because a taller title moves the lower controls down with the
    // window; these distances stay the same while their tops change.
    int startFromBottom = 0;
    int exitFromRight = 0;
    int exitFromBottom = 0;
    int siteFromBottom = 0;
    int siteURLTop = 0;
    int siteTop = 0;
};

// The tests call this after show(), when the window has been fitted to its title and picture.
Placement PlacementOf(const TfStart& form) {
    Placement p;
    p.height = form.height();
    p.titleHeight = form.lblTitle->height();
    p.img = form.img->geometry();
    p.grad = form.grad->geometry();
    p.startLeft = form.btnStart->x();
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. In a form 100 high,
    // a button at y 10 with height 20 has bottom 29, which leaves a gap of 100 - 29 - 1 = 70. The
    // right edge works the same way.
    p.startFromBottom = form.height() - form.btnStart->geometry().bottom() - 1;
    p.exitFromRight = form.width() - form.btnExit->geometry().right() - 1;
    p.exitFromBottom = form.height() - form.btnExit->geometry().bottom() - 1;
    p.siteTop = form.lblSite->y();
    p.siteURLTop = form.lblSiteURL->y();
    // Unlike the button distances, this one runs from the label's top edge.
    p.siteFromBottom = form.height() - form.lblSite->y();
    return p;
}

} // namespace

class TestStart : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Every message box the launcher raises during a test; a test that expects none checks that it
    // is empty.
    std::vector<msg::Box> boxes;
    QStringList opened;
    std::string savedAppPath;
    // The current folder belongs to the whole process and one test changes it, so it is kept here
    // for cleanup.
    QString savedCurrent;

    QString ProjectFolder() const { return dir->path() + "/Project/"; }

    // A small program of the test: it leaves its own path in a marker file beside itself.
    QString WriteProgram(const QString& name) const {
        // Returns an empty string when the file cannot be created, which the caller checks before
        // it starts anything.
        const QString path = ProjectFolder() + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The quotes around $0 keep names with blanks or shell characters whole, and printf adds
        // no line end, so the marker holds exactly the path the script was started with.
        file.write("#!/bin/sh\nprintf '%s' \"$0\" > \"$(dirname \"$0\")/marker\"\n");
        file.close();
        // Adds the owner's execute right to the existing ones; without it the system would refuse
        // to run the script.
        file.setPermissions(file.permissions() | QFile::ExeOwner);
        return path;
    }

private slots:
    void init() {
        globals::ResetSettings();
        savedAppPath = globals::AppPath;
        savedCurrent = QDir::currentPath();
        // A new folder for each test, so a marker or program from an earlier one cannot be found.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(QDir().mkpath(ProjectFolder()));
        // The launcher is expected to look in Project/ under this path, so the closing slash
        // matters.
        globals::AppPath = dir->path().toStdString() + "/";
        globals::Title = W("ТАЛВЕР-ГЕМ: Справочник формулировок");
        globals::SmallTitle = W("Справочник");
        globals::Description = W("Справочник готовых формулировок");
        globals::ID = "Dir";
        globals::URL = "http://www.kirven.ru/talver-gem/";
        globals::SiteURL = "http://www.kirven.ru";
        boxes.clear();
        opened.clear();
        // The hook answers OK at once; nobody is there to press a button during the test.
        msg::SetAnswerHook([this](const msg::Box& box) {
            boxes.push_back(box);
            return msg::Result::Ok;
        });
        shell::SetOpenHook([this](const QString& address) { opened << address; });
    }

    void cleanup() {
        msg::SetAnswerHook(nullptr);
        shell::SetOpenHook(nullptr);
        globals::ResetSettings();
        // Restored after ResetSettings, so the saved value stands whatever the reset does to it.
        globals::AppPath = savedAppPath;
        // Leaves the temporary folder before it is deleted on the next step, since a test may have
        // made it the current one.
        QDir::setCurrent(savedCurrent);
        dir.reset();
    }

    void texts() {
        globals::Type = W("ТАЛВЕР");
        TfStart form;
        QCOMPARE(form.windowTitle(), QString("Справочник. ТАЛВЕР"));
        QCOMPARE(form.windowIconText(), QString("ТАЛВЕР-ГЕМ: Справочник формулировок"));
        QCOMPARE(form.lblTitle->text(), QString("Справочник"));
        QCOMPARE(form.lblSite->toolTip(), QString("Сайт программы: http://www.kirven.ru/talver-gem/"));
        QCOMPARE(form.lblSiteURL->toolTip(), form.lblSite->toolTip());
        QCOMPARE(form.lblSiteURL->text(), QString("www.kirven.ru"));
    }

    void textsWithoutProductDescription() {
        // Clears the description that init filled in. The title keeps its separator even with
        // nothing in front of it, and the label and its hint are empty.
        globals::ResetSettings();
        TfStart form;
        QCOMPARE(form.windowTitle(), QString(". ТАЛВЕР"));
        QCOMPARE(form.lblTitle->text(), QString());
        QCOMPARE(form.lblTitle->toolTip(), QString());
    }

    void descriptionHintSevenWordsALine() {
        globals::Description = W("один два три четыре пять шесть семь восемь девять десять "
                                 "одиннадцать двенадцать тринадцать четырнадцать пятнадцать");
        TfStart form;
        const QStringList lines = form.lblTitle->toolTip().split('\n');
        // Fifteen words break after the seventh and the fourteenth, so the last line holds a
        // single word. No blank is left at either side of a break.
        QCOMPARE(lines, (QStringList{"один два три четыре пять шесть семь",
                                     "восемь девять десять одиннадцать двенадцать тринадцать "
                                     "четырнадцать",
                                     "пятнадцать"}));
    }

    // Every font of the window finds Cyrillic letters, whatever family stands in for the ones
    // asked for.
    void fontsShowCyrillic() {
        TfStart form;
        // The casts give the list one element type; a braced list of different widget pointers
        // would not compile.
        for (QWidget* w : {static_cast<QWidget*>(&form), static_cast<QWidget*>(form.lblTitle),
                           static_cast<QWidget*>(form.lblSite),
                           static_cast<QWidget*>(form.lblSiteURL),
                           static_cast<QWidget*>(form.btnExit)}) {
            const QFontMetrics metrics(w->font());
            // Ё and ё lie outside the continuous Unicode range of the other Russian letters, so a
            // font may lack them while it has the rest.
            for (const QChar c : QString("ЖжЯяЁё"))
                QVERIFY2(metrics.inFont(c), qPrintable(w->objectName() + " " + c));
        }
        // pixelSize returns -1 for a font set in points, so this also checks that the size is
        // given in pixels.
        QCOMPARE(form.lblTitle->font().pixelSize(), 27);
        QVERIFY(form.lblTitle->font().bold());
        QVERIFY(form.lblSiteURL->font().underline());
    }

    // Each channel rises by 51, which is 20 percent of 255, and stops at 255. For the first row,
    // 210 + 51 = 261 becomes 255, 100 becomes 151 and 0 becomes 51. The second row sits at the
    // limit: 204 reaches exactly 255, and 205 would pass it by one.
    void gradientColoursFromPicture_data() {
        QTest::addColumn<QColor>("corner");
        QTest::addColumn<QColor>("end");
        QTest::newRow("210 and 100") << QColor(210, 100, 0) << QColor(255, 151, 51);
        QTest::newRow("limit") << QColor(204, 205, 255) << QColor(255, 255, 255);
        QTest::newRow("black") << QColor(0, 0, 0) << QColor(51, 51, 51);
    }
    void gradientColoursFromPicture() {
        QFETCH(QColor, corner);
        QFETCH(QColor, end);
        TestableStart form;
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(QColor(90, 90, 90));
        // The two corners differ from each other and from the grey fill, so reading a wrong pixel
        // gives a wrong colour. The top-left one goes to the title and the bottom-right one to the
        // gradient.
        picture.setPixelColor(0, 0, QColor(240, 230, 220));
        picture.setPixelColor(19, 9, corner);
        form.img->setPixmap(QPixmap::fromImage(picture));
        // Called by hand because the picture was replaced after the form had been built.
        form.ApplyPictureColors();
        QCOMPARE(form.grad->StartColor(), corner);
        QCOMPARE(form.grad->EndColor(), end);
        QCOMPARE(form.lblTitle->palette().color(QPalette::Window), QColor(240, 230, 220));
    }

    void noPictureKeepsDesignColours() {
        TestableStart form;
        const QColor start = form.grad->StartColor();
        const QColor end = form.grad->EndColor();
        const QColor title = form.lblTitle->palette().color(QPalette::Window);
        // A null pixmap has no pixels to read, so the three colours noted above must stay as they
        // were.
        form.img->setPixmap(QPixmap());
        form.ApplyPictureColors();
        QCOMPARE(form.grad->StartColor(), start);
        QCOMPARE(form.grad->EndColor(), end);
        QCOMPARE(form.lblTitle->palette().color(QPalette::Window), title);
    }

    void builtInPicture() {
        TfStart form;
        const QImage picture = form.img->pixmap().toImage();
        QCOMPARE(picture.size(), QSize(477, 165));
        // Pixels count from zero, so (476, 164) is the bottom-right one of a 477 by 165 picture.
        QCOMPARE(form.grad->StartColor(), picture.pixelColor(476, 164));
        QCOMPARE(form.grad->EndColor(), TfStart::Brighten(picture.pixelColor(476, 164), 20));
    }

    void windowFitsPicture() {
        TfStart form;
        form.show();
        const Placement p = PlacementOf(form);
        QCOMPARE(form.width(), 477);
        // From top to bottom the window is the title, the 165 pixel picture and a 54 pixel
        // gradient strip, with no gaps between them. The title's height depends on the font, so it
        // is measured and not written as a number.
        QCOMPARE(p.height, 165 + p.titleHeight + 54);
        QCOMPARE(p.img, QRect(0, p.titleHeight, 477, 165));
        QCOMPARE(p.grad, QRect(0, p.height - 54, 477, 54));
        QCOMPARE(p.startLeft, 190);
        // The expressions here and below come to 99, 8 and 8 pixels.
        QCOMPARE(p.startFromBottom, 239 - 48 - 92);
        QCOMPARE(p.exitFromRight, 476 - 374 - 94);
        QCOMPARE(p.exitFromBottom, 239 - 193 - 38);
        QCOMPARE(p.siteFromBottom, 40);
        QCOMPARE(p.siteURLTop, p.siteTop);
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(form.minimumSize(), form.maximumSize());
    }

    void twoLineTitleMakesWindowTaller() {
        Placement one;
        {
            // The block destroys the first form before the title changes, so the two windows never
            // exist together.
            TfStart form;
            form.show();
            one = PlacementOf(form);
        }
        globals::SmallTitle = W("Справочник готовых формулировок для рабочих программ");
        TfStart form;
        form.show();
        const Placement two = PlacementOf(form);
        const int line = QFontMetrics(form.lblTitle->font()).lineSpacing();
        // Growth of at least one line spacing, with a pixel of slack, and of less than two means
        // that the title wrapped to exactly two lines.
        QVERIFY2(two.titleHeight >= one.titleHeight + line - 1,
                 qPrintable(QString("%1 -> %2").arg(one.titleHeight).arg(two.titleHeight)));
        QVERIFY(two.titleHeight < one.titleHeight + 2 * line);
        // The window grows by exactly what the title gained, so the picture and the strip keep
        // their heights.
        QCOMPARE(two.height - one.height, two.titleHeight - one.titleHeight);
        QCOMPARE(two.img.size(), QSize(477, 165));
        QCOMPARE(two.startLeft, one.startLeft);
        QCOMPARE(two.startFromBottom, one.startFromBottom);
        QCOMPARE(two.exitFromRight, one.exitFromRight);
        QCOMPARE(two.exitFromBottom, one.exitFromBottom);
        QCOMPARE(two.siteFromBottom, 40);
        QCOMPARE(two.siteURLTop, two.siteTop);
    }

    // The program is missing, so a key that starts shows the message; any other key shows
    // nothing and leaves the launcher open.
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("starts");
        QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
        // The keypad key arrives with KeypadModifier set, which must not count as a held modifier.
        // Shift with the same key must still be refused.
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
        QTest::newRow("Shift+Enter")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Enter")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
        QTest::newRow("Alt+Enter")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier) << false;
        QTest::newRow("Shift+keypad Enter")
            << int(Qt::Key_Enter) << (Qt::ShiftModifier | Qt::KeypadModifier) << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << false;
        QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << false;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, starts);
        globals::Program = "absent";
        TfStart form;
        form.show();
        // Key events and focusWidget depend on an active window, so the test waits for activation
        // before it asks for the focus.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // No control takes the focus: the keys reach the window itself.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
        QCOMPARE(target, &form);
        QTest::keyClick(target, Qt::Key(key), modifiers);
        // The message box stands for a start attempt: exactly one for a starting key, none for the
        // others.
        QCOMPARE(boxes.size(), starts ? 1u : 0u);
        QVERIFY(form.isVisible());
    }

    void missingProgram_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("absent file") << "kavrel";
        // Both this row and the next lead to a folder that exists, so checking only that the path
        // exists would not be enough.
        QTest::newRow("empty Program: the folder itself") << "";
        QTest::newRow("a folder") << "Help";
    }
    void missingProgram() {
        QFETCH(QString, program);
        QVERIFY(QDir().mkpath(ProjectFolder() + "Help"));
        globals::Program = codec::FromQt(program);
        TfStart form;
        form.show();
        form.btnStart->click();
        // The count is checked first because a failure returns here, before boxes[0] could read an
        // empty vector.
        QCOMPARE(boxes.size(), 1u);
        QCOMPARE(boxes[0].caption, QString("Информация"));
        QCOMPARE(boxes[0].text, "Файл для запуска не найден!\r\n" + ProjectFolder() + program);
        QCOMPARE(boxes[0].icon, msg::Icon::Information);
        QCOMPARE(boxes[0].buttons, msg::Buttons::Ok);
        QCOMPARE(boxes[0].okText, QString("OK"));
        QVERIFY(form.isVisible());
    }

    // The program's name is only ever a file name: characters a shell would act on start the
    // file of that name and nothing else.
    void startRunsProgramAndCloses_data() {
        // Each name after the first two would make a shell run touch if the name reached it as a
        // command line, which would leave a file called injected.
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << "kavrel";
        QTest::newRow("Cyrillic and a blank") << "справочник 2.sh";
        QTest::newRow("semicolon") << "run;touch injected";
        QTest::newRow("command substitution") << "$(touch injected)";
        QTest::newRow("quotes and ampersand") << "a'b\"c&touch injected";
    }
    void startRunsProgramAndCloses() {
        QFETCH(QString, program);
        const QString path = WriteProgram(program);
        QVERIFY(!path.isEmpty());
        globals::Program = codec::FromQt(program);
        // A shell would run its commands in the current folder: make it one the test watches.
        QVERIFY(QDir::setCurrent(dir->path()));
        TfStart form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_Return);
        QVERIFY(!form.isVisible());
        QVERIFY(boxes.empty());
        QFile marker(ProjectFolder() + "marker");
        // The program runs on its own, so the test has to wait for it. The shell creates the
        // marker empty before printf fills it, hence the check on the size as well.
        QTRY_VERIFY_WITH_TIMEOUT(marker.exists() && marker.size() > 0, 10000);
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(marker.readAll()), path);
        // Both folders are checked, since a stray command could have run in the current folder or
        // beside the program.
        QVERIFY(!QFile::exists(dir->path() + "/injected"));
        QVERIFY(!QFile::exists(ProjectFolder() + "injected"));
    }

    void exitCloses() {
        TfStart form;
        form.show();
        QTest::mouseClick(form.btnExit, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        // Leaving through the button asks no question and reports nothing.
        QVERIFY(boxes.empty());
    }

    void siteLabelOpensProductLink() {
        TfStart form;
        form.show();
        QTest::mouseClick(form.lblSiteURL, Qt::LeftButton);
        // The click opens the product address from URL with the product parameters added, not the
        // shorter site address shown on the label.
        QCOMPARE(opened, QStringList{"http://www.kirven.ru/talver-gem/?r1=product&r2=dir"});
        QTest::mouseClick(form.lblSite, Qt::LeftButton);
        // The caption beside the address is plain text: clicking it adds nothing to the list.
        QCOMPARE(opened.size(), 1);
        QVERIFY(form.isVisible());
    }
};

KV_QTEST(TestStart)
#include "test_ufStart.moc"
