// The window's clipboard exchange: what export puts on the clipboard, what import asks, stores
// and reports, and that a text that is no exchange text changes nothing.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"
#include "gui/Application.h"
#include "gui/FileDialog.h"
#include "uDBDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <functional>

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

    // Answers the next modal window of that class from inside its loop, as a user would.
    template <class T> void Answer(std::function<void(T*)> answer) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [timer, answer] {
            auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!window) return;
            timer->stop();
            timer->deleteLater();
            answer(window);
        });
        timer->start(10);
    }
    // The real save dialog of "Сохранить раздел в файл...": the name it proposed, then the one
    // typed into it in the folder.
    QString SaveTyping(const QString& typed, const QString& folder) {
        QString proposed;
        Answer<QFileDialog>([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            proposed = name ? name->text() : QStringLiteral("no name field");
            dialog->setDirectory(folder);
            if (name) name->setText(typed);
            // As OK does: the dialog's own accept, with its checks.
            static_cast<QDialog*>(dialog)->accept();
        });
        f.w->actExportFileExecute();
        return proposed;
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

    // The save dialog proposes the section's title as the file's name, and a name typed without
    // an extension gets ".txt", so that the open dialog's sections list it.
    void saveProposesTheTitleAndAddsTxt_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("a plain title, a name without extension") << "Алгебра"
                                                                 << "Алгебра.txt"
                                                                 << "мой раздел"
                                                                 << "мой раздел.txt";
        QTest::newRow("signs no file name holds, a name with .txt")
            << "Алгебра/геометрия: 7 класс?"
            << "Алгебра геометрия 7 класс.txt"
            << "раздел.txt"
            << "раздел.txt";
        QTest::newRow("a hidden name, a name with an extension of its own") << ".скрытый"
                                                                            << "скрытый.txt"
                                                                            << "раздел.dat"
                                                                            << "раздел.dat";
        QTest::newRow("a title of dots alone") << "..."
                                               << "Раздел.txt"
                                               << "раздел"
                                               << "раздел.txt";
    }
    void saveProposesTheTitleAndAddsTxt() {
        QFETCH(QString, title);
        QFETCH(QString, proposed);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        filedialog::SetChooseHook(nullptr);
        f.db->AddRecord(0, codec::FromQt(title), false, 0);
        f.Open();
        f.FocusRow(title);
        const QTemporaryDir folder;
        QCOMPARE(SaveTyping(typed, folder.path()), proposed);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{written});
        QFile file(folder.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("#TALVER-DIRECTORY-EXCHANGE#\r\n"));
    }

    // The open dialog lists every file at first: a section saved under any name is found.
    void openListsEveryFile() {
        filedialog::SetChooseHook(nullptr);
        WriteFile("section", QByteArray::fromStdString("#TALVER-DIRECTORY-EXCHANGE#\r\n" +
                                                       W("Без расширения") + "\t0\t0\t0\t\r\n"));
        f.Open();
        QString shown;
        QStringList filters;
        Answer<QFileDialog>([&](QFileDialog* dialog) {
            shown = dialog->selectedNameFilter();
            filters = dialog->nameFilters();
            dialog->setDirectory(files.path());
            dialog->selectFile(files.filePath("section"));
            static_cast<QDialog*>(dialog)->accept();
        });
        f.w->actImportFileExecute();
        QCOMPARE(shown, QString("Все файлы (*)"));
        QCOMPARE(filters, (QStringList{"Все файлы (*)", "Раздел справочника (*.txt)"}));
        QVERIFY2(f.Rows().contains("Без расширения"), qPrintable(f.Rows().join(", ")));
    }

    // With Qt's own translations loaded for Russian the file dialogs speak it; the message boxes
    // keep their captions and buttons.
    void fileDialogsSpeakRussianBoxesKeepTheirCaptions() {
        filedialog::SetChooseHook(nullptr);
        msg::SetAnswerHook(nullptr);
        QTranslator* translator =
            InstallQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia));
        QVERIFY2(translator, "no Qt translation for Russian is installed");
        f.db->AddRecord(0, W("Алгебра"), false, 0);
        f.Open();
        f.FocusRow("Алгебра");
        QString nameLabel;
        QString cancel;
        Answer<QFileDialog>([&](QFileDialog* dialog) {
            nameLabel = dialog->labelText(QFileDialog::FileName);
            cancel = dialog->labelText(QFileDialog::Reject);
            dialog->reject();
        });
        f.w->actExportFileExecute();
        QStringList boxes;
        const auto readBox = [&](QMessageBox* box) {
            QStringList buttons;
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            buttons.sort();
            boxes << box->windowTitle() + "|" + buttons.join(",");
            box->reject();
        };
        Answer<QMessageBox>(readBox);
        msg::Error(f.w.get(), "текст");
        Answer<QMessageBox>(readBox);
        msg::Confirm(f.w.get(), "текст");
        Answer<QMessageBox>(readBox);
        msg::InformationOkCancel(f.w.get(), "текст");
        QCoreApplication::removeTranslator(translator);
        delete translator;
        QCOMPARE(nameLabel, QString("&Имя файла:"));
        QCOMPARE(cancel, QString("Отмена"));
        QCOMPARE(boxes, (QStringList{"Error|OK", "Confirm|Cancel,OK", "Information|Cancel,OK"}));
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

    // "Вставить список" takes a nested bulleted list as LibreOffice Writer puts it on the
    // clipboard as plain text ("•", then "◦" and "▪" below it, which Windows-1251 lacks).
    void pasteListTakesWritersNestedBulletedList() {
        f.Open();
        QGuiApplication::clipboard()->setText(
            "    • Алгебра\n        ◦ Линейные уравнения\n            ▪ С одной переменной\n"
            "        ◦ Квадратные\n    • Геометрия");
        f.w->actPasteListExecute();
        QCOMPARE(f.boxes, QStringList{"Confirm|Будет создано папок: 2, записей: 3.\r\nВставить "
                                      "список в текущую папку после выделенной строки?"});
        QCOMPARE(f.Rows(), (QStringList{"Алгебра (2)", "Геометрия"}));
        f.FocusRow("Алгебра (2)");
        f.Key(Qt::Key_Return);
        QCOMPARE(f.Rows(), (QStringList{"...", "Линейные уравнения (1)", "Квадратные"}));
        f.FocusRow("Линейные уравнения (1)");
        f.Key(Qt::Key_Return);
        QCOMPARE(f.Rows(), (QStringList{"...", "С одной переменной"}));
    }

    // Other characters that cannot be stored refuse the list, named as the record dialog names
    // them, with the line they are on.
    // In a directory made before Unicode; a new one keeps the characters.
    void pasteListNamesWhatItCannotStore() {
        f.TearDown();
        f.SetUp(TestDdl::BeforeUnicode);
        f.Open();
        QGuiApplication::clipboard()->setText("• Первый\n◦ Второй ☺\n▪ Третий ✗ ☺");
        f.w->actPasteListExecute();
        QCOMPARE(f.boxes, QStringList{"Error|Строка 2: в списке есть символы, которые справочник "
                                      "не может сохранить: ☺✗\r\nЗамените или удалите их. "
                                      "Список не вставлен.\r\n" +
                                      codec::ToQt(ConvertibleToUnicodeNote())});
        QCOMPARE(Count(), 0);
        f.TearDown();
        f.SetUp();
        f.Open();
        f.w->actPasteListExecute();
        QCOMPARE(f.db->Rows("SELECT title FROM directory ORDER BY order_position"),
                 (std::vector<std::string>{"Первый|", "Второй ☺|", "Третий ✗ ☺|"}));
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
