// Finding a wording anywhere in the directory from its window, on a real database: Ctrl+F and the
// toolbar button, typing, the found rows and their texts, jumping to a record, copying its title,
// Escape back to where the user was, and a change made in the window found by the next search.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"
#include "RecordDialogControls.h"
#include "uDBDirectoryChanges.h"
#include "uQuickPaste.h"
#include "ufDirectorySearch.h"
#include "ufQuickPaste.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QToolButton>

class TestDirectorySearch : public QObject {
    Q_OBJECT

    DirectoryWindowFixture f;
    int maths = 0;
    int algebra = 0;
    int analysis = 0;

    TfDirectorySearch* Panel() const { return f.w->findChild<TfDirectorySearch*>(); }
    QLineEdit* Field() const { return Panel()->Field(); }
    QAbstractItemView* Results() const { return Panel()->Results(); }
    QLabel* Count() const { return f.w->Bars.lblCount; }

    // \Математика\Алгебра holds two entries, \Математика\Анализ one, the top level one more.
    void Fill() {
        maths = f.db->AddRecord(0, W("Математика"), true, 0);
        algebra = f.db->AddRecord(maths, W("Алгебра"), true, 100);
        analysis = f.db->AddRecord(maths, W("Анализ"), true, 200);
        f.db->AddRecord(algebra, W("Решение уравнений"), false, 100,
                        W("Первая строка.\r\nКвадратные уравнения и ёлочка."));
        f.db->AddRecord(algebra, W("Неравенства"), false, 200);
        f.db->AddRecord(analysis, W("Производная"), false, 100, W("Решение задач"));
        f.db->AddRecord(0, W("Урок решения задач"), false, 100);
    }

    // Types the text into the search field as a user would and waits for its results.
    void Search(const QString& text) {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, Field(), Qt::Key(ch.toUpper().unicode()), QString(ch),
                                Qt::NoModifier);
        QTRY_VERIFY(!Panel()->Busy());
    }
    QStringList Titles() const {
        QStringList titles;
        for (int row = 0; row < Results()->model()->rowCount(); ++row)
            titles << Results()->model()->index(row, 0).data().toString();
        return titles;
    }
    QString CurrentTitle() const { return Results()->currentIndex().data().toString(); }
    void PressInField(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Field(), Qt::Key(key), modifiers);
    }

