// A team on one directory: 20 clients, each with its own connection and thread, open folders,
// create, edit, move (within a folder and between folders), export, delete into the bin and
// restore records at random for 60 seconds through the program's own commands, the way the
// directory window does them. Reported: operations per second, the
// conflicts the commands reported, the 99th percentile of a folder's opening, how long a commit
// takes to reach another connection as an event, and an integrity check of the database
// afterwards (nothing lost, nothing orphaned).
//
// Against the private test server (the run's figures are for the server), on one line:
//   tests/support/firebird-server.sh with env KAVREL_TEST_ON_SERVER=1
//   build-rel/bench/bench_server_load [--duration=SECONDS]
// Without KAVREL_TEST_ON_SERVER the clients share the embedded engine of this one process.
#include "TestDatabase.h"
#include "firebird/Events.h"
#include "uDBDirectoryBin.h"
#include "uDBDirectoryExchange.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Clients = 20;
// Not a constant because main may overwrite it from the command line. That happens before the
// benchmarks run, so no thread reads it while it changes.
int DurationSeconds = 60;

// The directory the clients start on: top folders holding subfolders holding entries.
constexpr int TopFolders = 20;
constexpr int SubFolders = 8;
constexpr int Entries = 12;

// Filled by Populate before a client exists and only read afterwards, which is why the threads can
// share it without a lock. Titles keeps the title each record started with, for the comparison in
// CheckIntegrity.
struct Seed {
    std::vector<int> Folders;
    std::vector<int> Records;
    std::map<int, std::string> Titles;
};

// Draws the Ids for the whole tree in one step: 20 * (1 + 8 * (1 + 12)) = 2100. GEN_ID returns the
// value after the increase, so the first Id of the block is that value - 2100 + 1; a generator
// standing at 0 gives 2100, and the Ids run from 1 to 2100. Records the clients create later draw
// from the same generator and cannot collide with these.
Seed Populate(TestDatabase& db) {
    constexpr int total = TopFolders * (1 + SubFolders * (1 + Entries));
    int next = db.QueryInt("SELECT GEN_ID(gen_directory_id, " + std::to_string(total) +
                           ") FROM rdb$database") -
               total + 1;
    Seed seed;
    fb::Transaction tr(&db.DB());
    tr.Params() = WriteTransactionParams();
    fb::Query insert(&db.DB(), &tr);
    insert.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                  "kind, flags) VALUES (:idd, :p, :o, :t, 'Seed', :k, 0)");
    tr.StartTransaction();
    // Returns the new Id so that the loops below can use it as the parent of the next level.
    // Positions are spaced by 100: 0, 100, 200 and so on.
    auto add = [&](int parent, int position, bool folder) {
        const int id = next++;
        const std::string title = (folder ? "Folder " : "Entry ") + std::to_string(id);
        insert.Param("idd").AsInteger(id);
        insert.Param("p").AsInteger(parent);
        insert.Param("o").AsInteger(position * 100);
        insert.Param("t").AsString(title);
        insert.Param("k").AsInteger(folder ? 1 : 0);
        insert.ExecSQL();
        (folder ? seed.Folders : seed.Records).push_back(id);
        seed.Titles[id] = title;
        return id;
    };
    // Parents are inserted before their children: 20 top folders, 160 subfolders and 1,920
    // entries, all in one transaction.
    for (int t = 0; t < TopFolders; ++t) {
        const int top = add(0, t, true);
        for (int s = 0; s < SubFolders; ++s) {
            const int sub = add(top, s, true);
            for (int e = 0; e < Entries; ++e)
                add(sub, e, false);
        }
    }
    tr.Commit();
    // From here Records holds the folders as well, all 2,100 Ids. A random edit, move or delete
    // can therefore hit a folder with everything below it, while Folders stays the list of
    // possible parents.
    seed.Records.insert(seed.Records.end(), seed.Folders.begin(), seed.Folders.end());
    return seed;
}

