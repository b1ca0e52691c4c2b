/*
 * Reads one folder of the directory into rows and tells a window when other connections change the
 * directory. TDirectoryFolder fills its rows, chain and bin notes in Load; the kinds of rows, the
 * filter and the test of whether a change matters are worked out from these.
 * TDirectoryChangeListener uses up to two threads: one opens a connection, subscribes to the
 * change event and checks that the connection stands, the other reads what changed where the
 * database records it. FMutex guards the flags and the telling of most news, FConnectionMutex the
 * connection; where both are held, FConnectionMutex is taken first.
 */
#include "uDirectoryFolder.h"

#include "codec/Codec.h"
#include "firebird/Events.h"
#include "uDBDirectory.h"
#include "uDBDirectoryChanges.h"
#include "uDBEvents.h"

#include <atomic>
#include <unordered_map>

namespace {

// Atomic because a listener reads it on its own thread, once at the start of Run; a later value
// does not reach a Run already past that.
std::atomic<long long> CheckIntervalMs{3000};

} // namespace

std::chrono::milliseconds TDirectoryChangeListener::CheckInterval() {
    return std::chrono::milliseconds(CheckIntervalMs.load());
}

void TDirectoryChangeListener::SetCheckInterval(std::chrono::milliseconds interval) {
    CheckIntervalMs = interval.count();
}

// `database` is used on the caller's thread alone; the new thread works with FConnection. The
// thread starts in the body, once the members exist, because Run uses them at once. A negative
// FSince means that the caller's point is not known.
TDirectoryChangeListener::TDirectoryChangeListener(const fb::Attachment& database,
                                                   TDirectoryNews news)
    : FConnection(std::make_unique<fb::Attachment>()), FOwn(database.ConnectionId()),
      FSince(database.OldestActiveAtOpen()) {
    FConnection->TakeSettingsOf(database);
    FStart = std::thread([this, news = std::move(news)] { Run(news); });
}

