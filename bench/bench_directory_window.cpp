// The directory window (offscreen) against a plain Qt baseline doing the same work, both measured
// in one run on one database: a folder of 10,000 and one of 100,000 records.
//   Filter:   one typed character: every row's text searched in any letter case, the rows that do
//             not hold it hidden, the list repainted.
//   End:      the End key on the whole folder (word wrap off), repainted.
//   Open:     a folder read, its rows made and first painted. The window's own part (rows and
//             paint) is Open less Read.
//   Start:    attach to the database file, read the top level, show it: until the first paint.
//   Memory:   heap bytes the window holds per record shown.
// The baseline shares no code with the program: Firebird's own interfaces, QString::fromUtf8, a
// QListView over a QAbstractListModel of QStrings.
#include "TestDatabase.h"
#include "WindowBench.h"
#include "uDB.h"
#include "uVTVUtils.h"
#include "udmRes.h"
#include "ufDirectory.h"
#include "vtv/VirtualStringTree.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <malloc.h>

namespace {

// The two sizes double as benchmark arguments: Folder() turns an argument back into a record id,
// and the memory benchmarks divide by BigFolder. The rows inserted and the sizes reported
// therefore change together.
constexpr int SmallFolder = 10000;
constexpr int BigFolder = 100000;
constexpr int TopEntries = 100;

// ---- The database: the top level holds both folders and a hundred entries ----

struct TData {
    TestDatabase db;
    int small = 0;
    int big = 0;

    TData() {
        small = db.AddRecord(0, "Small folder", true, 0);
        big = db.AddRecord(0, "Big folder", true, 100);
        fb::Transaction tr(&db.DB());
        tr.Params() = WriteTransactionParams();
        fb::Query insert(&db.DB(), &tr);
        insert.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                      "kind, flags) VALUES (GEN_ID(gen_directory_id, 1), :p, :o, :t, :d, :k, 0)");
        tr.StartTransaction();
        // Every fiftieth row is stored with kind 1, starting with row 0: 2 of the 100 top entries,
        // 200 of the 10,000 and 2,000 of the 100,000. Nothing is inserted under these rows, so
        // their count of children is 0.
        const auto add = [&](int parent, int count) {
            for (int i = 0; i < count; ++i) {
                insert.Param("p").AsInteger(parent);
                insert.Param("o").AsInteger(i * 100);
                insert.Param("t").AsString("Record number " + std::to_string(i) +
                                           " of the folder, a wording of ordinary length");
                insert.Param("d").AsString("Description of the record");
                insert.Param("k").AsInteger(i % 50 == 0 ? 1 : 0);
                insert.ExecSQL();
            }
        };
        add(0, TopEntries);
        add(small, SmallFolder);
        add(big, BigFolder);
        // All the inserts share one transaction. Its commit must come before any reading, because
        // the windows read through transactions and connections of their own and see committed
        // rows only.
        tr.Commit();
    }

    // Any size other than SmallFolder gives the big folder, so a third size would need a branch
    // here.
    int Folder(int64_t size) const { return size == SmallFolder ? small : big; }
};

TData& Data() {
    // Built on the first call and kept for the whole run, so all benchmarks read the same rows. A
    // benchmark that times its own start has to call Data() before its loop, or the filling would
    // be counted.
    static TData* data = new TData;
    return *data;
}

void SendKey(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent runs the target's handler before it returns, but a repaint the handler asks for is
    // still pending then. That is why callers follow this with WaitForPaint.
    QApplication::sendEvent(target, &press);
}

// Heap bytes in use: freed memory the allocator keeps for reuse does not hide a growth.
size_t HeapBytes() {
    return mallinfo2().uordblks;
}

// ---- The program's side ----

struct TProgram {
    TdmRes res;
    // Taking the attachment from Data() means that the first use of Program() also fills the
    // database.
    fb::Transaction read{&Data().db.DB()};
    std::unique_ptr<TfDirectory> window;

