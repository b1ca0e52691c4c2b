// A district's directory on a team's server, with many copies of the program open on it, each
// as the program keeps one: its window's connection (which tells the copy's own changes apart),
// the change listener's connection kept open, and a search index of the whole directory. One
// teacher saves an edit at a time, through a connection of her own; each copy takes the news in
// the program's own way:
//   Record/R/C:  the record of changes read over the listener's connection (TDirectoryChangeReader
//                through TDirectoryChangeListener), applied to the copy's index;
//   Scan/R/C:    the way without it: a connection of its own per news, every row written since
//                the index's point (RDB$RECORD_VERSION, no index) and the number of records.
// R records (DistrictDirectory.h), C copies. Reported per change: server_cpu_s, the CPU the
// server process spent from the commit until every copy's index had the change (all copies
// catching up, the save itself included); late_p50_ms and late_max_ms, from the commit until a
// copy's index has the change; apply_ms, the index's own part of that (TDirectorySearch::Apply).
// At 1,000,000 records only the first 10 copies keep an index (memory); the others read the
// news all the same and count their lateness at the read.
//
// Against the private test server, on one line:
//   tests/support/firebird-server.sh with env KAVREL_TEST_ON_SERVER=1
//   build-rel/bench/bench_district_team [--benchmark_filter=Record]
// 100,000 records by default; KAVREL_BENCH_MILLION=1 adds 1,000,000 (its first run writes the
// file, a few minutes). The server opens a copy of the district's file kept in bench-data/,
// upgraded once with scripts/server-db.sh for the team.
#include "DistrictDirectory.h"
#include "TestDatabase.h"
#include "uDB.h"
#include "uDBDirectory.h"
#include "uDBDirectoryChanges.h"
#include "uDBDirectorySearch.h"
#include "uDirectoryFolder.h"
#include "uDirectorySearch.h"
#include "uGlobals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int Small = 100000;
constexpr int Big = 1000000;
constexpr int IndexesAtBig = 10;
constexpr int Changes = 5;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// CPU seconds the server process has used.
double ServerCpuSeconds() {
    const std::filesystem::path data = Env("KAVREL_TEST_SERVER_DIR");
    std::ifstream pidFile(data.parent_path() / "firebird.pid");
    std::string pid;
    pidFile >> pid;
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's name in parentheses; utime and stime are the 14th and 15th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The district's file as the team's server keeps it: a copy of the benchmark's file, upgraded
// for the team once.
std::string TeamDirectory(int records) {
    const std::string local = DistrictDirectory(records);
    const std::string team = local.substr(0, local.size() - 4) + "-team.fdb";
    if (!std::filesystem::exists(team)) {
        const std::string part = team + ".part";
        std::filesystem::copy_file(local, part, std::filesystem::copy_options::overwrite_existing);
        const std::string server = Env("KAVREL_TEST_SERVER");
        if (!TestDatabase::RunServerScript(
                {"upgrade", server + ":" + part, Env("KAVREL_TEST_USER")}))
            throw std::runtime_error("the team's upgrade failed for " + part);
        std::filesystem::rename(part, team);
    }
    return Env("KAVREL_TEST_SERVER") + ":" + team;
}

void OpenAsTeacher(fb::Attachment& db, const std::string& address) {
    db.Open(address, Env("KAVREL_TEST_USER"), Env("KAVREL_TEST_PASSWORD"), "WIN1251",
            globals::DefaultDatabaseRole);
}

// What all copies share: the edit under way and when it was committed.
struct TRound {
    std::mutex Mutex;
    std::condition_variable Done;
    int Id = 0;
    std::string Title;
    Clock::time_point Committed;
    int Waiting = 0;
    std::vector<double> LateMs;
    double ApplyMs = 0;
    int Applied = 0;
};

class TCopy {
public:
    TCopy(const std::string& address, bool withIndex, bool record, TRound& round)
        : FRound(round), FRecord(record) {
        OpenAsTeacher(FWindow, address);
        // As the program's start does: the connection's number and its first point.
        if (const TDBResult prepared = PrepareDirectoryDatabase(FWindow); !prepared)
            throw std::runtime_error("the directory is not ready: " + prepared.Failure.Text);
        if (withIndex) {
            FIndex = std::make_unique<TDirectorySearch>();
            fb::Attachment* const before = CommandDatabase;
            AssignDatabase(&FWindow);
            const TDBResult read = TDBDirectorySearchLoadCmd::Run(*FIndex);
            AssignDatabase(before);
            if (!read) throw std::runtime_error("the index is not read: " + read.Failure.Text);
        }
        TDirectoryNews news;
        // The benchmark's copies take the news on the listener's thread: each copy has its own.
        news.changed = [this] { CatchUpByScan(); };
        if (FRecord)
            news.read = [this](std::shared_ptr<const TDirectoryChanges> changes) {
                Take(changes->Change);
            };
        news.listening = [] {};
        news.unlogged = [] {};
        news.unannounced = [] {};
        FListener = std::make_unique<TDirectoryChangeListener>(FWindow, std::move(news));
    }
    ~TCopy() { FListener.reset(); }

private:
    void CatchUpByScan() {
        if (!FIndex) return;
        TDirectorySearchChange change;
        int64_t since = -1;
        int count = 0;
        (void)OnOwnConnection(&FWindow, [&] {
            return TDBDirectorySearchChangesCmd::Run(FIndex->Since(), change, since, count);
        });
        FIndex->SetSince(since);
        Take(change);
    }

    void Take(const TDirectorySearchChange& change) {
        const auto start = Clock::now();
        if (FIndex) FIndex->Apply(change);
        const auto end = Clock::now();
        const std::lock_guard lock(FRound.Mutex);
        const bool arrived = std::any_of(change.Rows.begin(), change.Rows.end(), [&](auto& r) {
            return r.Id == FRound.Id && r.Title == FRound.Title;
        });
        if (!arrived || FRound.Waiting == 0) return;
        FRound.LateMs.push_back(
            std::chrono::duration<double, std::milli>(end - FRound.Committed).count());
        if (FIndex) {
            FRound.ApplyMs += std::chrono::duration<double, std::milli>(end - start).count();
            ++FRound.Applied;
        }
        if (--FRound.Waiting == 0) FRound.Done.notify_all();
    }

    TRound& FRound;
    bool FRecord;
    fb::Attachment FWindow;
    std::unique_ptr<TDirectorySearch> FIndex;
    std::unique_ptr<TDirectoryChangeListener> FListener;
};

void Team(benchmark::State& state, bool record) {
    if (!TestDatabase::OnServer()) {
        state.SkipWithError("run through tests/support/firebird-server.sh with");
        return;
    }
    const int records = int(state.range(0));
    const int copies = int(state.range(1));
    const std::string address = TeamDirectory(records);
    TRound round;
    std::vector<std::unique_ptr<TCopy>> team;
    for (int i = 0; i < copies; ++i)
        team.push_back(
            std::make_unique<TCopy>(address, records < Big || i < IndexesAtBig, record, round));
    fb::Attachment teacher;
    OpenAsTeacher(teacher, address);
    // A folder's record at the district's middle.
    round.Id = records / 2;
    int edit = 0;
    const auto save = [&] {
        std::unique_lock lock(round.Mutex);
        round.Title = "Edit " + std::to_string(++edit) + " of " + std::to_string(getpid());
        round.Waiting = copies;
        lock.unlock();
        const std::string sql = "UPDATE directory SET title = '" + round.Title +
                                "' WHERE idd = " + std::to_string(round.Id);
        fb::Transaction tr(&teacher);
        tr.Params() = WriteTransactionParams();
        fb::Query update(&teacher, &tr);
        update.SetSQL(sql);
        tr.StartTransaction();
        update.ExecSQL();
        lock.lock();
        round.Committed = Clock::now();
        lock.unlock();
        tr.Commit();
        lock.lock();
        return round.Done.wait_for(lock, 120s, [&] { return round.Waiting == 0; });
    };
    // Every copy listening, its statements prepared.
    std::this_thread::sleep_for(2s);
    if (!save()) {
        state.SkipWithError("a copy did not take the first change in");
        return;
    }
    round.LateMs.clear();
    round.ApplyMs = 0;
    round.Applied = 0;
    double cpu = 0;
    for (auto _ : state) {
        for (int i = 0; i < Changes; ++i) {
            std::this_thread::sleep_for(500ms);
            const double before = ServerCpuSeconds();
            if (!save()) {
                state.SkipWithError("a copy did not take a change in within 120 s");
                return;
            }
            // What the copies start after the change (none should) is the change's too.
            std::this_thread::sleep_for(200ms);
            cpu += ServerCpuSeconds() - before;
        }
    }
    std::vector<double> late = round.LateMs;
    std::sort(late.begin(), late.end());
    state.counters["server_cpu_s"] = cpu / Changes;
    state.counters["late_p50_ms"] = late[late.size() / 2];
    state.counters["late_max_ms"] = late.back();
    state.counters["apply_ms"] = round.Applied ? round.ApplyMs / round.Applied : 0;
    team.clear();
}

void Record(benchmark::State& state) {
    Team(state, true);
}

void Scan(benchmark::State& state) {
    Team(state, false);
}

} // namespace

int main(int argc, char** argv) {
    globals::ResetSettings();
    std::vector<int> sizes{Small};
    if (!Env("KAVREL_BENCH_MILLION").empty()) sizes.push_back(Big);
    for (const int records : sizes)
        for (const int copies : {10, 50}) {
            benchmark::RegisterBenchmark("Record", Record)
                ->Args({records, copies})
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kSecond);
            // The way without the record is shown at the smaller sizes: at a million records
            // each change keeps the server busy for about a minute.
            if (records == Small && copies == 10)
                benchmark::RegisterBenchmark("Scan", Scan)
                    ->Args({records, copies})
                    ->Iterations(1)
                    ->UseRealTime()
                    ->Unit(benchmark::kSecond);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
