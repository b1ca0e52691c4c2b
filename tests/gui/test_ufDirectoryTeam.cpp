// The directory window on a team's server: what another user commits shows within 2 s without
// moving this user's focus, filter or open dialog; edits, moves and folders that meet another
// user's change.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"
#include "RecordDialogControls.h"

#include "uDBDirectory.h"
#include "uDBDirectoryChanges.h"
#include "uDirectoryWatcher.h"

#include <QDialog>
#include <QTimer>

namespace {

// Another user's news reach a window within this time.
constexpr int NewsTimeout = 2000;

} // namespace

class TestDirectoryTeam : public QObject {
    Q_OBJECT

    DirectoryWindowFixture f;
    std::unique_ptr<fb::Attachment> other;

    void OpenListening() {
        f.Open();
        f.w->ListenForChanges();
        other = f.db->Connect();
    }
    std::string Title(int id) {
        fb::Transaction tr(&f.db->DB());
        tr.Params() = {"read_committed", "rec_version", "nowait", "read"};
        fb::Query q(&f.db->DB(), &tr);
        q.SetSQL("SELECT title FROM directory WHERE idd = " + std::to_string(id));
        tr.StartTransaction();
        q.Open();
        std::string title = q.Eof() ? std::string() : q.Field("TITLE").AsString();
        q.Close();
        tr.Commit();
        return title;
    }

private slots:
    void initTestCase() { QVERIFY(TestDatabase::OnServer()); }
    void init() { f.SetUp(); }
    void cleanup() {
        if (f.w) f.w->StopListening();
        other.reset();
        f.TearDown();
    }

    void anotherUsersRecordAppearsKeepingFocusAndFilter() {
        f.db->AddRecord(0, W("Апельсин"), false, 0);
        f.db->AddRecord(0, W("Абрикос"), false, 100);
        f.db->AddRecord(0, W("Банан"), false, 200);
        OpenListening();
        f.Type(QStringLiteral("с"));
        f.FocusRow(QStringLiteral("Абрикос"));
        QCOMPARE(f.Rows(true), (QStringList{"Апельсин", "Абрикос"}));
        TestDatabase::Run(*other,
                          "INSERT INTO directory (idd, id_parent, order_position, title, kind) "
                          "VALUES (GEN_ID(gen_directory_id, 1), 0, 50, '" +
                              W("Ананас") + "', 0)");
        QTRY_VERIFY_WITH_TIMEOUT(f.Rows().contains(QStringLiteral("Ананас")), NewsTimeout);
        QCOMPARE(f.Rows(true), (QStringList{"Апельсин", "Ананас", "Абрикос"}));
        QCOMPARE(f.Focused(), QStringLiteral("Абрикос"));
        QVERIFY(f.boxes.isEmpty());
    }

    // A server directory made without the change trigger (by an older version, or by hand):
    // others' changes still show within 5 seconds, found by looking at the shown folder, and the
    // status bar says once why they come late and what makes them instant.
    void changesWithoutTheTriggerShowWithinSeconds() {
        const int id = f.db->AddRecord(0, W("Старое"), false, 0);
        const int folder = f.db->AddRecord(0, W("Папка"), true, 100);
        f.db->ExecAsOwner("DROP TRIGGER directory_changed");
        OpenListening();
        // Found out beside the window, over the listener's own connection.
        QTRY_VERIFY2(
            f.w->Bars.lblFilter->text().contains(QStringLiteral("с задержкой")) &&
                f.w->Bars.lblFilter->text().contains(QStringLiteral("server-db.sh upgrade")),
            qPrintable(f.w->Bars.lblFilter->text()));
        TestDatabase::Run(*other, "UPDATE directory SET title = '" + W("Новое") +
                                      "' WHERE idd = " + std::to_string(id));
        QTRY_VERIFY_WITH_TIMEOUT(f.Rows().contains(QStringLiteral("Новое")), 5000);
        // A record added inside a folder changes the count the folder's row shows.
        TestDatabase::Run(*other,
                          "INSERT INTO directory (idd, id_parent, order_position, title, kind) "
                          "VALUES (GEN_ID(gen_directory_id, 1), " +
                              std::to_string(folder) + ", 100, 'X', 0)");
        QTRY_VERIFY_WITH_TIMEOUT(f.Rows().contains(QStringLiteral("Папка (1)")), 5000);
        QVERIFY(f.boxes.isEmpty());
    }

