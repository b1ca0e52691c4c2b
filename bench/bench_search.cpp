// Whole-directory search on 100,000 records in 5,000 folders: the first build (one statement over
// the table, then the index), a search per keystroke for typical texts, the first rows a window
// would show, the cost of reflecting one saved record, the index's memory per record; and, as an
// independent baseline, the same texts as a CONTAINING query through the raw Firebird API.
#include "SearchDirectory.h"
#include "TestDatabase.h"
#include "codec/Codec.h"
#include "uDBDirectorySearch.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <malloc.h>

namespace {

// Built once for the searches.
const TDirectorySearch& Index() {
    static const TDirectorySearch* index = [] {
        auto* i = new TDirectorySearch;
        Database();
        if (!TDBDirectorySearchLoadCmd::Run(*i)) std::abort();
        return i;
    }();
    return *index;
}

const char* const TypicalTexts[] = {
    "о", "про", "учащи", "формир", "развитие учащихся", "ёмкость ЗАЧЕТ"};

void FirstBuild(benchmark::State& state) {
    Database();
    size_t heap = 0;
    int count = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        TDirectorySearch index;
        if (!TDBDirectorySearchLoadCmd::Run(index)) state.SkipWithError("load failed");
        heap = mallinfo2().uordblks - before;
        count = index.Count();
        state.counters["bytes_per_record"] = double(index.MemoryBytes()) / count;
    }
    state.counters["records"] = count;
    // The heap the process holds more while the index lives (the engine's caches warm already).
    state.counters["heap_per_record"] = double(heap) / count;
}

// The index's own part of the first build, the rows already in memory.
void IndexFromRecords(benchmark::State& state) {
    const std::vector<TDirectory> records = BenchDirectory();
    size_t text = 0;
    for (const TDirectory& r : records)
        text += r.Title.size() + r.Description.size();
    for (auto _ : state) {
        TDirectorySearch index;
        index.BeginLoad();
        for (const TDirectory& r : records)
            index.Update(r);
        index.EndLoad();
        benchmark::DoNotOptimize(index.Count());
    }
    state.counters["text_bytes_per_record"] = double(text) / double(records.size());
}

void PerKeystroke(benchmark::State& state) {
    const TDirectorySearch& index = Index();
    const std::string text = std::string(TypicalTexts[state.range(0)]);
    int found = 0;
    for (auto _ : state) {
        const TSearchHits hits = index.Search(text);
        found = hits.Count();
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(TypicalTexts[state.range(0)]);
    state.counters["found"] = found;
}

// What a window does per keystroke: search, then make the rows it shows.
void PerKeystrokeWithFirstRows(benchmark::State& state) {
    const TDirectorySearch& index = Index();
    const std::string text = std::string(TypicalTexts[state.range(0)]);
    for (auto _ : state) {
        const TSearchHits hits = index.Search(text);
        for (int i = 0; i < std::min(hits.Count(), 50); ++i)
            benchmark::DoNotOptimize(index.Result(hits, i));
    }
    state.SetLabel(TypicalTexts[state.range(0)]);
}

void ReflectOneSavedRecord(benchmark::State& state) {
    Database();
    TDirectorySearch index;
    if (!TDBDirectorySearchLoadCmd::Run(index)) state.SkipWithError("load failed");
    TDirectory record;
    record.Id = RecordCount / 2;
    record.ParentId = 7;
    int n = 0;
    for (auto _ : state) {
        record.Title = "Edited title " + std::to_string(n++);
        index.Update(record);
    }
    if (index.Search("EDITED").Count() != 1) state.SkipWithError("the edit is not found");
}

// The baseline: the raw Firebird API, no project code; a statement per search whose every word
// must be CONTAINING in the title or the description.
class TRawContaining {
public:
    explicit TRawContaining(const std::string& path) {
        using namespace Firebird;
        ThrowStatusWrapper status(FMaster->getStatus());
        IProvider* provider = FMaster->getDispatcher();
        IXpbBuilder* dpb =
            FMaster->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
        FAttachment = provider->attachDatabase(&status, path.c_str(), dpb->getBufferLength(&status),
                                               dpb->getBuffer(&status));
        dpb->dispose();
        provider->release();
        FTransaction = FAttachment->startTransaction(&status, 0, nullptr);
        status.dispose();
    }
    ~TRawContaining() {
        Firebird::ThrowStatusWrapper status(FMaster->getStatus());
        FTransaction->commit(&status);
        FAttachment->detach(&status);
        status.dispose();
    }
    TRawContaining(const TRawContaining&) = delete;
    TRawContaining& operator=(const TRawContaining&) = delete;

    int Count(const std::string& text) {
        using namespace Firebird;
        std::string where;
        size_t at = 0;
        while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
            const size_t end = std::min(text.find(' ', at), text.size());
            const std::string word = text.substr(at, end - at);
            where += std::string(where.empty() ? " WHERE " : " AND ") + "(d.title CONTAINING '" +
                     word + "' OR d.description CONTAINING '" + word + "')";
            at = end;
        }
        ThrowStatusWrapper status(FMaster->getStatus());
        IStatement* statement = FAttachment->prepare(
            &status, FTransaction, 0, ("SELECT d.idd FROM directory d" + where).c_str(), 3,
            IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* out = statement->getOutputMetadata(&status);
        std::vector<unsigned char> row(out->getMessageLength(&status));
        IResultSet* cursor = statement->openCursor(&status, FTransaction, nullptr, nullptr, out, 0);
        int count = 0;
        while (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK)
            ++count;
        cursor->close(&status);
        out->release();
        statement->free(&status);
        status.dispose();
        return count;
    }

private:
    Firebird::IMaster* FMaster = Firebird::fb_get_master_interface();
    Firebird::IAttachment* FAttachment = nullptr;
    Firebird::ITransaction* FTransaction = nullptr;
};

void RawContaining(benchmark::State& state) {
    TRawContaining raw(Database().Path());
    const std::string text = std::string(TypicalTexts[state.range(0)]);
    int found = 0;
    for (auto _ : state)
        found = raw.Count(text);
    state.SetLabel(TypicalTexts[state.range(0)]);
    state.counters["found"] = found;
}

} // namespace

BENCHMARK(FirstBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(IndexFromRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(PerKeystroke)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(PerKeystrokeWithFirstRows)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(ReflectOneSavedRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(RawContaining)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
