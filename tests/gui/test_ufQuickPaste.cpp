// The quick paste on a real database, on a display that cannot type into other programs (as a
// Wayland session): finding, the records used lately, what goes to the clipboard and what the
// window says, Escape, a change of the directory, and the requests of `kavrel --quick-paste`.
#include "FieldsAnswerer.h"
#include "QtTestMain.h"
#include "TestDatabase.h"
#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "uDirectorySession.h"
#include "uGlobals.h"
#include "uQuickPaste.h"
#include "ufQuickPaste.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <sys/stat.h>

namespace {

std::string W(const char* utf8) {
    return std::string(utf8);
}

} // namespace

class TestQuickPaste : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<fb::Transaction> read;
    // The directory the quick paste searches, as the directory window opens it.
    std::unique_ptr<TDirectorySession> session;
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<TQuickPaste> paste;
    QTemporaryDir runtime;
    QStringList boxes;
    int maths = 0;
    int equations = 0;
    int inequalities = 0;
    int lesson = 0;

    TfQuickPaste* Window() const { return paste->Window(); }
    QLineEdit* Field() const { return Window()->Field(); }
    QListView* Found() const { return Window()->Results(); }

    void Type(const QString& text) {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, Field(), Qt::Key(ch.toUpper().unicode()), QString(ch),
                                Qt::NoModifier);
        QTRY_VERIFY(Window()->Shown() >= 0);
    }
    QStringList Titles() const {
        QStringList titles;
        for (int row = 0; row < Found()->model()->rowCount(); ++row)
            titles << Found()->model()->index(row, 0).data().toString();
        return titles;
    }
    void OpenAndWait() {
        paste->Open();
        QVERIFY(Window()->isVisible());
        QTRY_VERIFY(Window()->Shown() >= 0);
    }

