// The directory over a network: round trips the program waits for, and the wall time they cost,
// per user action, through a relay that delays every chunk (tests/support/Relay.h) for round trips
// of 0, 20 and 50 ms (the argument). Each action of the program runs its real code (the database
// module's connection, the directory window offscreen, the record dialog answered as a user would);
// beside it (_Raw) the fewest round trips the same statements need through Firebird's own
// interfaces.
//
//   Start:          connect, read the top level, listen for news, start the search index's
//                   read, until the window is painted.
//   StartSettled:   the same, and the 3 s after the paint (the counts of children, the index's
//                   read, the listener's start: whatever the start leaves to follow it).
//   EnterFolder:    Enter on a folder of 4 records at the top level, until painted.
//   OpenBigFolder:  Enter on a folder of 1,000 records, until painted.
//   SaveEdit:       the record dialog on a record, a new title, OK, until the row shows it.
//   SaveEditSettled: the same, and the 3 s after the row shows: the news of the copy's own
//                   commit and whatever it makes the copy read (round_trips: the window's
//                   connection; background_round_trips: all the others).
//   OtherUserChange: another user renames a record of the shown folder; until the row shows it
//                   (the event comes over the listener's connection of its own, and over
//                   Firebird's own second connection for events, not relayed). A copy's own
//                   save brings it the same news, read the same way.
//   Idle:           10 s of the window's own event loop.
//   SearchKeystroke: one letter typed into the search field with the index read, until found.
//   IndexRead:      the search index read on a connection of its own.
// round_trips counts the program's own connection, the one the window waits on;
// background_round_trips the others (the search index's reads and the change news, each on a
// connection of its own).
//
// Against the private test server, on one line:
//   tests/support/firebird-server.sh with env KAVREL_TEST_ON_SERVER=1
//   build-bench/bench/bench_round_trips
#include "RawFirebird.h"
#include "Relay.h"
#include "TestDatabase.h"
#include "WindowBench.h"
#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "uDB.h"
#include "uDBDirectorySearch.h"
#include "uGlobals.h"
#include "uVTVUtils.h"
#include "udmDB.h"
#include "udmRes.h"
#include "ufDirectory.h"
#include "ufDirectoryParams.h"
#include "ufDirectorySearch.h"
#include "vtv/VirtualStringTree.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int TopFolders = 20;
constexpr int SmallFolder = 4;
constexpr int BigFolder = 1000;
constexpr int TopEntries = 30;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// ---- The directory on the server, and the relay in front of it ----

struct TData {
    TestDatabase db;
    int small = 0;
    int big = 0;
    int edited = 0;
    std::unique_ptr<TRelay> relay;

    TData() {
        if (!TestDatabase::OnServer()) throw std::runtime_error("run through firebird-server.sh");
        const std::string server = Env("KAVREL_TEST_SERVER");
        relay = std::make_unique<TRelay>(std::atoi(server.substr(server.find('/') + 1).c_str()));
        fb::Transaction tr(&db.DB());
        tr.Params() = WriteTransactionParams();
        fb::Query insert(&db.DB(), &tr);
        insert.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                      "kind, flags) VALUES (:idd, :p, :o, :t, :d, :k, 0)");
        tr.StartTransaction();
        int next = 1;
        const auto add = [&](int parent, int position, bool folder, const std::string& title) {
            insert.Param("idd").AsInteger(next);
            insert.Param("p").AsInteger(parent);
            insert.Param("o").AsInteger(position * 100);
            insert.Param("t").AsString(title);
            insert.Param("d").AsString(position % 10 == 0 ? "Description of the record" : "");
            insert.Param("k").AsInteger(folder ? 1 : 0);
            insert.ExecSQL();
            return next++;
        };
        for (int f = 0; f < TopFolders; ++f) {
            const int folder = add(0, f, true, "Folder " + std::to_string(f));
            if (f == 0) small = folder;
            for (int e = 0; e < SmallFolder; ++e)
                add(folder, e, false, "Record " + std::to_string(e) + " of a small folder");
        }
        big = add(0, TopFolders, true, "Big folder");
        for (int e = 0; e < BigFolder; ++e)
            add(big, e, e % 50 == 0,
                "Record number " + std::to_string(e) + " of the big folder, of ordinary length");
        for (int e = 0; e < TopEntries; ++e)
            add(0, TopFolders + 1 + e, false, "Entry " + std::to_string(e) + " at the top level");
        edited = small + 1;
        tr.Commit();
        db.ExecAsOwner("SET GENERATOR gen_directory_id TO " + std::to_string(next));
    }

    std::string Address() const { return relay->Address(db.Path()); }
};

