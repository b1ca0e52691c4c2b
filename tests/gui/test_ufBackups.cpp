// The backups window on a real database file: the list, a backup made at once, and a restore
// that takes the directory back to a chosen backup.
#include "QtTestMain.h"
#include "TestDatabase.h"
#include "gui/MessageBox.h"
#include "uDBBackup.h"
#include "uGlobals.h"
#include "udmDB.h"
#include "ufBackups.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// 14 March 2024, 09:30:05 local time, and days after it.
std::time_t Day(int offset) {
    // Zeroed first, then filled in the units of std::tm: years count from 1900, so 124 is 2024,
    // and months from 0, so 2 is March.
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 2;
    // May leave the range of the month, as mktime carries it over: Day(-2) is 12 March and Day(5)
    // is 19 March.
    t.tm_mday = 14 + offset;
    t.tm_hour = 9;
    t.tm_min = 30;
    t.tm_sec = 5;
    // A negative value lets mktime find out whether summer time applies, so the hour stays
    // 09:30:05 in any zone.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

} // namespace

// Each test starts with a new database file, a connected TdmDB in module and a hook that records
// message boxes and answers them. The window is built without arguments and finds its database
// through globals, so these must be set first. It fills its list on construction, so backups made
// with MakeBackup have to exist before it is created.
class TestBackupsWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Created by init and released by cleanup, so the file is closed before the next init deletes
    // it. It is null in the server test, where Records() must not be called.
    std::unique_ptr<TdmDB> module;
    QList<msg::Box> boxes;
    // Given to every box, questions and messages alike. The hook reads it at the moment of the
    // call, so a test can change it between clicks.
    msg::Result answer = msg::Result::Ok;

    std::string DBPath() const { return dir.path().toStdString() + "/DB/DB.fdb"; }
    int Records() { return Count(module->DB); }
    static int Count(fb::Attachment& db) {
        fb::Transaction tr(&db);
        // A new read-only transaction for each count sees whatever is committed by then, including
        // after a restore; nowait keeps it from waiting on a lock.
        tr.Params() = {"read", "read_committed", "rec_version", "nowait"};
        tr.StartTransaction();
        fb::Query q(&db, &tr);
        q.SetSQL("SELECT COUNT(*) AS n FROM directory");
        q.Open();
        // Firebird turns the unquoted alias n into capitals, hence "N".
        return q.Field("N").AsInteger();
    }
    void Add(int id) {
        // Only the number of records matters, so they share a title; the id tells them apart.
        TestDatabase::Run(module->DB, "INSERT INTO directory (idd, id_parent, title) VALUES (" +
                                          std::to_string(id) + ", 0, 'r')");
    }
    static QStringList Rows(const TfBackups& window) {
        QStringList rows;
        for (int i = 0; i < window.lvBackups->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = window.lvBackups->topLevelItem(i);
            // Date and record count only. The size depends on the database file and is matched by
            // pattern where it matters.
            rows << item->text(0) + "|" + item->text(2);
        }
        return rows;
    }

