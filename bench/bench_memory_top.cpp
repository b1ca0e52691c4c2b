// The program's memory for a directory whose records all lie at the top level: 100,000 of them
// shown in one list, the search index read beside the window as the program's main starts it.
//   TopLevel/N/B: resident memory per record, the program on N records less the program on an
//               empty directory, both 5 s after start with the index read (and, with B = 1, the
//               day's first backup made, as the first start of a day makes it); beside it the
//               heap per record (mallinfo2), and the whole process's resident memory with the
//               directory and with the empty one.
// Run it alone (--benchmark_filter=TopLevel): resident memory is the whole process's.
#include "TestDatabase.h"
#include "WindowBench.h"
#include "uDB.h"
#include "uGlobals.h"
#include "udmDB.h"
#include "udmRes.h"
#include "ufDirectory.h"
#include "ufDirectorySearch.h"
#include "vtv/VirtualStringTree.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>

namespace {

constexpr int Records = 100000;

double ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
    return 0;
}

double HeapKilobytes() {
    return double(mallinfo2().uordblks) / 1024;
}

// Records at the top level as teachers write them: a title of ordinary length, one in ten with
// a description.
void Fill(TestDatabase& db, int records) {
    fb::Transaction tr(&db.DB());
    tr.Params() = WriteTransactionParams();
    fb::Query insert(&db.DB(), &tr);
    insert.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                  "kind, flags) VALUES (GEN_ID(gen_directory_id, 1), 0, :o, :t, :d, 0, 0)");
    tr.StartTransaction();
    for (int i = 0; i < records; ++i) {
        insert.Param("o").AsInteger(i * 100);
        insert.Param("t").AsString("Record number " + std::to_string(i) +
                                   " at the top level, a wording of ordinary length");
        if (i % 10 == 0)
            insert.Param("d").AsString("Description of the record, a line or two of it");
        else
            insert.Param("d").Clear();
        insert.ExecSQL();
    }
    tr.Commit();
}

struct TFigures {
    double Resident = 0;
    double Heap = 0;
};

// The program as its main starts it, on the database file of `db`, until settled.
TFigures Run(TestDatabase& db, bool backup) {
    TFigures figures;
    {
        globals::DBPath = db.Path();
        TdmDB dm;
        TdmRes res;
        QString error;
        if (!dm.Open({}, "", "", {}, error)) throw std::runtime_error(error.toStdString());
        AssignDatabase(&dm.DB);
        auto window = std::make_unique<TfDirectory>(
            std::make_unique<TDirectoryFolder>(dm.DB, &dm.trDirectoryRead));
        if (!TfDirectory::OpenDirectory()) throw std::runtime_error("the top level is not read");
        if (backup) window->KeepBackups();
        window->show();
        window->PrepareSearch();
        WaitForPaint(window->findChild<TVirtualStringTree*>("vst")->viewport());
        while (window->FSearch->Busy() || window->Folder().CountsPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ProcessEventsFor(5000);
        figures.Resident = ResidentKilobytes();
        figures.Heap = HeapKilobytes();
        window.reset();
    }
    AssignDatabase(&db.DB());
    return figures;
}

void TopLevel(benchmark::State& state) {
    TestDatabase empty;
    TestDatabase full;
    Fill(full, int(state.range(0)));
    for (auto _ : state) {
        const TFigures before = Run(empty, state.range(1) == 1);
        const TFigures after = Run(full, state.range(1) == 1);
        const double records = double(state.range(0));
        state.counters["rss_kb_per_record"] = (after.Resident - before.Resident) / records;
        state.counters["heap_kb_per_record"] = (after.Heap - before.Heap) / records;
        state.counters["rss_mb"] = after.Resident / 1024;
        state.counters["empty_rss_mb"] = before.Resident / 1024;
    }
}

} // namespace

BENCHMARK(TopLevel)
    ->Args({Records, 0})
    ->Args({Records, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv);
}