    // Others' changes come read from the record of changes; the shown rows are read again only
    // for those that show in them, and the window's own commits bring nothing.
    void othersChangesReadTheRowsOnlyWhenTheyShowInThem() {
        const int shown = f.db->AddRecord(0, W("Видно"), false, 0);
        const int folder = f.db->AddRecord(0, W("Папка"), true, 100);
        const int inside = f.db->AddRecord(folder, W("Внутри"), false, 0);
        // The program's start tells the connection its number.
        QVERIFY(PrepareDirectoryDatabase(f.db->DB()));
        OpenListening();
        auto* watcher = f.w->findChild<TDirectoryWatcher*>();
        QVERIFY(watcher);
        std::vector<std::shared_ptr<const TDirectoryChanges>> read;
        int shows = 0;
        connect(watcher, &TDirectoryWatcher::ChangesRead, this,
                [&](std::shared_ptr<const TDirectoryChanges> changes) { read.push_back(changes); });
        connect(watcher, &TDirectoryWatcher::ShowChanges, this, [&] { ++shows; });
        // The news are read from a point taken before the window's first reads: nothing is read
        // again for the listener's start beside the window.
        const int startShows = 0;

        // The window's own commit, then another user's in a folder not shown.
        TestDatabase::Run(f.db->DB(), "UPDATE directory SET title = '" + W("Своё") +
                                          "' WHERE idd = " + std::to_string(shown));
        TestDatabase::Run(*other, "UPDATE directory SET title = '" + W("Чужое") +
                                      "' WHERE idd = " + std::to_string(inside));
        QTRY_VERIFY_WITH_TIMEOUT(!read.empty(), NewsTimeout);
        QTest::qWait(300);
        QCOMPARE(read.size(), size_t(1));
        QCOMPARE(read[0]->Rows.size(), size_t(1));
        QCOMPARE(read[0]->Rows[0].Id, inside);
        QCOMPARE(read[0]->Change.Rows.at(0).Title, W("Чужое"));
        QCOMPARE(shows, startShows);

        // One that shows in the rows: the folder's count.
        TestDatabase::Run(*other,
                          "INSERT INTO directory (idd, id_parent, order_position, title, kind) "
                          "VALUES (GEN_ID(gen_directory_id, 1), " +
                              std::to_string(folder) + ", 100, 'X', 0)");
        QTRY_VERIFY_WITH_TIMEOUT(f.Rows().contains(QStringLiteral("Папка (2)")), NewsTimeout);
        QCOMPARE(read.size(), size_t(2));
        QCOMPARE(shows, startShows + 1);
        QVERIFY(f.boxes.isEmpty());
    }

    // A change committed after the window read its rows and before the news began is read from
    // the record of changes all the same.
    void aChangeBeforeTheNewsBeganIsShown() {
        const int id = f.db->AddRecord(0, W("Старое"), false, 0);
        QVERIFY(PrepareDirectoryDatabase(f.db->DB()));
        f.Open();
        other = f.db->Connect();
        TestDatabase::Run(*other, "UPDATE directory SET title = '" + W("Новое") +
                                      "' WHERE idd = " + std::to_string(id));
        QTest::qWait(200);
        QCOMPARE(f.Rows(), QStringList{"Старое"});
        f.w->ListenForChanges();
        QTRY_COMPARE_WITH_TIMEOUT(f.Rows(), QStringList{"Новое"}, NewsTimeout);
    }

