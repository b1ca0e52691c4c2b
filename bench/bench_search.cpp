// Whole-directory search on 100,000 records in 5,000 folders: the first build (one statement over
// the table, then the index), a search per keystroke for typical texts, the first rows a window
// would show, the cost of reflecting one saved record, the index's memory per record; and, as an
// independent baseline, the same texts as a CONTAINING query through the raw Firebird API.
#include "InsertRecords.h"
#include "TestDatabase.h"
#include "codec/Win1251.h"
#include "uDBDirectorySearch.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <malloc.h>

#include <random>

namespace {

constexpr int RecordCount = 100000;
constexpr int FolderCount = 5000;
constexpr int TopFolderCount = 40;

// Wording of the kind the directory keeps (curriculum documents). Titles of entries run to about
// the length of the deployment's demo content; one record in ten has a description.
const char* const Vocabulary[] = {
    "формирование",
    "развитие",
    "учащихся",
    "знаний",
    "умений",
    "навыков",
    "способностей",
    "познавательных",
    "интересов",
    "творческих",
    "основных",
    "понятий",
    "курса",
    "темы",
    "раздела",
    "урок",
    "контроль",
    "работа",
    "самостоятельной",
    "практических",
    "задач",
    "решение",
    "уравнений",
    "анализ",
    "сравнение",
    "обобщение",
    "выводы",
    "литературой",
    "учебником",
    "проектной",
    "деятельности",
    "ответственного",
    "отношения",
    "к",
    "учению",
    "и",
    "в",
    "на",
    "с",
    "по",
    "для",
    "о",
    "мире",
    "природе",
    "обществе",
    "человеке",
    "языка",
    "математики",
    "истории",
    "физики",
    "химии",
    "биологии",
    "географии",
    "литературы",
    "информатики",
    "Ёмкость",
    "ёлочка",
    "подготовка",
    "сообщений",
    "презентаций",
    "тестирование",
    "итоговый",
    "текущий",
    "тематический",
    "зачёт",
    "опрос",
    "домашнего",
    "задания",
    "лабораторных",
    "работ",
    "систематизация",
    "закрепление",
    "изучение",
    "нового",
    "материала",
    "коммуникативной",
    "компетентности",
    "целостного",
    "мировоззрения",
    "науки",
    "современному",
    "уровню",
    "планируемые",
    "результаты",
    "личностные",
    "метапредметные",
    "предметные",
    "цели",
    "задачи",
    "методы",
    "формы",
    "организации",
    "учебных",
    "занятий",
    "часов",
    "неделю",
    "программа",
    "стандарта",
    "образования",
    "общего",
    "ИКТ",
    "ФГОС",
    "web-квест",
    "e-learning",
    "(углублённый)",
};

// A capitalised run of words from the vocabulary, in Windows-1251.
std::string Words(std::mt19937& random, int least, int most) {
    const int n = least + int(random() % unsigned(most - least + 1));
    QString text;
    for (int i = 0; i < n; ++i) {
        if (i) text += ' ';
        text += QString::fromUtf8(Vocabulary[random() % std::size(Vocabulary)]);
    }
    text[0] = text[0].toUpper();
    return win1251::FromUnicodeLossy(text);
}

std::vector<TDirectory> BenchDirectory() {
    std::mt19937 random(5000);
    std::vector<TDirectory> records;
    records.reserve(RecordCount);
    for (int id = 1; id <= RecordCount; ++id) {
        TDirectory r;
        r.Id = id;
        r.IsFolder = id <= FolderCount;
        if (id > TopFolderCount)
            r.ParentId = 1 + int(random() % unsigned(std::min(id - 1, FolderCount)));
        r.OrderPosition = id * 100;
        r.Title = r.IsFolder ? Words(random, 1, 3) : Words(random, 5, 9) + ".";
        if (random() % 10 == 0)
            r.Description = Words(random, 6, 12) + ".\r\n" + Words(random, 2, 6) + ".";
        records.push_back(std::move(r));
    }
    return records;
}

TestDatabase& Database() {
    static TestDatabase* db = [] {
        auto* d = new TestDatabase;
        InsertRecords(*d, BenchDirectory());
        return d;
    }();
    return *db;
}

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
    const std::string text = win1251::FromUtf8(TypicalTexts[state.range(0)]);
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
    const std::string text = win1251::FromUtf8(TypicalTexts[state.range(0)]);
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
        dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1251");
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
    const std::string text = win1251::FromUtf8(TypicalTexts[state.range(0)]);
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
