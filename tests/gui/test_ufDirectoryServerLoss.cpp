// A server that goes away while the window is open and comes back: the user hears what happened
// and may reconnect, nothing is written half way, and the window goes on where it was. The test
// runs a server of its own, since it stops it.
#include "QtTestMain.h"
#include "TestDatabase.h"
#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "uDB.h"
#include "uDirectoryWatcher.h"
#include "uGlobals.h"
#include "uVTVUtils.h"
#include "udmDB.h"
#include "udmRes.h"
#include "ufDirectory.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The settings the server script wrote (server.env: "export NAME=value" lines).
std::map<std::string, std::string> ReadEnv(const QString& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path.toStdString());
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (line.rfind("export ", 0) != 0 || eq == std::string::npos) continue;
        values[line.substr(7, eq - 7)] = line.substr(eq + 1);
    }
    return values;
}

bool Listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

} // namespace

class TestServerLoss : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::map<std::string, std::string> env;
    QProcess restarted;
    QStringList boxes;
    msg::Result answer = msg::Result::Cancel;

    QString ServerDir() const { return dir.filePath(QStringLiteral("server")); }
    int Port() const {
        const std::string& server = env.at("KAVREL_TEST_SERVER");
        return std::stoi(server.substr(server.find('/') + 1));
    }
    void StopServer() {
        std::ifstream pidFile((ServerDir() + "/firebird.pid").toStdString());
        int pid = 0;
        pidFile >> pid;
        // Gone at once, as a server that crashes or loses its network: a server asked to stop
        // may wait for its clients.
        if (restarted.state() != QProcess::NotRunning) {
            restarted.kill();
            QVERIFY(restarted.waitForFinished(10000));
        } else {
            QVERIFY(pid > 0);
            QProcess::execute(QStringLiteral("kill"),
                              {QStringLiteral("-KILL"), QString::number(pid)});
        }
        QTRY_VERIFY_WITH_TIMEOUT(!Listening(Port()), 10000);
    }
    // The same server again, on its port and with its files.
    void StartServerAgain() {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("FIREBIRD"), ServerDir());
        e.insert(QStringLiteral("FIREBIRD_LOCK"), ServerDir() + "/lock");
        restarted.setProcessEnvironment(e);
        restarted.setStandardOutputFile(QProcess::nullDevice());
        restarted.setStandardErrorFile(QProcess::nullDevice());
        restarted.start(QStringLiteral("/usr/sbin/firebird"), {});
        QVERIFY(restarted.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Listening(Port()), 10000);
    }