// Each client writes to its own instance, and the totals are taken after the threads are joined,
// so nothing here needs a lock.
struct ClientResult {
    long Operations = 0;
    long Conflicts = 0;
    // Refused by a command for a reason it gives the user (a target moved into the bin meanwhile).
    long Refused = 0;
    long Errors = 0;
    std::vector<std::string> ErrorTexts;
    std::vector<double> OpenMs;
    std::vector<int> Created;
    // Titles that a successful save wrote, by record.
    std::map<int, std::set<std::string>> Saved;
};

// Looks for the lower-case English words in the failure's text; the comparison is case-sensitive.
bool IsConflict(const std::string& reason) {
    return reason.find("conflict") != std::string::npos ||
           reason.find("deadlock") != std::string::npos;
}

// One simulated user, run on one thread. It keeps references to its connection, the seed and its
// result, so all three must outlive it.
class Client {
public:
    // The generator's start value differs by client, so the clients draw different sequences, and
    // a client draws the same sequence of numbers in each run. What the numbers lead to still
    // depends on how the threads interleave.
    Client(fb::Attachment& db, const Seed& seed, int number, ClientResult& result)
        : FDB(db), FSeed(seed), FNumber(number), FResult(result), FRandom(1000 + number),
          FRead(&db) {
        // The window's shared read transaction: read committed, record version, no wait.
        FRead.Params() = {"read_committed", "rec_version", "nowait"};
    }

    // The commands take no connection argument, so this client's connection is assigned before the
    // first of them. The time is checked only between operations: one begun just before the end
    // still runs to completion.
    void Run(Clock::time_point end) {
        AssignDatabase(&FDB);
        while (Clock::now() < end) {
            // The thresholds are cumulative, so each share is the difference from the one before:
            // 40% open, 12% create, 16% edit, 8% move within a folder, 8% move to another, 8%
            // export, 4% delete, 4% restore. A draw of 70 lies between 68 and 75 and is a move.
            const unsigned dice = FRandom() % 100;
            TDBResult ok;
            try {
                if (dice < 40)
                    ok = OpenFolder(Pick(FSeed.Folders));
                else if (dice < 52)
                    ok = Create();
                else if (dice < 68)
                    ok = Edit();
                else if (dice < 76)
                    ok = Move();
                else if (dice < 84)
                    ok = MoveToFolder();
                else if (dice < 92)
                    ok = Export();
                else if (dice < 96)
                    ok = TDBDirectoryDeleteCmd::Run(Pick(FSeed.Records));
                else
                    ok = Restore();
            } catch (const std::exception& error) {
                // An exception is turned into an ordinary failed result, so it is counted below
                // like a command's own refusal and the client goes on with its next operation.
                ok = TDBResult::Failed(FailureOf(error));
            }
            // Failed attempts count too, as do operations that found nothing to do, so the
            // reported rate is of attempts and not of successful changes.
            ++FResult.Operations;
            if (!ok) Failed(ok.Failure.Text);
        }
        // ReadFolder starts this transaction and leaves it open between operations; it is ended
        // here, while the connection is still assigned.
        if (FRead.InTransaction()) FRead.Commit();
        AssignDatabase(nullptr);
    }

private:
    int Pick(const std::vector<int>& ids) { return ids[FRandom() % ids.size()]; }

    // Puts a failure into exactly one of three counters. The conflict test comes first, so a text
    // that also holds non-ASCII characters still counts as a conflict. The second test works
    // because every byte of a Cyrillic letter in UTF-8 has its high bit set.
    void Failed(const std::string& reason) {
        if (IsConflict(reason)) {
            ++FResult.Conflicts;
            return;
        }
        // The engine speaks English; a command's own reason is the user's Russian text.
        if (std::any_of(reason.begin(), reason.end(), [](char c) { return c & 0x80; })) {
            ++FResult.Refused;
            return;
        }
        ++FResult.Errors;
        // Five texts per client are kept as samples; the counter above still counts all of them.
        if (FResult.ErrorTexts.size() < 5) FResult.ErrorTexts.push_back(reason);
    }

