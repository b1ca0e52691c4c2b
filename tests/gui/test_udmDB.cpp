// Opening the database file: a message that says what is wrong, and a clean refusal.
#include "QtTestMain.h"
#include "TestDatabase.h"
#include "gui/MessageBox.h"
#include "uDBBackup.h"
#include "uDBDirectory.h"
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

// The module's read transaction, active as the window finds it (the connection's own first
// reads start it; a restore ends it).
void Reading(TdmDB& db) {
    if (!db.trDirectoryRead.InTransaction()) db.trDirectoryRead.StartTransaction();
}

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
    // Another copy: isql keeps the file open for as long as its input stays open.
    void Hold(QProcess& holder) {
        holder.start("isql-fb", {Path()});
        QVERIFY(holder.waitForStarted());
        holder.write("SELECT COUNT(*) FROM directory;\n");
        QVERIFY(holder.waitForReadyRead(10000));
    }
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
        // A file held by another copy is not damaged: its backups are not offered.
        MakeBackup(DBPath());
        QProcess holder;
        Hold(holder);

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
        Reading(db);
        q.Open();
        QCOMPARE(q.Field("N").AsInteger(), 0);
    }

    // The help menu's conversion of a file made before Unicode: a backup first, every record as
    // it was, and the file open again, holding every character.
    void convertsAFileMadeBeforeUnicode() {
        QVERIFY(TestDatabase::CreateOlder(DBPath(), TestDdl::BeforeUnicode));
        const std::string row = "1|0|100|Ёлка «№ 5» — §1|описание\r\nвторая строка|1|3|";
        {
            fb::Attachment raw;
            raw.Open(DBPath(), "", "");
            TestDatabase::Run(raw, "INSERT INTO directory VALUES (1, 0, 100, 'Ёлка «№ 5» — §1', "
                                   "'описание' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
                                   "'вторая строка', 1, 3)");
            raw.Close();
        }
        TdmDB db;
        QVERIFY(db.Connect());
        QVERIFY(StoresOnlyWin1251(&db.DB));
        Reading(db);
        QString error;
        QVERIFY2(db.ConvertToUnicode(error), qPrintable(error));
        QVERIFY(db.IsOpen());
        QVERIFY(!StoresOnlyWin1251(&db.DB));
        const std::string all = "SELECT idd, id_parent, order_position, title, description, "
                                "kind, flags FROM directory";
        QCOMPARE(TestDatabase::Rows(db.DB, all), std::vector<std::string>{row});
        QCOMPARE(ListBackups(DBPath()).size(), size_t(1));
        TestDatabase::Run(db.DB, "UPDATE directory SET title = 'Übung x² ≤ √2' WHERE idd = 1");
        QCOMPARE(TestDatabase::Rows(db.DB, "SELECT title FROM directory"),
                 std::vector<std::string>{"Übung x² ≤ √2|"});
        QVERIFY(!std::filesystem::exists(DBPath() + ".restoring"));
    }

    // Held by another copy: nothing is converted, and the file stays a Windows-1251 one.
    void conversionOfAFileHeldByAnotherCopyIsRefused() {
        QVERIFY(TestDatabase::CreateOlder(DBPath(), TestDdl::BeforeUnicode));
        QProcess holder;
        Hold(holder);
        TdmDB db;
        QString error;
        QVERIFY(!db.ConvertToUnicode(error));
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось перевести справочник в Юникод. "
                                                 "Справочник не изменен.")),
                 qPrintable(error));
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QVERIFY(!std::filesystem::exists(DBPath() + ".restoring"));
        Answer();
        QVERIFY(db.Connect());
        QVERIFY(StoresOnlyWin1251(&db.DB));
    }

    // Connecting puts the file right for the commands; what cannot be put right is shown with
    // the engine's reason on a line of its own, and no connection stays open.
    void preparationAtConnect() {
        QVERIFY(TestDatabase::Create(DBPath()));
        {
            fb::Attachment raw;
            raw.Open(DBPath(), "", "", "UTF8");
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
            Reading(db);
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

    // A damaged file at start with backups beside it: the error box offers the newest backup
    // that restores; "Нет" keeps the refusal, "Да" opens the restored directory.
    void damagedFileOffersABackup_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("newestBroken");
        QTest::addColumn<bool>("opened");
        QTest::newRow("no") << "Нет" << false << false;
        QTest::newRow("yes") << "Да" << false << true;
        QTest::newRow("yes, the newest backup is cut short") << "Да" << true << true;
    }
    void damagedFileOffersABackup() {
        QFETCH(QString, answer);
        QFETCH(bool, newestBroken);
        QFETCH(bool, opened);
        QVERIFY(TestDatabase::Create(DBPath()));
        const std::time_t yesterday = std::time(nullptr) - 24 * 3600;
        {
            fb::Attachment raw;
            raw.Open(DBPath(), "", "", "UTF8");
            TestDatabase::Run(raw, "INSERT INTO directory (idd, id_parent, title) VALUES (5, 0, 'a')");
            MakeBackup(DBPath(), yesterday - 60);
            TestDatabase::Run(raw, "INSERT INTO directory (idd, id_parent, title) VALUES (6, 0, 'b')");
            const TDBBackupInfo newest = MakeBackup(DBPath(), yesterday);
            if (newestBroken) std::filesystem::resize_file(newest.Path, newest.Size / 2);
        }
        std::filesystem::resize_file(DBPath(), 8192);
        const std::string damaged = ReadAll(DBPath());

        QList<msg::Box> shown;
        msg::SetAnswerHook([&](const msg::Box& box) {
            shown << box;
            return box.cancelText == answer ? msg::Result::Cancel : msg::Result::Ok;
        });
        TdmDB db;
        QCOMPARE(db.Connect(), opened);
        QCOMPARE(db.DB.Connected(), opened);
        QVERIFY(!shown.isEmpty());
        const msg::Box& offer = shown.front();
        QCOMPARE(offer.caption, QStringLiteral("Error"));
        QCOMPARE(offer.okText, QStringLiteral("Да"));
        QCOMPARE(offer.cancelText, QStringLiteral("Нет"));
        QVERIFY2(offer.text.startsWith(CannotOpen + "\r\n" + Path() +
                                       "\r\nФайл базы данных повреждён или обрезан."),
                 qPrintable(offer.text));
        QVERIFY(offer.text.contains(QStringLiteral("Восстановить справочник из последней "
                                                   "исправной резервной копии?")));
        if (!opened) {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(ReadAll(DBPath()), damaged);
            return;
        }
        QCOMPARE(shown.size(), 2);
        const time_t used = newestBroken ? yesterday - 60 : yesterday;
        QCOMPARE(shown[1].text, QStringLiteral("Справочник восстановлен из резервной копии от ") +
                                    QString::fromStdString(BackupTimeText(used)) + ".");
        fb::Query q(&db.DB, &db.trDirectoryRead);
        q.SetSQL("SELECT COUNT(*) AS n FROM directory");
        Reading(db);
        q.Open();
        QCOMPARE(q.Field("N").AsInteger(), newestBroken ? 1 : 2);
    }

    void noUsableBackupKeepsTheRefusal() {
        std::ofstream(DBPath(), std::ios::binary) << std::string(5000, 'x');
        std::filesystem::create_directories(BackupFolder(DBPath()));
        std::ofstream(BackupFolder(DBPath()) + "2024.01.01-12.00.00.fbk") << "not a backup";
        TdmDB db;
        QVERIFY(!db.Connect());
        QCOMPARE(boxes.size(), 2);
        QVERIFY(boxes[0].contains(QStringLiteral("Восстановить справочник")));
        QVERIFY2(boxes[1].startsWith(QStringLiteral("Error|Не удалось восстановить справочник из "
                                                    "резервной копии.")),
                 qPrintable(boxes[1]));
        QCOMPARE(ReadAll(DBPath()), std::string(5000, 'x'));
    }

    // The module's own restore while the directory is open: the connection comes back on the
    // restored file, and the state before is kept as the newest backup.
    void restoreWhileOpen() {
        QVERIFY(TestDatabase::Create(DBPath()));
        TdmDB db;
        QVERIFY(db.Connect());
        TestDatabase::Run(db.DB, "INSERT INTO directory (idd, id_parent, title) VALUES (5, 0, 'a')");
        const TDBBackupInfo made = MakeBackup(DBPath(), std::time(nullptr) - 3600);
        TestDatabase::Run(db.DB, "DELETE FROM directory");
        Reading(db);
        QString error;
        QVERIFY2(db.RestoreBackup(made.Path, error), qPrintable(error));
        QVERIFY(db.DB.Connected());
        QVERIFY(!db.trDirectoryRead.InTransaction());
        fb::Query q(&db.DB, &db.trDirectoryRead);
        q.SetSQL("SELECT COUNT(*) AS n FROM directory");
        Reading(db);
        q.Open();
        QCOMPARE(q.Field("N").AsInteger(), 1);
        const std::vector<TDBBackupInfo> backups = ListBackups(DBPath());
        QCOMPARE(backups.size(), size_t(2));
        QCOMPARE(backups[0].Records, 0);
        q.Close();
        db.trDirectoryRead.Commit();

        // A backup that does not restore changes nothing, and the connection stays.
        std::ofstream(made.Path, std::ios::binary | std::ios::trunc) << "broken";
        QVERIFY(!db.RestoreBackup(made.Path, error));
        QVERIFY(error.startsWith(QStringLiteral("Не удалось восстановить справочник")));
        QVERIFY(db.DB.Connected());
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
