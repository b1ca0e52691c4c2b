// Reading a folder of 10,000 and of 100,000 records as the directory window does (the folder
// read command in the shared read transaction: every column and the child count of each row,
// folders first), beside the same rows read straight on Firebird's object interface. The memory
// the filled list holds is counted per record.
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

// One database per folder size, filled once: a record in fifty is a folder.
Folder& Database(int size) {
    static std::map<int, Folder*> folders;
    Folder*& folder = folders[size];
    if (folder) return *folder;
    folder = new Folder;
    folder->id = folder->db.AddRecord(0, "Folder", true, 0);
    fb::Transaction tr(&folder->db.DB());
    tr.Params() = WriteTransactionParams();
    fb::Query insert(&folder->db.DB(), &tr);
    insert.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                  "kind, flags) VALUES (GEN_ID(gen_directory_id, 1), :p, :o, :t, :d, :k, 0)");
    tr.StartTransaction();
    for (int i = 0; i < size; ++i) {
        insert.Param("p").AsInteger(folder->id);
        insert.Param("o").AsInteger(i * 100);
        insert.Param("t").AsString("Record number " + std::to_string(i) +
                                   " of the folder, a wording of ordinary length");
        insert.Param("d").AsString("Description of the record");
        insert.Param("k").AsInteger(i % 50 == 0 ? 1 : 0);
        insert.ExecSQL();
    }
    tr.Commit();
    return *folder;
}

void FolderReadCommand(benchmark::State& state) {
    const int size = int(state.range(0));
    Folder& folder = Database(size);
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
    Folder& folder = Database(size);
    raw::BenchSelect(state, folder.db.Path(), raw::FolderSQL, folder.id, size_t(size));
}

} // namespace

BENCHMARK(RawFolderRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FolderReadCommand)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
