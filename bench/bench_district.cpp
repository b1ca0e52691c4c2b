// The directory at a district's scale: 1,000,000 records in 50,000 folders (500 at the top
// level) against 10,000 of the same shape (bench/DistrictDirectory.h), on the local file, with
// the program's own code: the database module's connection, the directory window offscreen and
// the search panel reading its index in the background as the program's main starts it.
//   Start/N:          connect, read and show the top level with the index read started, until
//                     the window is painted; counts_after_ms: until the folders' counts of
//                     children, read after that paint, are shown too.
//   IndexLoad/N:      the index read on a connection of its own; its bytes per record.
//   Keystroke/T:      the last letter of a typed text, until its found rows are painted, in CPU
//                     time of the whole process (the manual time); the index read already.
//   IndexSearch/T:    the index's part of a keystroke alone: the search, no rows made.
//   Memory/N:         resident memory 20 s after start, and its peak (VmHWM). Run it alone
//                     (--benchmark_filter=Memory) for the peak to be the program's.
//   MemoryBothOpen/N: the same with a search in the search panel and one in the quick paste,
//                     both open: they search the session's one index (its bytes: index_mb).
//   EndWhileLoading/M: the window closed M ms after start, as the end on SIGTERM closes it,
//                     until everything of it is gone (the index read stopped included).
// The first run writes the directories (a few minutes for the big one); later runs reuse them.
#include "DistrictDirectory.h"
#include "WindowBench.h"
#include "codec/Codec.h"
#include "uDB.h"
#include "uDBDirectorySearch.h"
#include "uGlobals.h"
#include "uQuickPaste.h"
#include "udmDB.h"
#include "udmRes.h"
#include "ufDirectory.h"
#include "ufDirectorySearch.h"
#include "ufQuickPaste.h"
#include "vtv/VirtualStringTree.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <fstream>
#include <malloc.h>

namespace {

constexpr int Small = 10000;
constexpr int Big = 1000000;

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double StatusMegabytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024;
    return 0;
}

// The program as its main starts it, on the local file at `path`.
struct TProgram {
    TdmDB dm;
    TdmRes res;
    std::unique_ptr<TfDirectory> window;
    TfDirectorySearch* panel = nullptr;