TDirectoryChangeListener::~TDirectoryChangeListener() {
    {
        // News told under FMutex is preceded by a test of FStopping, so none of it starts once
        // this lock is released.
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FStop.notify_all();
    FPosted.notify_all();
    // The order matters. Run creates FListener, FReader and FReading, so it must end before they
    // are touched here without a lock. The listener and the reader were made over *FConnection,
    // which therefore goes last.
    FStart.join();
    FListener.reset();
    if (FReading.joinable()) FReading.join();
    FReader.reset();
    FConnection.reset();
}

bool TDirectoryChangeListener::Pause(std::chrono::milliseconds interval) {
    std::unique_lock lock(FMutex);
    // wait_for gives back the predicate's value, true only when stopping, hence the negation. A
    // stop set before the wait begins ends it at once.
    return !FStop.wait_for(lock, interval, [this] { return FStopping; });
}

// FListener is read without FMutex: until it is joined, the thread that calls this is the only one
// that changes it. Ping takes turns with ReadChanges, so a long read delays the check.
bool TDirectoryChangeListener::Alive() {
    if (!FListener->Listening()) return false;
    try {
        const std::lock_guard connection(FConnectionMutex);
        FConnection->Ping();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// May run before the reading thread exists or while it is busy: FNews stays set until ReadChanges
// takes it, so a missed notification loses nothing.
void TDirectoryChangeListener::Post() {
    {
        const std::lock_guard lock(FMutex);
        FNews = true;
    }
    FPosted.notify_all();
}

// A round opens the connection if there is no listener, waits, then checks it. If the first two
// openings fail and the third succeeds, `lost` is told once, `resumed` once (by Start) and
// `listening` not at all, as `interrupted` is set.
void TDirectoryChangeListener::Run(const TDirectoryNews& news) {
    const std::chrono::milliseconds interval = CheckInterval();
    // A failure or a loss since the news last came: the next coming is `resumed`.
    bool interrupted = false;
    bool lostTold = false;
    bool first = true;
    for (;;) {
        if (!FListener) {
            const TStart started = Start(news, interrupted);
            if (started == TStart::Unannounced) return;
            // Held to the end of the block, so the destructor waits for a callback running here; a
            // callback must therefore not wait for the listener's destruction. Pause below locks
            // FMutex itself and must be reached without it.
            const std::lock_guard lock(FMutex);
            if (FStopping) return;
            if (started == TStart::Listening) {
                // What the caller's reads may have missed: read from their point (or, after a
                // loss, from the last one), or shown anew.
                if (FReader && (FSince >= 0 || interrupted))
                    FNews = true;
                else if (!interrupted && news.listening)
                    news.listening();
                if (FNews) FPosted.notify_all();
                if (first && !FReader && news.unlogged) news.unlogged();
                // Started once and kept across losses. It copies `news`, because this thread's own
                // goes when Run returns, which can be earlier.
                if (FReader && !FReading.joinable())
                    FReading = std::thread([this, news] { ReadChanges(news); });
                first = false;
                interrupted = false;
                lostTold = false;
            } else {
                interrupted = true;
                if (!lostTold && news.lost) news.lost();
                lostTold = true;
            }
        }
        if (!Pause(interval)) return;
        if (FListener && !Alive()) {
            // Moved out under the lock but destroyed after it, since the event's callback may be
            // in Post waiting for FMutex. With FListener empty, the next round opens the
            // connection without waiting the interval first.
            std::unique_ptr<fb::EventListener> gone;
            {
                const std::lock_guard lock(FMutex);
                gone = std::move(FListener);
            }
            gone.reset();
            const std::lock_guard connection(FConnectionMutex);
            FConnection->Drop();
            interrupted = true;
        }
    }
}

// Holds FConnectionMutex throughout, so ReadChanges cannot use a half-opened connection. FListener
// and FReader are set only at the end: a failed attempt leaves them as they were.
TDirectoryChangeListener::TStart TDirectoryChangeListener::Start(const TDirectoryNews& news,
                                                                 bool again) {
    const std::lock_guard connection(FConnectionMutex);
    try {
        FConnection->Reopen();
    } catch (const std::exception&) {
        return TStart::Failed;
    }
    TCommandFailure failure;
    if (!HasDirectoryEvents(*FConnection, &failure)) {
        // A false answer may only mean a lost connection, which is tried again; after any other
        // false answer the listener's thread ends for good.
        if (failure.Kind == TFailureKind::ConnectionLost) {
            FConnection->Drop();
            return TStart::Failed;
        }
        // Called without a test for being set, as `changed` is: the caller must supply both.
        if (const std::lock_guard lock(FMutex); !FStopping) news.unannounced();
        return TStart::Unannounced;
    }
    // Once read, the record of changes is read on: a reader keeps its point across a loss.
    const bool logged = news.read && (FReader || HasDirectoryChangeLog(*FConnection));
    // Told before the first change can be: the window's connection comes back before anything
    // is read through it.
    if (again && news.resumed) {
        const std::lock_guard lock(FMutex);
        if (FStopping) return TStart::Failed;
        news.resumed();
    }
    std::unique_ptr<fb::EventListener> listener;
    try {
        // `changed` is copied into the callback, because FListener outlives Run and the `news` it
        // was given.
        listener = std::make_unique<fb::EventListener>(
            *FConnection, std::vector<std::string>{DirectoryChangedEvent},
            [this, changed = news.changed, logged](const std::vector<std::string>&) {
                if (logged)
                    Post();
                else
                    changed();
            });
    } catch (const std::exception&) {
        FConnection->Drop();
        return TStart::Failed;
    }
    // The point is taken once the news is asked for, or before the caller's first reads when it
    // is known: whatever commits from then on is told and read from it.
    std::unique_ptr<TDirectoryChangeReader> reader;
    if (logged && !FReader) {
        reader = std::make_unique<TDirectoryChangeReader>(*FConnection, FOwn);
        if (FSince >= 0) {
            reader->StartAt(FSince);
        } else {
            try {
                reader->Start();
            } catch (const std::exception&) {
                // No point to start from: the first news has everything read anew.
                reader->StartAt(-1);
            }
        }
    }
    const std::lock_guard lock(FMutex);
    FListener = std::move(listener);
    if (reader) FReader = std::move(reader);
    return TStart::Listening;
}

// The read runs under FConnectionMutex and the telling under FMutex, one after the other: a slow
// read holds up neither Post nor the setting of FStopping.
void TDirectoryChangeListener::ReadChanges(const TDirectoryNews& news) {
    for (;;) {
        {
            std::unique_lock lock(FMutex);
            FPosted.wait(lock, [this] { return FNews || FStopping; });
            if (FStopping) return;
            // Cleared before the read: a change posted during it sets the flag again and gets
            // another read.
            FNews = false;
        }
        std::shared_ptr<const TDirectoryChanges> changes;
        {
            const std::lock_guard connection(FConnectionMutex);
            // A connection gone meanwhile is opened again by the listener, which then has this
            // read again.
            if (!FConnection->Connected()) continue;
            try {
                changes = std::make_shared<TDirectoryChanges>(FReader->Read());
                // `changes` is already set here, so when only the pruning fails, what was read is
                // still told.
                FReader->PruneIfDue();
            } catch (const std::exception&) {
                // What changed is not known: the caller looks as it does without the record.
            }
        }
        const std::lock_guard lock(FMutex);
        if (FStopping) return;
        if (!changes)
            news.changed();
        else if (!changes->Empty())
            news.read(changes);
    }
}

// A folder with 12 records gives " (12)" and an empty one " (0)"; a negative count means not read
// yet and gives nothing.
std::string CountSuffix(const TDirectory& record, TRowKind kind) {
    // A count not read yet shows once it is.
    if (!record.IsFolder || kind == TRowKind::ParentEntry || TitledAsParentEntry(record) ||
        record.ChildCount < 0)
        return {};
    return " (" + std::to_string(record.ChildCount) + ")";
}

TDirectoryFolder::TDirectoryFolder(fb::Attachment& database, fb::Transaction* readTransaction)
    : FDatabase(database), FReadTransaction(readTransaction) {}

TDirectoryFolder::~TDirectoryFolder() = default;

void TDirectoryFolder::Clear() {
    // 0 is also the top level's Id, so a cleared object answers like a top level without rows.
    FFolderId = 0;
    FFolder.Clear();
    FItems.Clear();
    FChain.Clear();
    FBinItems.clear();
    FFilter.clear();
    FWanted.clear();
    RowsMoved();
}

// FFolderId is set only after a successful read, so the loading methods must use their argument
// instead. A read that fails halfway may have added rows, which the second Clear drops.
bool TDirectoryFolder::Load(int folderId, TCommandFailure& failure, bool counts) {
    Clear();
    const TDBResult read = folderId == DirectoryBinId ? LoadBin() : LoadRecords(folderId, counts);
    if (read) {
        FFolderId = folderId;
        return true;
    }
    failure = read.Failure;
    Clear();
    return false;
}

bool TDirectoryFolder::CountsPending() const {
    for (int i = 0; i < FItems.Count(); ++i)
        if (FItems.Items(i)->ChildCount < 0) return true;
    return false;
}

// On failure the rows keep their pending counts, so it can be called again.
bool TDirectoryFolder::LoadCounts(TCommandFailure& failure) {
    std::unordered_map<int, int> counts;
    if (const TDBResult read = TDBDirectoryChildCountsCmd::Run(FFolderId, counts, FReadTransaction);
        !read) {
        failure = read.Failure;
        return false;
    }
    for (int i = 0; i < FItems.Count(); ++i) {
        TDirectory& record = *FItems.Items(i);
        if (record.ChildCount >= 0) continue;
        const auto found = counts.find(record.Id);
        // A folder missing from the result has no children: it gets 0 and no longer counts as
        // pending.
        record.ChildCount = found == counts.end() ? 0 : found->second;
    }
    // The filter's index holds the counts as text, so it is out of date now.
    RowsMoved();
    return true;
}

TDBResult TDirectoryFolder::LoadRecords(int folderId, bool counts) {
    if (folderId > 0) {
        // The parent entry carries the folder's own Id, by which KindOf knows it, and goes in
        // first so that it is row 0.
        auto parentEntry = TDirectory::CreateFolder(folderId);
        parentEntry->Title = ParentEntryTitle;
        FItems.Add(std::move(parentEntry));
    }
    if (TDBResult read = TDBDirectoryFolderReadCmd::Run(FItems, folderId, FReadTransaction, counts);
        !read)
        return read;
    if (folderId == 0) {
        int binCount = 0;
        if (TDBResult read = TDBDirectoryBinCountCmd::Run(binCount, FReadTransaction); !read)
            return read;
        if (binCount > 0) {
            auto bin = TDirectory::CreateFolder(DirectoryBinId);
            bin->Title = DirectoryBinTitle();
            bin->ChildCount = binCount;
            FItems.Add(std::move(bin));
        }
        return TDBResult::Ok();
    }
    // The chain starts with the folder's own record: one read gives both.
    if (TDBResult read = TDBDirectoryReadChainCmd::Run(FChain, folderId, FReadTransaction); !read)
        return read;
    // A chain that does not begin with the folder is not a failure here: the load succeeds with
    // only the Id known, and ShownFolderExists then answers false.
    if (FChain.Count() > 0 && FChain.Items(0)->Id == folderId)
        FFolder = *FChain.Items(0);
    else
        FFolder.Id = folderId;
    return TDBResult::Ok();
}

TDBResult TDirectoryFolder::LoadBin() {
    if (TDBResult read = TDBDirectoryBinReadCmd::Run(FBinItems, FReadTransaction); !read)
        return read;
    auto parentEntry = TDirectory::CreateFolder(DirectoryBinId);
    parentEntry->Title = ParentEntryTitle;
    FItems.Add(std::move(parentEntry));
    for (const TDirectoryBinItem& item : FBinItems)
        FItems.Add(std::make_unique<TDirectory>(item.Record));
    FFolder.Id = DirectoryBinId;
    FFolder.IsFolder = true;
    FFolder.Title = DirectoryBinTitle();
    // The bin's chain is the bin alone, so FoldersAbove gives nothing for it.
    FChain.Add(std::make_unique<TDirectory>(FFolder));
    return TDBResult::Ok();
}

bool TDirectoryFolder::HasBinRow() const {
    return FFolderId == 0 && FItems.Count() > 0 &&
           FItems.Items(FItems.Count() - 1)->Id == DirectoryBinId;
}

TRowKind TDirectoryFolder::KindOf(const TDirectory* record) const {
    // The way back up carries the shown folder's own Id, which no record inside it has; a stored
    // record titled like it is a record, only shown like it (TitledAsParentEntry).
    if (FFolderId != 0 && record->Id == FFolderId) return TRowKind::ParentEntry;
    if (record->Id == DirectoryBinId) return TRowKind::BinRow;
    return TRowKind::Record;
}

int TDirectoryFolder::RecordCount() const {
    // Five rows at the top level with the bin's row among them make 4 records; five rows inside a
    // folder also make 4, less the parent entry.
    return FItems.Count() - (FFolderId != 0 ? 1 : 0) - (HasBinRow() ? 1 : 0);
}

// Row 1 answers to note 0, which holds only while the rows keep the order LoadBin gave them. The
// pointer leads into FBinItems and is good until the next Load or Clear.
const TDirectoryBinItem* TDirectoryFolder::BinItem(const TDirectory* record) const {
    if (!InBin() || !IsRecord(record)) return nullptr;
    // The bin's rows follow the parent entry in the notes' order.
    const int index = FItems.IndexOf(record) - 1;
    return index >= 0 && size_t(index) < FBinItems.size() ? &FBinItems[size_t(index)] : nullptr;
}

// With rows "...", folder 5, note 8, the place for a note at row 2 is DirectoryPlaceFirst, since
// row 1 is a folder; at row 3 it is 8.
int TDirectoryFolder::PreviousOfKind(int index, bool isFolder) const {
    const TDirectory* previous = index > 0 ? FItems.Items(index - 1) : nullptr;
    return IsRecord(previous) && previous->IsFolder == isFolder ? previous->Id
                                                                : DirectoryPlaceFirst;
}

// ---- The filter ----

void TDirectoryFolder::SetFilter(std::string filter) {
    FFilter = std::move(filter);
    FWanted.clear();
    // Folded in the same way as the rows' texts, which lets RowMatches compare plain bytes.
    codec::AppendFolded(FWanted, FFilter);
}

// If folding keeps their lengths, rows "AB" and "C (3)" give the starts 0, 2 and 7: the second
// text is the 7 - 2 = 5 bytes from 2. The count is part of the text, so typing "(3)" finds folders
// with three records.
void TDirectoryFolder::BuildIndex() const {
    FIndexTexts.clear();
    FIndexStarts.clear();
    FIndexStarts.reserve(size_t(FItems.Count()) + 1);
    for (int i = 0; i < FItems.Count(); ++i) {
        const TDirectory* record = FItems.Items(i);
        FIndexStarts.push_back(FIndexTexts.size());
        codec::AppendFolded(FIndexTexts, record->Title);
        codec::AppendFolded(FIndexTexts, CountSuffix(*record, KindOf(record)));
    }
    FIndexStarts.push_back(FIndexTexts.size());
}

bool TDirectoryFolder::RowMatches(int index) const {
    if (FWanted.empty() || TitledAsParentEntry(*FItems.Items(index))) return true;
    // Made when first needed after a load, so that the first typed character costs no more
    // than the next.
    if (FIndexStarts.size() != size_t(FItems.Count()) + 1) BuildIndex();
    const size_t row = size_t(index);
    const std::string_view shown(FIndexTexts.data() + FIndexStarts[row],
                                 FIndexStarts[row + 1] - FIndexStarts[row]);
    return shown.find(FWanted) != std::string_view::npos;
}

// ---- Reads for the window's questions ----

namespace {

// `failure` is written only when the read failed; after a success it keeps what it held.
bool Outcome(const TDBResult& read, TCommandFailure& failure) {
    if (!read) failure = read.Failure;
    return read.Done;
}

} // namespace

bool TDirectoryFolder::ReadDescription(TDirectory& record, TCommandFailure& failure) {
    return Outcome(TDBDirectoryDescriptionReadCmd::Run(record, FReadTransaction), failure);
}

bool TDirectoryFolder::ParentOf(int id, int& parentId, TCommandFailure& failure) {
    return Outcome(TDBDirectoryParentIdCmd::Run(id, parentId, FReadTransaction), failure);
}

bool TDirectoryFolder::CountBelow(int id, int& count, TCommandFailure& failure) {
    return Outcome(TDBDirectorySubtreeCountCmd::Run(id, count, FReadTransaction), failure);
}

bool TDirectoryFolder::CountBin(int& count, TCommandFailure& failure) {
    return Outcome(TDBDirectoryBinCountCmd::Run(count, FReadTransaction), failure);
}

bool TDirectoryFolder::CountHeld(int id, int& count, TCommandFailure& failure) {
    return Outcome(TDBDirectoryHeldCountCmd::Run(id, count, FReadTransaction), failure);
}

namespace {

// Whether a chain read from the folder reaches the top level: the chain ends at a record whose
// parent is the top level.
bool ReachesTop(const TDirectoryList& chain, int folderId) {
    // Folder 5 inside folder 3 at the top level gives the chain 5, 3, and 3's parent is 0:
    // reached. An empty chain or any other last parent means not.
    return chain.Count() > 0 && chain.Items(0)->Id == folderId && chain.Items(0)->IsFolder &&
           chain.Items(chain.Count() - 1)->ParentId == 0;
}

} // namespace

bool TDirectoryFolder::FolderExists(int folderId) {
    TDirectoryList chain;
    if (!TDBDirectoryReadChainCmd::Run(chain, folderId, FReadTransaction).Done) return true;
    return ReachesTop(chain, folderId);
}

bool TDirectoryFolder::ShownFolderExists() const {
    // The top level and the bin are always there.
    return FFolderId <= 0 || ReachesTop(FChain, FFolderId);
}

std::vector<int> TDirectoryFolder::FoldersAbove() const {
    std::vector<int> above;
    // Starts at 1 because item 0 is the shown folder itself.
    for (int i = 1; i < FChain.Count(); ++i)
        above.push_back(FChain.Items(i)->Id);
    return above;
}

// Reads one chain for each folder tried. One that cannot be read counts as there and is returned;
// when none is left, the answer is the top level.
int TDirectoryFolder::NearestExistingFolder(const std::vector<int>& above) {
    for (const int id : above)
        if (FolderExists(id)) return id;
    return 0;
}

bool TDirectoryFolder::ShownStamp(std::string& stamp) {
    return TDBDirectoryFolderStampCmd::Run(FFolderId, stamp, FReadTransaction).Done;
}

// With folder 3 shown and folder 5 among its rows, a record edited inside 5 has 5 as both parents
// and touches nothing, while one moved from 8 into 5 changes 5's count.
bool TDirectoryFolder::TouchedBy(const TDirectoryChanges& changes) const {
    if (changes.Lost) return true;
    const auto holds = [](const TDirectoryList& list, int id) {
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i)->Id == id) return true;
        return false;
    };
    const auto shownFolder = [&](int id) { return id > 0 && holds(FItems, id); };
    for (const TDirectoryChangeRow& row : changes.Rows) {
        const int parents[] = {row.OldParent, row.NewParent};
        for (const int parent : parents) {
            // Skipped first, as this value names no folder to compare.
            if (parent == TDirectoryChangeRow::NoFolder) continue;
            if (parent == FFolderId) return true;
            // The bin's row at the top level counts what the bin holds.
            if (parent == DirectoryBinId && FFolderId == 0) return true;
            // A folder of the rows gained or lost a record: its count.
            if (row.OldParent != row.NewParent && shownFolder(parent)) return true;
        }
        // Catches a change to the shown folder's own record or to one above it, whose parents need
        // not be among the rows.
        if (holds(FChain, row.Id)) return true;
    }
    return false;
}

// The caller owns the listener: destroying it ends the news, and this object keeps no hold on it.
std::unique_ptr<TDirectoryChangeListener> TDirectoryFolder::Listen(TDirectoryNews news) {
    return std::make_unique<TDirectoryChangeListener>(FDatabase, std::move(news));
}