    // A server directory whose change trigger writes no record of changes (made by an older
    // version): others' changes still show at once, and the status bar says once what makes
    // them cheap to read.
    void changesWithoutTheRecordShowAndTheStatusSaysWhy() {
        const int id = f.db->AddRecord(0, W("Старое"), false, 0);
        f.db->ExecAsOwner("CREATE OR ALTER TRIGGER directory_changed FOR directory ACTIVE AFTER "
                          "INSERT OR UPDATE OR DELETE POSITION 0 AS BEGIN POST_EVENT "
                          "'DIRECTORY_CHANGED'; END");
        OpenListening();
        QTRY_VERIFY2(
            f.w->Bars.lblFilter->text().contains(QStringLiteral("журнала изменений")) &&
                f.w->Bars.lblFilter->text().contains(QStringLiteral("server-db.sh upgrade")),
            qPrintable(f.w->Bars.lblFilter->text()));
        TestDatabase::Run(*other, "UPDATE directory SET title = '" + W("Новое") +
                                      "' WHERE idd = " + std::to_string(id));
        QTRY_VERIFY_WITH_TIMEOUT(f.Rows().contains(QStringLiteral("Новое")), NewsTimeout);
        QVERIFY(f.boxes.isEmpty());
    }

    void reloadWaitsForAnOpenDialog() {
        const int id = f.db->AddRecord(0, W("Старое"), false, 0);
        OpenListening();
        QDialog dialog(f.w.get());
        dialog.setModal(true);
        dialog.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        TestDatabase::Run(*other, "UPDATE directory SET title = '" + W("Новое") +
                                      "' WHERE idd = " + std::to_string(id));
        QTest::qWait(NewsTimeout);
        QCOMPARE(f.Rows(), QStringList{"Старое"});
        dialog.close();
        QTRY_COMPARE_WITH_TIMEOUT(f.Rows(), QStringList{"Новое"}, NewsTimeout);
    }

