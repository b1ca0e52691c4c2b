// A server that takes the connection and then answers nothing (a relay on 127.0.0.1 that stops
// forwarding stands for the network that died under it): the window is never held for good, the
// user hears that the server does not answer and may reconnect, and the end signals still end
// the program at once.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"
#include "Relay.h"
#include "firebird/Waits.h"
#include "gui/EndSignals.h"
#include "udmDB.h"
#include "ufDatabaseConnection.h"

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The short limit the tests wait under; the program's own is a few seconds.
constexpr std::chrono::milliseconds TestAnswerLimit{1500};

} // namespace

class TestSilentServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TRelay> relay;
    std::unique_ptr<TdmDB> module;
    std::unique_ptr<TdmRes> res;
    std::unique_ptr<TfDirectory> window;
    QStringList boxes;
    msg::Result answer = msg::Result::Cancel;

    // The test's database as reached through the relay.
    std::string RelayedAddress() const {
        const std::string& address = db->Address();
        return relay->Address(address.substr(address.find(':') + 1));
    }
    void OpenWindow() {
        QString error;
        QVERIFY2(module->Open(RelayedAddress(), Env("KAVREL_TEST_USER"),
                              Env("KAVREL_TEST_PASSWORD"), globals::DefaultDatabaseRole, error),
                 qPrintable(error));
        AssignDatabase(&module->DB);
        window = std::make_unique<TfDirectory>(
            std::make_unique<TDirectoryFolder>(module->DB, &module->trDirectoryRead));
        QVERIFY(TfDirectory::OpenDirectory());
        QCOMPARE(window->Folder().Items().Count(), 1);
    }

private slots:
    void initTestCase() { QVERIFY(TestDatabase::OnServer()); }
    void init() {
        globals::ResetSettings();
        globals::IsFirstStart = false;
        fb::SetAnswerLimit(TestAnswerLimit);
        boxes.clear();
        msg::SetAnswerHook([this](const msg::Box& box) {
            boxes << box.text + "|" + box.okText;
            return answer;
        });
        db = std::make_unique<TestDatabase>();
        db->AddRecord(0, "Kept", false, 0);
        const std::string& server = Env("KAVREL_TEST_SERVER");
        relay = std::make_unique<TRelay>(std::stoi(server.substr(server.find('/') + 1)));
        module = std::make_unique<TdmDB>();
        res = std::make_unique<TdmRes>();
    }
    void cleanup() {
        window.reset();
        AssignDatabase(&db->DB());
        module.reset();
        res.reset();
        relay.reset();
        db.reset();
        msg::SetAnswerHook(nullptr);
    }

    // The folder is read over a link that went silent: the read is abandoned, the user is told
    // the server does not answer and offered to reconnect; once the link is back, reconnecting
    // brings the directory back.
    void aSilentServerIsAbandonedAndOffersToReconnect() {
        OpenWindow();
        relay->Hold(true);
        answer = msg::Result::Cancel;
        QVERIFY(!window->ReloadFolder(0, 0));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("Сервер базы данных не отвечает")),
                 qPrintable(boxes[0]));
        QVERIFY2(boxes[0].contains(QStringLiteral("Подключиться к серверу снова?")) &&
                     boxes[0].endsWith(QStringLiteral("|Подключиться")),
                 qPrintable(boxes[0]));

        relay->Hold(false);
        boxes.clear();
        QVERIFY(window->ReconnectDatabase());
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join("\n")));
        QCOMPARE(window->Folder().Items().Count(), 1);
        QCOMPARE(window->Folder().Items().Items(0)->Title, std::string("Kept"));
    }

    // At start, a configured server that takes the connection and never answers: the connection
    // dialog opens, after the limit and no later, saying the server does not answer.
    void aServerThatNeverAnswersAtStartOpensTheDialog() {
        relay->Hold(true);
        globals::Database = RelayedAddress();
        globals::DatabaseUser = Env("KAVREL_TEST_USER");
        qputenv("ISC_PASSWORD", QByteArray::fromStdString(Env("KAVREL_TEST_PASSWORD")));
        QString shown;
        qint64 openedAfter = -1;
        QElapsedTimer clock;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfDatabaseConnection*>(QApplication::activeModalWidget());
            if (!dialog) return;
            openedAfter = clock.elapsed();
            shown = dialog->FailureText();
            dialog->reject();
        });
        clock.start();
        const bool connected = module->Connect();
        unsetenv("ISC_PASSWORD");
        QVERIFY(!connected);
        QVERIFY2(shown.contains(QStringLiteral("Сервер базы данных не отвечает")),
                 qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("rejected")), qPrintable(shown));
        // The client counts its wait in whole seconds: well within the program's own limit.
        QVERIFY2(openedAfter >= 0 && openedAfter < 10000, qPrintable(QString::number(openedAfter)));
    }

    // SIGTERM while the window waits for a silent server, under a limit far beyond the test's
    // patience: the wait is abandoned at once and the event loop ends with 0.
    void anEndSignalEndsAWaitForASilentServer() {
        fb::SetAnswerLimit(std::chrono::minutes(10));
        OpenWindow();
        EndOnSignals(&fb::AbandonWaits);
        relay->Hold(true);
        QElapsedTimer clock;
        qint64 signalled = -1;
        std::thread signaller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            signalled = clock.elapsed();
            kill(getpid(), SIGTERM);
        });
        answer = msg::Result::Ok;
        bool reloaded = true;
        QTimer::singleShot(0, [&] { reloaded = window->ReloadFolder(0, 0); });
        clock.start();
        const int code = QCoreApplication::exec();
        const qint64 ended = clock.elapsed();
        signaller.join();
        QCOMPARE(code, 0);
        QVERIFY(!reloaded);
        QVERIFY2(ended - signalled < 3000,
                 qPrintable(QStringLiteral("%1 ms after the signal").arg(ended - signalled)));
    }
};

KV_QTEST(TestSilentServer)
#include "test_ufDirectorySilentServer.moc"
