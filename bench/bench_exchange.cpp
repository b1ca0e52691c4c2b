// Export and import of a section through the exchange text, on a real embedded database file,
// as the window runs them, each beside its baseline straight on Firebird's object interface:
// the export (10,000 and 100,000 records) beside one recursive SELECT of the section's rows,
// the import (10,000 records, one transaction) beside one prepared INSERT run per row in one
// transaction; and imports of broken texts, which store nothing.
#include "RawFirebird.h"
#include "TestDatabase.h"
#include "codec/Win1251.h"
#include "uDBDirectory.h"
#include "uKvCSV.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

// 1 section folder, 9 folders below it, 10 folders below each and the entries spread evenly
// over those 90.
struct Section {
    TestDatabase db;
    int top = 0;
    int target = 0;
};

Section& Database(int size) {
    static std::map<int, Section*> sections;
    Section*& section = sections[size];
    if (section) {
        AssignDatabase(&section->db.DB());
        return *section;
    }
    auto* s = section = new Section;
    const int entriesPerFolder = (size - 100) / 90;
    fb::Transaction tr(&s->db.DB());
    tr.Params() = WriteTransactionParams();
    fb::Query insert(&s->db.DB(), &tr);
    insert.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                  "kind, flags) VALUES (:idd, :p, :o, :t, :d, :k, :f)");
    tr.StartTransaction();
    int nextId = 0;
    auto add = [&](int parent, int position, const std::string& title, bool folder) {
        const int id = ++nextId;
        insert.Param("idd").AsInteger(id);
        insert.Param("p").AsInteger(parent);
        insert.Param("o").AsInteger(position);
        insert.Param("t").AsString(title);
        insert.Param("d").AsString(
            folder ? std::string()
                   : win1251::FromUtf8("Формулировка для рабочей программы: \"пример\"\r\n"
                                       "вторая строка описания, номер ") +
                         std::to_string(id));
        insert.Param("k").AsInteger(folder ? 1 : 0);
        insert.Param("f").AsInteger(id % 3);
        insert.ExecSQL();
        return id;
    };
    const std::string folderTitle = win1251::FromUtf8("Раздел ");
    const std::string entryTitle = win1251::FromUtf8("Запись ");
    s->top = add(0, 0, folderTitle + "0", true);
    for (int a = 0; a < 9; ++a) {
        const int fa = add(s->top, a * 100, folderTitle + std::to_string(a), true);
        for (int b = 0; b < 10; ++b) {
            const int fb2 = add(fa, b * 100, folderTitle + std::to_string(b), true);
            for (int c = 0; c < entriesPerFolder; ++c)
                add(fb2, c * 100, entryTitle + std::to_string(c), false);
        }
    }
    s->target = add(0, 100, "Target", true);
    tr.Commit();
    s->db.ExecSQL("SET GENERATOR gen_directory_id TO " + std::to_string(nextId));
    AssignDatabase(&s->db.DB());
    return *s;
}

int SectionSize(const Section& s) {
    return s.target - s.top;
}

// The text the window puts on the clipboard; `records` receives the number of record lines.
std::string ExportText(int top, size_t& records) {
    TDirectory record;
    record.Id = top;
    TDBDirectoryReadCmd::Run(record);
    std::vector<std::string> lines;
    TDBDirectoryExportCmd::Run(record, 0, lines);
    records = lines.size();
    lines.insert(lines.begin(), DirectoryExchangeHeader);
    return JoinLines(lines);
}

void Export(benchmark::State& state) {
    Section& s = Database(int(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        size_t records = 0;
        const std::string text = ExportText(s.top, records);
        bytes = text.size();
        if (records != size_t(SectionSize(s))) state.SkipWithError("wrong record count");
    }
    state.counters["text_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * SectionSize(s));
}

// The section's rows by one recursive SELECT, fetched whole.
void RawSectionSelect(benchmark::State& state) {
    Section& s = Database(int(state.range(0)));
    raw::BenchSelect(
        state, s.db.Path(),
        "WITH RECURSIVE section AS (SELECT idd, id_parent, order_position, title, description, "
        "kind, flags FROM directory WHERE idd = ? UNION ALL SELECT d.idd, d.id_parent, "
        "d.order_position, d.title, d.description, d.kind, d.flags FROM directory d JOIN section "
        "ON d.id_parent = section.idd) SELECT * FROM section",
        s.top, size_t(SectionSize(s)));
}

void Import(benchmark::State& state) {
    Section& s = Database(10000);
    size_t records = 0;
    const std::vector<std::string> lines = SplitLines(ExportText(s.top, records));
    for (auto _ : state) {
        int imported = 0;
        std::string error;
        if (!TDBDirectoryImportCmd::Run(lines, s.target, nullptr, &error, &imported) ||
            imported != SectionSize(s))
            state.SkipWithError("import failed");
    }
    state.SetItemsProcessed(state.iterations() * SectionSize(s));
}

// The section's rows stored again under new Ids, one prepared INSERT run per row, in one
// transaction.
void RawInsert(benchmark::State& state) {
    Section& s = Database(10000);
    raw::Connection db(s.db.Path());
    std::vector<raw::Row> rows;
    {
        raw::ITransaction* tra = db.Start(true);
        raw::Select select(db, tra,
                           "SELECT idd, id_parent, order_position, title, description, kind, "
                           "flags FROM directory WHERE idd BETWEEN ? AND ? ORDER BY idd");
        select.Run(tra, {s.top, s.target - 1}, rows);
        tra->commit(db.St());
    }
    for (auto _ : state) {
        state.PauseTiming();
        const int first = s.db.QueryInt("SELECT GEN_ID(gen_directory_id, " +
                                        std::to_string(rows.size()) + ") FROM rdb$database") -
                          int(rows.size()) + 1;
        for (raw::Row& row : rows) {
            row.ParentId = row.Id == s.top ? s.target : row.ParentId - s.top + first;
            row.Id = row.Id - s.top + first;
        }
        state.ResumeTiming();
        raw::ITransaction* tra = db.Start(false);
        raw::Insert(db, tra, rows);
        tra->commit(db.St());
        state.PauseTiming();
        for (raw::Row& row : rows) {
            row.Id = row.Id - first + s.top;
            row.ParentId = row.Id == s.top ? 0 : row.ParentId - first + s.top;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rows.size()));
}

// A broken text: a quoted field that never closes, at the first record line (the reader joins
// every later line looking for its end) or after the last one (every record is stored, then all
// of them are rolled back).
void ImportBroken(benchmark::State& state) {
    Section& s = Database(10000);
    size_t records = 0;
    std::vector<std::string> lines = SplitLines(ExportText(s.top, records));
    if (state.range(0) == 0)
        lines[1] = "\"unclosed" + lines[1];
    else
        lines.push_back("\t\"unclosed");
    const int before = s.db.QueryInt("SELECT COUNT(*) FROM directory");
    for (auto _ : state) {
        std::string error;
        if (TDBDirectoryImportCmd::Run(lines, s.target, nullptr, &error) || error.empty())
            state.SkipWithError("a broken text was imported");
    }
    if (s.db.QueryInt("SELECT COUNT(*) FROM directory") != before)
        state.SkipWithError("a failed import left records behind");
}

} // namespace

BENCHMARK(RawSectionSelect)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Export)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RawInsert)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Import)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ImportBroken)
    ->ArgName("at_end")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_MAIN();
