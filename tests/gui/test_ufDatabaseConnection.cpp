// The connection dialog against the private test server: a connection that works is kept in the
// settings file (never its password); each failure says in Russian what went wrong.
#include "QtTestMain.h"
#include "TestDatabase.h"
#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "uDBConnection.h"
#include "uDBDirectory.h"
#include "uDirectoryFolder.h"
#include "uGlobals.h"
#include "udmDB.h"
#include "udmRes.h"
#include "ufDatabaseConnection.h"
#include "ufDirectory.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

class TestDatabaseConnection : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QStringList boxes;

    // Fills the dialog for a server database and presses its connect button.
    void Fill(TfDatabaseConnection& dialog, const TDatabaseLocation& location,
              const std::string& user, const std::string& password) {
        dialog.rbServer->setChecked(true);
        dialog.edHost->setText(QString::fromStdString(location.Host));
        dialog.edPort->setText(location.Port ? QString::number(location.Port) : QString());
        dialog.edPath->setText(QString::fromStdString(location.Path));
        dialog.edUser->setText(QString::fromStdString(user));
        dialog.edPassword->setText(QString::fromStdString(password));
    }

private slots:
    void initTestCase() {
        QVERIFY(TestDatabase::OnServer());
        // Firebird's own settings would take the place of what the dialog is given.
        unsetenv("ISC_USER");
        unsetenv("ISC_PASSWORD");
        // No desktop keyring here: a password to remember has nowhere to go.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("DISPLAY");
    }
    void init() {
        boxes.clear();
        msg::SetAnswerHook([this](const msg::Box& box) {
            boxes << box.text;
            return msg::Result::Ok;
        });
        globals::IniPath = dir.filePath("kavrel.ini").toStdString();
        std::ofstream(globals::IniPath, std::ios::binary) << "[Main]\r\nFontSize=12\r\n";
        globals::Database.clear();
        globals::DatabaseUser.clear();
        globals::DatabaseRole.clear();
    }
    void cleanup() { msg::SetAnswerHook(nullptr); }

    void serverConnectionIsKeptWithoutPassword() {
        TestDatabase db;
        const TDatabaseLocation location = ParseConnectionString(db.Address());
        QVERIFY(location.IsServer());
        const std::string password = Env("KAVREL_TEST_PASSWORD");
        TfDatabaseConnection dialog;
        Fill(dialog, location, Env("KAVREL_TEST_USER"), password);
        dialog.cbRememberPassword->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.FDatabase, db.Address());
        const std::string ini = ReadAll(globals::IniPath);
        QVERIFY(ini.find("Database=" + db.Address() + "\r\n") != std::string::npos);
        QVERIFY(ini.find("DatabaseUser=" + Env("KAVREL_TEST_USER") + "\r\n") != std::string::npos);
        QVERIFY(ini.find("DatabaseRole=KAVREL_USER\r\n") != std::string::npos);
        QVERIFY(ini.find("FontSize=12") != std::string::npos);
        QVERIFY(ini.find(password) == std::string::npos);
        // Without a keyring the user is told the password was not kept.
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].startsWith(QStringLiteral("Пароль не запомнен")));

        // The module opens what the dialog chose, and reads the directory there.
        TdmDB module;
        QString error;
        QVERIFY2(module.Open(dialog.FDatabase, dialog.FUser, dialog.FPassword, dialog.FRole, error),
                 qPrintable(error));
        QCOMPARE(module.Database(), db.Address());
    }

    void localFileNeedsNoServer() {
        TestDatabase db;
        globals::DBPath = db.Folder() + "/absent.fdb";
        TfDatabaseConnection dialog;
        dialog.rbLocal->setChecked(true);
        dialog.accept();
        QVERIFY(dialog.result() != QDialog::Accepted);
        QVERIFY(dialog.FailureText().startsWith(QStringLiteral("Отсутствет файл базы данных!")));
        QVERIFY(ReadAll(globals::IniPath).find("Database=") == std::string::npos);
    }

    // At start: a configured server with Firebird's own password setting opens without asking.
    void startOnServerWithPasswordSetting() {
        TestDatabase db;
        globals::Database = db.Address();
        globals::DatabaseUser = Env("KAVREL_TEST_USER");
        qputenv("ISC_PASSWORD", QByteArray::fromStdString(Env("KAVREL_TEST_PASSWORD")));
        TdmDB module;
        const bool connected = module.Connect();
        unsetenv("ISC_PASSWORD");
        QVERIFY(connected);
        QVERIFY(module.DB.Connected());
        QCOMPARE(module.Database(), db.Address());
        QVERIFY(boxes.isEmpty());
    }

    // At start: a server that cannot be reached opens the dialog with the reason; giving up
    // there ends the start.
    void startOnUnreachableServerAsks() {
        TestDatabase db;
        TDatabaseLocation location = ParseConnectionString(db.Address());
        location.Port = 1;
        globals::Database = ConnectionString(location);
        globals::DatabaseUser = Env("KAVREL_TEST_USER");
        qputenv("ISC_PASSWORD", QByteArray::fromStdString(Env("KAVREL_TEST_PASSWORD")));
        QString shown;
        QString host;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfDatabaseConnection*>(QApplication::activeModalWidget());
            if (!dialog) return;
            shown = dialog->FailureText();
            host = dialog->edHost->text() + "/" + dialog->edPort->text();
            dialog->reject();
        });
        TdmDB module;
        const bool connected = module.Connect();
        unsetenv("ISC_PASSWORD");
        QVERIFY(!connected);
        QVERIFY(!module.DB.Connected());
        QVERIFY2(shown.contains(QStringLiteral("Нет связи с сервером базы данных")),
                 qPrintable(shown));
        QCOMPARE(host, QString::fromStdString(location.Host) + "/1");
    }

    // Undo steps and the mark of a record to be moved belong to the directory they were made in:
    // the connection command that opens another one ends them, so that Ctrl+Z and Ctrl+V can
    // never act on another directory's records of the same Ids.
    void anotherDirectoryEndsTheUndoStepsAndTheCutMark() {
        // The local file, as the program opens it, with a record moved into a folder and another
        // marked to be moved.
        globals::DBPath = dir.filePath("local.fdb").toStdString();
        QVERIFY(TestDatabase::Create(globals::DBPath));
        TdmDB module;
        TdmRes res;
        QString error;
        QVERIFY2(module.Open({}, "", "", {}, error), qPrintable(error));
        AssignDatabase(&module.DB);
        TDirectory folder;
        folder.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
        folder.IsFolder = true;
        folder.Title = "F";
        QVERIFY(TDBDirectoryInsertCmd::Run(folder));
        TDirectory entry;
        entry.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
        entry.Title = "E";
        QVERIFY(TDBDirectoryInsertCmd::Run(entry));
        TfDirectory window(std::make_unique<TDirectoryFolder>(module.DB, &module.trDirectoryRead));
        QVERIFY(TfDirectory::OpenDirectory());
        QVERIFY(window.Editor().Move(entry.Id, folder.Id, DirectoryPlaceLast, "E", 0, 0).Done);
        window.Editor().Cut(folder.Id, "F");
        window.ActionListUpdate();
        QVERIFY(window.findChild<QAction*>("actUndo")->isEnabled());

        // The team's directory on the server, chosen in the connection dialog.
        TestDatabase server;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfDatabaseConnection*>(QApplication::activeModalWidget());
            if (!dialog) return;
            Fill(*dialog, ParseConnectionString(server.Address()), Env("KAVREL_TEST_USER"),
                 Env("KAVREL_TEST_PASSWORD"));
            dialog->accept();
        });
        window.actDatabaseConnectionExecute();
        QCOMPARE(module.Database(), server.Address());
        window.ActionListUpdate();
        QVERIFY(!window.Editor().CanUndo());
        QVERIFY(!window.Editor().CanRedo());
        QCOMPARE(window.Editor().CutId(), 0);
        QVERIFY(!window.findChild<QAction*>("actUndo")->isEnabled());
        QVERIFY(!window.findChild<QAction*>("actPaste")->isEnabled());
    }

    void failureSaysWhy_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("cause");
        QTest::newRow("wrong password") << "password"
                                        << "Сервер базы данных не принял имя пользователя или "
                                           "пароль.";
        QTest::newRow("no server there") << "port"
                                         << "Нет связи с сервером базы данных. Проверьте имя "
                                            "сервера и порт.";
        QTest::newRow("no such database") << "path"
                                          << "На сервере нет такой базы данных.";
        QTest::newRow("no rights") << "rights"
                                   << "У пользователя нет прав на работу со справочником в этой "
                                      "базе данных.";
    }
    void failureSaysWhy() {
        QFETCH(QString, what);
        QFETCH(QString, cause);
        TestDatabase db;
        TDatabaseLocation location = ParseConnectionString(db.Address());
        std::string user = Env("KAVREL_TEST_USER");
        std::string password = Env("KAVREL_TEST_PASSWORD");
        if (what == "password") password += "x";
        if (what == "port") location.Port = 1;
        if (what == "path") location.Path = db.Folder() + "/nothing.fdb";
        if (what == "rights") {
            // A user of the server whom nobody gave the program's role.
            user = "KAVREL_STRANGER";
            password = "stranger1";
            db.ExecAsOwner("CREATE OR ALTER USER KAVREL_STRANGER PASSWORD 'stranger1' USING "
                           "PLUGIN Srp");
        }
        TfDatabaseConnection dialog;
        Fill(dialog, location, user, password);
        dialog.accept();
        QVERIFY(dialog.result() != QDialog::Accepted);
        const QStringList lines = dialog.FailureText().split(QStringLiteral("\r\n"));
        QVERIFY2(lines.size() >= 3, qPrintable(dialog.FailureText()));
        QCOMPARE(lines[0], QStringLiteral("Не удается подключиться к базе данных!"));
        QCOMPARE(lines[1], QString::fromStdString(ConnectionString(location)));
        QCOMPARE(lines[2], cause);
        // Nothing is kept from a connection that failed.
        QVERIFY(ReadAll(globals::IniPath).find("Database") == std::string::npos);
        QVERIFY(globals::Database.empty());
    }
};

KV_QTEST(TestDatabaseConnection)
#include "test_ufDatabaseConnection.moc"