TData& Data() {
    static TData* data = new TData;
    return *data;
}

// Message boxes are answered, and a failure they tell of ends the run's figures.
std::string& Failure() {
    static std::string text;
    return text;
}

void ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit.count()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
}

// ---- The program: started as its main does, on the relay's address ----

// The relay's number of the connection the shown window reads through.
int MainConnection = -1;

struct TProgram {
    TdmDB dm;
    TdmRes res;
    std::unique_ptr<TfDirectory> window;

    explicit TProgram(const std::string& address) {
        QString error;
        MainConnection = Data().relay->NextConnection();
        if (!dm.Open(address, Env("KAVREL_TEST_USER"), Env("KAVREL_TEST_PASSWORD"),
                     globals::DefaultDatabaseRole, error))
            throw std::runtime_error(error.toStdString());
        AssignDatabase(&dm.DB);
        window = std::make_unique<TfDirectory>(
            std::make_unique<TDirectoryFolder>(dm.DB, &dm.trDirectoryRead));
        if (!TfDirectory::OpenDirectory()) throw std::runtime_error("the top level is not read");
        if (dm.HasOtherUsers()) window->ListenForChanges();
        window->show();
        window->PrepareSearch();
        WaitForPaint(List()->viewport());
    }
    ~TProgram() {
        window.reset();
        AssignDatabase(&Data().db.DB());
    }

    TVirtualStringTree* List() const { return window->findChild<TVirtualStringTree*>("vst"); }
    QString RowText(int id) const {
        TVirtualNode* node = window->FindNode(id);
        return node ? List()->Text(node, 0) : QString();
    }
};

// The measured part of each iteration: `prepare` runs before it, untimed and uncounted. A
// program's action counts its main connection apart from the others; any other counts all.
template <class Prepare, class Action>
void Measure(benchmark::State& state, Prepare prepare, Action action, bool program = true) {
    TRelay& relay = *Data().relay;
    // The argument is the round trip's time: half of it each way.
    relay.SetDelay(std::chrono::milliseconds(state.range(0) / 2));
    long trips = 0;
    long background = 0;
    Failure().clear();
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        relay.Reset();
        state.ResumeTiming();
        action();
        state.PauseTiming();
        const long own = program ? relay.RoundTripsOf(MainConnection) : relay.RoundTrips();
        trips += own;
        background += relay.RoundTrips() - own;
        state.ResumeTiming();
    }
    relay.SetDelay(0ms);
    state.counters["round_trips"] =
        benchmark::Counter(double(trips), benchmark::Counter::kAvgIterations);
    if (program)
        state.counters["background_round_trips"] =
            benchmark::Counter(double(background), benchmark::Counter::kAvgIterations);
    if (!Failure().empty()) state.SkipWithError(Failure().c_str());
}

// One program for the actions that need a window already shown.
std::unique_ptr<TProgram>& Shown() {
    static std::unique_ptr<TProgram> program;
    if (!program) {
        program = std::make_unique<TProgram>(Data().Address());
        ProcessEventsUntil([] { return !program->window->FSearch->Busy(); }, 60s);
    }
    return program;
}

void Start_Program(benchmark::State& state) {
    Shown().reset();
    std::unique_ptr<TProgram> program;
    Measure(
        state, [&] { program.reset(); },
        [&] { program = std::make_unique<TProgram>(Data().Address()); });
}

// What follows an action on its own: news, reads it starts beside the window.
constexpr auto Settle = 3s;

void StartSettled_Program(benchmark::State& state) {
    Shown().reset();
    std::unique_ptr<TProgram> program;
    Measure(
        state, [&] { program.reset(); },
        [&] {
            program = std::make_unique<TProgram>(Data().Address());
            ProcessEventsUntil([] { return false; }, Settle);
        });
}

void EnterFolder(benchmark::State& state, int folder) {
    TProgram& p = *Shown();
    Measure(
        state, [&] { p.window->ReloadFolder(0, folder); },
        [&] {
            p.window->EnterFolder();
            WaitForPaint(p.List()->viewport());
        });
    if (p.window->Folder().FolderId() != folder) state.SkipWithError("the folder was not entered");
}

void EnterFolder_Program(benchmark::State& state) {
    EnterFolder(state, Data().small);
}

void OpenBigFolder_Program(benchmark::State& state) {
    EnterFolder(state, Data().big);
}

