// The About window: its texts from Global.ini, its links, and the keys that close it.
#include "QtTestMain.h"
#include "codec/Codec.h"
#include "gui/Shell.h"
#include "uGlobals.h"
#include "uVersion.h"
#include "ufAboutZUL.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Builds TfAboutZUL from settings held in globals and checks its texts, hints, geometry, links,
// closing keys and modal life. The form takes those settings while it is constructed, so a test
// writes them with WriteGlobalIni, or sets the globals itself, before it creates the form.
// Addresses the form opens arrive in the hook that init installs and are collected in one list,
// which the link tests compare with what they expect. After each test cleanup takes the hook away
// and puts the process-wide settings path back, so tests do not depend on their order.
class TestAbout : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The path in force before the first test. WriteGlobalIni points the global one into dir, and
    // cleanup puts this one back.
    std::string savedGlobalIniPath;
    // Addresses in the order they were opened; a repeated address is kept twice, so the list also
    // counts the clicks that worked.
    QStringList opened;

    // A Global.ini of the deployment (Windows-1251 bytes, CR LF) with these lines in "Main".
    void WriteGlobalIni(const QStringList& lines) {
        // The same file serves each test and is truncated, so no line of an earlier, longer
        // version stays in it. It is opened without the Text flag, which leaves the CR LF endings
        // as they are.
        QFile file(dir.path() + "/Global.ini");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        std::string text = "[Main]\r\n";
        for (const QString& line : lines)
            text += codec::ToWin1251Lossy(codec::FromQt(line)) + "\r\n";
        // The text is already encoded, one byte a letter, so its size is the number of bytes to
        // write.
        file.write(text.data(), qint64(text.size()));
        file.close();
        // The order matters: old values are dropped, then the path is set, then the settings are
        // loaded from it. No test here writes kavrel.ini, so the values under test come from
        // Global.ini.
        globals::ResetSettings();
        globals::GlobalIniPath = dir.path().toStdString() + "/Global.ini";
        globals::LoadSettings(dir.path().toStdString() + "/kavrel.ini");
    }
    static void Click(QWidget* widget) {
        // The centre is taken from rect(), which is in the widget's own coordinates as mouseClick
        // expects; geometry() would add the widget's offset in its parent.
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

private slots:
    void initTestCase() {
        // A failure here stops the whole class before its first test, since nearly everything
        // writes into dir.
        QVERIFY(dir.isValid());
        savedGlobalIniPath = globals::GlobalIniPath;
    }
    void init() {
        opened.clear();
        // Runs before each test and each data row. The hook captures this, so cleanup has to
        // remove it before the object goes.
        shell::SetOpenHook([this](const QString& address) { opened << address; });
    }
    void cleanup() {
        shell::SetOpenHook(nullptr);
        globals::ResetSettings();
        globals::GlobalIniPath = savedGlobalIniPath;
    }

    void textsAndHints() {
        // The bar in Title marks a break that the window title shows as a space. URL and SiteURL
        // differ on purpose, to tell the address in the hints from the one displayed.
        WriteGlobalIni({"Title=ТАЛВЕР-ГЕМ:|Справочник формулировок", "Type=ЗУЛ",
                        "URL=http://www.kirven.ru/talver-gem/", "ID=Dir",
                        "SiteURL=http://www.example.ru", "ContactEmail=help@example.ru",
                        "Credit1=Программирование: Иван Петров, 2011 г.",
                        "Credit2=Формулировки: Мария Иванова, 2011 г."});
        TfAboutZUL form;
        QCOMPARE(form.windowTitle(),
                 QStringLiteral("О программе. ТАЛВЕР-ГЕМ: Справочник формулировок"));
        // Type is put in quotes and the year follows it. The year does not come from the credits:
        // it is the same in the test that has no Global.ini.
        QCOMPARE(form.txtAppType->text(), QStringLiteral("\"ЗУЛ\", 2011 г."));
        QCOMPARE(form.lblSite->text(), QStringLiteral("Cайт:"));
        QCOMPARE(form.lblSite2->text(), QStringLiteral("Пишите:"));
        QCOMPARE(form.lblContact->text(), QStringLiteral("Мы ждем Ваших отзывов и \nпредложений."));
        // The label displays SiteURL, while the hints below hold URL, here still without the
        // product query that a click adds.
        QCOMPARE(form.lblSiteURL->text(), QStringLiteral("http://www.example.ru"));
        QCOMPARE(form.lblContactEmail->text(), QStringLiteral("help@example.ru"));
        QCOMPARE(form.lblCredit1->text(), QStringLiteral("Программирование: Иван Петров, 2011 г."));
        QCOMPARE(form.lblCredit2->text(), QStringLiteral("Формулировки: Мария Иванова, 2011 г."));
        QCOMPARE(form.lblSite->toolTip(),
                 QStringLiteral("Сайт программы: http://www.kirven.ru/talver-gem/"));
        QCOMPARE(form.imgLogo->toolTip(),
                 QStringLiteral("Перетий на сайт программы: http://www.kirven.ru/talver-gem/"));
        QCOMPARE(form.lblContactEmail->toolTip(),
                 QStringLiteral("Связаться с разработчиками: help@example.ru"));
        // The logo and the form have their final sizes straight after construction, before the
        // window is shown.
        QCOMPARE(form.imgLogo->pixmap().size(), QSize(295, 112));
        QCOMPARE(form.size(), QSize(605, 279));
    }

    void withoutGlobalIniTheDefaultsShow() {
        globals::ResetSettings();
        // This folder is never created and LoadSettings is not called, so the form sees just what
        // ResetSettings leaves.
        globals::GlobalIniPath = dir.path().toStdString() + "/missing/Global.ini";
        TfAboutZUL form;
        // With no title the fixed beginning stays, including its trailing space.
        QCOMPARE(form.windowTitle(), QStringLiteral("О программе. "));
        QCOMPARE(form.txtAppType->text(), QStringLiteral("\"ТАЛВЕР\", 2011 г."));
        // Only the presence of a default is checked, not its wording.
        QVERIFY(!form.lblSiteURL->text().isEmpty());
        QVERIFY(!form.lblContactEmail->text().isEmpty());
        // Without an address the product query alone is no web address: nothing opens.
        Click(form.lblSiteURL);
        QVERIFY(opened.isEmpty());
    }

    void everyControlFitsInThePanel() {
        WriteGlobalIni({"Title=ТАЛВЕР-ГЕМ:|Справочник формулировок", "Type=ТАЛВЕР"});
        TfAboutZUL form;
        // Goes over the labels found in the panel rather than a fixed list, so a label added later
        // is checked too, and named by its objectName when it fails.
        for (QLabel* label : form.pnl->findChildren<QLabel*>()) {
            QVERIFY2(form.pnl->rect().contains(label->geometry()), qPrintable(label->objectName()));
            // sizeHint is the room the text needs on its line. A label that wraps may ask for more
            // than its width, because it breaks the text instead of cutting it.
            QVERIFY2(label->sizeHint().width() <= label->width() || label->wordWrap(),
                     qPrintable(label->objectName()));
        }
    }

    void siteLink_data() {
        // The three rows are the three cases of the address: no query yet, so "?" begins one; a
        // query already there, so "&" continues it; a product query already there, so nothing is
        // added and its r2=gem is not replaced by the ID.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("without a query") << "http://www.kirven.ru/talver-gem/"
                                         << "http://www.kirven.ru/talver-gem/?r1=product&r2=dir";
        QTest::newRow("with a query") << "http://www.kirven.ru/?page=gem"
                                      << "http://www.kirven.ru/?page=gem&r1=product&r2=dir";
        QTest::newRow("already a product link") << "http://www.kirven.ru/?r1=product&r2=gem"
                                                << "http://www.kirven.ru/?r1=product&r2=gem";
    }
    void siteLink() {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        // The ID is given in capitals and expected as r2=dir, so this also checks that it is
        // lowered.
        WriteGlobalIni({"URL=" + url, "ID=DIR"});
        TfAboutZUL form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Click(form.lblSiteURL);
        Click(form.imgLogo);
        // The label and the logo lead to the same address, and each click opens it exactly once.
        QCOMPARE(opened, (QStringList{expected, expected}));
    }

    void mailLink() {
        // URL is set as well, so that the site caption clicked further down would have an address
        // to open if it were a link.
        WriteGlobalIni({"ContactEmail=help@example.ru", "URL=http://www.kirven.ru/"});
        TfAboutZUL form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Click(form.lblContactEmail);
        // The label holds the bare address; "mailto:" is added when it is opened.
        QCOMPARE(opened, QStringList{"mailto:help@example.ru"});
        // The texts around the links open nothing.
        opened.clear();
        Click(form.lblSite);
        Click(form.lblCredit1);
        Click(form.txtAppType);
        QVERIFY(opened.isEmpty());
    }

    // The user is told where the directory is kept, to back it up: the file of either layout
    // whole, a path too long for the line shortened in its middle with the hint holding it, or
    // the server's database.
    void databaseLocation_data() {
        // An empty database stands for a local file at path. An empty text means the shown line is
        // shortened, so its exact form is not compared; hint is exact in every row.
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        const QString file = QStringLiteral("Справочник хранится в файле: ");
        const QString home = "/home/ivanova/.local/share/kavrel/DB/DB.fdb";
        QTest::newRow("installed") << "" << home << file + home << file + home;
        QTest::newRow("portable") << "" << "/opt/Справочник/Project/DB/DB.fdb"
                                  << file + "/opt/Справочник/Project/DB/DB.fdb"
                                  << file + "/opt/Справочник/Project/DB/DB.fdb";
        // Comes to 138 characters: 6 for "/home/", three runs of 40 with two slashes between them,
        // and 10 for the file's end. Different letters in the runs show which part was cut out.
        const QString deep = "/home/" + QString(40, 'a') + "/" + QString(40, 'b') + "/" +
                             QString(40, 'c') + "/DB/DB.fdb";
        QTest::newRow("too long") << "" << deep << "" << file + deep;
        const QString server = QStringLiteral("Справочник хранится на сервере: ");
        // A local path is passed here too, to show that the server address takes precedence over
        // it.
        QTest::newRow("server") << "school/3051:/var/lib/firebird/kavrel.fdb" << home
                                << server + "school/3051:/var/lib/firebird/kavrel.fdb"
                                << server + "school/3051:/var/lib/firebird/kavrel.fdb";
    }
    void databaseLocation() {
        QFETCH(QString, database);
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        const std::string savedPath = globals::DBPath;
        // encodeName gives the bytes the file system uses for names, which matters for the row
        // with Cyrillic letters.
        globals::DBPath = QFile::encodeName(path).toStdString();
        globals::Database = database.toStdString();
        // The form reads the path during construction, so the global is put back right after it,
        // before any check that could leave the function early.
        TfAboutZUL form;
        globals::DBPath = savedPath;
        QCOMPARE(form.lblDatabase->toolTip(), hint);
        QVERIFY(form.pnl->rect().contains(form.lblDatabase->geometry()));
        QVERIFY(form.lblDatabase->sizeHint().width() <= form.lblDatabase->width());
        if (!text.isEmpty()) {
            QCOMPARE(form.lblDatabase->text(), text);
            return;
        }
        const QString shown = form.lblDatabase->text();
        // U+2026 is the single ellipsis character, not three dots. How many letters stay depends
        // on the font, so only both ends are checked: the start of the "a" run and the end of the
        // "c" run.
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.startsWith("Справочник хранится в файле: /home/aaa"));
        QVERIFY(shown.endsWith("c/DB/DB.fdb"));
    }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("closes");
        // Escape closes only without a modifier, and W only with Ctrl, so each key has rows that
        // must leave the window open.
        QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << true;
        QTest::newRow("Shift+Escape")
            << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Escape")
            << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << true;
        QTest::newRow("Alt+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::AltModifier) << false;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, closes);
        // The form is on the stack, so closing it only hides it and isVisible() can still be asked
        // afterwards.
        TfAboutZUL form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::keyClick(&form, Qt::Key(key), modifiers);
        QCOMPARE(form.isVisible(), !closes);
    }

    void shownModallyAndFreedOnClose() {
        bool sawWindow = false;
        // ShowModalForm blocks until the window closes, so the timer is set first and fires inside
        // the modal event loop. Escape goes to whatever modal window is found, even one of the
        // wrong type, since otherwise the test would hang.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            sawWindow = qobject_cast<TfAboutZUL*>(modal) != nullptr;
            if (modal) QTest::keyClick(modal, Qt::Key_Escape);
        });
        TfSimpleForm::ShowModalForm<TfAboutZUL>();
        QVERIFY(sawWindow);
        // topLevelWidgets lists hidden widgets too, so a form that was closed but not deleted
        // would be found here.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TfAboutZUL*>(widget));
    }

    // The version is the package's: the project's own, as the build knows it; it sits beside the
    // product's family line without covering it.
    void showsTheVersion() {
        WriteGlobalIni({"Type=ЗУЛ"});
        TfAboutZUL form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QString version = QStringLiteral(KAVREL_VERSION);
        QVERIFY2(QRegularExpression("^\\d+\\.\\d+(\\.\\d+)?$").match(version).hasMatch(),
                 qPrintable(version));
        QCOMPARE(form.lblVersion->text(), "Версия " + version);
        QVERIFY(form.lblVersion->isVisible());
        QVERIFY(form.pnl->rect().contains(form.lblVersion->geometry()));
        // Where each label's text is drawn inside it.
        const auto textRect = [](QLabel* label) {
            // The labels' own rectangles may overlap while their texts do not. A right-aligned
            // text 80 wide in a label 200 wide, for example, takes only the last 80.
            return QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                       label->sizeHint(), label->geometry());
        };
        QVERIFY(!textRect(form.lblVersion).intersects(textRect(form.txtAppType)));
        QVERIFY(form.lblVersion->sizeHint().width() <= form.lblVersion->width());
    }

    // The links take the keyboard: Tab reaches them, Enter or Space opens them.
    void linksOpenFromTheKeyboard() {
        WriteGlobalIni({"URL=http://www.kirven.ru/talver-gem/", "ID=Dir",
                        "ContactEmail=help@example.ru"});
        TfAboutZUL form;
        form.show();
        // Without an active window there is no focus widget to send the first Tab to.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Tab goes to whichever widget has the focus at first, so this relies on the site link
        // coming next in the tab order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.lblSiteURL);
        QTest::keyClick(form.lblSiteURL, Qt::Key_Return);
        QTest::keyClick(form.lblSiteURL, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.lblContactEmail);
        QTest::keyClick(form.lblContactEmail, Qt::Key_Space);
        QCOMPARE(opened.size(), 2);
        // The start is enough here, as siteLink checks the query.
        QVERIFY(opened[0].startsWith("http://www.kirven.ru/talver-gem/"));
        QCOMPARE(opened[1], QString("mailto:help@example.ru"));
    }
};

KV_QTEST(TestAbout)
#include "test_ufAboutZUL.moc"
