// The exception log: every throw, caught or not, leaves a screen picture and a stack listing
// named by the time of the raise, before any handler runs.
#include "QtTestMain.h"
#include "debug/ThrowHook.h"
#include "TestDatabase.h"
#include "firebird/Services.h"
#include "uDebug.h"
#include "uGlobals.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

const char* const Secret = "message that must not reach the listing";

[[gnu::noinline]] void ThrowAndCatch() {
    try {
        throw std::runtime_error(Secret);
    } catch (const std::runtime_error&) {
    }
}

// The line of the throw below, for the listing to point at.
const int ThrowLine = __LINE__ + 3;
[[gnu::noinline]] void RaiseFromAKnownPlace(int value) {
    if (value > 0)
        throw std::invalid_argument("known place");
}

int notified = 0;
void CountAndThrow() {
    ++notified;
    throw std::logic_error("raised while notifying");
}
void Count() {
    ++notified;
}

} // namespace

class TestExceptionLog : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString LogFolder() const { return dir.path() + "/Project/Logs/Exceptions/"; }
    QStringList Files() const { return QDir(LogFolder()).entryList(QDir::Files, QDir::Name); }
    static QString Now() {
        return QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss"));
    }

private slots:
    void init() {
        QVERIFY(dir.isValid());
        QDir(dir.path() + "/Project").removeRecursively();
        ExceptionLogPath = LogFolder().toStdString();
        InitExceptionLog();
    }
    void cleanup() {
        DoneExceptionLog();
        throwhook::SetNotifier(nullptr);
    }

    void caughtExceptionLeavesAPairInAFolderMadeOnDemand() {
        QVERIFY(!QDir(dir.path() + "/Project/Logs").exists());
        const QString before = Now();
        ThrowAndCatch();
        const QString after = Now();

        const QStringList files = Files();
        QCOMPARE(files.size(), 2);
        const QString stamp = QFileInfo(files[0]).completeBaseName();
        QCOMPARE(files, (QStringList{stamp + ".log", stamp + ".png"}));
        QVERIFY(QRegularExpression("^\\d{4}\\.\\d{2}\\.\\d{2}-\\d{2}\\.\\d{2}\\.\\d{2}$")
                    .match(stamp)
                    .hasMatch());
        QVERIFY(stamp == before || stamp == after);

        const QImage picture(LogFolder() + stamp + ".png");
        QCOMPARE(picture.size(), QGuiApplication::primaryScreen()->geometry().size());

        QFile log(LogFolder() + stamp + ".log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray listing = log.readAll();
        // Every line ends with CR LF, and there is no other line break.
        QVERIFY(listing.endsWith("\r\n"));
        QCOMPARE(listing.count('\n'), listing.count("\r\n"));
        QCOMPARE(listing.count('\r'), listing.count("\r\n"));
        const QList<QByteArray> lines = listing.chopped(2).split('\n');
        QVERIFY(lines.size() >= 3);
        // The listing starts at the code that threw, not inside the hook.
        QVERIFY(!lines.front().contains("__cxa_throw"));
        // One frame per line, "module(symbol+offset) [address]": no message, no class name.
        const QRegularExpression frame("^\\S.*\\[0x[0-9a-f]+\\]$");
        for (QByteArray line : lines) {
            if (line.endsWith('\r')) line.chop(1);
            QVERIFY2(frame.match(QString::fromLocal8Bit(line)).hasMatch(), line.constData());
            QVERIFY(!line.contains(Secret));
            QVERIFY(!line.contains("runtime_error"));
        }
    }

    // The engine's worker threads raise and catch as their way of working (a backup through its
    // service manager does): with none of the program's code on their stacks, that is no
    // exception of the program's, and an ordinary backup leaves the log empty.
    void enginesOwnThreadsLeaveNoPair() {
        if (TestDatabase::OnServer()) QSKIP("the engine's service runs in the server process");
        TestDatabase db;
        fb::BackupDatabase(db.Path(), db.Folder() + "/copy.fbk");
        QCOMPARE(Files(), QStringList());
        // The program's own raises are still logged.
        ThrowAndCatch();
        QCOMPARE(Files().size(), 2);
    }

    // A disk that fills up while a pair is written leaves no part of the pair behind: neither an
    // empty listing nor a cut picture.
    void fullDiskLeavesNoHalfPair() {
        ThrowAndCatch();
        QCOMPARE(Files().size(), 2);
        QDir(LogFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(LogFolder()));
        struct sigaction ignore = {}, saved = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &saved);
        rlimit limit, savedLimit;
        getrlimit(RLIMIT_FSIZE, &savedLimit);
        limit = savedLimit;
        // Room for a listing, not for a picture of the screen.
        limit.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &limit);
        ThrowAndCatch();
        setrlimit(RLIMIT_FSIZE, &savedLimit);
        sigaction(SIGXFSZ, &saved, nullptr);
        QCOMPARE(Files(), QStringList());
    }

    void listingNamesFunctionFileAndLineOfOwnFrames() {
        try {
            RaiseFromAKnownPlace(1);
        } catch (const std::invalid_argument&) {
        }
        const QStringList files = Files();
        QCOMPARE(files.size(), 2);
        QFile log(LogFolder() + files.filter(".log").front());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(log.readAll()).split("\r\n");
        // The first frame is the code that threw, by name, file and line; the test's own slot
        // that called it follows.
        const QString thrower = lines.front();
        QVERIFY2(thrower.contains("RaiseFromAKnownPlace(int)+0x"), qPrintable(thrower));
        QVERIFY2(thrower.contains(QStringLiteral("test_uDebug.cpp:%1 [0x").arg(ThrowLine)),
                 qPrintable(thrower));
        const QRegularExpression caller(
            "\\(TestExceptionLog::listingNamesFunctionFileAndLineOfOwnFrames\\(\\)\\+0x[0-9a-f]+\\) "
            "/\\S*/tests/gui/test_uDebug\\.cpp:\\d+ \\[0x");
        QVERIFY2(lines.size() > 1 && caller.match(lines[1]).hasMatch(), qPrintable(lines[1]));
    }

    void onlyTheNewestPairsAreKept() {
        // Older pairs of earlier days (one without its picture), and files that are no pair.
        QVERIFY(QDir().mkpath(LogFolder()));
        QStringList old;
        for (int i = 0; i < int(KeptExceptionPairs) + 10; ++i)
            old << QStringLiteral("2011.10.12-14.%1.%2")
                       .arg(i / 60, 2, 10, QChar('0'))
                       .arg(i % 60, 2, 10, QChar('0'));
        for (const QString& stamp : old)
            for (const char* extension : {".log", ".png"})
                if (stamp != old[3] || QByteArray(extension) == ".log")
                    QVERIFY(QFile(LogFolder() + stamp + extension).open(QIODevice::WriteOnly));
        const QStringList others{"notes.txt", "2011.10.12.log", "1999.01.01-00.00.00.png.bak"};
        for (const QString& name : others)
            QVERIFY(QFile(LogFolder() + name).open(QIODevice::WriteOnly));

        const QString before = Now();
        ThrowAndCatch();
        const QString after = Now();

        // The new pair and the pairs just before it; the oldest are gone.
        QStringList expected = others;
        for (const QString& stamp : old.mid(old.size() - int(KeptExceptionPairs) + 1))
            expected << stamp + ".log" << stamp + ".png";
        const QStringList files = Files();
        const QString stamp = files.contains(before + ".png") ? before : after;
        expected << stamp + ".log" << stamp + ".png";
        expected.sort();
        QCOMPARE(files, expected);
    }

    void throwsFromLibrariesAreLoggedToo() {
        try {
            std::vector<int>().at(1);
        } catch (const std::out_of_range&) {
        }
        QCOMPARE(Files().size(), 2);
    }

    void twoRaisesInOneSecondLeaveOnePair() {
        // The two raises must fall into the same second; a second that ticks over in between
        // is tried again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QDir(LogFolder()).removeRecursively();
            const QString before = Now();
            ThrowAndCatch();
            ThrowAndCatch();
            if (Now() != before) continue;
            QCOMPARE(Files(), (QStringList{before + ".log", before + ".png"}));
            return;
        }
        QFAIL("no two raises within one second");
    }

    void folderThatCannotBeMadeWritesNothingAndStopsNothing() {
        QFile blocker(dir.path() + "/Project");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString caught;
        try {
            throw std::runtime_error(Secret);
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        QCOMPARE(caught, QString::fromLatin1(Secret));
        QVERIFY(QFileInfo(dir.path() + "/Project").isFile());
        QVERIFY(QFile::remove(dir.path() + "/Project"));
    }

    void stoppedLogWritesNothing() {
        DoneExceptionLog();
        ThrowAndCatch();
        QVERIFY(!QDir(LogFolder()).exists());
        QVERIFY(ExceptionLogPath.empty());
    }

    void otherThreadsLeaveTheListingWithoutAPicture() {
        std::thread([] { ThrowAndCatch(); }).join();
        const QStringList files = Files();
        QCOMPARE(files.size(), 1);
        QVERIFY(files[0].endsWith(".log"));
        QVERIFY(QFileInfo(LogFolder() + files[0]).size() > 0);
    }

    void defaultFolderIsBesideTheExecutable() {
        DoneExceptionLog();
        InitLogFolder();
        QCOMPARE(QString::fromStdString(ExceptionLogPath),
                 QCoreApplication::applicationDirPath() + "/Logs/Exceptions/");
    }

    // The installed layout's folder (the paths unit decides it) takes the raises.
    void folderOfThePathsUnitIsUsed() {
        DoneExceptionLog();
        const std::string state = dir.path().toStdString() + "/state/kavrel/Logs/Exceptions/";
        globals::LogPath = state;
        InitExceptionLog();
        globals::LogPath.clear();
        QCOMPARE(ExceptionLogPath, state);
        ThrowAndCatch();
        QCOMPARE(QDir(QString::fromStdString(state)).entryList(QDir::Files).size(), 2);
    }

    void raiseInsideTheNotifierIsNeitherNotifiedNorLetOut() {
        DoneExceptionLog();
        notified = 0;
        throwhook::SetNotifier(&CountAndThrow);
        QString caught;
        try {
            throw std::runtime_error("outer");
        } catch (const std::exception& e) {
            caught = e.what();
        }
        QCOMPARE(caught, QStringLiteral("outer"));
        QCOMPARE(notified, 1);
    }

    void hookRecordsTheRaisingThreadsStack() {
        DoneExceptionLog();
        throwhook::SetNotifier(&Count);
        ThrowAndCatch();
        void* frames[8];
        QVERIFY(throwhook::LastStack(frames, 8) == 8);
        // A thread that never threw has no listing.
        int other = -1;
        std::thread([&] { other = throwhook::LastStack(frames, 8); }).join();
        QCOMPARE(other, 0);
    }
};

KV_QTEST(TestExceptionLog)
#include "test_uDebug.moc"