private slots:
    void init() {
        globals::ResetSettings();
        boxes.clear();
        msg::SetAnswerHook([this](const msg::Box& box) {
            boxes << box.text;
            return msg::Result::Ok;
        });
        // A folder of the test's own for the socket, as a session's runtime folder is.
        QVERIFY(runtime.isValid());
        chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("DISPLAY", ":quick-paste-test");
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        db = std::make_unique<TestDatabase>();
        maths = db->AddRecord(0, W("Математика"), true, 0);
        equations = db->AddRecord(maths, W("Решение уравнений"), false, 100,
                                  W("Первая строка.\r\nКвадратные уравнения и ёлочка."));
        inequalities = db->AddRecord(maths, W("Неравенства"), false, 200);
        lesson = db->AddRecord(0, W("Урок решения задач"), false, 100);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        read = std::make_unique<fb::Transaction>(&db->DB());
        read->Params() = ReadTransactionParams();
        session = std::make_unique<TDirectorySession>(
            std::make_unique<TDirectoryFolder>(db->DB(), read.get()));
        owner = std::make_unique<QWidget>();
        paste = std::make_unique<TQuickPaste>(owner.get(), *session);
    }
    void cleanup() {
        paste.reset();
        owner.reset();
        session.reset();
        read.reset();
        db.reset();
        msg::SetAnswerHook(nullptr);
    }

    void wordsFindAsTheDirectorySearchFinds() {
        OpenAndWait();
        QAbstractItemModelTester tester(Found()->model());
        QVERIFY(Field()->hasFocus());
        QCOMPARE(Field()->text(), QString());
        // Every word, case and Ё ignored, in the title or the description.
        Type(QStringLiteral("РЕШЕН елоч"));
        QCOMPARE(Titles(), QStringList{QStringLiteral("Решение уравнений")});
        Field()->clear();
        Type(QStringLiteral("решен"));
        // In the search's order: the top level's records before those of a folder.
        QCOMPARE(Titles(), (QStringList{QStringLiteral("Урок решения задач"),
                                        QStringLiteral("Решение уравнений")}));
        Field()->clear();
        Type(QStringLiteral("нет такого"));
        QCOMPARE(Titles(), QStringList());
        QCOMPARE(Window()->Note()->text(), QStringLiteral("Ничего не найдено"));
        // Nothing was chosen: no box, the clipboard as it was.
        QVERIFY(boxes.isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void enterPutsTheTitleOnTheClipboardAndSaysToPasteWhereKeysCannotBeTyped() {
        QSignalSpy pasted(paste.get(), &TQuickPaste::Pasted);
        OpenAndWait();
        Type(QStringLiteral("решен"));
        QTest::keyClick(Field(), Qt::Key_Down);
        QTest::keyClick(Field(), Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Решение уравнений"));
        QCOMPARE(pasted.count(), 1);
        QCOMPARE(pasted.at(0).at(0).value<std::string>(), W("Решение уравнений"));
        QCOMPARE(globals::QuickPasteRecent, std::to_string(equations));
        QCOMPARE(Window()->Note()->text(),
                 QStringLiteral("Текст в буфере обмена: нажмите Ctrl+V там, куда его нужно "
                                "вставить."));
        QVERIFY(Window()->isVisible());
        // Any key closes it; the window closes by itself after a while too.
        QTest::keyClick(Field(), Qt::Key_X);
        QVERIFY(!Window()->isVisible());
        OpenAndWait();
        Type(QStringLiteral("неравен"));
        QTest::keyClick(Field(), Qt::Key_Enter);
        QTRY_VERIFY_WITH_TIMEOUT(!Window()->isVisible(), 5000);
        QCOMPARE(globals::QuickPasteRecent,
                 std::to_string(inequalities) + "," + std::to_string(equations));
    }

    void shiftEnterPastesTheDescriptionWithTheLineBreaksOfThisDesktop() {
        QSignalSpy pasted(paste.get(), &TQuickPaste::Pasted);
        OpenAndWait();
        Type(QStringLiteral("квадратные"));
        QTest::keyClick(Field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Первая строка.\nКвадратные уравнения и ёлочка."));
        QCOMPARE(pasted.count(), 1);
        // A record without a description: nothing to paste, the window stays for another choice.
        QTest::keyClick(Field(), Qt::Key_X);
        OpenAndWait();
        Type(QStringLiteral("неравен"));
        QTest::keyClick(Field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(Window()->Note()->text(), QStringLiteral("У этой записи нет описания."));
        QCOMPARE(pasted.count(), 1);
        QVERIFY(Window()->isVisible());
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Первая строка.\nКвадратные уравнения и ёлочка."));
    }

    void anEmptyFieldListsTheRecordsUsedLatelyNewestFirst() {
        // Kept in the settings from the last run; an Id no longer found is left out.
        globals::QuickPasteRecent = std::to_string(lesson) + ",999999," + std::to_string(equations);
        paste = std::make_unique<TQuickPaste>(owner.get(), *session);
        OpenAndWait();
        QCOMPARE(Titles(), (QStringList{QStringLiteral("Урок решения задач"),
                                        QStringLiteral("Решение уравнений")}));
        QCOMPARE(Found()->currentIndex().row(), 0);
        QTest::keyClick(Field(), Qt::Key_Down);
        QTest::keyClick(Field(), Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Решение уравнений"));
        QCOMPARE(globals::QuickPasteRecent,
                 std::to_string(equations) + "," + std::to_string(lesson) + ",999999");
        QTest::keyClick(Field(), Qt::Key_X);
        OpenAndWait();
        QCOMPARE(Titles(), (QStringList{QStringLiteral("Решение уравнений"),
                                        QStringLiteral("Урок решения задач")}));
        // Typing and taking the words back shows them again.
        Type(QStringLiteral("мат"));
        QCOMPARE(Titles(), QStringList{QStringLiteral("Математика")});
        Field()->clear();
        QTRY_COMPARE(Titles().size(), 2);

        // Another database: its Ids are other records.
        QTest::keyClick(Field(), Qt::Key_Escape);
        globals::Database = "server:/other.fdb";
        OpenAndWait();
        QCOMPARE(Titles(), QStringList());
        QCOMPARE(globals::QuickPasteRecent, std::string());
    }

    void escapeClosesAndPastesNothing() {
        QSignalSpy pasted(paste.get(), &TQuickPaste::Pasted);
        OpenAndWait();
        Type(QStringLiteral("решен"));
        QTest::keyClick(Field(), Qt::Key_Escape);
        QVERIFY(!Window()->isVisible());
        QCOMPARE(pasted.count(), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(globals::QuickPasteRecent, std::string());
    }

    // A wording with fields: its values asked before it goes out, the record kept as it is;
    // Escape there pastes nothing and closes the quick paste as its own Escape does.
    void fieldsAreAskedBeforeThePaste() {
        db->AddRecord(0, W("Тема для {{класс}} класса"), false, 200);
        session->DirectoryChanged();
        FieldsAnswerer answerer;
        answerer.Answers.push_back(
            {[](TfKvFields& d) { d.findChild<QLineEdit*>("field0")->setText("8В"); },
             Qt::Key_Return});
        QSignalSpy pasted(paste.get(), &TQuickPaste::Pasted);
        OpenAndWait();
        Type(QStringLiteral("тема для"));
        QTest::keyClick(Field(), Qt::Key_Return);
        QTRY_COMPARE(pasted.count(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Тема для 8В класса"));
        QCOMPARE(pasted.at(0).at(0).value<std::string>(), W("Тема для 8В класса"));
        QTest::keyClick(Field(), Qt::Key_X);
        OpenAndWait();
        answerer.Answers.push_back({nullptr, Qt::Key_Escape});
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        Type(QStringLiteral("тема для"));
        QTest::keyClick(Field(), Qt::Key_Return);
        QCOMPARE(answerer.Offered, (QStringList{"", "8В"}));
        QVERIFY(!Window()->isVisible());
        QCOMPARE(pasted.count(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void aChangeOfTheDirectoryIsFoundOnceTheSessionIsTold() {
        OpenAndWait();
        Type(QStringLiteral("дроби"));
        QCOMPARE(Titles(), QStringList());
        db->AddRecord(maths, W("Дроби"), false, 300);
        session->DirectoryChanged();
        QTRY_COMPARE(Titles(), QStringList{QStringLiteral("Дроби")});
    }

    void requestsOfKavrelQuickPasteOpenTheWindowOfTheRunningCopy() {
        paste->Start();
        // Nothing to tell on a display that has no combination to take.
        QVERIFY(boxes.isEmpty());
        const QString name = TQuickPaste::ServerName();
        QVERIFY(name.startsWith(runtime.path() + QStringLiteral("/")));
        // The user's own socket only.
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(name).constData(), &info), 0);
        QCOMPARE(info.st_mode & 077, 0u);

        // Not a request: refused, nothing opens.
        QLocalSocket stranger;
        stranger.connectToServer(name);
        QVERIFY(stranger.waitForConnected(1000));
        stranger.write("open sesame\n");
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QVERIFY(!Window()->isVisible());

        // The request runs as its own program would, waiting on the socket, beside this loop.
        std::future<int> request =
            std::async(std::launch::async, [] { return TQuickPaste::Request(); });
        QTRY_VERIFY(Window()->isVisible());
        QTRY_VERIFY(request.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QCOMPARE(request.get(), 0);
        QTRY_VERIFY(Window()->Shown() >= 0);

        // A second copy leaves the socket to the first.
        TQuickPaste second(owner.get(), *session);
        second.Start();
        QVERIFY(QFile::exists(name));
        QLocalSocket again;
        again.connectToServer(name);
        QVERIFY(again.waitForConnected(1000));
    }

    void noPrivateFolderForTheSocketFallsBackToOneOfTheUsersOwn() {
        QTemporaryDir open;
        chmod(QFile::encodeName(open.path()).constData(), 0755);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
        const QString name = TQuickPaste::ServerName();
        QCOMPARE(name, QDir::tempPath() + QStringLiteral("/kavrel-") + QString::number(getuid()) +
                           QStringLiteral("/kavrel-quick-paste-_quick-paste-test"));
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(QFileInfo(name).path()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
    }

    // A connection that sends no request, or only the start of one, is not kept open.
    void idleConnectionsAreClosed() {
        paste->Start();
        const QString name = TQuickPaste::ServerName();
        for (const QByteArray& sent : {QByteArray(), QByteArray("quick-pa")}) {
            QLocalSocket idle;
            idle.connectToServer(name);
            QVERIFY(idle.waitForConnected(1000));
            if (!sent.isEmpty()) {
                idle.write(sent);
                QVERIFY(idle.waitForBytesWritten(1000));
            }
            QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QLocalSocket::UnconnectedState, 15000);
        }
        // The requests still come through.
        std::future<int> request =
            std::async(std::launch::async, [] { return TQuickPaste::Request(); });
        QTRY_VERIFY(Window()->isVisible());
        QTRY_VERIFY(request.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QCOMPARE(request.get(), 0);
    }

    // Without a runtime folder the socket's folder is in the temporary folder: one that another
    // user prepared there is never used, and the user is told which and why.
    void aSocketFolderPreparedByAnotherUserIsRefusedAndNamed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("another user's folder") << "other"
                                               << "Папка принадлежит другому пользователю.";
        QTest::newRow("a folder open to all") << "open"
                                              << "Доступ к папке открыт другим пользователям.";
        QTest::newRow("a link to another folder")
            << "link"
            << "На месте папки находится символическая ссылка.";
    }
    void aSocketFolderPreparedByAnotherUserIsRefusedAndNamed() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        if (kind == "other" && geteuid() != 0) QSKIP("only root can give a folder away");
        QTemporaryDir shared;
        chmod(QFile::encodeName(shared.path()).constData(), 01777);
        const QString folder = shared.path() + "/kavrel-" + QString::number(getuid());
        const QByteArray path = QFile::encodeName(folder);
        const QString target = shared.path() + "/theirs";
        if (kind == "other") {
            QCOMPARE(mkdir(path.constData(), 0700), 0);
            QCOMPARE(chown(path.constData(), 65534, 65534), 0);
        } else if (kind == "open") {
            QCOMPARE(mkdir(path.constData(), 0777), 0);
            QCOMPARE(chmod(path.constData(), 0777), 0);
        } else {
            QCOMPARE(mkdir(QFile::encodeName(target).constData(), 0777), 0);
            QCOMPARE(symlink(QFile::encodeName(target).constData(), path.constData()), 0);
        }
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        privatefolder::TCheck refused;
        const QString name = TQuickPaste::ServerName(&refused);
        paste->Start();
        qunsetenv("TMPDIR");
        QVERIFY(name.isEmpty());
        QCOMPARE(QString::fromStdString(refused.Path), folder);
        QTRY_COMPARE(boxes.size(), 1);
        const QStringList lines = boxes[0].split(QStringLiteral("\r\n"));
        QVERIFY2(lines.size() >= 3, qPrintable(boxes[0]));
        QVERIFY2(lines[0].contains(QStringLiteral("kavrel --quick-paste")), qPrintable(lines[0]));
        QCOMPARE(lines[1], folder);
        QCOMPARE(lines[2], cause);
        // Nothing was put into it, nor where its link leads.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 QStringList());
        if (kind != "link")
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                     QStringList());
    }
};

KV_QTEST(TestQuickPaste)
#include "test_ufQuickPaste.moc"
