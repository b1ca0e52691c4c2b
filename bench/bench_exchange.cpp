// Export and import of a section of 10,000 records through the exchange text, on a real
// embedded database file, as the window runs them: export plus joining the text, and cutting
// the text into lines plus import (all in one transaction, committed at its end), and imports of
// broken texts, which store nothing.
#include "TestDatabase.h"
#include "codec/Win1251.h"
#include "uDBDirectory.h"
#include "uKvCSV.h"

#include <benchmark/benchmark.h>

namespace {

// 1 section folder, 9 folders below it, 10 folders below each, 110 entries in each of those.
constexpr int SectionSize = 1 + 9 + 9 * 10 + 9 * 10 * 110;
static_assert(SectionSize == 10000);

struct Section {
    TestDatabase db;
    int top = 0;
    int target = 0;
};

Section& Database() {
    static Section* section = [] {
        auto* s = new Section;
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
                for (int c = 0; c < 110; ++c)
                    add(fb2, c * 100, entryTitle + std::to_string(c), false);
            }
        }
        s->target = add(0, 100, "Target", true);
        tr.Commit();
        s->db.ExecSQL("SET GENERATOR gen_directory_id TO " + std::to_string(nextId));
        return s;
    }();
    return *section;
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
    Section& s = Database();
    size_t bytes = 0;
    for (auto _ : state) {
        size_t records = 0;
        const std::string text = ExportText(s.top, records);
        bytes = text.size();
        if (records != size_t(SectionSize))
            state.SkipWithError("wrong record count");
    }
    state.counters["text_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * SectionSize);
}

void Import(benchmark::State& state) {
    Section& s = Database();
    size_t records = 0;
    const std::string text = ExportText(s.top, records);
    for (auto _ : state) {
        int imported = 0;
        std::string error;
        if (!TDBDirectoryImportCmd::Run(SplitLines(text), s.target, nullptr, &error, &imported) ||
            imported != SectionSize)
            state.SkipWithError("import failed");
    }
    state.SetItemsProcessed(state.iterations() * SectionSize);
}

// A broken text: a quoted field that never closes, at the first record line (the reader joins
// every later line looking for its end) or after the last one (every record is stored, then all
// of them are rolled back).
void ImportBroken(benchmark::State& state) {
    Section& s = Database();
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

BENCHMARK(Export)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Import)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ImportBroken)
    ->ArgName("at_end")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_MAIN();
