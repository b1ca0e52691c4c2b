// Several rows at once, lists and fields: the selection by keys and clicks, the titles of several
// rows copied, records copied as a nested list (plain text and HTML), the fields of a wording
// asked and filled in when it goes out, and a section saved as a document.
#include "DirectoryWindowFixture.h"
#include "FieldsAnswerer.h"
#include "QtTestMain.h"
#include "gui/FileDialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

class TestDirectoryLists : public QObject {
    Q_OBJECT
    DirectoryWindowFixture f;
    int plan = 0;

    // Top level: a folder holding a subfolder and two entries (descriptions on some), then three
    // entries.
    void Fill() {
        plan = f.db->AddRecord(0, W("План"), true, 0, W("Цели\r\nи задачи"));
        const int inner = f.db->AddRecord(plan, W("Личностные"), true, 0);
        f.db->AddRecord(inner, W("Уважение"), false, 0);
        f.db->AddRecord(plan, W("Знать <теорию> & факты"), false, 100, W("Из учебника"));
        f.db->AddRecord(plan, W("Решать задачи"), false, 200);
        f.db->AddRecord(0, W("Первая"), false, 0);
        f.db->AddRecord(0, W("Вторая"), false, 100, W("Описание второй"));
        f.db->AddRecord(0, W("Третья"), false, 200);
    }

    QString Clipboard() const { return QGuiApplication::clipboard()->text(); }
    QString Html() const { return QGuiApplication::clipboard()->mimeData()->html(); }
    QString Status() const { return f.w->Bars.lblFilter->text(); }