    TProgram() {
        // Read committed lets the long-lived transaction see rows committed after it started. With
        // rec_version a row being changed elsewhere is read in its last committed version instead
        // of raising a conflict.
        read.Params() = {"read_committed", "rec_version", "nowait"};
        window = std::make_unique<TfDirectory>(
            std::make_unique<TDirectoryFolder>(Data().db.DB(), &read));
        TfDirectory::OpenDirectory();
        QAction* wordWrap = window->findChild<QAction*>("actWordWrap");
        // trigger() flips a checkable action, so it is called only when wrapping is on; without
        // the check it would turn wrapping on where it was off.
        if (wordWrap->isChecked()) wordWrap->trigger();
        window->show();
        // Waiting for the first paint here keeps the cost of showing the window out of the
        // benchmarks that call Program() before their loops.
        WaitForPaint(List()->viewport());
    }
    TVirtualStringTree* List() const { return window->findChild<TVirtualStringTree*>("vst"); }
    void Open(int folder) {
        window->ReloadFolder(folder, folder);
        WaitForPaint(List()->viewport());
    }
};

TProgram& Program() {
    static TProgram* program = new TProgram;
    return *program;
}

// ---- The baseline: Firebird's interfaces and a plain list view ----

using namespace Firebird;

class TBaseline {
public:
    struct TRow {
        QString text;
        bool folder;
    };

    TBaseline() : FStatus(FMaster->getStatus()) {}
    ~TBaseline() {
        // The order matters: detaching reports through FStatus, so the status can be disposed of
        // only afterwards.
        Detach();
        FStatus.dispose();
    }

    void Attach() {
        IXpbBuilder* dpb =
            FMaster->getUtilInterface()->getXpbBuilder(&FStatus, IXpbBuilder::DPB, nullptr, 0);
        // The connection character set makes the server send titles as UTF-8, which Read() relies
        // on when it calls QString::fromUtf8.
        dpb->insertString(&FStatus, isc_dpb_lc_ctype, "UTF8");
        FAttachment = FMaster->getDispatcher()->attachDatabase(&FStatus, Data().db.Path().c_str(),
                                                               dpb->getBufferLength(&FStatus),
                                                               dpb->getBuffer(&FStatus));
        // The builder owns the parameter bytes handed to attachDatabase, so it is disposed of only
        // after that call has returned.
        dpb->dispose();
    }
    void Detach() {
        if (FAttachment) FAttachment->detach(&FStatus);
        // A null pointer marks the detached state, so a second Detach(), or the destructor of an
        // object never attached, does nothing.
        FAttachment = nullptr;
    }

