// Opening the database file: the two messages of the database module and a clean refusal.
#include "QtTestMain.h"
#include "TestDatabase.h"
#include "gui/MessageBox.h"
#include "udmDB.h"
#include "uGlobals.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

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
    QString CannotOpen() const {
        return "Error|Не удается открыть файл базы данных!\r\n" + QString::fromStdString(DBPath()) +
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
        QCOMPARE(boxes, QStringList{"Error|Отсутствет файл базы данных!\r\n" +
                                    QString::fromStdString(DBPath())});
        QVERIFY(!db.DB.Connected());
    }

    void garbageFile() {
        const std::string garbage(5000, 'x');
        std::ofstream(DBPath(), std::ios::binary) << garbage;
        TdmDB db;
        QVERIFY(!db.Connect());
        QCOMPARE(boxes, QStringList{CannotOpen()});
        std::ifstream in(DBPath(), std::ios::binary);
        const std::string after((std::istreambuf_iterator<char>(in)), {});
        QCOMPARE(after, garbage);
    }

    void fileHeldByAnotherProcess() {
        QVERIFY(TestDatabase::Create(DBPath()));
        // isql keeps the file open for as long as its input stays open.
        QProcess holder;
        holder.start("isql-fb", {QString::fromStdString(DBPath())});
        QVERIFY(holder.waitForStarted());
        holder.write("SELECT COUNT(*) FROM directory;\n");
        QVERIFY(holder.waitForReadyRead(10000));

        TdmDB db;
        QVERIFY(!db.Connect());
        QCOMPARE(boxes, QStringList{CannotOpen()});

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
};

KV_QTEST(TestConnect)
#include "test_udmDB.moc"
