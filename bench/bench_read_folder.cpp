// Reading a folder of 10,000 records: with the read command per record inside one shared read
// transaction (as the directory window reads a folder), against one plain SELECT of all columns.
#include "TestDatabase.h"
#include "uDBDirectory.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int FolderSize = 10000;

TestDatabase& Database() {
    static TestDatabase* db = [] {
        auto* d = new TestDatabase;
        const int folder = d->AddRecord(0, "Folder", true, 0);
        fb::Transaction tr(&d->DB());
        tr.Params() = WriteTransactionParams();
        fb::Query insert(&d->DB(), &tr);
        insert.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                      "kind, flags) VALUES (GEN_ID(gen_directory_id, 1), :p, :o, :t, :d, 0, 0)");
        tr.StartTransaction();
        for (int i = 0; i < FolderSize; ++i) {
            insert.Param("p").AsInteger(folder);
            insert.Param("o").AsInteger(i * 100);
            insert.Param("t").AsString("Record number " + std::to_string(i));
            insert.Param("d").AsString("Description of the record");
            insert.ExecSQL();
        }
        tr.Commit();
        return d;
    }();
    return *db;
}

int FolderId() { return Database().QueryInt("SELECT idd FROM directory WHERE id_parent = 0"); }

// Runs `columns` over the folder's rows in the window's kind of read transaction and makes one
// record of each row with `fill`.
template <class Fill>
void ReadFolder(benchmark::State& state, const std::string& columns, Fill fill) {
    TestDatabase& db = Database();
    const int folder = FolderId();
    fb::Transaction read(&db.DB());
    read.Params() = {"read_committed", "rec_version", "nowait"};
    for (auto _ : state) {
        if (!read.InTransaction())
            read.StartTransaction();
        fb::Query q(&db.DB(), &read);
        q.SetSQL("SELECT " + columns + " FROM directory d WHERE d.id_parent = :id_parent ORDER BY "
                 "d.kind desc, d.order_position");
        q.Param("id_parent").AsInteger(folder);
        q.Open();
        TDirectoryList list;
        for (; !q.Eof(); q.Next()) {
            auto record = std::make_unique<TDirectory>();
            record->Id = QueryField(q, "IDD").AsInteger();
            fill(q, read, *record);
            list.Add(std::move(record));
        }
        if (list.Count() != FolderSize)
            state.SkipWithError("wrong record count");
    }
    state.SetItemsProcessed(state.iterations() * FolderSize);
}

void ReadCommandPerRecord(benchmark::State& state) {
    ReadFolder(state, "d.idd", [](fb::Query&, fb::Transaction& read, TDirectory& record) {
        TDBDirectoryReadCmd::Run(record, &read);
    });
}

void PlainSelect(benchmark::State& state) {
    ReadFolder(state, "*", [](fb::Query& q, fb::Transaction&, TDirectory& record) {
        record.Title = q.Field("TITLE").AsString();
        record.Description = q.Field("DESCRIPTION").AsString();
        record.ParentId = q.Field("ID_PARENT").AsInteger();
        record.OrderPosition = q.Field("ORDER_POSITION").AsInteger();
        record.Flags = q.Field("FLAGS").AsInteger();
        record.IsFolder = q.Field("KIND").AsInteger() == 1;
    });
}

} // namespace

BENCHMARK(ReadCommandPerRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainSelect)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