    // Another user changes the record while this one edits it: his version is shown, and this
    // user's answer decides.
    void editMeetsAnotherUsersEdit_data() {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("write mine") << true;
        QTest::newRow("keep his") << false;
    }
    void editMeetsAnotherUsersEdit() {
        QFETCH(bool, overwrite);
        const int id = f.db->AddRecord(0, W("Общая"), false, 0);
        OpenListening();
        QString asked;
        msg::SetAnswerHook([&](const msg::Box& box) {
            asked = box.text;
            return overwrite ? msg::Result::Ok : msg::Result::Cancel;
        });
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfDirectoryParams*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            TestDatabase::Run(*other, "UPDATE directory SET title = '" + W("Его") +
                                          "' WHERE idd = " + std::to_string(id));
            TRecordDialog controls(*dialog);
            controls.eTitle->setText(QStringLiteral("Моя"));
            QTest::mouseClick(controls.btnOk, Qt::LeftButton);
        });
        f.w->actEditExecute(f.Action("actEdit"));
        QVERIFY2(asked.contains(QStringLiteral("другой пользователь изменил")), qPrintable(asked));
        QVERIFY(asked.contains(QStringLiteral("Его")));
        QCOMPARE(Title(id), W(overwrite ? "Моя" : "Его"));
        QCOMPARE(f.Rows(), QStringList{overwrite ? "Моя" : "Его"});
    }

    // Someone else moved the record into a folder meanwhile: the edit changes the text, the
    // move stays, and nobody is asked.
    void editKeepsAnotherUsersMove() {
        const int folder = f.db->AddRecord(0, W("Папка"), true, 0);
        const int id = f.db->AddRecord(0, W("Запись"), false, 100);
        OpenListening();
        f.FocusRow(QStringLiteral("Запись"));
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfDirectoryParams*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            TestDatabase::Run(*other,
                              "UPDATE directory SET id_parent = " + std::to_string(folder) +
                                  ", order_position = 700 WHERE idd = " + std::to_string(id));
            TRecordDialog controls(*dialog);
            controls.eTitle->setText(QStringLiteral("Исправленная"));
            QTest::mouseClick(controls.btnOk, Qt::LeftButton);
        });
        f.w->actEditExecute(f.Action("actEdit"));
        QCOMPARE(Title(id), W("Исправленная"));
        QCOMPARE(
            f.db->QueryInt("SELECT id_parent FROM directory WHERE idd = " + std::to_string(id)),
            folder);
        QCOMPARE(f.db->QueryInt("SELECT order_position FROM directory WHERE idd = " +
                                std::to_string(id)),
                 700);
        QVERIFY2(f.boxes.isEmpty(), qPrintable(f.boxes.join("\n")));
    }

    void editOfARecordAnotherUserDeleted() {
        const int id = f.db->AddRecord(0, W("Уйдет"), false, 0);
        OpenListening();
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfDirectoryParams*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            TestDatabase::Run(*other, "DELETE FROM directory WHERE idd = " + std::to_string(id));
            TRecordDialog controls(*dialog);
            controls.eTitle->setText(QStringLiteral("Поздно"));
            QTest::mouseClick(controls.btnOk, Qt::LeftButton);
        });
        f.w->actEditExecute(f.Action("actEdit"));
        QCOMPARE(f.db->QueryInt("SELECT COUNT(*) FROM directory"), 0);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes[0].contains(QStringLiteral("другой пользователь удалил ее")));
        QVERIFY(f.Rows().isEmpty());
    }

    // The order of a folder that another user is changing at the same moment: the move is
    // refused whole, reported, and the folder shows the stored order.
    void moveMeetsAnotherUsersReorder() {
        const int a = f.db->AddRecord(0, W("А"), false, 0);
        const int b = f.db->AddRecord(0, W("Б"), false, 100);
        const int c = f.db->AddRecord(0, W("В"), false, 200);
        OpenListening();
        f.FocusRow(QStringLiteral("А"));
        {
            // His renumbering of the same folder, not yet committed.
            fb::Transaction his(other.get());
            his.Params() = {"read_committed", "rec_version", "nowait"};
            fb::Query q(other.get(), &his);
            his.StartTransaction();
            q.SetSQL("UPDATE directory SET order_position = 0 WHERE idd = " + std::to_string(c));
            q.ExecSQL();
            q.SetSQL("UPDATE directory SET order_position = 200 WHERE idd = " + std::to_string(a));
            q.ExecSQL();
            f.w->DoMoveDirectory(f.Action("actMoveDown"));
            QCOMPARE(f.boxes.size(), 1);
            QVERIFY(f.boxes[0].contains(QStringLiteral("Не удалось сохранить новый порядок")));
            his.Commit();
        }
        // Nothing of this user's move was written: the folder holds his order alone.
        QCOMPARE(
            f.db->QueryInt("SELECT order_position FROM directory WHERE idd = " + std::to_string(b)),
            100);
        QTRY_COMPARE_WITH_TIMEOUT(f.Rows(), (QStringList{"В", "Б", "А"}), NewsTimeout);
    }

    void shownFolderDeletedElsewhereGoesUp() {
        const int top = f.db->AddRecord(0, W("Верх"), true, 0);
        const int middle = f.db->AddRecord(top, W("Середина"), true, 0);
        const int inner = f.db->AddRecord(middle, W("Низ"), true, 0);
        f.db->AddRecord(inner, W("Лист"), false, 0);
        OpenListening();
        f.w->ReloadFolder(inner, 0);
        QCOMPARE(f.w->Folder().FolderId(), inner);
        // The middle folder goes, with everything below it.
        TestDatabase::Run(*other, "DELETE FROM directory WHERE idd IN (" + std::to_string(inner) +
                                      ", " + std::to_string(middle) +
                                      ") OR id_parent = " + std::to_string(inner));
        QTRY_COMPARE_WITH_TIMEOUT(f.w->Folder().FolderId(), top, NewsTimeout);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes[0].contains(QStringLiteral("«Низ» удалена другим пользователем")),
                 qPrintable(f.boxes[0]));
        QVERIFY(f.boxes[0].contains(QStringLiteral("«Верх»")));
        QCOMPARE(f.Rows(), QStringList{"..."});
    }
};

KV_QTEST(TestDirectoryTeam)
#include "test_ufDirectoryTeam.moc"