void SaveEdit(benchmark::State& state, std::chrono::milliseconds settle) {
    TProgram& p = *Shown();
    QAction* edit = p.window->findChild<QAction*>("actEdit");
    int n = 0;
    QString title;
    Measure(
        state,
        [&] {
            if (p.window->Folder().FolderId() != Data().small)
                p.window->ReloadFolder(Data().small, Data().edited);
            // The news of the save before settles first: it is not this one's figure.
            ProcessEventsUntil([] { return false; }, settle > 0ms ? settle : 300ms);
            p.window->FocusById(Data().edited);
            title = QStringLiteral("Edited title %1").arg(++n);
            QTimer::singleShot(0, [title] {
                auto* dialog = qobject_cast<TfDirectoryParams*>(QApplication::activeModalWidget());
                if (!dialog) return;
                dialog->findChild<QLineEdit*>("eTitle")->setText(title);
                dialog->findChild<QPushButton*>("btnOk")->click();
            });
        },
        [&] {
            p.window->actEditExecute(edit);
            ProcessEventsUntil([&] { return p.RowText(Data().edited) == title; }, 10s);
            WaitForPaint(p.List()->viewport());
            if (settle > 0ms) ProcessEventsUntil([] { return false; }, settle);
        });
    if (p.RowText(Data().edited) != title) state.SkipWithError("the row does not show the edit");
}

void SaveEdit_Program(benchmark::State& state) {
    SaveEdit(state, 0ms);
}

void SaveEditSettled_Program(benchmark::State& state) {
    SaveEdit(state, Settle);
}

void OtherUserChange_Program(benchmark::State& state) {
    TProgram& p = *Shown();
    int n = 0;
    std::string title;
    const int other = Data().small + 2;
    Measure(
        state,
        [&] {
            if (p.window->Folder().FolderId() != Data().small)
                p.window->ReloadFolder(Data().small, other);
            // News of earlier changes settle first.
            ProcessEventsUntil([] { return false; }, 300ms);
            title = "Renamed elsewhere " + std::to_string(++n);
        },
        [&] {
            // Straight to the server, not through the relay: that user is elsewhere.
            Data().db.ExecSQL("UPDATE directory SET title = '" + title +
                              "' WHERE idd = " + std::to_string(other));
            ProcessEventsUntil([&] { return p.RowText(other) == QString::fromStdString(title); },
                               10s);
        });
    if (p.RowText(other) != QString::fromStdString(title))
        state.SkipWithError("the other user's change is not shown");
}

void Idle_Program(benchmark::State& state) {
    TProgram& p = *Shown();
    Measure(
        state, [&] { p.window->ReloadFolder(0, 0); },
        [&] { ProcessEventsUntil([] { return false; }, 10s); });
}

void SearchKeystroke_Program(benchmark::State& state) {
    TProgram& p = *Shown();
    TfDirectorySearch& search = *p.window->FSearch;
    p.window->BeginSearch();
    const char* const letters[] = {"r", "e", "c"};
    int n = 0;
    Measure(
        state,
        [&] {
            search.Field()->clear();
            ProcessEventsUntil([&] { return !search.Busy(); }, 10s);
        },
        [&] {
            search.Field()->insert(QString::fromLatin1(letters[n++ % 3]));
            ProcessEventsUntil([&] { return search.Found() >= 0; }, 10s);
        });
    if (search.Found() <= 0) state.SkipWithError("the keystroke found nothing");
    p.window->EndSearch();
}

void IndexRead_Program(benchmark::State& state) {
    TProgram& p = *Shown();
    int count = 0;
    Measure(
        state, [] {},
        [&] {
            // As the search panel reads it: its own connection made the commands' database.
            fb::Attachment own;
            own.OpenLike(p.dm.DB);
            AssignDatabase(&own);
            TDirectorySearch index;
            if (const TDBResult read = TDBDirectorySearchLoadCmd::Run(index); !read)
                Failure() = read.Failure.Text;
            AssignDatabase(&p.dm.DB);
            count = index.Count();
        },
        false);
    state.counters["records"] = count;
}

// ---- The fewest: Firebird's own interfaces, statements prepared once ----

// What the list shows of a folder: no descriptions (a hint or the record dialog asks for one).
const char* const ShownFolderSQL =
    "SELECT d.idd, d.id_parent, d.order_position, d.title, d.kind, d.flags, (SELECT COUNT(*) "
    "FROM directory c WHERE c.id_parent = d.idd) AS childs FROM directory d WHERE d.id_parent = ? "
    "ORDER BY d.kind DESC, d.order_position";

struct TRaw {
    raw::Connection db;
    Firebird::ITransaction* read;
    std::unique_ptr<raw::Select> folder;