    QStringList SelectedRows() const {
        QStringList rows;
        for (TVirtualNode* node : f.List()->SelectedVisibleNodes())
            rows << f.List()->Text(node, 0);
        return rows;
    }
    TVirtualNode* RowNamed(const QString& text) const {
        for (TVirtualNode* n = f.List()->GetFirst(); n; n = f.List()->GetNext(n))
            if (f.List()->Text(n, 0) == text) return n;
        qFatal("no row %s", qPrintable(text));
    }
    void Click(const QString& row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QRect rect = f.List()->GetDisplayRect(RowNamed(row));
        QTest::mouseClick(f.List()->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    void Run(const char* action) { f.Action(action)->trigger(); }

    // The records with a field each, in a folder of their own, shown.
    void OpenWithFields() {
        f.db->AddRecord(0, W("Для {{класс}} класса, {{четверть|I|II|III|IV}} четверть"), false, 300,
                        W("Тема {{класс}}"));
        f.Open();
        f.FocusRow(QString("Для {{класс}} класса, {{четверть|I|II|III|IV}} четверть"));
    }

private slots:
    void init() {
        f.SetUp();
        Fill();
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() {
        filedialog::SetChooseHook(nullptr);
        f.TearDown();
    }

    // Shift with arrows and clicks extends from the focused row, Ctrl with a click adds or takes
    // away one row, Ctrl+A takes every row, a plain click or arrow leaves one; the focus follows
    // the last row reached.
    void selectionByKeysAndClicks() {
        f.Open();
        const QStringList all = {"План (3)", "Первая", "Вторая", "Третья"};
        QCOMPARE(f.Rows(), all);
        Click("План (3)");
        QCOMPARE(SelectedRows(), QStringList{"План (3)"});
        f.Key(Qt::Key_Down, Qt::ShiftModifier);
        f.Key(Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(SelectedRows(), (QStringList{"План (3)", "Первая", "Вторая"}));
        QCOMPARE(f.Focused(), QString("Вторая"));
        f.Key(Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(SelectedRows(), (QStringList{"План (3)", "Первая"}));
        Click("Третья", Qt::ControlModifier);
        QCOMPARE(SelectedRows(), (QStringList{"План (3)", "Первая", "Третья"}));
        QCOMPARE(f.Focused(), QString("Третья"));
        Click("Первая", Qt::ControlModifier);
        QCOMPARE(SelectedRows(), (QStringList{"План (3)", "Третья"}));
        Click("Первая");
        Click("Третья", Qt::ShiftModifier);
        QCOMPARE(SelectedRows(), (QStringList{"Первая", "Вторая", "Третья"}));
        f.Key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(SelectedRows(), all);
        // Ctrl+A is no typed character: no filter began.
        QCOMPARE(f.Rows(true), all);
        f.Key(Qt::Key_Up);
        QCOMPARE(SelectedRows().size(), 1);
        QCOMPARE(SelectedRows().first(), f.Focused());
    }

    // Several rows: their titles one a line, CR LF between them, in the list's order whatever
    // the order of the clicks; one row copies its title alone, as ever.
    void copyOfSeveralRows() {
        f.Open();
        Click("Третья");
        Click("Первая", Qt::ControlModifier);
        Click("План (3)", Qt::ControlModifier);
        f.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QString("План\r\nПервая\r\nТретья"));
        QCOMPARE(Status(), QString("Скопировано записей: 3"));
        Click("Вторая");
        f.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QString("Вторая"));
        QCOMPARE(Status(), QString("Скопировано: Вторая"));
    }

    // Inside a folder the way back is never one of the titles copied.
    void copyLeavesTheWayBackOut() {
        f.Open();
        f.FocusRow("План (3)");
        f.Key(Qt::Key_Return);
        f.Key(Qt::Key_A, Qt::ControlModifier);
        f.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QString("Личностные\r\nЗнать <теорию> & факты\r\nРешать задачи"));
    }

    // The focused folder's whole content as a nested list: tab-indented plain text with CR LF,
    // and HTML lists; with descriptions as lines below their titles and paragraphs.
    void listOfAFoldersContent_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("titles") << "actCopyList" << false
                                << "Личностные\r\n\tУважение\r\nЗнать <теорию> & факты\r\nРешать "
                                   "задачи\r\n"
                                << "<ul><li>Личностные<ul><li>Уважение</li></ul></li><li>Знать "
                                   "&lt;теорию&gt; &amp; факты</li><li>Решать задачи</li></ul>";
        QTest::newRow("with descriptions")
            << "actCopyListDescriptions" << false
            << "Личностные\r\n\tУважение\r\nЗнать <теорию> & факты\r\n\tИз учебника\r\nРешать "
               "задачи\r\n"
            << "<ul><li>Личностные<ul><li>Уважение</li></ul></li><li>Знать &lt;теорию&gt; &amp; "
               "факты<p>Из учебника</p></li><li>Решать задачи</li></ul>";
        QTest::newRow("numbers") << "actCopyList" << true
                                 << "1. Личностные\r\n\t1. Уважение\r\n2. Знать <теорию> & "
                                    "факты\r\n3. Решать задачи\r\n"
                                 << "<ol><li>Личностные<ol><li>Уважение</li></ol></li><li>Знать "
                                    "&lt;теорию&gt; &amp; факты</li><li>Решать задачи</li></ol>";
    }
    void listOfAFoldersContent() {
        QFETCH(QString, action);
        QFETCH(bool, numbers);
        QFETCH(QString, text);
        QFETCH(QString, html);
        f.Open();
        f.FocusRow("План (3)");
        if (numbers) f.Action("actListNumbers")->trigger();
        QCOMPARE(globals::ListNumbers, numbers);
        f.Action(qPrintable(action))->trigger();
        QCOMPARE(Clipboard(), text);
        QVERIFY2(Html().contains(html), qPrintable(Html()));
        QCOMPARE(Status(), QString("Скопировано списком записей: 4"));
    }

    // Ctrl+Shift+C on a selection: the records themselves, a folder with everything in it.
    void listOfSelectedRecords() {
        f.Open();
        Click("Вторая");
        Click("План (3)", Qt::ControlModifier);
        f.Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Clipboard(), QString("План\r\n\tЛичностные\r\n\t\tУважение\r\n\tЗнать <теорию> & "
                                      "факты\r\n\tРешать задачи\r\nВторая\r\n"));
        f.Action("actCopyListDescriptions")->trigger();
        QVERIFY2(Html().contains("<ul><li>План<p>Цели<br>и задачи</p><ul><li>Личностные"),
                 qPrintable(Html()));
        QVERIFY(Html().contains("<li>Вторая<p>Описание второй</p></li></ul>"));
    }

