// Export and import of a section through the exchange text, on a real embedded database file,
// as the window runs them, each beside its baseline straight on Firebird's object interface:
// the export (10,000 and 100,000 records) beside one recursive SELECT of the section's rows,
// the import (10,000 records, one transaction) beside one prepared INSERT run per row in one
// transaction; and imports of broken texts, which store nothing.
//
// Then the window's own commands on a section of 500,000 records (a 50 MB exchange text): the
// import run to its end, and stopped by "Отмена" and by SIGTERM at its last report of progress
// (with the most to take back), and the export to the clipboard. Each tells how long the
// window's event loop was blocked at worst (the longest gap between the ticks of a 5 ms timer)
// and, when stopped, how long from the request to the end of the command. Last, the import, its
// undo and its redo with the search index read, as at every start, until the index has them.
#include "RawFirebird.h"
#include "TestDatabase.h"
#include "WindowBench.h"
#include "codec/Codec.h"
#include "gui/EndSignals.h"
#include "gui/MessageBox.h"
#include "uDBDirectoryExchange.h"
#include "uKvCSV.h"
#include "uSectionWork.h"
#include "udmRes.h"
#include "ufDirectory.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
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
                   : std::string("Формулировка для рабочей программы: \"пример\"\r\n"
                                 "вторая строка описания, номер ") +
                         std::to_string(id));
        insert.Param("k").AsInteger(folder ? 1 : 0);
        insert.Param("f").AsInteger(id % 3);
        insert.ExecSQL();
        return id;
    };
    const std::string folderTitle = std::string("Раздел ");
    const std::string entryTitle = std::string("Запись ");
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
    (void)TDBDirectoryReadCmd::Run(record);
    std::vector<std::string> lines;
    (void)TDBDirectoryExportCmd::Run(record, 0, lines);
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

// ---- The window's commands on 500,000 records ----

constexpr int BigSection = 500000;

// The exchange text of a section shaped as the others: 1 folder, 9 below it, 10 below each of
// those, and the entries spread over the 90.
QString BigSectionText() {
    QString text = QStringLiteral("#TALVER-DIRECTORY-EXCHANGE#\r\nРаздел 0\t0\t0\t1\t\r\n");
    text.reserve(60 * 1024 * 1024);
    const int entries = BigSection - 100;
    int made = 0;
    for (int a = 0; a < 9; ++a) {
        text += QStringLiteral("\tРаздел %1\t%2\t0\t1\t\r\n").arg(a).arg(a * 100);
        for (int b = 0; b < 10; ++b) {
            text += QStringLiteral("\t\tРаздел %1\t%2\t0\t1\t\r\n").arg(b).arg(b * 100);
            const int here = (entries * (a * 10 + b + 1)) / 90 - made;
            for (int c = 0; c < here; ++c)
                text += QStringLiteral("\t\t\tЗапись %1\t%2\t%3\t0\t\"Формулировка для рабочей "
                                       "программы: \"\"пример\"\"\r\nвторая строка описания, "
                                       "номер %4\"\r\n")
                            .arg(c)
                            .arg(c * 100)
                            .arg(c % 3)
                            .arg(made + c);
            made += here;
        }
    }
    return text;
}

struct TBigWindow {
    TestDatabase db;
    TdmRes res;
    fb::Transaction read{&db.DB()};
    std::unique_ptr<TfDirectory> window;
    QString text = BigSectionText();

    TBigWindow() {
        read.Params() = {"read_committed", "rec_version", "nowait"};
        window = std::make_unique<TfDirectory>(std::make_unique<TDirectoryFolder>(db.DB(), &read));
        TfDirectory::OpenDirectory();
        window->show();
        WaitForPaint(window.get());
        msg::SetAnswerHook([](const msg::Box&) { return msg::Result::Ok; });
    }
};

TBigWindow& BigWindow() {
    static TBigWindow* big = new TBigWindow;
    AssignDatabase(&big->db.DB());
    return *big;
}

// The longest the window's event loop went without a turn while `run` ran.
class TLoopWatch {
public:
    TLoopWatch() {
        FTicks.setInterval(5);
        QObject::connect(&FTicks, &QTimer::timeout, [this] { Tick(); });
        FTicks.start();
        FSince.start();
    }
    double WorstMs() {
        Tick();
        return double(FWorst) / 1e6;
    }

private:
    void Tick() {
        FWorst = std::max(FWorst, FSince.nsecsElapsed());
        FSince.start();
    }
    QTimer FTicks;
    QElapsedTimer FSince;
    qint64 FWorst = 0;
};

using TClock = std::chrono::steady_clock;

// How the import ends: run to its end, or stopped by "Отмена" or by SIGTERM.
enum TImportEnd { ToTheEnd, Cancel, Sigterm };