    // The folder's rows with their shown texts, a folder's one with its number of records.
    std::vector<TRow> Read(int folder) {
        // Sorting by kind descending puts the rows of kind 1 first. The subquery counts children
        // for those rows only; the others get 0 without a lookup.
        const std::string sql =
            "SELECT d.title, d.kind, CASE WHEN d.kind = 1 THEN (SELECT COUNT(*) FROM directory c "
            "WHERE c.id_parent = d.idd) ELSE 0 END FROM directory d WHERE d.id_parent = " +
            std::to_string(folder) + " ORDER BY d.kind DESC, d.order_position";
        ITransaction* tr = FAttachment->startTransaction(&FStatus, 0, nullptr);
        IResultSet* rs = FAttachment->openCursor(&FStatus, tr, 0, sql.c_str(), SQL_DIALECT_V6,
                                                 nullptr, nullptr, nullptr, nullptr, 0);
        IMessageMetadata* meta = rs->getMetadata(&FStatus);
        // The buffer holds one row and each fetch overwrites it, so values have to be copied out
        // before the next one. The offsets belong to the cursor's format and are the same for all
        // its rows, so they are looked up once.
        std::vector<unsigned char> buffer(meta->getMessageLength(&FStatus));
        const unsigned titleAt = meta->getOffset(&FStatus, 0);
        const unsigned kindAt = meta->getOffset(&FStatus, 1);
        const unsigned countAt = meta->getOffset(&FStatus, 2);
        std::vector<TRow> rows;
        // The end of the data comes back as a result other than RESULT_OK and ends the loop, while
        // a failure is thrown by the status wrapper.
        while (rs->fetchNext(&FStatus, buffer.data()) == IStatus::RESULT_OK) {
            unsigned short length = 0;
            // A VARCHAR arrives as a two-byte length followed by its bytes, with no terminating
            // zero: the text starts at titleAt + 2 and its length must be passed on explicitly.
            std::memcpy(&length, buffer.data() + titleAt, sizeof length);
            const auto* title = reinterpret_cast<const char*>(buffer.data() + titleAt + 2);
            int kind = 0;
            std::memcpy(&kind, buffer.data() + kindAt, sizeof kind);
            int64_t count = 0;
            std::memcpy(&count, buffer.data() + countAt, sizeof count);
            QString text = QString::fromUtf8(title, length);
            // Record 50 is of kind 1 and has no children, so its text becomes "Record number 50 of
            // the folder, a wording of ordinary length (0)".
            if (kind == 1) text += QStringLiteral(" (%1)").arg(count);
            rows.push_back({std::move(text), kind == 1});
        }
        meta->release();
        // The cursor is closed before the transaction it runs in is committed. Both calls release
        // their interfaces when they succeed, so neither pointer may be used afterwards.
        rs->close(&FStatus);
        tr->commit(&FStatus);
        return rows;
    }

private:
    // Must stay declared before FStatus: members are initialised in declaration order, and the
    // constructor gets the status from FMaster.
    IMaster* FMaster = fb_get_master_interface();
    ThrowStatusWrapper FStatus;
    IAttachment* FAttachment = nullptr;
};

// A flat list with a filter that never moves the rows. FRows keeps the whole folder and FShown the
// indexes of the visible rows in order: if only rows 2 and 5 match, FShown is {2, 5} and view row
// 1 shows FRows[5]. Both change only inside a model reset, which makes the view drop its current
// index, so callers set it again.
class TBaselineModel : public QAbstractListModel {
public:
    void SetRows(std::vector<TBaseline::TRow> rows) {
        beginResetModel();
        FRows = std::move(rows);
        FShown.resize(FRows.size());
        for (size_t i = 0; i < FRows.size(); ++i)
            FShown[i] = int(i);
        endResetModel();
    }
    void Filter(const QString& text) {
        beginResetModel();
        // The search runs over FRows and not over what is shown, so a new text does not depend on
        // the previous one. An empty text is contained in every row and brings the full list back.
        FShown.clear();
        for (size_t i = 0; i < FRows.size(); ++i)
            if (FRows[i].text.contains(text, Qt::CaseInsensitive)) FShown.push_back(int(i));
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        // A valid parent is a row of the list, and rows have no children here; only the invisible
        // root has a count.
        return parent.isValid() ? 0 : int(FShown.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return FRows[size_t(FShown[size_t(index.row())])].text;
    }

private:
    std::vector<TBaseline::TRow> FRows;
    std::vector<int> FShown;
};

// Members are destroyed in reverse order: the view goes before the model it shows, and the
// connection last.
struct TBaselineWindow {
    TBaseline db;
    TBaselineModel model;
    QListView view;