    // The folder's rows in the window's order, each filled by the read command on the shared
    // read transaction.
    void ReadFolder(int folder, TDirectoryList& list) {
        // Started on first use and then kept. Under read committed, each later statement still
        // sees what other clients have committed since.
        if (!FRead.InTransaction()) FRead.StartTransaction();
        fb::Query q(&FDB, &FRead);
        q.SetSQL("SELECT d.idd FROM directory d WHERE d.id_parent = :id_parent ORDER BY d.kind "
                 "desc, d.order_position");
        q.Param("id_parent").AsInteger(folder);
        std::vector<int> ids;
        for (q.Open(); !q.Eof(); q.Next())
            ids.push_back(QueryField(q, "IDD").AsInteger());
        q.Close();
        // The Ids are collected and the cursor closed before the records are read one by one. A
        // folder of 12 entries thus costs one query and 12 runs of the read command, and that is
        // part of the measured opening time. A failed read throws, which abandons the folder and
        // ends in the catch of Run.
        for (int id : ids) {
            auto record = std::make_unique<TDirectory>();
            record->Id = id;
            if (const TDBResult read = TDBDirectoryReadCmd::Run(*record, &FRead); !read)
                throw fb::Error(read.Failure.Text);
            list.Add(std::move(record));
        }
    }

    // Times the rows and the chain together. A chain that fails is still timed, but an exception
    // from ReadFolder leaves no time behind.
    TDBResult OpenFolder(int folder) {
        const Clock::time_point start = Clock::now();
        TDirectoryList list;
        ReadFolder(folder, list);
        TDirectoryList chain;
        TDBResult ok = TDBDirectoryReadChainCmd::Run(chain, folder);
        FResult.OpenMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        return ok;
    }

    // The client's number and its own counter make each title unique in the run, for example
    // "Client 3 change 7". CheckIntegrity relies on this to tell a title that was really saved
    // from one that was not.
    std::string NewTitle() {
        return "Client " + std::to_string(FNumber) + " change " + std::to_string(++FChanges);
    }

    TDBResult Create() {
        TDirectory record;
        record.Id = NextGeneratorValue("GEN_DIRECTORY_ID");
        if (record.Id < 1) return TDBResult::Failed({"no Id drawn", TFailureKind::Engine});
        record.ParentId = Pick(FSeed.Folders);
        // About one new record in five is a folder. It is not added to the seed's folders, so it
        // is not picked later as a parent or as a folder to open.
        record.IsFolder = FRandom() % 5 == 0;
        // Beyond the seeded positions, the highest of which is 1900, so it sorts after the seeded
        // records of its kind.
        record.OrderPosition = 100000;
        record.Title = NewTitle();
        if (TDBResult inserted = TDBDirectoryInsertCmd::Run(record); !inserted) return inserted;
        // Noted only after the insert succeeded: CheckIntegrity expects exactly one row for each
        // Id listed here.
        FResult.Created.push_back(record.Id);
        FResult.Saved[record.Id].insert(record.Title);
        return TDBResult::Ok();
    }

    TDBResult Edit() {
        TDirectory record;
        record.Id = Pick(FSeed.Records);
        if (TDBResult read = TDBDirectoryReadCmd::Run(record); !read) return read;
        // The copy must be taken before the fields change, since the update command is given both
        // the record as it was read and the record as it should become.
        const TDirectory before = record;
        record.Title = NewTitle();
        record.Description = "Edited";
        if (TDBResult saved = TDBDirectoryCheckedUpdateCmd::Run(before, record); !saved)
            return saved;
        FResult.Saved[record.Id].insert(record.Title);
        return TDBResult::Ok();
    }