void ImportInWindow(benchmark::State& state) {
    const auto how = TImportEnd(state.range(0));
    TBigWindow& big = BigWindow();
    QGuiApplication::clipboard()->setText(big.text);
    EndOnSignals();
    double worst = 0;
    double stopping = 0;
    for (auto _ : state) {
        const int before = big.db.QueryInt("SELECT COUNT(*) FROM directory");
        std::atomic<int64_t> asked{0};
        sectionwork::SetProgressHook([&](int records, const std::stop_token&) {
            // The latest report: the most there is to take back.
            if (how == ToTheEnd || records != BigSection - DirectoryProgressStep) return;
            asked = TClock::now().time_since_epoch().count();
            if (how == Sigterm) {
                raise(SIGTERM);
                return;
            }
            QMetaObject::invokeMethod(qApp, [] {
                if (QWidget* progress = QApplication::activeModalWidget())
                    QMetaObject::invokeMethod(progress, "reject");
            });
        });
        TLoopWatch watch;
        big.window->actImportClipboardExecute();
        const auto ended = TClock::now();
        worst = std::max(worst, watch.WorstMs());
        sectionwork::SetProgressHook({});
        const int after = big.db.QueryInt("SELECT COUNT(*) FROM directory");
        if (how != ToTheEnd) {
            stopping =
                std::max(stopping, std::chrono::duration<double, std::milli>(
                                       ended - TClock::time_point(TClock::duration(asked.load())))
                                       .count());
            if (after != before) state.SkipWithError("a stopped import left records");
        } else if (after != before + BigSection) {
            state.SkipWithError("the import did not store the section");
        }
        if (how == Sigterm) {
            // The signal ended the event loops; the next ones run again after a fresh start.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
            big.window->show();
        }
    }
    state.counters["worst_block_ms"] = worst;
    if (how != ToTheEnd) state.counters["stop_to_end_ms"] = stopping;
}

// The import of 500,000 records, its undo and its redo, with the search index read as at every
// start: the longest block of the window's event loop from the command until the index has taken
// the change in (worst_*_ms), and how long that took (*_ms).
void ImportUndoRedoWithIndex(benchmark::State& state) {
    TBigWindow& big = BigWindow();
    TDirectorySession& session = big.window->Session();
    const auto settle = [&session] {
        while (session.IndexBusy() || !session.Index())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    big.window->ReloadFolder(0, 0);
    big.window->PrepareSearch();
    QTimer wake;
    wake.start(10);
    settle();
    QGuiApplication::clipboard()->setText(big.text);
    std::map<std::string, double> worst;
    std::map<std::string, double> took;
    for (auto _ : state) {
        const int before = big.db.QueryInt("SELECT COUNT(*) FROM directory");
        const int held = session.Index()->StoredCount();
        const auto step = [&](const std::string& name, const std::function<void()>& command) {
            TLoopWatch watch;
            const auto start = TClock::now();
            command();
            settle();
            worst[name] = std::max(worst[name], watch.WorstMs());
            took[name] = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
        };
        step("import", [&] { big.window->actImportClipboardExecute(); });
        if (session.Index()->StoredCount() != held + BigSection)
            state.SkipWithError("the index lacks the import");
        step("undo", [&] { big.window->actUndoExecute(); });
        if (big.db.QueryInt("SELECT COUNT(*) FROM directory") != before)
            state.SkipWithError("the undo left records");
        step("redo", [&] { big.window->actRedoExecute(); });
        if (big.db.QueryInt("SELECT COUNT(*) FROM directory") != before + BigSection)
            state.SkipWithError("the redo did not store the section");
        if (session.Index()->Count() < BigSection) state.SkipWithError("the index lacks the redo");
        // Back to the directory as it was, for the next run.
        step("undo_again", [&] { big.window->actUndoExecute(); });
    }
    for (const auto& [name, ms] : worst)
        state.counters["worst_" + name + "_ms"] = ms;
    for (const auto& [name, ms] : took)
        state.counters[name + "_ms"] = ms;
}

void ExportInWindow(benchmark::State& state) {
    TBigWindow& big = BigWindow();
    double worst = 0;
    for (auto _ : state) {
        big.window->ReloadFolder(0, 0);
        QGuiApplication::clipboard()->clear();
        TLoopWatch watch;
        big.window->actExportClipboardExecute();
        worst = std::max(worst, watch.WorstMs());
        if (QGuiApplication::clipboard()->text().size() < 50 * 1000 * 1000)
            state.SkipWithError("the section is not on the clipboard");
    }
    state.counters["worst_block_ms"] = worst;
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
BENCHMARK(ImportInWindow)
    ->ArgName("end")
    ->Arg(ToTheEnd)
    ->Arg(Cancel)
    ->Arg(Sigterm)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(ExportInWindow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportUndoRedoWithIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv);
}
