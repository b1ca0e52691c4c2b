// The window's clipboard exchange: what export puts on the clipboard, what import asks, stores
// and reports, and that a text that is no exchange text changes nothing.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"
#include "gui/FileDialog.h"
#include "uDBDirectory.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <QClipboard>
#include <QGuiApplication>

class TestDirectoryExchange : public QObject {
    Q_OBJECT
    DirectoryWindowFixture f;

    int Count() { return f.db->QueryInt("SELECT COUNT(*) FROM directory"); }

    QTemporaryDir files;
    // The file dialog answers with this file of the test's folder.
    void ChooseFile(const QString& name) {
        filedialog::SetChooseHook(
            [this, name](bool, const QString&) { return files.filePath(name); });
    }
    QByteArray ReadFile(const QString& name) {
        QFile file(files.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(files.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void init() { f.SetUp(); }
    void cleanup() {
        filedialog::SetChooseHook(nullptr);
        f.TearDown();
    }

    // A section saved to a file is the clipboard's exchange text byte for byte (Windows-1251,
    // CR LF), and loading the file into another folder makes the same records.
    void sectionTravelsAsAFile() {
        const int folder = f.db->AddRecord(0, W("Алгебра"), true, 0);
        f.db->AddRecord(folder, W("Уравнения"), false, 100, "a\r\nb");
        f.db->AddRecord(0, W("Другая"), true, 100);
        f.Open();
        f.FocusRow("Алгебра (1)");
        ChooseFile("section.txt");
        f.w->actExportFileExecute();
        const QByteArray saved = ReadFile("section.txt");
        QCOMPARE(saved,
                 QByteArray::fromStdString("#TALVER-DIRECTORY-EXCHANGE#\r\n" + Cp1251("Алгебра") +
                                           "\t0\t0\t1\t\"\"\r\n\t" + Cp1251("Уравнения") +
                                           "\t100\t0\t0\t\"a\r\nb\"\r\n"));
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes[0].contains(QStringLiteral("экспортирован")));

        f.FocusRow("Другая (0)");
        f.Key(Qt::Key_Return);
        f.w->actImportFileExecute();
        QCOMPARE(f.boxes.size(), 3);
        QVERIFY2(f.boxes[2].contains(QStringLiteral("Другая")), qPrintable(f.boxes[2]));
        QCOMPARE(f.Rows(), (QStringList{"...", "Алгебра (1)"}));
        QCOMPARE(Count(), 5);
    }

    // A file that cannot be written is said so, with the path, and the section is not reported
    // as exported.
    void aFileThatCannotBeWrittenIsSaidSo() {
        f.db->AddRecord(0, W("Алгебра"), true, 0);
        f.Open();
        f.FocusRow("Алгебра (0)");
        ChooseFile("no such folder/section.txt");
        f.w->actExportFileExecute();
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY2(f.boxes[0].startsWith(
                     "Error|Не удалось записать файл " +
                     QDir::toNativeSeparators(files.filePath("no such folder/section.txt"))),
                 qPrintable(f.boxes[0]));
        QVERIFY(!QFile::exists(files.filePath("no such folder/section.txt")));
    }

    // A file that is no exchange text, or one far too big to be one, is refused with the
    // clipboard's message, and nothing is stored.
    void aFileThatIsNoSectionIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain text") << QByteArray("just some words\r\nand more\r\n");
        QTest::newRow("header alone") << QByteArray("#TALVER-DIRECTORY-EXCHANGE#\r\n");
        QTest::newRow("empty") << QByteArray();
    }
    void aFileThatIsNoSectionIsRefused() {
        QFETCH(QByteArray, bytes);
        f.Open();
        WriteFile("other.txt", bytes);
        const int before = Count();
        ChooseFile("other.txt");
        f.w->actImportFileExecute();
        QCOMPARE(f.boxes.size(), 1);
        QVERIFY(f.boxes[0].contains(QStringLiteral("Нет данных для импорта!")));
        QCOMPARE(Count(), before);
    }

    // A file dropped on the list from a file manager is offered for import as a section.
    void aDroppedFileIsOfferedForImport() {
        f.Open();
        WriteFile("dropped.txt", "#TALVER-DIRECTORY-EXCHANGE#\r\nDropped\t0\t0\t0\t\r\n");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(files.filePath("dropped.txt"))});
        data.setText(QUrl::fromLocalFile(files.filePath("dropped.txt")).toString());
        f.List()->OnDragDrop(data, nullptr, f.Row(0), TVTDropPosition::On);
        QCOMPARE(f.boxes.size(), 2);
        QVERIFY(f.boxes[0].contains(QStringLiteral("Information|")));
        QVERIFY(f.Rows().contains(QStringLiteral("Dropped")));
    }

    void exportPutsTheSectionOnTheClipboard() {
        const int folder = f.db->AddRecord(0, W("Алгебра"), true, 0);
        f.db->AddRecord(folder, W("Уравнения"), false, 100, "a\r\nb");
        f.Open();
        f.FocusRow("Алгебра (1)");
        f.w->actExportClipboardExecute();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 "#TALVER-DIRECTORY-EXCHANGE#\r\nАлгебра\t0\t0\t1\t\"\"\r\n"
                 "\tУравнения\t100\t0\t0\t\"a\r\nb\"\r\n");
        QCOMPARE(f.boxes, QStringList{"Information|Раздел \"Алгебра\" экспортирован.\r\nТеперь Вы "
                                      "можете импортировать этот раздел в справочник\r\n"
                                      "\"ТАЛВЕР-ГЕМ: Конструктор рабочих программ\"."});
    }

    void importAtTheTopLevelReportsTheCount() {
        const int kept = f.db->AddRecord(0, "kept", false, 0);
        f.Open();
        f.FocusRow("kept");
        QGuiApplication::clipboard()->setText("#TALVER-DIRECTORY-EXCHANGE#\r\nРаздел\t0\t0\t1\t\r\n"
                                              "\ta\t100\t0\t0\t\r\n\tb\t200\t0\t0\t\r\n"
                                              "\tc\t300\t0\t0\t\r\n");
        f.w->actImportClipboardExecute();
        QCOMPARE(f.boxes.size(), 2);
        QVERIFY(f.boxes[0].startsWith("Information|Сейчас будет произведен импорт"));
        QCOMPARE(f.boxes[1], QString("Information|Импорт завершен. \r\nИмпортировано записей: 3"));
        QCOMPARE(Count(), 5);
        QVERIFY(f.Rows().contains("Раздел (3)"));
        // The focus stays on the record that had it.
        QCOMPARE(f.w->FocusedDirectory()->Id, kept);
    }

    void importIntoAFolderNamesIt() {
        const int folder = f.db->AddRecord(0, W("Цели"), true, 0);
        f.Open();
        f.FocusRow("Цели (0)");
        f.Key(Qt::Key_Return);
        QGuiApplication::clipboard()->setText("#TALVER-DIRECTORY-EXCHANGE#\nx\t0\t0\t0\t\n");
        f.w->actImportClipboardExecute();
        QCOMPARE(
            f.boxes.last(),
            QString("Information|Импорт в раздел \"Цели\" завершен. \r\nИмпортировано записей: 0"));
        QCOMPARE(f.db->QueryInt("SELECT COUNT(*) FROM directory WHERE id_parent = " +
                                std::to_string(folder)),
                 1);
    }

    void cancelAndForeignTextsChangeNothing() {
        f.Open();
        msg::SetAnswerHook([this](const msg::Box& box) {
            f.boxes << box.caption + "|" + box.text;
            return msg::Result::Cancel;
        });
        QGuiApplication::clipboard()->setText("#TALVER-DIRECTORY-EXCHANGE#\r\nx\t0\t0\t0\t\r\n");
        f.w->actImportClipboardExecute();
        QCOMPARE(f.boxes.size(), 1);
        QCOMPARE(Count(), 0);

        const QString noData = "Information|Нет данных для импорта! Для импорта записей в "
                               "справочник необходимо\r\nих сначала экспортировать из другого "
                               "справочника.";
        for (const QString& text : {QString(), QString("just some text\r\nmore"),
                                    QString("#TALVER-DIRECTORY-EXCHANGE#")}) {
            f.boxes.clear();
            QGuiApplication::clipboard()->setText(text);
            f.w->actImportClipboardExecute();
            QCOMPARE(f.boxes, QStringList{noData});
        }
        QCOMPARE(Count(), 0);
    }

    // A text that cannot be stored is refused whole, with its reason, and leaves nothing to undo.
    void brokenTextSaysWhyAndStoresNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("beforeUnicode");
        QTest::newRow("a quote never closed")
            << "#TALVER-DIRECTORY-EXCHANGE#\r\nok\t0\t0\t1\t\r\n\t\"never closed\t0\t0\t0\t\r\n"
            << "Строка 3: поле в кавычках не закрыто." << false;
        // A directory made before Unicode names what it cannot hold, before storing anything.
        QTest::newRow("characters Windows-1251 lacks")
            << "#TALVER-DIRECTORY-EXCHANGE#\r\nok\t0\t0\t1\t\r\n\t中文 Übung\t0\t0\t0\t\r\n"
            << "В тексте есть символы, которые справочник не может сохранить: 中文Ü\r\n" +
                   codec::ToQt(ConvertibleToUnicodeNote())
            << true;
    }
    void brokenTextSaysWhyAndStoresNothing() {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QFETCH(bool, beforeUnicode);
        if (beforeUnicode) {
            f.TearDown();
            f.SetUp(TestDdl::BeforeUnicode);
        }
        f.Open();
        QGuiApplication::clipboard()->setText(text);
        f.w->actImportClipboardExecute();
        QCOMPARE(f.boxes.size(), 2);
        QVERIFY2(
            f.boxes[1].startsWith("Error|Импорт не выполнен, справочник не изменен.\r\n" + reason),
            qPrintable(f.boxes[1]));
        QCOMPARE(Count(), 0);
        QVERIFY(!f.w->Editor().CanUndo());
    }
};

KV_QTEST(TestDirectoryExchange)
#include "test_ufDirectoryExchange.moc"
