// Finding a wording from the directory window (offscreen), on 100,000 records in 5,000 folders:
//   FirstSearch: a window just made, Ctrl+F and one typed letter, until the found rows are
//                painted; the index is read from the database on the way (0), or was read in
//                the background since the window opened, as the program has it (1).
//   Keystroke:   the last letter of a text typed into the field, until its found rows are painted
//                (the index read already).
//   Burst:       a whole text typed without a pause, until the rows of the whole text are
//                painted: a keystroke does not wait for the search of the one before.
// The same texts through the raw Firebird API (CONTAINING) are bench_search's RawContaining.
#include "SearchDirectory.h"
#include "WindowBench.h"
#include "uDB.h"
#include "udmRes.h"
#include "ufDirectory.h"
#include "ufDirectorySearch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

const char* const TypicalTexts[] = {
    "о", "про", "учащи", "формир", "развитие учащихся", "ёмкость ЗАЧЕТ"};

struct TWindow {
    TdmRes res;
    fb::Transaction read{&Database().DB()};
    std::unique_ptr<TfDirectory> window;
    TfDirectorySearch* panel = nullptr;

    TWindow() {
        read.Params() = {"read_committed", "rec_version", "nowait"};
        window = std::make_unique<TfDirectory>(
            std::make_unique<TDirectoryFolder>(Database().DB(), &read));
        TfDirectory::OpenDirectory();
        window->show();
        panel = window->findChild<TfDirectorySearch*>();
        QApplication::processEvents();
    }
    void Type(const QString& text) {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(panel->Field(), &press);
        }
    }
    void WaitUntilIdle() {
        while (panel->Busy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void WaitForResults() {
        WaitUntilIdle();
        WaitForPaint(panel->Results()->viewport());
    }
};

// Arg 0: the index is read when the search begins. Arg 1: the window started reading it as the
// program does at start, and the user opened the search once it was read.
void FirstSearch(benchmark::State& state) {
    Database();
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<TWindow>();
        if (state.range(0) == 1) {
            w->window->PrepareSearch();
            w->WaitUntilIdle();
        }
        state.ResumeTiming();
        w->window->BeginSearch();
        w->Type(QStringLiteral("о"));
        w->WaitForResults();
        state.PauseTiming();
        found = w->panel->Found();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["found"] = found;
}

TWindow& Shared() {
    static TWindow* window = [] {
        auto* w = new TWindow;
        w->window->BeginSearch();
        w->Type(QStringLiteral("о"));
        w->WaitForResults();
        return w;
    }();
    return *window;
}

void Keystroke(benchmark::State& state) {
    TWindow& w = Shared();
    const QString text = QString::fromUtf8(TypicalTexts[state.range(0)]);
    for (auto _ : state) {
        state.PauseTiming();
        w.panel->Field()->setText(text.chopped(1));
        w.WaitForResults();
        state.ResumeTiming();
        w.Type(text.right(1));
        w.WaitForResults();
    }
    state.SetLabel(TypicalTexts[state.range(0)]);
    state.counters["found"] = w.panel->Found();
}

void Burst(benchmark::State& state) {
    TWindow& w = Shared();
    const QString text = QString::fromUtf8(TypicalTexts[state.range(0)]);
    for (auto _ : state) {
        state.PauseTiming();
        w.panel->Field()->clear();
        w.WaitForResults();
        state.ResumeTiming();
        w.Type(text);
        w.WaitForResults();
    }
    state.SetLabel(TypicalTexts[state.range(0)]);
    state.counters["keys"] = double(text.size());
}

} // namespace

BENCHMARK(FirstSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Keystroke)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(Burst)->DenseRange(2, 5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv);
}
