// The recycle bin and moves on a real embedded database file: delete into the bin and restore of
// a folder holding 10,000 records, the counts the window shows, deleting it for good, and the
// costliest restore and move: into a folder of 10,000 records, all of which are renumbered.
#include "TestDatabase.h"
#include "uDBDirectoryBin.h"

#include <benchmark/benchmark.h>

namespace {

// A folder of 100 folders, each holding 99 entries: 10,000 records below the top folder.
constexpr int Folders = 100;
constexpr int EntriesPerFolder = 99;
constexpr int SectionSize = Folders + Folders * EntriesPerFolder;
static_assert(SectionSize == 10000);
// The flat folder whose every record a restore into its front renumbers.
constexpr int Siblings = 10000;

struct Setup {
    TestDatabase db;
    int section = 0;
    int flat = 0;
    // A record that restores and moves put at the front of the flat folder.
    int front = 0;
};

// Adds `count` rows below `parent` in one transaction; `ids` receives their Ids.
void AddRows(TestDatabase& db, int parent, int count, bool folders, std::vector<int>* ids) {
    fb::Transaction tr(&db.DB());
    tr.Params() = WriteTransactionParams();
    fb::Query insert(&db.DB(), &tr);
    insert.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                  "kind, flags) VALUES (:idd, :p, :o, :t, 'Description of the record', :k, 0)");
    fb::Query draw(&db.DB(), &tr);
    draw.SetSQL("SELECT GEN_ID(gen_directory_id, 1) AS id FROM rdb$database");
    tr.StartTransaction();
    for (int i = 0; i < count; ++i) {
        draw.Open();
        const int id = draw.Field("ID").AsInteger();
        draw.Close();
        insert.Param("idd").AsInteger(id);
        insert.Param("p").AsInteger(parent);
        insert.Param("o").AsInteger((i + 1) * 100);
        insert.Param("t").AsString("Record number " + std::to_string(i));
        insert.Param("k").AsInteger(folders ? 1 : 0);
        insert.ExecSQL();
        if (ids) ids->push_back(id);
    }
    tr.Commit();
}

// Fills a section folder with its 10,000 records.
void FillSection(TestDatabase& db, int section) {
    std::vector<int> folders;
    AddRows(db, section, Folders, true, &folders);
    for (int folder : folders)
        AddRows(db, folder, EntriesPerFolder, false, nullptr);
}

Setup& Database() {
    static Setup* setup = [] {
        auto* s = new Setup;
        s->section = s->db.AddRecord(0, "Section", true, 0);
        FillSection(s->db, s->section);
        s->flat = s->db.AddRecord(0, "Flat", true, 100);
        AddRows(s->db, s->flat, Siblings, false, nullptr);
        s->front = s->db.AddRecord(s->flat, "Front", false, 50);
        return s;
    }();
    return *setup;
}

void Check(benchmark::State& state, const TDBResult& ok) {
    if (!ok) state.SkipWithError(ok.Failure.Text.c_str());
}

void Check(benchmark::State& state, bool ok) {
    if (!ok) state.SkipWithError("not what was expected");
}

void DeleteSection(benchmark::State& state) {
    Setup& s = Database();
    TDirectoryRestore result;
    for (auto _ : state) {
        Check(state, TDBDirectoryDeleteCmd::Run(s.section));
        state.PauseTiming();
        Check(state, TDBDirectoryRestoreCmd::Run(s.section, result));
        state.ResumeTiming();
    }
}

void RestoreSection(benchmark::State& state) {
    Setup& s = Database();
    TDirectoryRestore result;
    for (auto _ : state) {
        state.PauseTiming();
        Check(state, TDBDirectoryDeleteCmd::Run(s.section));
        state.ResumeTiming();
        Check(state, TDBDirectoryRestoreCmd::Run(s.section, result));
    }
}

void CountSection(benchmark::State& state) {
    Setup& s = Database();
    int count = 0;
    for (auto _ : state)
        Check(state, TDBDirectorySubtreeCountCmd::Run(s.section, count) && count == SectionSize);
}

void CountBinHoldingTheSection(benchmark::State& state) {
    Setup& s = Database();
    Check(state, TDBDirectoryDeleteCmd::Run(s.section));
    int count = 0;
    for (auto _ : state)
        Check(state, TDBDirectoryBinCountCmd::Run(count) && count == SectionSize + 1);
    TDirectoryRestore result;
    Check(state, TDBDirectoryRestoreCmd::Run(s.section, result));
}

void PurgeSection(benchmark::State& state) {
    Setup& s = Database();
    for (auto _ : state) {
        state.PauseTiming();
        const int section = s.db.AddRecord(0, "Doomed", true, 200);
        FillSection(s.db, section);
        Check(state, TDBDirectoryDeleteCmd::Run(section));
        state.ResumeTiming();
        Check(state, TDBDirectoryPurgeCmd::Run(section));
    }
}

// Every restore puts the record back at the front and so moves all 10,000 positions.
void RestoreAtTheFrontOfALargeFolder(benchmark::State& state) {
    Setup& s = Database();
    TDirectoryRestore result;
    for (auto _ : state) {
        state.PauseTiming();
        Check(state, TDBDirectoryDeleteCmd::Run(s.front));
        s.db.ExecSQL(
            "UPDATE directory SET order_position = order_position - 100 WHERE id_parent = " +
            std::to_string(s.flat));
        state.ResumeTiming();
        Check(state, TDBDirectoryRestoreCmd::Run(s.front, result));
    }
}

// A move to the front of the large folder and back: both renumber all 10,000.
void MoveToTheFrontOfALargeFolderAndBack(benchmark::State& state) {
    Setup& s = Database();
    const int visitor = s.db.AddRecord(0, "Visitor", false, 300);
    TDirectoryMoveUndo undo;
    for (auto _ : state) {
        Check(state,
              TDBDirectoryMoveCmd::Run(visitor, s.flat, DirectoryPlaceFirst, nullptr, &undo));
        Check(state, TDBDirectoryMoveCmd::Run(undo.Id, undo.ParentId, undo.AfterId));
    }
}

} // namespace

BENCHMARK(DeleteSection)->Unit(benchmark::kMillisecond);
BENCHMARK(RestoreSection)->Unit(benchmark::kMillisecond);
BENCHMARK(CountSection)->Unit(benchmark::kMillisecond);
BENCHMARK(CountBinHoldingTheSection)->Unit(benchmark::kMillisecond);
BENCHMARK(PurgeSection)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RestoreAtTheFrontOfALargeFolder)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(MoveToTheFrontOfALargeFolderAndBack)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
