// The directory window on a folder of 100,000 records (offscreen): opening the folder as Enter
// does (read, rows, chain, status, one repaint) beside the raw read of its rows, and typing one
// filter character into it.
#include "BigFolder.h"
#include "RawFirebird.h"
#include "TestDatabase.h"
#include "uDB.h"
#include "uGlobals.h"
#include "uVTVUtils.h"
#include "udmRes.h"
#include "ufDirectory.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

namespace {

constexpr int FolderSize = 100000;

struct TWindowOnBigFolder {
    TestDatabase db;
    TdmRes res;
    fb::Transaction read{&db.DB()};
    std::unique_ptr<TfDirectory> window;
    int folder = 0;

    TWindowOnBigFolder() {
        folder = AddBigFolder(db, FolderSize);
        read.Params() = {"read_committed", "rec_version", "nowait"};
        window = std::make_unique<TfDirectory>(&read);
        TfDirectory::OpenDirectory();
        window->show();
        QApplication::processEvents();
    }

    void Open() {
        window->ClearList();
        window->FFolderId = window->LoadFolder(folder);
        AddNodes(window->vst, *window->FItems);
        window->AfterFolderChange(window->FFolderId, folder);
        QApplication::processEvents();
    }

    void Type(const QString& character) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key(character.at(0).toUpper().unicode()),
                        Qt::NoModifier, character);
        QApplication::sendEvent(window->vst, &press);
        QApplication::processEvents();
    }
};

TWindowOnBigFolder& Window() {
    static TWindowOnBigFolder* window = new TWindowOnBigFolder;
    return *window;
}

void OpenFolder(benchmark::State& state) {
    TWindowOnBigFolder& w = Window();
    w.window->actWordWrap->setChecked(state.range(0) == 0);
    w.window->actWordWrap->trigger();
    for (auto _ : state)
        w.Open();
    if (w.window->vst->RootNodeCount() != FolderSize + 1) state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * FolderSize);
}

// The limit of opening the folder: its rows, every column and the child counts, read straight
// on Firebird's object interface.
void RawFolderRead(benchmark::State& state) {
    TWindowOnBigFolder& w = Window();
    raw::BenchSelect(state, w.db.Path(), raw::FolderSQL, w.folder, size_t(FolderSize));
}

void TypeFilterCharacter(benchmark::State& state) {
    TWindowOnBigFolder& w = Window();
    w.window->actWordWrap->setChecked(state.range(0) == 0);
    w.window->actWordWrap->trigger();
    w.Open();
    for (auto _ : state) {
        // "7" keeps about one row in five: the records whose number holds the digit.
        w.Type(QStringLiteral("7"));
        state.PauseTiming();
        w.Type(QStringLiteral("\x1b"));
        state.ResumeTiming();
    }
    if (w.window->FFilter != "") state.SkipWithError("the filter was not cleared");
    state.SetItemsProcessed(state.iterations() * FolderSize);
}

} // namespace

BENCHMARK(RawFolderRead)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenFolder)->ArgName("wordwrap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeFilterCharacter)->ArgName("wordwrap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    globals::ResetSettings();
    globals::IsFirstStart = false;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete &Window();
    return 0;
}