private slots:
    void init() {
        boxes.clear();
        answer = msg::Result::Ok;
        msg::SetAnswerHook([this](const msg::Box& box) {
            boxes << box;
            return answer;
        });
        // Removes the whole folder, so Create starts without the database of the previous test.
        std::filesystem::remove_all(dir.path().toStdString() + "/DB");
        QVERIFY(TestDatabase::Create(DBPath()));
        // Connect takes no arguments, so the path must be set before it; an empty Database selects
        // the local file.
        globals::DBPath = DBPath();
        globals::Database.clear();
        module = std::make_unique<TdmDB>();
        QVERIFY(module->Connect());
    }
    void cleanup() {
        module.reset();
        msg::SetAnswerHook(nullptr);
    }

    void listsBackupsNewestFirstWithDateSizeAndRecords() {
        Add(1);
        // The date is just the one given, while the content is the database at the moment of the
        // call: one record here, three in the backup of Day(1).
        MakeBackup(DBPath(), Day(0));
        Add(2);
        Add(3);
        MakeBackup(DBPath(), Day(1));
        // A backup someone put there without its count.
        std::filesystem::copy_file(BackupFolder(DBPath()) + BackupFileName(Day(0)),
                                   BackupFolder(DBPath()) + BackupFileName(Day(-1)));
        TfBackups window;
        // The third row is a copy of the second under another name, so its date of 13 March comes
        // from the file name.
        QCOMPARE(Rows(window), (QStringList{"15.03.2024 09:30:05|3", "14.03.2024 09:30:05|1",
                                            "13.03.2024 09:30:05|—"}));
        const QString size = window.lvBackups->topLevelItem(0)->text(1);
        // One decimal after a comma, then the unit.
        QVERIFY2(QRegularExpression("^\\d+,\\d КБ$").match(size).hasMatch(), qPrintable(size));
        // The newest backup is selected from the start, which is why restoring is offered at once.
        QCOMPARE(window.lvBackups->currentItem(), window.lvBackups->topLevelItem(0));
        QVERIFY(window.btnRestore->isEnabled());
    }

    void withoutBackupsOnlyMakingOneIsOffered() {
        TfBackups window;
        QCOMPARE(window.lvBackups->topLevelItemCount(), 0);
        QVERIFY(!window.btnRestore->isEnabled());
        QVERIFY(window.btnMakeBackup->isEnabled());
        Add(1);
        QTest::mouseClick(window.btnMakeBackup, Qt::LeftButton);
        // Making a backup asks nothing and reports nothing when it succeeds; the open window just
        // shows the new row and enables restoring.
        QVERIFY(boxes.isEmpty());
        QCOMPARE(window.lvBackups->topLevelItemCount(), 1);
        QCOMPARE(window.lvBackups->topLevelItem(0)->text(2), QStringLiteral("1"));
        QVERIFY(window.btnRestore->isEnabled());
        QCOMPARE(ListBackups(DBPath()).size(), size_t(1));
    }

    void restoreAfterConfirmationBringsTheChosenBackBack() {
        Add(1);
        // Each state has its own count: 1 in the older backup, 2 in the newer, 3 in the directory
        // now. The count afterwards tells which one was restored.
        MakeBackup(DBPath(), Day(0));
        Add(2);
        MakeBackup(DBPath(), Day(1));
        Add(3);
        TfBackups window;
        // Row 1 is the older backup, as the newest stands in row 0. Choosing it shows that the
        // selection decides, not the default.
        window.lvBackups->setCurrentItem(window.lvBackups->topLevelItem(1));

        // Cancelled: nothing changes.
        answer = msg::Result::Cancel;
        QTest::mouseClick(window.btnRestore, Qt::LeftButton);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(boxes[0].text, QStringLiteral("Заменить справочник резервной копией от "
                                               "14.03.2024 09:30:05?\r\nТекущее состояние "
                                               "справочника будет сохранено в новой резервной "
                                               "копии."));
        QCOMPARE(Records(), 3);
        QVERIFY(!window.FRestored);

        answer = msg::Result::Ok;
        boxes.clear();
        QTest::mouseClick(window.btnRestore, Qt::LeftButton);
        // The question first, then the report of success.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].text, QStringLiteral("Справочник восстановлен из резервной копии от "
                                               "14.03.2024 09:30:05."));
        QVERIFY(window.FRestored);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        // The module is connected again after the restore, and the next count goes through this
        // same connection.
        QVERIFY(module->DB.Connected());
        QCOMPARE(Records(), 1);
        // The state before the restore is the newest backup now.
        QCOMPARE(ListBackups(DBPath()).front().Records, 3);
    }

    void failedRestoreSaysWhyAndKeepsTheDirectory() {
        Add(1);
        const TDBBackupInfo made = MakeBackup(DBPath(), Day(0));
        // Cut to 100 bytes, the backup keeps its name and its place in the list but cannot be
        // restored.
        std::filesystem::resize_file(made.Path, 100);
        TfBackups window;
        QTest::mouseClick(window.btnRestore, Qt::LeftButton);
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].caption, QStringLiteral("Error"));
        // Only the beginning is fixed; the cause follows on the next line.
        QVERIFY2(boxes[1].text.startsWith(QStringLiteral("Не удалось восстановить справочник из "
                                                         "резервной копии.\r\n")),
                 qPrintable(boxes[1].text));
        QVERIFY(!window.FRestored);
        QVERIFY(module->DB.Connected());
        QCOMPARE(Records(), 1);
    }

    void eachBackupSaysWhyItWasMade() {
        Add(1);
        // Oldest first, as the loop gives them Day(0) to Day(5). The window lists the newest
        // first, so the expected rows are built in reverse.
        const std::vector<std::pair<TBackupReason, QString>> reasons = {
            {TBackupReason::Daily, QStringLiteral("ежедневная")},
            {TBackupReason::BeforeEmptyingBin, QStringLiteral("перед очисткой корзины")},
            {TBackupReason::BeforeUndoingImport, QStringLiteral("перед отменой импорта")},
            {TBackupReason::ByUser, QStringLiteral("создана вручную")},
            {TBackupReason::BeforeRestore, QStringLiteral("перед восстановлением")},
            {TBackupReason::BeforeUnicode, QStringLiteral("перед переводом в Юникод")},
        };
        for (size_t i = 0; i < reasons.size(); ++i)
            MakeBackup(DBPath(), Day(int(i)), reasons[i].first);
        // One of an older version, its count alone beside it, and one with nothing beside it.
        const std::string folder = BackupFolder(DBPath());
        std::filesystem::copy_file(folder + BackupFileName(Day(0)),
                                   folder + BackupFileName(Day(-1)));
        // The first 19 characters of the backup's name plus ".records" name the file beside it, so
        // a change in the length of the name must be followed here. The temporary stream closes at
        // the end of the statement, before the window reads the folder.
        std::ofstream(folder + BackupFileName(Day(-1)).substr(0, 19) + ".records") << "1\n";
        std::filesystem::copy_file(folder + BackupFileName(Day(0)),
                                   folder + BackupFileName(Day(-2)));

        TfBackups window;
        QStringList shown;
        for (int i = 0; i < window.lvBackups->topLevelItemCount(); ++i)
            shown << window.lvBackups->topLevelItem(i)->text(2) + "|" +
                         window.lvBackups->topLevelItem(i)->text(3);
        QStringList expected;
        for (auto it = reasons.rbegin(); it != reasons.rend(); ++it)
            expected << "1|" + it->second;
        // The two copies are dated before Day(0) and come last: one with a count but no reason,
        // one with neither.
        expected << QStringLiteral("1|—") << QStringLiteral("—|—");
        QCOMPARE(shown, expected);
        QCOMPARE(window.lvBackups->headerItem()->text(3), QStringLiteral("Причина"));
    }

    void enterNeverRestores() {
        Add(1);
        MakeBackup(DBPath(), Day(0));
        Add(2);
        // Enter in the list, and Enter on the focused button itself.
        for (const bool onButton : {false, true}) {
            // Both rounds use the same database and backup, which works because neither may change
            // them.
            TfBackups window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // A dialog passes Enter to its default button, so neither button may be one.
            QVERIFY(!window.btnRestore->isDefault());
            QVERIFY(!window.btnMakeBackup->isDefault());
            QWidget* target = onButton ? static_cast<QWidget*>(window.btnRestore)
                                       : static_cast<QWidget*>(window.lvBackups);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            // No box means that not even the question was asked.
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.isEmpty() ? QString() : boxes[0].text));
            QVERIFY(!window.FRestored);
            // The backup holds one record, so a restore would show here as 1 instead of 2.
            QCOMPARE(Records(), 2);
            QCOMPARE(ListBackups(DBPath()).size(), size_t(1));
        }
    }

    void serverDatabaseIsItsAdministratorsToBackUp() {
        // The window has to open with no connected module when the database is on a server.
        module.reset();
        globals::Database = "127.0.0.1/1:/nowhere/DB.fdb";
        TfBackups window;
        QVERIFY(!window.btnRestore->isEnabled());
        QVERIFY(!window.btnMakeBackup->isEnabled());
        // Empty although DBPath still names the local file: local backups are not listed for a
        // server database.
        QCOMPARE(window.lvBackups->topLevelItemCount(), 0);
        globals::Database.clear();
    }
};

KV_QTEST(TestBackupsWindow)
#include "test_ufBackups.moc"