private slots:
    void init() {
        f.SetUp();
        QGuiApplication::clipboard()->clear();
        Fill();
        f.Open();
    }
    void cleanup() { f.TearDown(); }

    void ctrlFAndTheButtonOpenTheSearchAboveTheResults() {
        QVERIFY(f.List()->isVisible());
        f.Key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Panel()->isVisible());
        QVERIFY(!f.List()->isVisible());
        QVERIFY(Field()->hasFocus());
        QVERIFY(Field()->geometry().bottom() < Results()->geometry().top());
        PressInField(Qt::Key_Escape);
        QVERIFY(!Panel()->isVisible());
        QVERIFY(f.List()->isVisible());

        QAction* find = f.Action("actFind");
        QCOMPARE(find->text(), QStringLiteral("Найти"));
        QVERIFY(!find->icon().isNull());
        QToolButton* button = qobject_cast<QToolButton*>(f.Bar("tb")->widgetForAction(find));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(Panel()->isVisible());
        QVERIFY(Field()->hasFocus());
    }

    // Every word anywhere in the title or the description, in any case, Ё as Е, in any order.
    void typingFindsRecordsByEveryWord_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("one word, titles and descriptions")
            << "решени" << QStringList{"Урок решения задач", "Решение уравнений", "Производная"};
        QTest::newRow("words in any order") << "задач урок" << QStringList{"Урок решения задач"};
        QTest::newRow("one in the title, one in the description")
            << "уравнений КВАДРАТНЫЕ" << QStringList{"Решение уравнений"};
        QTest::newRow("ё found as е") << "елочка" << QStringList{"Решение уравнений"};
        QTest::newRow("folders first")
            << "а"
            << QStringList{"Математика",  "Алгебра",           "Анализ",     "Урок решения задач",
                           "Неравенства", "Решение уравнений", "Производная"};
        QTest::newRow("nothing") << "тригонометрия" << QStringList{};
    }
    void typingFindsRecordsByEveryWord() {
        QFETCH(QString, text);
        QFETCH(QStringList, titles);
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(text);
        QCOMPARE(Titles(), titles);
        QCOMPARE(Count()->text(), QStringLiteral("Найдено: %1").arg(titles.size()));
        QVERIFY(!f.Bar("tbDirChain")->isVisible());
        if (!titles.isEmpty()) QCOMPARE(CurrentTitle(), titles.front());
    }

    void resultsCarryPathDescriptionLineAndMarks() {
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("квадратные реш"));
        QCOMPARE(Titles(), QStringList{"Решение уравнений"});
        const std::optional<TSearchResult> found = Panel()->Current();
        QVERIFY(found);
        QCOMPARE(found->Path, W("\\Математика\\Алгебра"));
        QCOMPARE(found->DescriptionLine, W("Квадратные уравнения и ёлочка."));
        QCOMPARE(found->TitleMarks, (std::vector<TSearchMark>{{0, 3}}));
        QCOMPARE(found->LineMarks, (std::vector<TSearchMark>{{0, 10}}));
        QAbstractItemModelTester tester(Results()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // The rows follow the text as it is typed and taken back.
    void resultsFollowEveryKeystroke() {
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("решени"));
        QCOMPARE(Titles().size(), 3);
        Search(QStringLiteral(" урок"));
        QCOMPARE(Titles(), QStringList{"Урок решения задач"});
        PressInField(Qt::Key_Backspace);
        PressInField(Qt::Key_Backspace);
        PressInField(Qt::Key_Backspace);
        PressInField(Qt::Key_Backspace);
        QTRY_VERIFY(!Panel()->Busy());
        QCOMPARE(Titles().size(), 3);
    }

    void enterJumpsToTheRecordInItsFolder() {
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("решени"));
        QCOMPARE(CurrentTitle(), QStringLiteral("Урок решения задач"));
        PressInField(Qt::Key_Down);
        PressInField(Qt::Key_Down);
        QCOMPARE(CurrentTitle(), QStringLiteral("Производная"));
        PressInField(Qt::Key_Up);
        QCOMPARE(CurrentTitle(), QStringLiteral("Решение уравнений"));
        PressInField(Qt::Key_Return);
        QVERIFY(!Panel()->isVisible());
        QVERIFY(f.List()->isVisible());
        QCOMPARE(f.w->Folder().FolderId(), algebra);
        QCOMPARE(f.Focused(), QStringLiteral("Решение уравнений"));
        QCOMPARE(f.w->Bars.lblDirChain->text(), QStringLiteral("\\Математика\\Алгебра"));
        QVERIFY(f.Bar("tbDirChain")->isVisible());
        QCOMPARE(Count()->text(), QStringLiteral("Кол-во: 2"));
        // The list has the keyboard again: Enter on the parent entry's place works as ever.
        QVERIFY(f.List()->hasFocus());
    }

    void doubleClickJumpsToATopLevelRecord() {
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("урок"));
        const QRect row = Results()->visualRect(Results()->model()->index(0, 0));
        QTest::mouseClick(Results()->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(Results()->viewport(), Qt::LeftButton, {}, row.center());
        QVERIFY(!Panel()->isVisible());
        QCOMPARE(f.w->Folder().FolderId(), 0);
        QCOMPARE(f.Focused(), QStringLiteral("Урок решения задач"));
        QVERIFY(!f.Bar("tbDirChain")->isVisible());
    }

    void ctrlCAndCtrlEnterCopyTheTitleAndStay() {
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("решени"));
        PressInField(Qt::Key_Down);
        PressInField(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Решение уравнений"));
        QCOMPARE(f.w->Bars.lblFilter->text(), QStringLiteral("Скопировано: Решение уравнений"));
        QVERIFY(f.w->tmrCopy->isActive());
        QVERIFY(Panel()->isVisible());
        QCOMPARE(Field()->text(), QStringLiteral("решени"));

        PressInField(Qt::Key_Down);
        PressInField(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Производная"));
        QVERIFY(Panel()->isVisible());
        // The copy message goes as it does in the folder's list; the count stays.
        f.w->tmrCopyTimer();
        QCOMPARE(f.w->Bars.lblFilter->text(), QString());
        QCOMPARE(Count()->text(), QStringLiteral("Найдено: 3"));
    }

    void escapeReturnsToTheFolderAndRowBefore() {
        f.FocusRow(QStringLiteral("Математика (2)"));
        f.Key(Qt::Key_Return);
        f.FocusRow(QStringLiteral("Анализ (1)"));
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("решени"));
        // Keys that act on the folder's rows do nothing while searching.
        bool dialogSeen = false;
        QTimer::singleShot(0, [&dialogSeen] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialogSeen = true;
                dialog->reject();
            }
        });
        PressInField(Qt::Key_Backspace);
        PressInField(Qt::Key_F2);
        PressInField(Qt::Key_Insert);
        QCoreApplication::processEvents();
        QVERIFY(!dialogSeen);
        QCOMPARE(f.boxes, QStringList{});
        PressInField(Qt::Key_Escape);
        QVERIFY(!Panel()->isVisible());
        QCOMPARE(f.w->Folder().FolderId(), maths);
        QCOMPARE(f.Focused(), QStringLiteral("Анализ (1)"));
        QCOMPARE(f.w->Bars.lblDirChain->text(), QStringLiteral("\\Математика"));
        QCOMPARE(Count()->text(), QStringLiteral("Кол-во: 2"));
        QVERIFY(f.List()->hasFocus());
    }

    // An edit in the window, then the next search: the index is read again.
    void aChangeInTheWindowIsFoundByTheNextSearch() {
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("неравенства"));
        QCOMPARE(Titles(), QStringList{"Неравенства"});
        PressInField(Qt::Key_Return);
        QCOMPARE(f.Focused(), QStringLiteral("Неравенства"));

        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TfDirectoryParams*>(QApplication::activeModalWidget());
            if (!dialog) return;
            TRecordDialog controls(*dialog);
            controls.eTitle->setText(QStringLiteral("Линейные неравенства"));
            QTest::mouseClick(controls.btnOk, Qt::LeftButton);
        });
        f.Key(Qt::Key_F2);
        QCOMPARE(f.Focused(), QStringLiteral("Линейные неравенства"));

        // The dialog had the keyboard; offscreen, the window does not take it back by itself.
        QApplication::setActiveWindow(f.w.get());
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        f.Key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Panel()->isVisible());
        QTRY_VERIFY(!Panel()->Busy());
        QCOMPARE(Field()->text(), QStringLiteral("неравенства"));
        QCOMPARE(Titles(), QStringList{"Линейные неравенства"});
        Field()->clear();
        Search(QStringLiteral("линейные"));
        QCOMPARE(Titles(), QStringList{"Линейные неравенства"});
    }

    // A change reported while the results show (another program's) is found at once.
    void aChangeReportedWhileSearchingIsFoundAtOnce() {
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("интеграл"));
        QCOMPARE(Titles(), QStringList{});
        f.db->AddRecord(analysis, W("Интеграл"), false, 200);
        f.w->Session().DirectoryChanged();
        QTRY_VERIFY(!Panel()->Busy());
        QCOMPARE(Titles(), QStringList{"Интеграл"});
        QCOMPARE(Count()->text(), QStringLiteral("Найдено: 1"));
    }

    // Another program's change, what it changed not told, is taken in from what was written
    // since the index was read: found at once, with no read of the whole directory; a record
    // deleted for good has the index read again.
    void othersChangesAreTakenInFromWhatWasWrittenSince() {
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("интеграл"));
        QCOMPARE(Titles(), QStringList{});
        const int added = f.db->AddRecord(analysis, W("Интеграл"), false, 200);
        f.w->Session().OthersChanged();
        QVERIFY(!Panel()->Busy());
        QTRY_COMPARE(Titles(), QStringList{"Интеграл"});
        QVERIFY(!Panel()->Busy());
        f.db->ExecSQL("DELETE FROM directory WHERE idd = " + std::to_string(added));
        f.w->Session().OthersChanged();
        QTRY_COMPARE(Titles(), QStringList{});
        QTRY_VERIFY(!Panel()->Busy());
        QCOMPARE(Count()->text(), QStringLiteral("Найдено: 0"));
    }

    // Others' changes as the record of changes tells them go into the index as read, in the
    // order they came, whether the news began before the index was read or after.
    void othersChangesReadFromTheRecordAreTakenInInOrder_data() {
        QTest::addColumn<bool>("newsBeforeIndex");
        QTest::newRow("news follow the index") << true;
        QTest::newRow("index read before the news") << false;
    }
    void othersChangesReadFromTheRecordAreTakenInInOrder() {
        QFETCH(bool, newsBeforeIndex);
        std::unique_ptr<fb::Attachment> other = f.db->Connect();
        std::unique_ptr<fb::Attachment> reading = f.db->Connect();
        TDirectoryChangeReader reader(*reading, -1);
        if (newsBeforeIndex) reader.Start();
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("интеграл"));
        QCOMPARE(Titles(), QStringList{});
        if (!newsBeforeIndex) reader.Start();
        TestDatabase::Run(*other, "INSERT INTO directory (idd, id_parent, order_position, title) "
                                  "VALUES (GEN_ID(gen_directory_id, 1), " +
                                      std::to_string(analysis) + ", 300, '" + W("Интеграл") + "')");
        auto added = std::make_shared<TDirectoryChanges>(reader.Read());
        QCOMPARE(added->Change.Rows.size(), size_t(1));
        TestDatabase::Run(*other, "UPDATE directory SET title = '" + W("Интеграл Римана") +
                                      "' WHERE idd = " + std::to_string(added->Rows[0].Id));
        auto renamed = std::make_shared<TDirectoryChanges>(reader.Read());
        f.w->Session().TakeIn(added);
        f.w->Session().TakeIn(renamed);
        QTRY_COMPARE(Titles(), QStringList{"Интеграл Римана"});
        QTRY_VERIFY(!Panel()->Busy());
        Field()->clear();
        Search(QStringLiteral("римана"));
        QCOMPARE(Titles(), QStringList{"Интеграл Римана"});
    }

    // The program reads the index at start; a change then has it read again at once.
    void aPreparedIndexIsReadAgainAfterAChange() {
        f.w->PrepareSearch();
        QVERIFY(Panel()->Busy());
        QTRY_VERIFY(!Panel()->Busy());
        f.db->AddRecord(0, W("Интеграл"), false, 300);
        f.w->Session().DirectoryChanged();
        QVERIFY(Panel()->Busy());
        QTRY_VERIFY(!Panel()->Busy());
        QVERIFY(!Panel()->isVisible());
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("интеграл"));
        QCOMPARE(Titles(), QStringList{"Интеграл"});
    }

    // Records changed by Id are reread alone and found at once: no read of the whole directory.
    void changedRecordsAreTakenInWithoutReadingItAll() {
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("неравенства"));
        QCOMPARE(Titles(), QStringList{"Неравенства"});
        const int renamed =
            f.db->QueryInt("SELECT idd FROM directory WHERE title = '" + W("Неравенства") + "'");
        const int removed =
            f.db->QueryInt("SELECT idd FROM directory WHERE title = '" + W("Производная") + "'");
        f.db->ExecSQL("UPDATE directory SET title = '" + W("Линейные неравенства") +
                      "', id_parent = " + std::to_string(analysis) +
                      " WHERE idd = " + std::to_string(renamed));
        f.db->ExecSQL("DELETE FROM directory WHERE idd = " + std::to_string(removed));
        f.w->Session().TakeIn(
            TDirectoryChange({renamed, removed}, {}, std::nullopt, TChangeSource::Others));
        QVERIFY(!Panel()->Waiting()->isVisible());
        QVERIFY(!f.w->Session().IndexBusy());
        QTRY_COMPARE(Titles(), QStringList{"Линейные неравенства"});
        QVERIFY(!Panel()->Busy());
        QCOMPARE(Panel()->Current()->Path, W("\\Математика\\Анализ"));
        Field()->clear();
        Search(QStringLiteral("задач"));
        QCOMPARE(Titles(), QStringList{"Урок решения задач"});
    }

    // What the program wrote itself goes into the index as it was written, without a read.
    void recordsWrittenHereAreAppliedAsWritten() {
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("неравенства"));
        QCOMPARE(Titles(), QStringList{"Неравенства"});
        TDirectorySearchChange change;
        TDirectory& saved = change.Rows.emplace_back();
        saved.Id =
            f.db->QueryInt("SELECT idd FROM directory WHERE title = '" + W("Неравенства") + "'");
        saved.ParentId = algebra;
        saved.Title = W("Системы неравенств");
        f.w->Session().TakeIn(TDirectoryChange({saved.Id}, {algebra}, change));
        QTRY_COMPARE(Titles(), QStringList{});
        QVERIFY(!Panel()->Busy());
        Field()->clear();
        Search(QStringLiteral("системы"));
        QCOMPARE(Titles(), QStringList{"Системы неравенств"});
    }

    // A search typed while the index is still being read says that it waits.
    void aSearchBeforeTheIndexIsReadWaitsWithAMessage() {
        f.Key(Qt::Key_F, Qt::ControlModifier);
        QTest::sendKeyEvent(QTest::Click, Field(), Qt::Key(0x41D), QStringLiteral("н"),
                            Qt::NoModifier);
        QVERIFY(Panel()->Busy());
        QVERIFY(Panel()->Waiting()->isVisible());
        QTRY_VERIFY(!Panel()->Busy());
        QVERIFY(!Panel()->Waiting()->isVisible());
        QVERIFY(Titles().contains(QStringLiteral("Неравенства")));
    }

    // An index that cannot be read says so instead of finding nothing; the next search tries
    // again. Without a connection to read it over, the read fails.
    void anIndexThatCannotBeReadSaysSo() {
        fb::Attachment* database = CommandDatabase;
        AssignDatabase(nullptr);
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("н"));
        AssignDatabase(database);
        QVERIFY(Panel()->Waiting()->isVisible());
        QVERIFY2(Panel()->Waiting()->text().startsWith(
                     QStringLiteral("Не удалось прочитать справочник для поиска.")),
                 qPrintable(Panel()->Waiting()->text()));
        Search(QStringLiteral("е"));
        QVERIFY(!Panel()->Waiting()->isVisible());
        QVERIFY(Titles().contains(QStringLiteral("Неравенства")));
    }

    // A change made through the editor (a new record of the window) reaches the window's rows,
    // the search panel and the quick paste: the panel and the quick paste search the session's
    // one index, which takes the record in as written, with no read of the directory.
    void aChangeThroughTheEditorReachesTheWindowThePanelAndTheQuickPaste() {
        TQuickPaste paste(f.w.get(), f.w->Session());
        const auto pasteTitles = [&paste] {
            QStringList titles;
            const QAbstractItemModel* model = paste.Window()->Results()->model();
            for (int row = 0; row < model->rowCount(); ++row)
                titles << model->index(row, 0).data().toString();
            return titles;
        };
        const auto typeInPaste = [&paste](const QString& text) {
            for (const QChar ch : text)
                QTest::sendKeyEvent(QTest::Click, paste.Window()->Field(),
                                    Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        };
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("интеграл"));
        QCOMPARE(Titles(), QStringList{});
        paste.Open();
        typeInPaste(QStringLiteral("интеграл"));
        QTRY_COMPARE(paste.Window()->Shown(), 0);
        const std::shared_ptr<const TDirectorySearch> index = f.w->Session().Index();
        QVERIFY(index);
        const int held = index->StoredCount();
        QTest::keyClick(paste.Window()->Field(), Qt::Key_Escape);
        QVERIFY(!paste.Window()->isVisible());
        QApplication::setActiveWindow(f.w.get());
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        PressInField(Qt::Key_Escape);
        QVERIFY(!Panel()->isVisible());

        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TfDirectoryParams*>(QApplication::activeModalWidget());
            if (!dialog) return;
            TRecordDialog controls(*dialog);
            controls.eTitle->setText(QStringLiteral("Интеграл"));
            QTest::mouseClick(controls.btnOk, Qt::LeftButton);
        });
        f.Key(Qt::Key_Insert);
        QCOMPARE(f.Focused(), QStringLiteral("Интеграл"));
        // Taken in as written: the index is not read again.
        QVERIFY(!f.w->Session().IndexBusy());

        QApplication::setActiveWindow(f.w.get());
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        f.Key(Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(Titles(), QStringList{"Интеграл"});
        QVERIFY(!Panel()->Busy());
        paste.Open();
        typeInPaste(QStringLiteral("интеграл"));
        QTRY_COMPARE(pasteTitles(), QStringList{"Интеграл"});
        // One index, brought up to date in place.
        QCOMPARE(f.w->Session().Index().get(), index.get());
        QCOMPARE(index->StoredCount(), held + 1);
    }

    // A record put into the bin is not found any more.
    void aRecordDeletedIntoTheBinIsNotFound() {
        f.Key(Qt::Key_F, Qt::ControlModifier);
        Search(QStringLiteral("неравенства"));
        QCOMPARE(Titles(), QStringList{"Неравенства"});
        PressInField(Qt::Key_Return);
        f.Key(Qt::Key_Delete);
        QVERIFY(!f.Rows().contains(QStringLiteral("Неравенства")));
        f.Key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(!Panel()->Busy());
        QCOMPARE(Titles(), QStringList{});
        QCOMPARE(Count()->text(), QStringLiteral("Найдено: 0"));
    }
};

KV_QTEST(TestDirectorySearch)
#include "test_ufDirectorySearch.moc"
