// The program's backup against the engine's own command-line tool on the same file of 100,000
// records: the program's backup (the file held still and copied while the program's connection
// stays open, the copy backed up by `gbak` in a process of its own), and a plain `gbak -b` of the
// file no one has open. Each iteration of the comparison runs both, one after the other, so that
// a busy machine weighs on both alike; its counter `ratio` is the program's time over gbak's.
// The restore of the same backup is timed too.
//   MemoryFirstStartOfDay/N: the program as its main starts it (the quick paste included) on the
//   district's directory of N records (bench/DistrictDirectory.h) with no backup of today yet,
//   so that the day's backup runs: resident memory 20 s after start, its peak (VmHWM), when the
//   backup had ended. Run it alone (--benchmark_filter=MemoryFirst) for the peak to be the
//   program's.
//   MemoryOfOneBackup/N: the backup alone, in a process that holds the same directory open as
//   the program does: resident memory before it and after it (rss_before_mb, rss_after_mb).
#include "BigFolder.h"
#include "DistrictDirectory.h"
#include "TestDatabase.h"
#include "WindowBench.h"
#include "gui/MessageBox.h"
#include "uBackupScheduler.h"
#include "uDB.h"
#include "uDBBackup.h"
#include "uGlobals.h"
#include "udmDB.h"
#include "udmRes.h"
#include "ufDirectory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>

namespace {

constexpr int Records = 100000;

struct Setup {
    TestDatabase db;
    std::string gbakFile;
    Setup() {
        AddBigFolder(db, Records - 1);
        // gbak opens the file in a process of its own: the embedded engine lets only one process
        // have it, so this one lets it go between runs (the program's backup opens it itself).
        db.DB().Close();
        gbakFile = db.Folder() + "/gbak.fbk";
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void RunGbak(const Setup& s) {
    std::filesystem::remove(s.gbakFile);
    const char* argv[] = {"/usr/bin/gbak",    "-b",   "-user", "SYSDBA", s.db.Path().c_str(),
                          s.gbakFile.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        throw std::runtime_error("gbak could not be started");
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("gbak failed");
}

double Seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RemoveBackups(const Setup& s) {
    std::filesystem::remove_all(BackupFolder(s.db.Path()));
}

void BM_BackupAgainstGbak(benchmark::State& state) {
    Setup& s = Shared();
    double ours = 0;
    double gbak = 0;
    for (auto _ : state) {
        RemoveBackups(s);
        ours += Seconds([&] {
            const TDBBackupInfo made = MakeBackup(s.db.Path());
            if (made.Records != Records) throw std::runtime_error("a backup lost records");
        });
        gbak += Seconds([&] { RunGbak(s); });
    }
    state.counters["ours_s"] = ours / double(state.iterations());
    state.counters["gbak_s"] = gbak / double(state.iterations());
    state.counters["ratio"] = ours / gbak;
}
BENCHMARK(BM_BackupAgainstGbak)->Unit(benchmark::kMillisecond)->Iterations(5);

// Online, as the program makes it: its own connection stays open, and so does a reader's
// transaction.
void BM_BackupWhileOpen(benchmark::State& state) {
    Setup& s = Shared();
    auto db = s.db.Connect();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveBackups(s);
        state.ResumeTiming();
        MakeBackup(s.db.Path());
    }
}
BENCHMARK(BM_BackupWhileOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RestoreIntoNewFile(benchmark::State& state) {
    Setup& s = Shared();
    RemoveBackups(s);
    const TDBBackupInfo made = MakeBackup(s.db.Path());
    const std::string other = s.db.Folder() + "/other/DB.fdb";
    std::filesystem::create_directories(s.db.Folder() + "/other");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(s.db.Folder() + "/other/Backups");
        std::filesystem::copy_file(s.db.Path(), other,
                                   std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        ReplaceDatabase(PrepareRestore(made.Path, other), other);
    }
}
BENCHMARK(BM_RestoreIntoNewFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double StatusMegabytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024;
    return 0;
}

void MemoryFirstStartOfDay(benchmark::State& state) {
    const std::string path = DistrictDirectory(int(state.range(0)));
    // What the quick paste may tell at its start waits for nobody here.
    msg::SetAnswerHook([](const msg::Box&) { return msg::Result::Ok; });
    for (auto _ : state) {
        std::filesystem::remove_all(BackupFolder(path));
        globals::DBPath = path;
        TdmDB dm;
        QString error;
        if (!dm.Open({}, "", "", {}, error)) throw std::runtime_error(error.toStdString());
        AssignDatabase(&dm.DB);
        TdmRes res;
        auto window = std::make_unique<TfDirectory>(
            std::make_unique<TDirectoryFolder>(dm.DB, &dm.trDirectoryRead));
        if (!TfDirectory::OpenDirectory()) throw std::runtime_error("the top level is not read");
        window->show();
        window->KeepBackups();
        window->PrepareSearch();
        window->StartQuickPaste();
        auto* backups = window->findChild<TBackupScheduler*>();
        QElapsedTimer timer;
        timer.start();
        QTimer wake;
        wake.start(10);
        double backupSeconds = 0;
        while (timer.elapsed() < 20000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (backupSeconds == 0 && backups && !backups->Busy())
                backupSeconds = double(timer.elapsed()) / 1000;
        }
        state.counters["rss_mb"] = StatusMegabytes("VmRSS");
        state.counters["peak_mb"] = StatusMegabytes("VmHWM");
        state.counters["backup_s"] = backupSeconds;
        state.counters["backups"] = double(ListBackups(path).size());
        window.reset();
        AssignDatabase(nullptr);
    }
    msg::SetAnswerHook(nullptr);
}
void MemoryOfOneBackup(benchmark::State& state) {
    const std::string path = DistrictDirectory(int(state.range(0)));
    fb::Attachment db;
    db.Open(path, "", "");
    for (auto _ : state) {
        std::filesystem::remove_all(BackupFolder(path));
        state.counters["rss_before_mb"] = StatusMegabytes("VmRSS");
        MakeBackup(path);
        state.counters["rss_after_mb"] = StatusMegabytes("VmRSS");
    }
    db.Close();
}
BENCHMARK(MemoryOfOneBackup)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(MemoryFirstStartOfDay)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv);
}