    // An empty folder's content is nothing to copy: the clipboard stays as it was.
    void listOfAnEmptyFolder() {
        f.db->AddRecord(0, W("Пустая"), true, 100);
        f.Open();
        QGuiApplication::clipboard()->setText("прежнее");
        f.FocusRow("Пустая (0)");
        f.Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Clipboard(), QString("прежнее"));
        QCOMPARE(Status(), QString("Папка пуста: копировать нечего."));
    }

    // Fields are asked once per name (a list for the one with choices) and filled in the text
    // that goes out; the record keeps them; the values given are offered the next time.
    void fieldsAskedFilledAndRemembered() {
        FieldsAnswerer answerer;
        OpenWithFields();
        answerer.Answers.push_back({[](TfKvFields& d) {
                                        d.findChild<QLineEdit*>("field0")->setText("7Б");
                                        d.findChild<QComboBox*>("field1")->setCurrentIndex(2);
                                    },
                                    Qt::Key_Return});
        f.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QString("Для 7Б класса, III четверть"));
        QCOMPARE(Status(), QString("Скопировано: Для 7Б класса, III четверть"));
        QCOMPARE(answerer.Offered, QStringList{"|[I,II,III,IV]I"});
        QCOMPARE(f.Focused(), QString("Для {{класс}} класса, {{четверть|I|II|III|IV}} четверть"));
        QCOMPARE(f.db->QueryInt("SELECT COUNT(*) FROM directory WHERE title LIKE '%{{%'"), 1);

        // The list with descriptions asks for the description's fields too, offering the last
        // values given.
        answerer.Answers.push_back({nullptr, Qt::Key_Return});
        f.Action("actCopyListDescriptions")->trigger();
        QCOMPARE(answerer.Offered.last(), QString("7Б|[I,II,III,IV]III"));
        QCOMPARE(Clipboard(), QString("Для 7Б класса, III четверть\r\n\tТема 7Б\r\n"));

        // The values are the directory's, kept in the settings across starts.
        QTemporaryDir dir;
        globals::IniPath = dir.filePath("kavrel.ini").toStdString();
        QFile ini(QString::fromStdString(globals::IniPath));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Main]\r\n");
        ini.close();
        QVERIFY(globals::SaveSettings(globals::IniPath));
        globals::ResetSettings();
        QVERIFY(globals::LoadSettings(globals::IniPath));
        QCOMPARE(ShowValues(globals::FieldValues("")), QString("класс=7Б;четверть=III"));
        QVERIFY(globals::FieldValues("server:/other.fdb").empty());
    }
    QString ShowValues(const std::map<std::string, std::string>& values) {
        QStringList shown;
        for (const auto& [name, value] : values)
            shown << codec::ToQt(name) + "=" + codec::ToQt(value);
        return shown.join(";");
    }

    // Escape gives up: nothing goes to the clipboard, nothing is remembered.
    void escapePastesNothing() {
        FieldsAnswerer answerer;
        OpenWithFields();
        QGuiApplication::clipboard()->setText("прежнее");
        answerer.Answers.push_back(
            {[](TfKvFields& d) { d.findChild<QLineEdit*>("field0")->setText("9"); },
             Qt::Key_Escape});
        f.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(answerer.Offered.size(), 1);
        QCOMPARE(Clipboard(), QString("прежнее"));
        QVERIFY(globals::FieldValues(globals::Database).empty());
        answerer.Answers.push_back({nullptr, Qt::Key_Escape});
        f.Action("actCopyList")->trigger();
        QCOMPARE(answerer.Offered.size(), 2);
        QCOMPARE(Clipboard(), QString("прежнее"));
    }

    // The exchange text carries fields as they are written, and asks nothing.
    void exchangeTextKeepsFields() {
        FieldsAnswerer answerer;
        answerer.Answers.push_back({nullptr, Qt::Key_Escape});
        OpenWithFields();
        f.Action("actExportClipboard")->trigger();
        QVERIFY2(Clipboard().contains("\r\nДля {{класс}} класса, {{четверть|I|II|III|IV}} "
                                      "четверть\t300\t0\t0\tТема {{класс}}\r\n"),
                 qPrintable(Clipboard()));
        QVERIFY(answerer.Offered.isEmpty());
    }

    // Several rows into the bin after one question, back with one undo, again with one redo.
    void deleteSeveralAsOneStep() {
        f.Open();
        Click("Первая");
        Click("Третья", Qt::ControlModifier);
        f.Key(Qt::Key_Delete);
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes.first().contains("Удалить выбранные записи (2 записи)"),
                 qPrintable(f.boxes.first()));
        QVERIFY(!f.Rows().contains("Первая"));
        QVERIFY(!f.Rows().contains("Третья"));
        QCOMPARE(f.Focused(), QString("Вторая"));
        QCOMPARE(f.db->QueryInt("SELECT COUNT(*) FROM directory WHERE id_parent = -1"), 2);
        f.Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Status(), QString("Отменено: 2 записи"));
        QCOMPARE(f.Rows().mid(0, 4), (QStringList{"План (3)", "Первая", "Вторая", "Третья"}));
        f.Key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f.db->QueryInt("SELECT COUNT(*) FROM directory WHERE id_parent = -1"), 2);
    }

    // Several rows cut, pasted into a folder together in their order; one undo takes both back.
    void cutAndPasteSeveral() {
        f.Open();
        Click("Первая");
        Click("Третья", Qt::ShiftModifier);
        f.Key(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(Status(), QString("Вырезано: 3 записи"));
        f.FocusRow("План (3)");
        f.Key(Qt::Key_Return);
        f.FocusRow("Решать задачи");
        f.Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.Rows(), (QStringList{"...", "Личностные (1)", "Знать <теорию> & факты",
                                        "Решать задачи", "Первая", "Вторая", "Третья"}));
        f.Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.Rows(), (QStringList{"План (3)", "Первая", "Вторая", "Третья"}));
    }

    // Rows dragged together onto a folder go into it together; not onto one of themselves.
    void dragSeveral() {
        f.Open();
        Click("Первая");
        Click("Третья", Qt::ControlModifier);
        QAbstractItemModel* model = f.List()->model();
        const QModelIndexList dragged = f.List()->selectionModel()->selectedRows();
        QCOMPARE(dragged.size(), 2);
        std::unique_ptr<QMimeData> data(model->mimeData(dragged));
        const QModelIndex third = model->index(3, 0);
        QCOMPARE(third.data().toString(), QString("Третья"));
        QVERIFY(!model->canDropMimeData(data.get(), Qt::MoveAction, -1, 0, third));
        const QModelIndex folder = model->index(0, 0);
        QVERIFY(model->dropMimeData(data.get(), Qt::MoveAction, -1, 0, folder));
        QCoreApplication::processEvents();
        QCOMPARE(f.Rows(), (QStringList{"План (5)", "Вторая"}));
        QCOMPARE(f.db->QueryInt("SELECT COUNT(*) FROM directory WHERE id_parent = " +
                                std::to_string(plan)),
                 5);
        f.Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.Rows(), (QStringList{"План (3)", "Первая", "Вторая", "Третья"}));
    }

    // The focused folder as a document: read back by a reader that did not write it, headings
    // and list items in order, fields filled; the format by the typed extension or, without
    // one, by the dialog's first filter.
    void sectionAsDocument_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("docx typed") << "План.docx"
                                    << "План.docx";
        QTest::newRow("odt typed, upper case") << "План.ODT"
                                               << "План.ODT";
        QTest::newRow("no extension") << "План"
                                      << "План.odt";
    }
    void sectionAsDocument() {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QTemporaryDir dir;
        filedialog::SetChooseHook(
            [&](bool save, const QString&) { return save ? dir.filePath(name) : QString(); });
        f.db->AddRecord(plan, W("Для {{класс}}"), false, 300);
        FieldsAnswerer answerer;
        answerer.Answers.push_back(
            {[](TfKvFields& d) { d.findChild<QLineEdit*>("field0")->setText("5"); },
             Qt::Key_Return});
        f.Open();
        f.FocusRow("План (4)");
        f.Action("actSaveDocument")->trigger();
        QVERIFY(QFile::exists(dir.filePath(written)));
        QCOMPARE(Status(), "Сохранено: " + QDir::toNativeSeparators(dir.filePath(written)));
        QProcess reader;
        reader.start("/usr/bin/python3", {KAVREL_READ_DOCUMENT, dir.filePath(written)});
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()),
                 QString("H1 План\nP Цели\nP и задачи\nLI Знать <теорию> & факты\nP Из "
                         "учебника\nLI Решать задачи\nLI Для 5\nH2 Личностные\nLI Уважение\n"));
    }
};

KV_QTEST(TestDirectoryLists)
#include "test_ufDirectoryLists.moc"