private slots:
    void initTestCase() {
        QCOMPARE(QProcess::execute(QStringLiteral("bash"), {QStringLiteral(KAVREL_FIREBIRD_SERVER),
                                                            QStringLiteral("start"), ServerDir()}),
                 0);
        env = ReadEnv(ServerDir() + "/server.env");
        QVERIFY(env.count("KAVREL_TEST_SERVER"));
    }
    void cleanupTestCase() {
        if (restarted.state() != QProcess::NotRunning) {
            restarted.terminate();
            if (!restarted.waitForFinished(10000)) {
                restarted.kill();
                restarted.waitForFinished();
            }
        }
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(KAVREL_FIREBIRD_SERVER),
                                                   QStringLiteral("stop"), ServerDir()});
    }

    // A team's database on the server, made as its administrator would; its address.
    std::string CreateTeamDatabase(const std::string& name) {
        const std::string address =
            env.at("KAVREL_TEST_SERVER") + ":" + env.at("KAVREL_TEST_SERVER_DIR") + "/" + name;
        QProcess create;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        e.insert(QStringLiteral("ISC_PASSWORD"),
                 QString::fromStdString(env.at("KAVREL_TEST_SYSDBA_PASSWORD")));
        create.setProcessEnvironment(e);
        create.start(QStringLiteral(KAVREL_SERVER_DB),
                     {QStringLiteral("create"), QString::fromStdString(address),
                      QString::fromStdString(env.at("KAVREL_TEST_USER"))});
        [&] {
            QVERIFY(create.waitForFinished(60000));
            QCOMPARE(create.exitCode(), 0);
        }();
        return address;
    }
    // The module's connection as the program opens it, made the commands' one.
    void OpenAsTheProgram(TdmDB& module, const std::string& address) {
        QString error;
        QVERIFY2(module.Open(address, env.at("KAVREL_TEST_USER"), env.at("KAVREL_TEST_PASSWORD"),
                             "KAVREL_USER", error),
                 qPrintable(error));
        AssignDatabase(&module.DB);
    }
    // The title of the window's first row; empty while it shows none.
    static std::string FirstTitle(TfDirectory& window) {
        const TDirectoryList& items = window.Folder().Items();
        return items.Count() > 0 ? items.Items(0)->Title : std::string();
    }
    // A change another user commits over a connection of their own.
    void CommitAsAnotherUser(const std::string& address, const std::string& sql) {
        fb::Attachment another;
        QString error;
        QVERIFY2(TdmDB::OpenDirectory(another, address, env.at("KAVREL_TEST_USER"),
                                      env.at("KAVREL_TEST_PASSWORD"), "KAVREL_USER", error),
                 qPrintable(error));
        TestDatabase::Run(another, sql);
        another.Close();
    }

    void serverGoneAndBack() {
        const std::string address = CreateTeamDatabase("team.fdb");
        globals::ResetSettings();
        globals::IsFirstStart = false;
        msg::SetAnswerHook([this](const msg::Box& box) {
            boxes << box.text;
            return answer;
        });
        TdmDB module;
        OpenAsTheProgram(module, address);
        TdmRes res;
        {
            fb::Transaction tr(&module.DB);
            tr.Params() = WriteTransactionParams();
            fb::Query q(&module.DB, &tr);
            q.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, kind) VALUES "
                     "(GEN_ID(gen_directory_id, 1), 0, 0, 'Kept', 1)");
            tr.StartTransaction();
            q.ExecSQL();
            tr.Commit();
        }
        TfDirectory window(std::make_unique<TDirectoryFolder>(module.DB, &module.trDirectoryRead));
        QVERIFY(TfDirectory::OpenDirectory());
        window.ListenForChanges();
        QVERIFY(window.windowTitle().contains(QStringLiteral("team.fdb")));

        StopServer();
        // The user tries to work on: told the connection is lost, offered to reconnect.
        answer = msg::Result::Cancel;
        QVERIFY(!window.ReloadFolder(0, 0));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("Связь с сервером базы данных потеряна")),
                 qPrintable(boxes[0]));
        // Reconnecting while the server is still away: told so, the window stays.
        boxes.clear();
        QVERIFY(!window.ReconnectDatabase());
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].contains(QStringLiteral("Нет связи с сервером базы данных")));

        StartServerAgain();
        boxes.clear();
        answer = msg::Result::Ok;
        // The next failure offers to reconnect; yes brings the directory back.
        QVERIFY(!window.ReloadFolder(0, 0));
        QVERIFY2(boxes.size() == 1, qPrintable(boxes.join("\n---\n")));
        QCOMPARE(window.Folder().Items().Count(), 1);
        QCOMPARE(window.Folder().Items().Items(0)->Title, std::string("Kept"));
        // News of other users' changes come again after the reconnect.
        CommitAsAnotherUser(address, "UPDATE directory SET title = 'Changed' WHERE title = 'Kept'");
        QTRY_COMPARE_WITH_TIMEOUT(window.Folder().Items().Items(0)->Title, std::string("Changed"),
                                  2000);
        window.StopListening();
        msg::SetAnswerHook(nullptr);
        AssignDatabase(nullptr);
    }

    // A window nobody uses while the server restarts: it notices by itself, opens its
    // connections again without asking, and other users' changes show again. While the server
    // stays away it says so once.
    void anIdleWindowHearsAgainAfterARestart() {
        const std::string address = CreateTeamDatabase("idle.fdb");
        globals::ResetSettings();
        globals::IsFirstStart = false;
        boxes.clear();
        msg::SetAnswerHook([this](const msg::Box& box) {
            boxes << box.text;
            return msg::Result::Cancel;
        });
        TDirectoryChangeListener::SetCheckInterval(std::chrono::milliseconds(300));
        TdmDB module;
        OpenAsTheProgram(module, address);
        TdmRes res;
        TestDatabase::Run(module.DB,
                          "INSERT INTO directory (idd, id_parent, order_position, title, kind) "
                          "VALUES (GEN_ID(gen_directory_id, 1), 0, 0, 'Kept', 0)");
        TfDirectory window(std::make_unique<TDirectoryFolder>(module.DB, &module.trDirectoryRead));
        QVERIFY(TfDirectory::OpenDirectory());
        auto* watcher = window.findChild<TDirectoryWatcher*>();
        QVERIFY(watcher);
        QSignalSpy lost(watcher, &TDirectoryWatcher::NewsLost);
        window.ListenForChanges();
        // The listener is heard once the first change of another user shows.
        CommitAsAnotherUser(address, "UPDATE directory SET title = 'First' WHERE title = 'Kept'");
        QTRY_COMPARE_WITH_TIMEOUT(FirstTitle(window), std::string("First"), 10000);

        StopServer();
        StartServerAgain();
        CommitAsAnotherUser(address, "UPDATE directory SET title = 'Second' WHERE title = 'First'");
        QTRY_COMPARE_WITH_TIMEOUT(FirstTitle(window), std::string("Second"), 30000);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join("\n---\n")));
        QVERIFY(module.IsOpen());

        // Away for a while: told once, in the status bar, however many times it looked.
        StopServer();
        QTRY_VERIFY_WITH_TIMEOUT(lost.count() > 0, 30000);
        QTest::qWait(1500);
        QCOMPARE(lost.count(), 1);
        QVERIFY2(window.Bars.lblFilter->text().contains(QStringLiteral("Нет связи с сервером")),
                 qPrintable(window.Bars.lblFilter->text()));
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join("\n---\n")));
        StartServerAgain();
        CommitAsAnotherUser(address, "UPDATE directory SET title = 'Third' WHERE title = 'Second'");
        QTRY_COMPARE_WITH_TIMEOUT(FirstTitle(window), std::string("Third"), 30000);
        window.StopListening();
        TDirectoryChangeListener::SetCheckInterval(std::chrono::seconds(3));
        msg::SetAnswerHook(nullptr);
        AssignDatabase(nullptr);
    }
};

KV_QTEST(TestServerLoss)
#include "test_ufDirectoryServerLoss.moc"