    explicit TProgram(const std::string& path) {
        globals::DBPath = path;
        QString error;
        if (!dm.Open({}, "", "", {}, error)) throw std::runtime_error(error.toStdString());
        AssignDatabase(&dm.DB);
        window = std::make_unique<TfDirectory>(
            std::make_unique<TDirectoryFolder>(dm.DB, &dm.trDirectoryRead));
        if (!TfDirectory::OpenDirectory()) throw std::runtime_error("the top level is not read");
        if (dm.HasOtherUsers()) window->ListenForChanges();
        window->show();
        window->PrepareSearch();
        panel = window->FSearch;
        WaitForPaint(window->findChild<TVirtualStringTree*>("vst")->viewport());
    }
    ~TProgram() {
        window.reset();
        AssignDatabase(nullptr);
    }
    // Sleeps between events: a loop that polls would be counted as the keystroke's CPU.
    void WaitUntilIdle() const {
        while (panel->Busy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void Type(const QString& text) const {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(panel->Field(), &press);
        }
    }
};

void Start(benchmark::State& state) {
    const std::string path = DistrictDirectory(int(state.range(0)));
    double countsAfter = 0;
    for (auto _ : state) {
        auto program = std::make_unique<TProgram>(path);
        state.PauseTiming();
        // The folders' counts of children follow the first paint.
        QElapsedTimer counts;
        counts.start();
        while (program->window->Folder().CountsPending())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        countsAfter += double(counts.nsecsElapsed()) / 1e6;
        program.reset();
        state.ResumeTiming();
    }
    state.counters["counts_after_ms"] =
        benchmark::Counter(countsAfter, benchmark::Counter::kAvgIterations);
}

void IndexLoad(benchmark::State& state) {
    const std::string path = DistrictDirectory(int(state.range(0)));
    double perRecord = 0;
    double heap = 0;
    for (auto _ : state) {
        fb::Attachment db;
        db.Open(path, "", "", "UTF8");
        AssignDatabase(&db);
        const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        TDirectorySearch index;
        if (const TDBResult read = TDBDirectorySearchLoadCmd::Run(index); !read)
            state.SkipWithError(read.Failure.Text.c_str());
        heap = double(mallinfo2().uordblks + mallinfo2().hblkhd - before) / index.Count();
        perRecord = double(index.MemoryBytes()) / index.Count();
        AssignDatabase(nullptr);
    }
    state.counters["bytes_per_record"] = perRecord;
    state.counters["heap_per_record"] = heap;
}

const char* const TypedTexts[] = {"о", "у", "уч", "учащ", "формир", "развитие учащихся", "ёмк"};

// The window the keystrokes go to, kept from one text to the next.
std::unique_ptr<TProgram>& Typing() {
    static std::unique_ptr<TProgram> program;
    return program;
}

void Keystroke(benchmark::State& state) {
    std::unique_ptr<TProgram>& program = Typing();
    if (!program) {
        program = std::make_unique<TProgram>(DistrictDirectory(Big));
        program->WaitUntilIdle();
        program->window->BeginSearch();
    }
    const QString text = QString::fromUtf8(TypedTexts[state.range(0)]);
    for (auto _ : state) {
        program->panel->Field()->clear();
        program->WaitUntilIdle();
        program->Type(text.chopped(1));
        program->WaitUntilIdle();
        const double before = CpuSeconds();
        program->Type(text.right(1));
        program->WaitUntilIdle();
        WaitForPaint(program->panel->Results()->viewport());
        state.SetIterationTime(CpuSeconds() - before);
    }
    state.SetLabel(TypedTexts[state.range(0)]);
    state.counters["found"] = program->panel->Found();
}

// The index's own part of a keystroke: the search alone, the rows not made.
void IndexSearch(benchmark::State& state) {
    static std::unique_ptr<TDirectorySearch> index;
    if (!index) {
        fb::Attachment db;
        db.Open(DistrictDirectory(Big), "", "", "UTF8");
        AssignDatabase(&db);
        index = std::make_unique<TDirectorySearch>();
        (void)TDBDirectorySearchLoadCmd::Run(*index);
        AssignDatabase(nullptr);
    }
    const std::string text = std::string(TypedTexts[state.range(0)]);
    int found = 0;
    for (auto _ : state)
        found = index->Search(text).Count();
    state.SetLabel(TypedTexts[state.range(0)]);
    state.counters["found"] = found;
    if (state.range(0) + 1 == int(std::size(TypedTexts))) index.reset();
}

void Memory(benchmark::State& state) {
    const std::string path = DistrictDirectory(int(state.range(0)));
    for (auto _ : state) {
        TProgram program(path);
        ProcessEventsFor(20000);
        state.counters["rss_mb"] = StatusMegabytes("VmRSS");
        state.counters["peak_mb"] = StatusMegabytes("VmHWM");
        state.counters["index_ready"] = program.panel->Busy() ? 0 : 1;
    }
}

void MemoryBothOpen(benchmark::State& state) {
    const std::string path = DistrictDirectory(int(state.range(0)));
    for (auto _ : state) {
        TProgram program(path);
        program.WaitUntilIdle();
        program.window->BeginSearch();
        program.Type(QStringLiteral("развитие"));
        program.WaitUntilIdle();
        TQuickPaste paste(program.window.get(), program.window->Session());
        paste.Open();
        for (const QChar ch : QStringLiteral("учащ")) {
            QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(paste.Window()->Field(), &press);
        }
        while (paste.Window()->Shown() < 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ProcessEventsFor(20000);
        state.counters["rss_mb"] = StatusMegabytes("VmRSS");
        state.counters["peak_mb"] = StatusMegabytes("VmHWM");
        const std::shared_ptr<const TDirectorySearch> index = program.window->Session().Index();
        state.counters["index_mb"] = index ? double(index->MemoryBytes()) / (1024 * 1024) : 0;
        state.counters["panel_found"] = program.panel->Found();
        state.counters["paste_shown"] = paste.Window()->Shown();
    }
}

void EndWhileLoading(benchmark::State& state) {
    const std::string path = DistrictDirectory(Big);
    for (auto _ : state) {
        auto program = std::make_unique<TProgram>(path);
        ProcessEventsFor(int(state.range(0)));
        state.counters["still_loading"] = program->panel->Busy() ? 1 : 0;
        QElapsedTimer timer;
        timer.start();
        program.reset();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

} // namespace

BENCHMARK(Memory)->Arg(Big)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryBothOpen)->Arg(Big)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Start)->Arg(Small)->Arg(Big)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(IndexLoad)->Arg(Small)->Arg(Big)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Keystroke)
    ->DenseRange(0, int(std::size(TypedTexts)) - 1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(IndexSearch)
    ->DenseRange(0, int(std::size(TypedTexts)) - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EndWhileLoading)
    ->Arg(0)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(2500)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, [] { Typing().reset(); });
}