    TBaselineWindow() {
        // The view measures one item and takes its size for all, so laying out 100,000 rows does
        // not ask for the size of each.
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.resize(545, 466);
    }
    void Open(int folder) {
        model.SetRows(db.Read(folder));
        // The reset in SetRows has cleared the current index. In an empty folder index(0, 0) is
        // invalid, which leaves no row current.
        view.setCurrentIndex(model.index(0, 0));
        WaitForPaint(view.viewport());
    }
};

TBaselineWindow& Baseline() {
    static TBaselineWindow* baseline = [] {
        auto* b = new TBaselineWindow;
        // The attachment must exist before the first Open(), because Read() uses it without
        // checking.
        b->db.Attach();
        b->view.show();
        return b;
    }();
    return *baseline;
}

// ---- Benchmarks; the argument is the folder's size ----

void Filter_Program(benchmark::State& state) {
    TProgram& p = Program();
    p.Open(Data().Folder(state.range(0)));
    for (auto _ : state) {
        SendKey(p.List(), Qt::Key_7, QStringLiteral("7"));
        WaitForPaint(p.List()->viewport());
        state.PauseTiming();
        // Escape undoes the filter with the clock stopped, so each timed key press starts from the
        // full list again.
        SendKey(p.List(), Qt::Key_Escape);
        WaitForPaint(p.List()->viewport());
        state.ResumeTiming();
    }
}

// The window's own part of opening a folder: rows, focus, the rows' texts for the filter, status
// and the first paint, with the records and the folder chain already read.
void Rows_Program(benchmark::State& state) {
    TProgram& p = Program();
    const int folder = Data().Folder(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // The clearing and the read are prepared with the clock stopped. The timed part then
        // finishes the opening by hand: rows from the records loaded, the follow-up of a folder
        // change, and the paint.
        p.window->ClearList();
        TCommandFailure failure;
        p.window->LoadFolder(folder, failure);
        state.ResumeTiming();
        AddNodes(p.List(), p.window->Folder().Items());
        p.window->AfterFolderChange(folder, folder);
        WaitForPaint(p.List()->viewport());
    }
}

void Filter_Baseline(benchmark::State& state) {
    TBaselineWindow& b = Baseline();
    b.Open(Data().Folder(state.range(0)));
    for (auto _ : state) {
        // In the small folder 3,439 of the 10,000 rows remain: 6,561 (9 to the fourth power) of
        // the numbers 0 to 9,999 have no 7, and the rest of the text has none either.
        b.model.Filter(QStringLiteral("7"));
        b.view.setCurrentIndex(b.model.index(0, 0));
        WaitForPaint(b.view.viewport());
        state.PauseTiming();
        b.model.Filter(QString());
        WaitForPaint(b.view.viewport());
        state.ResumeTiming();
    }
}

// Works for both sides since each list is a QAbstractItemView; only the opening of the folder
// differs and comes in as reload. Home, pressed with the clock stopped, returns to the first row,
// so that every End crosses the whole list.
template <class Jump> void EndKey(benchmark::State& state, QAbstractItemView* view, Jump reload) {
    reload();
    for (auto _ : state) {
        SendKey(view, Qt::Key_End);
        WaitForPaint(view->viewport());
        state.PauseTiming();
        SendKey(view, Qt::Key_Home);
        WaitForPaint(view->viewport());
        state.ResumeTiming();
    }
}

void End_Program(benchmark::State& state) {
    TProgram& p = Program();
    EndKey(state, p.List(), [&] { p.Open(Data().Folder(state.range(0))); });
}

void End_Baseline(benchmark::State& state) {
    TBaselineWindow& b = Baseline();
    EndKey(state, &b.view, [&] { b.Open(Data().Folder(state.range(0))); });
}

void Open_Program(benchmark::State& state) {
    TProgram& p = Program();
    const int folder = Data().Folder(state.range(0));
    for (auto _ : state) {
        p.Open(folder);
        state.PauseTiming();
        // Going back to the top level with the clock stopped makes each pass open the folder from
        // there and not from itself.
        p.Open(0);
        state.ResumeTiming();
    }
}

// The program's read alone: what the storage does for Open.
void Read_Program(benchmark::State& state) {
    TProgram& p = Program();
    const int folder = Data().Folder(state.range(0));
    for (auto _ : state) {
        p.window->ClearList();
        TCommandFailure failure;
        p.window->LoadFolder(folder, failure);
        state.PauseTiming();
        // After LoadFolder alone the window has records but no rows for them; opening the top
        // level puts the two in step before the next pass.
        p.Open(0);
        state.ResumeTiming();
    }
}

void Open_Baseline(benchmark::State& state) {
    TBaselineWindow& b = Baseline();
    const int folder = Data().Folder(state.range(0));
    for (auto _ : state) {
        b.Open(folder);
        state.PauseTiming();
        b.Open(0);
        state.ResumeTiming();
    }
}

void Read_Baseline(benchmark::State& state) {
    TBaselineWindow& b = Baseline();
    const int folder = Data().Folder(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(b.db.Read(folder));
}

void Start_Program(benchmark::State& state) {
    Data();
    for (auto _ : state) {
        fb::Attachment db;
        db.Open(Data().db.Path(), "", "", "UTF8");
        AssignDatabase(&db);
        {
            // This block ends after PauseTiming, so the window, its transaction and the resources
            // are destroyed in that order with the clock stopped, while db is still open.
            TdmRes res;
            fb::Transaction read(&db);
            read.Params() = {"read_committed", "rec_version", "nowait"};
            TfDirectory window(std::make_unique<TDirectoryFolder>(db, &read));
            TfDirectory::OpenDirectory();
            window.show();
            WaitForPaint(window.findChild<TVirtualStringTree*>("vst")->viewport());
            state.PauseTiming();
        }
        // The database assigned must be the shared one again before db goes out of scope at the
        // end of the pass, or later benchmarks would work with a destroyed attachment.
        AssignDatabase(&Data().db.DB());
        state.ResumeTiming();
    }
}

void Start_Baseline(benchmark::State& state) {
    Data();
    for (auto _ : state) {
        {
            // The whole window is made anew in each pass. Its destructor, which also detaches,
            // runs at the end of this block, when the clock is already stopped.
            TBaselineWindow b;
            b.db.Attach();
            b.view.show();
            b.Open(0);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

// Heap memory the window takes for a folder, per record (records, rows, view, the filter's
// texts after one typed character): the big folder against the top level.
void Memory_Program(benchmark::State& state) {
    TProgram& p = Program();
    size_t perRecord = 0;
    for (auto _ : state) {
        p.Open(0);
        const size_t before = HeapBytes();
        p.Open(Data().big);
        SendKey(p.List(), Qt::Key_7, QStringLiteral("7"));
        WaitForPaint(p.List()->viewport());
        // Measured while the filter is still on, so that the texts it searches are counted. The
        // integer division drops the fraction: a growth of 25,050,000 bytes is reported as 250.
        perRecord = (HeapBytes() - before) / BigFolder;
        SendKey(p.List(), Qt::Key_Escape);
    }
    state.counters["bytes_per_record"] = double(perRecord);
}

void Memory_Baseline(benchmark::State& state) {
    TBaselineWindow& b = Baseline();
    size_t perRecord = 0;
    for (auto _ : state) {
        b.Open(0);
        const size_t before = HeapBytes();
        b.Open(Data().big);
        // No character is typed here: the baseline's filter keeps no texts of its own and only
        // puts fewer indexes into FShown.
        perRecord = (HeapBytes() - before) / BigFolder;
    }
    state.counters["bytes_per_record"] = double(perRecord);
}

} // namespace

// Continues the chain begun by BENCHMARK(...), so each benchmark runs once per size and reads that
// size from state.range(0).
#define KV_SIZES Arg(SmallFolder)->Arg(BigFolder)->Unit(benchmark::kMillisecond)
BENCHMARK(Filter_Program)->KV_SIZES;
BENCHMARK(Filter_Baseline)->KV_SIZES;
BENCHMARK(End_Program)->KV_SIZES;
BENCHMARK(End_Baseline)->KV_SIZES;
// With a fixed count the library does not choose the number of passes itself, which also bounds
// the time spent with the clock stopped in each pass.
BENCHMARK(Open_Program)->KV_SIZES->Iterations(3);
BENCHMARK(Read_Program)->KV_SIZES->Iterations(3);
BENCHMARK(Rows_Program)->KV_SIZES->Iterations(5);
BENCHMARK(Open_Baseline)->KV_SIZES->Iterations(3);
BENCHMARK(Read_Baseline)->KV_SIZES->Iterations(3);
BENCHMARK(Start_Program)->Unit(benchmark::kMillisecond);
BENCHMARK(Start_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(Memory_Program)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Memory_Baseline)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv);
}