    // The window's move down: a record goes right after the next one, and the folder is
    // renumbered.
    TDBResult Move() {
        TDirectoryList list;
        const int folder = Pick(FSeed.Folders);
        ReadFolder(folder, list);
        // A folder with fewer than two rows has no next record to move past; this counts as a
        // successful operation.
        if (list.Count() < 2) return TDBResult::Ok();
        // Leaves out the last row so that from + 1 exists: with 12 rows the draw is from 0 to 10.
        // Other clients may change the folder between this read and the move.
        const int from = int(FRandom() % unsigned(list.Count() - 1));
        return TDBDirectoryMoveCmd::Run(list.Items(from)->Id, folder, list.Items(from + 1)->Id);
    }

    TDBResult MoveToFolder() {
        // One move in ten goes to the top level. As Records includes folders, the draw can also
        // pair a folder with itself or with one of its own descendants; whatever the command
        // answers is counted.
        const int target = FRandom() % 10 == 0 ? 0 : Pick(FSeed.Folders);
        return TDBDirectoryMoveCmd::Run(Pick(FSeed.Records), target, DirectoryPlaceLast);
    }

    // The bin is shared by all clients, so the chosen item may be restored by another one between
    // the read and the restore. An empty bin counts as success.
    TDBResult Restore() {
        std::vector<TDirectoryBinItem> items;
        if (TDBResult read = TDBDirectoryBinReadCmd::Run(items); !read) return read;
        if (items.empty()) return TDBResult::Ok();
        TDirectoryRestore result;
        return TDBDirectoryRestoreCmd::Run(items[FRandom() % items.size()].Record.Id, result);
    }

    TDBResult Export() {
        TDirectory section;
        section.Id = Pick(FSeed.Folders);
        if (TDBResult read = TDBDirectoryReadCmd::Run(section); !read) return read;
        // The exported lines start with the header and are dropped on return; only the command's
        // work and its result matter here.
        std::vector<std::string> lines{DirectoryExchangeHeader};
        return TDBDirectoryExportCmd::Run(section, 0, lines);
    }

    fb::Attachment& FDB;
    const Seed& FSeed;
    int FNumber;
    ClientResult& FResult;
    std::mt19937 FRandom;
    // Bound to the client's connection, so the client must be destroyed before that connection is.
    fb::Transaction FRead;
    int FChanges = 0;
};

// What the database holds afterwards against what the clients were told was stored. Empty
// when everything is in place; otherwise what is wrong.
std::string CheckIntegrity(TestDatabase& db, const Seed& seed,
                           const std::vector<ClientResult>& results, long& records) {
    std::map<int, int> parent;
    std::map<int, std::string> title;
    {
        fb::Transaction tr(&db.DB());
        tr.Params() = ReadTransactionParams();
        fb::Query q(&db.DB(), &tr);
        q.SetSQL("SELECT idd, id_parent, title FROM directory");
        tr.StartTransaction();
        for (q.Open(); !q.Eof(); q.Next()) {
            const int id = q.Field("IDD").AsInteger();
            parent[id] = q.Field("ID_PARENT").AsInteger();
            title[id] = q.Field("TITLE").AsString();
        }
        tr.Commit();
    }
    records = long(parent.size());
    std::string problems;
    auto problem = [&](const std::string& text) {
        // Stops adding once the text has reached 500 characters, so a badly damaged database still
        // gives a readable message. The last problem added may run past that length.
        if (problems.size() < 500) problems += text + "; ";
    };

    // Titles are merged over all clients because the order of their commits is not known: for a
    // record several clients saved, any title from a successful save is accepted.
    std::map<int, std::set<std::string>> saved;
    size_t created = 0;
    for (const ClientResult& r : results) {
        created += r.Created.size();
        for (const auto& [id, titles] : r.Saved)
            saved[id].insert(titles.begin(), titles.end());
    }
    // Deleting moves a record into the bin and keeps its row, so the count can only grow by the
    // creations: 2,100 seeded and 50 created must give 2,150.
    if (parent.size() != seed.Titles.size() + created)
        problem("rows " + std::to_string(parent.size()) + ", expected " +
                std::to_string(seed.Titles.size() + created));
    // A seeded record that no client reported saving must still carry its first title. Its place
    // is not compared, since moves are legitimate.
    for (const auto& [id, original] : seed.Titles) {
        const auto found = title.find(id);
        if (found == title.end())
            problem("seed record " + std::to_string(id) + " lost");
        else if (!saved.count(id) && found->second != original)
            problem("record " + std::to_string(id) + " changed without a successful save");
    }
    for (const auto& [id, titles] : saved) {
        const auto found = title.find(id);
        if (found == title.end())
            problem("saved record " + std::to_string(id) + " lost");
        else if (!titles.count(found->second))
            problem("record " + std::to_string(id) + " holds no title a successful save wrote");
    }

    // Every record hangs below the top level (0) or the bin (-1) through existing folders.
    std::multimap<int, int> children;
    for (const auto& [id, p] : parent) {
        if (id < 1) problem("Id " + std::to_string(id) + " below 1");
        if (p != 0 && p != -1 && !parent.count(p))
            problem("record " + std::to_string(id) + " under missing parent " + std::to_string(p));
        children.emplace(p, id);
    }
    // Walks down from both roots. This finds what the parent check above cannot: two folders that
    // are each other's parent both have an existing parent, yet neither is reached. Inserting into
    // the set also keeps a record from being visited twice.
    std::set<int> reached;
    std::vector<int> pending{0, -1};
    while (!pending.empty()) {
        const int at = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(at);
        for (auto it = first; it != last; ++it)
            if (reached.insert(it->second).second) pending.push_back(it->second);
    }
    if (reached.size() != parent.size())
        problem(std::to_string(parent.size() - reached.size()) + " records unreachable");
    return problems;
}

