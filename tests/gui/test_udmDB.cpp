// Opening the database file: a message that says what is wrong, and a clean refusal.
#include "QtTestMain.h"
#include "TestDatabase.h"
#include "gui/MessageBox.h"
#include "uDebug.h"
#include "uGlobals.h"
#include "udmDB.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

const QString CannotOpen = QStringLiteral("Не удается открыть файл базы данных!");

} // namespace

class TestConnect : public QObject {
    Q_OBJECT

    QStringList boxes;
    QTemporaryDir dir;

    void Answer() {
        boxes.clear();
        msg::SetAnswerHook([this](const msg::Box& box) {
            boxes << box.caption + "|" + box.text;
            return msg::Result::Ok;
        });
    }
    std::string DBPath() const { return dir.path().toStdString() + "/DB/DB.fdb"; }
    QString Path() const { return QString::fromStdString(DBPath()); }
    QString HeldByAnother() const {
        return "Error|" + CannotOpen + "\r\n" + Path() +
               "\r\nПроверьте, возможно уже запущена другая копия этой программы.";
    }

private slots:
    void init() {
        Answer();
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path() + "/DB");
        globals::DBPath = DBPath();
    }
    void cleanup() { msg::SetAnswerHook(nullptr); }

    void missingFile() {
        TdmDB db;
        QVERIFY(!db.Connect());
        QCOMPARE(boxes, QStringList{"Error|Отсутствет файл базы данных!\r\n" + Path()});
        QVERIFY(!db.DB.Connected());
    }

    // What is at the database's path: its cause line, and a piece of the engine's message.
    void unopenableFileNamesItsCause_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("engine");
        QTest::newRow("zero bytes") << "empty"
                                    << "Файл базы данных пуст."
                                    << "File size is less than expected";
        QTest::newRow("garbage") << "garbage"
                                 << "Файл не является базой данных или повреждён."
                                 << "is not a valid database";
        QTest::newRow("cut short") << "truncated"
                                   << "Файл базы данных повреждён или обрезан."
                                   << "File size is less than expected";
        QTest::newRow("a folder") << "folder"
                                  << "Файл не является базой данных или повреждён."
                                  << "Is a directory";
    }
    void unopenableFileNamesItsCause() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        QFETCH(QString, engine);
        std::string content;
        if (kind == "garbage") {
            content.assign(5000, 'x');
        } else if (kind == "truncated") {
            QVERIFY(TestDatabase::Create(dir.path().toStdString() + "/whole.fdb"));
            content = ReadAll(dir.path().toStdString() + "/whole.fdb").substr(0, 8192);
        }
        if (kind == "folder")
            QVERIFY(QDir().mkpath(Path()));
        else
            std::ofstream(DBPath(), std::ios::binary) << content;

        TdmDB db;
        QVERIFY(!db.Connect());
        QVERIFY(!db.DB.Connected());
        QCOMPARE(boxes.size(), 1);
        const QStringList lines = boxes[0].split("\r\n");
        QVERIFY2(lines.size() >= 4, qPrintable(boxes[0]));
        QCOMPARE(lines[0], "Error|" + CannotOpen);
        QCOMPARE(lines[1], Path());
        QCOMPARE(lines[2], cause);
        QVERIFY2(lines.mid(3).join('\n').contains(engine), qPrintable(boxes[0]));
        // The file is left exactly as it was.
        if (kind != "folder") QCOMPARE(ReadAll(DBPath()), content);
    }

    void fileHeldByAnotherProcess() {
        QVERIFY(TestDatabase::Create(DBPath()));
        // isql keeps the file open for as long as its input stays open.
        QProcess holder;
        holder.start("isql-fb", {Path()});
        QVERIFY(holder.waitForStarted());
        holder.write("SELECT COUNT(*) FROM directory;\n");
        QVERIFY(holder.waitForReadyRead(10000));

        TdmDB db;
        QVERIFY(!db.Connect());
        QCOMPARE(boxes, QStringList{HeldByAnother()});

        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        Answer();
        QVERIFY(db.Connect());
        QVERIFY(boxes.isEmpty());
        // The read transaction of the module works on the open connection.
        fb::Query q(&db.DB, &db.trDirectoryRead);
        q.SetSQL("SELECT COUNT(*) AS n FROM directory");
        db.trDirectoryRead.StartTransaction();
        q.Open();
        QCOMPARE(q.Field("N").AsInteger(), 0);
    }

    // Connecting puts the file right for the commands; what cannot be put right is shown with
    // the engine's reason on a line of its own, and no connection stays open.
    void preparationAtConnect() {
        QVERIFY(TestDatabase::Create(DBPath()));
        {
            fb::Attachment raw;
            raw.Open(DBPath(), "", "", "WIN1251");
            fb::Transaction tr(&raw);
            tr.Params() = {"read_committed", "rec_version", "nowait"};
            fb::Query q(&raw, &tr);
            q.SetSQL("INSERT INTO directory (idd, id_parent) VALUES (77, 0)");
            tr.StartTransaction();
            q.ExecSQL();
            tr.Commit();
        }
        {
            TdmDB db;
            QVERIFY(db.Connect());
            QVERIFY(boxes.isEmpty());
            fb::Query q(&db.DB, &db.trDirectoryRead);
            q.SetSQL("SELECT GEN_ID(gen_directory_id, 0) AS g FROM rdb$database");
            db.trDirectoryRead.StartTransaction();
            q.Open();
            QCOMPARE(q.Field("G").AsInteger(), 77);
            // The shared read transaction only reads.
            q.SetSQL("DELETE FROM directory");
            QVERIFY_THROWS_EXCEPTION(fb::Error, q.ExecSQL());
            db.trDirectoryRead.Rollback();
            fb::Transaction tr(&db.DB);
            fb::Query drop(&db.DB, &tr);
            drop.SetSQL("DROP SEQUENCE gen_directory_id");
            tr.StartTransaction();
            drop.ExecSQL();
            tr.Commit();
        }
        TdmDB db;
        QVERIFY(!db.Connect());
        QCOMPARE(boxes.size(), 1);
        const QStringList lines = boxes.first().split("\r\n");
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString("Error|Не удается подготовить файл базы данных к работе!"));
        QCOMPARE(lines[1], QString::fromStdString(DBPath()));
        QVERIFY2(lines[2].contains("GEN_DIRECTORY_ID"), qPrintable(lines[2]));
        QVERIFY(!db.DB.Connected());
    }

    // The client raises exceptions of its own inside a failed open, but none inside an ordinary
    // one: an ordinary start leaves no pair in the exception log.
    void ordinaryConnectLeavesNoExceptionPair() {
        const std::string logs = dir.path().toStdString() + "/Logs/Exceptions/";
        ExceptionLogPath = logs;
        InitExceptionLog();
        QVERIFY(TestDatabase::Create(DBPath()));
        {
            TdmDB db;
            QVERIFY(db.Connect());
        }
        const bool quiet = !std::filesystem::exists(logs);
        // The log is working: a failed open leaves its pairs.
        std::filesystem::resize_file(DBPath(), 0);
        TdmDB broken;
        QVERIFY(!broken.Connect());
        const bool logged = std::filesystem::exists(logs) && !std::filesystem::is_empty(logs);
        DoneExceptionLog();
        QVERIFY(quiet);
        QVERIFY(logged);
    }

    void serverNameGoesToTheRemoteClient() {
        // Nothing listens on port 1 of this machine: the remote client is refused at once.
        fb::Attachment db;
        try {
            db.Open("127.0.0.1/1:/nowhere/DB.fdb", "", "");
            QFAIL("opened");
        } catch (const fb::OpenError& e) {
            QVERIFY2(e.Cause() == fb::OpenFailure::NoServer, e.what());
        }
    }
};

KV_QTEST(TestConnect)
#include "test_udmDB.moc"
