// Every character a teacher types, through every boundary of the program: the record dialog, the
// database, the list, the clipboard, the exchange text (the clipboard's and a file's), another
// directory and the quick paste. Pure Cyrillic travels as the same bytes as before Unicode.
#include "DirectoryWindowFixture.h"
#include "QtTestMain.h"
#include "RecordDialogControls.h"
#include "gui/FileDialog.h"
#include "uDBDirectoryExchange.h"
#include "uQuickPaste.h"
#include "ufQuickPaste.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>

// Sends one title and description per data row through a chain of steps, each fed by what the step
// before left behind. The record dialog stores them, the list and filter find them, and the
// exchange text carries them out by clipboard and by file. Both copies are then imported into a
// second directory, where the quick paste must find the title. The fixture is therefore torn down
// and set up once more in the middle of the test, and the order of the steps matters.
class TestDirectoryUnicode : public QObject {
    Q_OBJECT

    DirectoryWindowFixture f;
    // Belongs to the test object, so the folder outlives the change of directory halfway through a
    // row, and the exported file is still there to import.
    QTemporaryDir files;

    // A new entry in the shown folder through the record dialog.
    void CreateThroughTheDialog(const QString& title, const QString& description) {
        // Queued before the key is sent, because the dialog runs its own event loop inside that
        // key press. The answer has to be waiting by then.
        QTimer::singleShot(0, [title, description] {
            auto* dialog = qobject_cast<TfDirectoryParams*>(QApplication::activeModalWidget());
            if (!dialog) return;
            TRecordDialog controls(*dialog);
            controls.eTitle->setText(title);
            controls.eDesc->setPlainText(description);
            QTest::mouseClick(controls.btnOk, Qt::LeftButton);
        });
        f.Key(Qt::Key_Insert);
        // The steps that follow send keys to the directory window, so it must be active again once
        // the dialog is gone.
        QApplication::setActiveWindow(f.w.get());
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    }
    // A file that cannot be opened reads as empty, which fails the comparison since the expected
    // text never is.
    QByteArray ReadFile(const QString& name) {
        QFile file(files.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init() {
        QVERIFY(files.isValid());
        f.SetUp();
    }
    void cleanup() {
        filedialog::SetChooseHook(nullptr);
        f.TearDown();
    }

    void everyBoundaryKeepsTheCharacters_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        // What the user types to search. Where the title has letters the case mostly differs from
        // it, as LEÇON does from Leçon.
        QTest::addColumn<QString>("typed");
        // Descriptions of two lines: the exchange text quotes them.
        QTest::newRow("German") << "Übung: Größe und Maß"
                                << "Ä Ö Ü ä ö ü ß\nzweite Zeile"
                                << "übung";
        QTest::newRow("French") << "Leçon: café, élève, cœur"
                                << "é è à ç œ\nù ê â ô Œ Ç"
                                << "LEÇON";
        QTest::newRow("Tatar") << "Әлифба: Ө Ү Җ Ң Һ"
                               << "әлифба өйрәнү\nҗәй"
                               << "ӘЛИФБА";
        QTest::newRow("mathematics") << "x² ≤ √2·π ≈ ∞, ½ × ÷ ≠ ≥"
                                     << "α β γ Δ\nΣ ∑ ∫ ³"
                                     << "≤ √2";
        QTest::newRow("chemistry") << "H₂SO₄ ⇄ 2H⁺ + SO₄²⁻ → Ω μ"
                                   << "CO₂ + H₂O\n→ H₂CO₃"
                                   << "h₂so₄";
        // The one row whose characters all exist in Windows-1251, so it alone takes the branch
        // without a byte order mark. Typing Е must also find Ё.
        QTest::newRow("Cyrillic") << "Ёлка «№ 5» — §1 ± тест…"
                                  << "Первая строка\nвторая ёж"
                                  << "ЕЛКА";
    }
    void everyBoundaryKeepsTheCharacters() {
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, typed);
        const std::string storedTitle = codec::FromQt(title);
        // The dialog's editor breaks lines with a bare line feed, while the database and the
        // exchange text hold CR LF.
        const std::string storedDescription =
            codec::FromQt(QString(description).replace('\n', QStringLiteral("\r\n")));
        // True when no character of either text is missing from Windows-1251. It decides the
        // encoding expected of both exports.
        const bool fits = codec::NotInWin1251(storedTitle + storedDescription).empty();
        const int section = f.db->AddRecord(0, W("Раздел"), true, 0);

        // The record dialog, the database and the list.
        f.Open();
        f.FocusRow("Раздел (0)");
        f.Key(Qt::Key_Return);
        CreateThroughTheDialog(title, description);
        // Rows ends every column with a bar, hence the one after the description.
        QCOMPARE(
            f.db->Rows("SELECT title, description FROM directory WHERE id_parent = :p", section),
            std::vector<std::string>{storedTitle + "|" + storedDescription + "|"});
        QVERIFY2(f.Rows().contains(title), qPrintable(f.Rows().join(" / ")));
        // The filter finds it in any letter case.
        f.Type(typed.left(4));
        QCOMPARE(f.Rows(true), (QStringList{"...", title}));
        f.Key(Qt::Key_Escape);

        // The clipboard.
        f.FocusRow(title);
        f.Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), title);

        // The exchange text: the clipboard's and the file's.
        f.Key(Qt::Key_Backspace);
        // The number in brackets was 0 before the dialog added its record, so the row's text has
        // changed.
        f.FocusRow("Раздел (1)");
        f.w->actExportClipboardExecute();
        const QString exchange = QGuiApplication::clipboard()->text();
        // The section comes first with its empty description as a pair of quotes, then the record,
        // indented by a tab and with position 100.
        const std::string text = "#TALVER-DIRECTORY-EXCHANGE#\r\n" + W("Раздел") +
                                 "\t0\t0\t1\t\"\"\r\n\t" + storedTitle + "\t100\t0\t0\t\"" +
                                 storedDescription + "\"\r\n";
        QCOMPARE(exchange, (fits ? QString() : QString(QChar(0xFEFF))) + codec::ToQt(text));
        // Ignores its arguments and gives the same path each time, so the import further down
        // reads the file this export writes.
        filedialog::SetChooseHook(
            [this](bool, const QString&) { return files.filePath("section.txt"); });
        f.w->actExportFileExecute();
        std::string before1251;
        if (fits) {
            // Byte for byte what copies before Unicode wrote.
            QVERIFY(codec::ToWin1251(text, before1251));
            QCOMPARE(ReadFile("section.txt"), QByteArray::fromStdString(before1251));
        } else {
            QCOMPARE(ReadFile("section.txt"), QByteArray::fromStdString(Utf8ByteOrderMark + text));
        }

        // Another directory: from the clipboard, and from the file.
        f.TearDown();
        f.SetUp();
        f.Open();
        QGuiApplication::clipboard()->setText(exchange);
        f.w->actImportClipboardExecute();
        f.w->actImportFileExecute();
        // The join keeps only records inside a section. Ordered by Id, the clipboard's copy comes
        // before the file's.
        const std::vector<std::string> imported = f.db->Rows(
            "SELECT c.title, c.description, c.order_position FROM directory c JOIN directory p ON "
            "p.idd = c.id_parent ORDER BY c.idd");
        QCOMPARE(imported,
                 (std::vector<std::string>{storedTitle + "|" + storedDescription + "|100|",
                                           storedTitle + "|" + storedDescription + "|100|"}));

        // The quick paste, on that directory.
        QTemporaryDir runtime;
        chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("DISPLAY", ":quick-paste-test");
        QWidget owner;
        TQuickPaste paste(&owner, f.w->Session());
        paste.Open();
        QTRY_VERIFY(paste.Window()->Shown() >= 0);
        // One QChar is one key press, which holds because no typed text here needs a surrogate
        // pair.
        for (const QChar ch : typed)
            QTest::sendKeyEvent(QTest::Click, paste.Window()->Field(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        // Both imports left a record with this title, so Down moves to the second twin and either
        // would give the same text.
        QTRY_COMPARE(paste.Window()->Results()->model()->rowCount(), 2);
        QTest::keyClick(paste.Window()->Field(), Qt::Key_Down);
        QTest::keyClick(paste.Window()->Field(), Qt::Key_Return);
        QCOMPARE(QGuiApplication::clipboard()->text(), title);
    }
};

KV_QTEST(TestDirectoryUnicode)
#include "test_ufDirectoryUnicode.moc"