// How long a commit takes to reach another connection while the clients work: a probe commits
// the post of an event of its own a few times a second, a listener on a further connection
// takes the time it arrives.
class EventProbe {
public:
    explicit EventProbe(TestDatabase& db)
        : FPoster(db.Connect()), FWatcher(db.Connect()),
          FListener(*FWatcher, {ProbeEvent}, [this](const std::vector<std::string>&) {
              {
                  // The count changes under the mutex that Run waits with; the lock is released
                  // before the notification so that the woken thread can take it at once.
                  std::lock_guard lock(FMutex);
                  ++FArrived;
              }
              FArrival.notify_all();
          }) {}

    void Run(Clock::time_point end) {
        fb::Transaction tr(FPoster.get());
        tr.Params() = WriteTransactionParams();
        fb::Query post(FPoster.get(), &tr);
        post.SetSQL(std::string("EXECUTE BLOCK AS BEGIN POST_EVENT '") + ProbeEvent + "'; END");
        while (Clock::now() < end) {
            tr.StartTransaction();
            post.ExecSQL();
            std::unique_lock lock(FMutex);
            // Read before the commit, so an event that arrives very quickly still makes the count
            // greater than this value and the wait ends at once.
            const int before = FArrived;
            // Firebird delivers a posted event only when its transaction commits, so the clock
            // starts just before the commit and the latency includes the commit itself.
            const Clock::time_point committing = Clock::now();
            tr.Commit();
            if (FArrival.wait_for(lock, std::chrono::seconds(5), [&] { return FArrived > before; }))
                LatencyMs.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - committing).count());
            else
                ++Missed;
            // Released before the pause, or the listener's callback would be blocked for those 250
            // ms.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }

    std::vector<double> LatencyMs;
    int Missed = 0;

private:
    static constexpr const char* ProbeEvent = "KAVREL_LOAD_PROBE";
    std::unique_ptr<fb::Attachment> FPoster;
    std::unique_ptr<fb::Attachment> FWatcher;
    std::mutex FMutex;
    std::condition_variable FArrival;
    int FArrived = 0;
    // Declared last on purpose: members are built in this order and destroyed in reverse, so the
    // connection, mutex, condition variable and counter its callback depends on exist for as long
    // as the listener does.
    fb::EventListener FListener;
};

