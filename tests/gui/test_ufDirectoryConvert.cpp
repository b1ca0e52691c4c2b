// The help menu's "Перевести справочник в Юникод..." on the local file: asked first, then the
// directory holds every character, the window shows it again, and the user is told what it means
// for older copies; a directory that holds Unicode already is left alone.
#include "QtTestMain.h"
#include "TestDatabase.h"
#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "uDB.h"
#include "uDBDirectory.h"
#include "uDBDirectoryUnicode.h"
#include "uGlobals.h"
#include "udmDB.h"
#include "udmRes.h"
#include "ufDirectory.h"

#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

// Each test calls Run, which builds a fresh database file, opens it through TdmDB and a directory
// window, and triggers the conversion command once. The hook set in init stands in for the user:
// it records each box's text in boxes and replies with answer, so a test that wants another reply
// sets answer before Run. The tests then compare boxes and, where the stored data matters, reopen
// the file through an attachment of their own.
class TestDirectoryConvert : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QStringList boxes;
    msg::Result answer = msg::Result::Ok;

    std::string DBPath() const { return dir.path().toStdString() + "/DB/DB.fdb"; }

    void Run(bool older) {
        // The temporary folder outlives a single test, so the previous test's database has to go
        // first.
        std::filesystem::remove_all(dir.path().toStdString() + "/DB");
        std::filesystem::create_directories(dir.path().toStdString() + "/DB");
        QVERIFY(older ? TestDatabase::CreateOlder(DBPath(), TestDdl::BeforeUnicode)
                      : TestDatabase::Create(DBPath()));
        globals::ResetSettings();
        globals::IsFirstStart = false;
        globals::DBPath = DBPath();
        globals::Database.clear();
        TdmDB module;
        QVERIFY(module.Connect());
        AssignDatabase(&module.DB);
        // Ё, the guillemets and № all exist in Windows-1251, so the older directory can hold this
        // title, yet none is ASCII, so a wrong recoding would show.
        TestDatabase::Run(module.DB, "INSERT INTO directory (idd, id_parent, order_position, "
                                     "title, kind) VALUES (1, 0, 0, 'Ёлка «№ 5»', 1)");
        TdmRes res;
        TfDirectory window(std::make_unique<TDirectoryFolder>(module.DB, &module.trDirectoryRead));
        QVERIFY(TfDirectory::OpenDirectory());
        // Drops anything shown while opening, so boxes[0] is the command's first box.
        boxes.clear();
        window.actConvertToUnicodeExecute();
        QVERIFY(module.IsOpen());
    }

private slots:
    void init() {
        msg::SetAnswerHook([this](const msg::Box& box) {
            boxes << box.text;
            return answer;
        });
        // Qt Test runs every test on one object, so a Cancel set by one would otherwise carry over
        // to the next.
        answer = msg::Result::Ok;
    }
    void cleanup() {
        // Run's module was a local, so the pointer assigned there must not outlive the test.
        AssignDatabase(nullptr);
        msg::SetAnswerHook(nullptr);
    }

    void convertsAfterTheQuestionAndSaysWhatItMeans() {
        Run(true);
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("Перевести справочник в Юникод?")),
                 qPrintable(boxes[0]));
        QCOMPARE(boxes[1], codec::ToQt(UnicodeConversionDoneMessage()));
        fb::Attachment after;
        after.Open(DBPath(), "", "");
        QVERIFY(PrepareDirectoryDatabase(after));
        QVERIFY(!StoresOnlyWin1251(&after));
        QCOMPARE(TestDatabase::Rows(after, "SELECT title FROM directory"),
                 std::vector<std::string>{"Ёлка «№ 5»|"});
    }

    void declinedChangesNothing() {
        answer = msg::Result::Cancel;
        Run(true);
        // One box means the question alone, with no completion message after it.
        QCOMPARE(boxes.size(), 1);
        fb::Attachment after;
        after.Open(DBPath(), "", "");
        QVERIFY(PrepareDirectoryDatabase(after));
        QVERIFY(StoresOnlyWin1251(&after));
    }

    void aUnicodeDirectoryIsLeftAlone() {
        Run(false);
        QCOMPARE(boxes, QStringList{QStringLiteral("Справочник уже хранит любые символы: "
                                                   "переводить его в Юникод не нужно.")});
    }
};

KV_QTEST(TestDirectoryConvert)
#include "test_ufDirectoryConvert.moc"