    TRaw()
        : db(Data().Address(), Env("KAVREL_TEST_USER"), Env("KAVREL_TEST_PASSWORD"),
             globals::DefaultDatabaseRole),
          read(db.Start(true)), folder(std::make_unique<raw::Select>(db, read, ShownFolderSQL)) {}
    ~TRaw() {
        folder.reset();
        read->commit(db.St());
    }
    size_t Folder(int id) {
        std::vector<raw::Row> rows;
        return folder->Run(read, {id}, rows);
    }
};

// The raw figures count every connection of the relay: no program may talk beside them (its
// listener would renew its request on each commit).
void NoProgram() {
    Data();
    Shown().reset();
}

void Start_Raw(benchmark::State& state) {
    NoProgram();
    Measure(
        state, [] {},
        [] {
            TRaw raw;
            if (raw.Folder(0) == 0) Failure() = "no top level";
        },
        false);
}

void Folder_Raw(benchmark::State& state, int folder, size_t expected) {
    NoProgram();
    TRaw raw;
    Measure(
        state, [] {},
        [&] {
            if (raw.Folder(folder) != expected) Failure() = "wrong record count";
        },
        false);
}

void EnterFolder_Raw(benchmark::State& state) {
    Folder_Raw(state, Data().small, SmallFolder);
}

void OpenBigFolder_Raw(benchmark::State& state) {
    Folder_Raw(state, Data().big, BigFolder);
}

// The title written in a transaction of its own; the client knows what it wrote.
void SaveEdit_Raw(benchmark::State& state) {
    NoProgram();
    TRaw raw;
    using namespace Firebird;
    IStatement* update =
        raw.db.Att()->prepare(raw.db.St(), raw.read, 0,
                              "UPDATE directory SET title = ? WHERE idd = ?", SQL_DIALECT_V6, 0);
    IMessageMetadata* in = update->getInputMetadata(raw.db.St());
    std::vector<unsigned char> buffer(in->getMessageLength(raw.db.St()), 0);
    const unsigned titleAt = in->getOffset(raw.db.St(), 0);
    const unsigned idAt = in->getOffset(raw.db.St(), 1);
    int n = 0;
    Measure(
        state,
        [&] {
            const std::string title = "Raw title " + std::to_string(++n);
            const auto length = uint16_t(title.size());
            std::memcpy(buffer.data() + titleAt, &length, sizeof length);
            std::memcpy(buffer.data() + titleAt + 2, title.data(), length);
            std::memcpy(buffer.data() + idAt, &Data().edited, sizeof(int));
        },
        [&] {
            ITransaction* write = raw.db.Start(false);
            update->execute(raw.db.St(), write, in, buffer.data(), nullptr, nullptr);
            write->commit(raw.db.St());
        },
        false);
    in->release();
    update->free(raw.db.St());
}

// The event comes on its own; the shown folder is read again.
void OtherUserChange_Raw(benchmark::State& state) {
    Folder_Raw(state, Data().small, SmallFolder);
}

} // namespace

#define KV_DELAYS Arg(0)->Arg(20)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond)
BENCHMARK(Start_Program)->KV_DELAYS->Iterations(3);
BENCHMARK(Start_Raw)->KV_DELAYS->Iterations(3);
BENCHMARK(StartSettled_Program)
    ->Arg(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(EnterFolder_Program)->KV_DELAYS->Iterations(5);
BENCHMARK(EnterFolder_Raw)->KV_DELAYS->Iterations(5);
BENCHMARK(OpenBigFolder_Program)->KV_DELAYS->Iterations(3);
BENCHMARK(OpenBigFolder_Raw)->KV_DELAYS->Iterations(3);
BENCHMARK(SaveEdit_Program)->KV_DELAYS->Iterations(3);
BENCHMARK(SaveEdit_Raw)->KV_DELAYS->Iterations(3);
BENCHMARK(SaveEditSettled_Program)
    ->Arg(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(OtherUserChange_Program)->KV_DELAYS->Iterations(3);
BENCHMARK(OtherUserChange_Raw)->KV_DELAYS->Iterations(3);
BENCHMARK(Idle_Program)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SearchKeystroke_Program)->KV_DELAYS->Iterations(3);
BENCHMARK(IndexRead_Program)->KV_DELAYS->Iterations(1);

int main(int argc, char** argv) {
    msg::SetAnswerHook([](const msg::Box& box) {
        Failure() = (box.caption + ": " + box.text).toStdString();
        return msg::Result::Ok;
    });
    return RunWindowBenchmarks(argc, argv, [] { Shown().reset(); });
}