// Takes a copy because it sorts. The index is share * size cut to a whole number and held within
// the list: 50 values at 0.99 give 49, the last one, and a share of 1.0 gives the maximum. An
// empty list gives 0.
double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(share * double(values.size())));
    return values[at];
}

void ServerLoad(benchmark::State& state) {
    TestDatabase db;
    const Seed seed = Populate(db);
    std::vector<std::unique_ptr<fb::Attachment>> connections;
    for (int i = 0; i < Clients; ++i)
        connections.push_back(db.Connect());
    // Given its full size at once and not resized later, since each client keeps a reference to
    // its element.
    std::vector<ClientResult> results(Clients);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < Clients; ++i)
        clients.push_back(
            std::make_unique<Client>(*connections[size_t(i)], seed, i, results[size_t(i)]));

    // Made before the timed part, so opening its two connections and registering the listener are
    // not in the figures.
    auto probe = std::make_unique<EventProbe>(db);

    double seconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const Clock::time_point end = start + std::chrono::seconds(DurationSeconds);
        std::vector<std::thread> threads;
        // The lambda refers to the element of the vector itself, which is valid because the
        // threads are joined before the vector is touched again.
        for (auto& client : clients)
            threads.emplace_back([&client, end] { client->Run(end); });
        threads.emplace_back([&probe, end] { probe->Run(end); });
        for (std::thread& t : threads)
            t.join();
        // The time really taken, including operations that ran past the end, so the rate is not
        // overstated.
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Clients go first, because their read transactions belong to the connections.
    clients.clear();
    connections.clear();

    long operations = 0, conflicts = 0, refused = 0, errors = 0;
    std::vector<double> open;
    for (const ClientResult& r : results) {
        operations += r.Operations;
        conflicts += r.Conflicts;
        refused += r.Refused;
        errors += r.Errors;
        open.insert(open.end(), r.OpenMs.begin(), r.OpenMs.end());
        for (const std::string& text : r.ErrorTexts)
            fprintf(stderr, "client error: %s\n", text.c_str());
    }
    long records = 0;
    const std::string problems = CheckIntegrity(db, seed, results, records);
    state.SetLabel(TestDatabase::OnServer() ? "server" : "embedded");
    state.counters["clients"] = Clients;
    state.counters["ops_per_s"] = double(operations) / seconds;
    state.counters["conflicts"] = double(conflicts);
    state.counters["refused"] = double(refused);
    state.counters["errors"] = double(errors);
    state.counters["folder_opens"] = double(open.size());
    state.counters["open_p50_ms"] = Percentile(open, 0.50);
    state.counters["open_p99_ms"] = Percentile(open, 0.99);
    state.counters["event_p99_ms"] = Percentile(probe->LatencyMs, 0.99);
    state.counters["event_max_ms"] = Percentile(probe->LatencyMs, 1.0);
    state.counters["events_missed"] = probe->Missed;
    state.counters["records"] = double(records);
    state.counters["intact"] = problems.empty() ? 1 : 0;
    // Damage to the data turns the whole run into an error, so its speed is not taken for a valid
    // result.
    if (!problems.empty()) state.SkipWithError(("integrity: " + problems).c_str());
}

} // namespace

// One iteration, since the clients' results add up over the run. Real time is used because the
// benchmark's own thread mostly waits in join and would show almost no processor time.
BENCHMARK(ServerLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // --duration=SECONDS, for a short run; the rest goes to the benchmark library.
    std::vector<char*> rest;
    // Starts at 0 so that the program's name stays first in the list, where the library expects
    // it. A duration that is not a number is read as 0 and raised to 1 second.
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--duration=", 11) == 0)
            DurationSeconds = std::max(1, std::atoi(argv[i] + 11));
        else
            rest.push_back(argv[i]);
    }
    int count = int(rest.size());
    // The library takes its own flags out of the list and lowers the count, hence the pointer.
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
