// Reading a folder of 10,000 and of 100,000 records as the directory window does (the folder
// read command in the shared read transaction: every column and the child count of each row,
// folders first), beside the same rows read straight on Firebird's object interface. The memory
// the filled list holds is counted per record. The second argument 1: Russian titles.
#include "BigFolder.h"
#include "RawFirebird.h"
#include "TestDatabase.h"
#include "uDBDirectory.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>

namespace {

struct Folder {
    TestDatabase db;
    int id = 0;
};

// One database per folder size and language, filled once: a record in fifty is a folder.
Folder& Database(int size, bool cyrillic) {
    static std::map<std::pair<int, bool>, Folder*> folders;
    Folder*& folder = folders[{size, cyrillic}];
    if (folder) return *folder;
    folder = new Folder;
    folder->id = AddBigFolder(folder->db, size, cyrillic);
    return *folder;
}

void FolderReadCommand(benchmark::State& state) {
    const int size = int(state.range(0));
    Folder& folder = Database(size, state.range(1) != 0);
    AssignDatabase(&folder.db.DB());
    fb::Transaction read(&folder.db.DB());
    read.Params() = ReadTransactionParams();
    double bytesPerRecord = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        TDirectoryList list;
        if (!TDBDirectoryFolderReadCmd::Run(list, folder.id, &read) || list.Count() != size)
            state.SkipWithError("wrong record count");
        bytesPerRecord = double(mallinfo2().uordblks - before) / size;
    }
    state.counters["bytes_per_record"] = bytesPerRecord;
    state.SetItemsProcessed(state.iterations() * size);
}

void RawFolderRead(benchmark::State& state) {
    const int size = int(state.range(0));
    Folder& folder = Database(size, state.range(1) != 0);
    raw::BenchSelect(state, folder.db.Path(), raw::FolderSQL, folder.id, size_t(size));
}

} // namespace

BENCHMARK(RawFolderRead)->ArgsProduct({{10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(FolderReadCommand)->ArgsProduct({{10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
