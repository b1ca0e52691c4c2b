#include "uDirectorySession.h"

#include "uDB.h"
#include "uDBDirectoryChanges.h"
#include "uDBDirectorySearch.h"
#include "uDirectorySearchRead.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

struct TDirectorySession::TWork {
    // Empty when it could not be read.
    std::shared_ptr<TDirectorySearch> Index;
    std::string Failure;
};

namespace {

// How long after it was asked for the index is read, unless a search wants it sooner.
constexpr std::chrono::milliseconds ReadDelay(250);

bool NothingToTakeIn(const TDirectoryChange& change) {
    return !change.Everything && !change.Lost && change.From < 0 && change.Moved.empty() &&
           change.Written && change.Written->Rows.empty() && change.Written->Gone.empty();
}

// What was written since the index's read, taken in; false when that cannot be told.
bool CatchUp(TDirectorySearch& index, const fb::Attachment* like, int64_t own) {
    if (index.Since() < 0) return false;
    const TDirectorySearchChanges since = ReadDirectorySearchChanges(like, index.Since(), own);
    if (!since.Failure.empty() || since.Lost) return false;
    index.Apply(since.Change);
    index.SetSince(since.Since);
    // Without the record of changes a record removed for good is told by no row: the number of
    // records tells it.
    return since.Count < 0 || index.StoredCount() == since.Count;
}

// Brings the index up to date with one change, reading what it needs over a connection like
// `like` (leaving out what the connection `own` wrote); false when it cannot be, and the index
// is to be read anew.
bool TakeInto(TDirectorySearch& index, const TDirectoryChange& change, const fb::Attachment* like,
              int64_t own) {
    if (change.Everything || change.Lost) return false;
    if (change.From >= 0) {
        // The index was read before these news began: what lies between is read first.
        if (index.Since() < 0 || (change.From > index.Since() && !CatchUp(index, like, own)))
            return false;
        if (change.Written) index.Apply(*change.Written);
        index.SetSince(std::max(index.Since(), change.To));
        return true;
    }
    if (change.Written || !change.Moved.empty()) {
        if (change.Written) index.Apply(*change.Written);
        index.BeginUpdate();
        for (const auto& [id, parentId] : change.Moved)
            index.Reparent(id, parentId);
        index.EndUpdate();
        return true;
    }
    if (!change.Ids.empty()) {
        TDirectorySearchChange rows;
        if (!OnOwnConnection(like,
                             [&] { return TDBDirectorySearchReadCmd::Run(change.Ids, rows); }))
            return false;
        index.Apply(rows);
        return true;
    }
    // Others changed something, what is not known: the rows written since the index's read.
    return CatchUp(index, like, own);
}

} // namespace

TDirectorySession::TDirectorySession(std::unique_ptr<TDirectoryFolder> folder, QObject* parent)
    : QObject(parent), FFolder(std::move(folder)), FLater(new QTimer(this)) {
    FEditor.OnChanged = [this](const TDirectoryChange& change) { Publish(change); };
    FLater->setSingleShot(true);
    FLater->setInterval(ReadDelay);
    connect(FLater, &QTimer::timeout, this, [this] {
        FWaiting = false;
        Pump();
    });
}

TDirectorySession::~TDirectorySession() = default;

void TDirectorySession::PrepareIndex(bool soon) {
    FWanted = true;
    if (FIndex || FBusy) return;
    if (soon) {
        FLater->stop();
        FWaiting = false;
        Pump();
    } else if (!FWaiting) {
        FWaiting = true;
        FLater->start();
    }
}

void TDirectorySession::TakeIn(TDirectoryChange change) {
    Publish(std::move(change));
}

void TDirectorySession::TakeIn(const std::shared_ptr<const TDirectoryChanges>& changes) {
    TDirectoryChange change({}, {}, changes->Change, TChangeSource::Others);
    for (const TDirectory& record : changes->Change.Rows)
        change.Ids.push_back(record.Id);
    change.Ids.insert(change.Ids.end(), changes->Change.Gone.begin(), changes->Change.Gone.end());
    change.From = changes->From;
    change.To = changes->To;
    change.Lost = changes->Lost;
    TakeIn(std::move(change));
}

void TDirectorySession::OthersChanged() {
    TakeIn(TDirectoryChange({}, {}, std::nullopt, TChangeSource::Others));
}

void TDirectorySession::DirectoryChanged() {
    // Nothing read so far counts: a read under way may have missed the change.
    FWork.Cancel();
    FBusy = false;
    FPending.clear();
    if (FIndex) {
        emit IndexLeaving();
        FIndex.reset();
    }
    TDirectoryChange everything;
    everything.Everything = true;
    emit Changed(everything);
    Pump();
}

void TDirectorySession::Publish(TDirectoryChange change) {
    emit Changed(change);
    if (!FWanted || NothingToTakeIn(change)) return;
    // A read that is yet to start takes the change in anyway; one under way may have passed it.
    if (FIndex || FBusy) FPending.push_back(std::move(change));
    Pump();
}

void TDirectorySession::Pump() {
    if (FBusy || FWaiting || !FWanted || (FIndex && FPending.empty())) return;
    // Without an index, a read takes in everything committed so far.
    std::vector<TDirectoryChange> changes;
    if (FIndex) changes = std::move(FPending);
    FPending.clear();
    if (FIndex) emit IndexLeaving();
    FBusy = true;
    FReading = !FIndex;
    const fb::Attachment* const like = CommandDatabase;
    // What this program's own connection wrote is in the index as written.
    const int64_t own = like ? like->ConnectionId() : -1;
    FWork.Run<TWork>(
        this,
        [like, own, index = std::move(FIndex),
         changes = std::move(changes)](std::stop_token stop, const TAsyncTask::TProgress&) mutable {
            TWork work;
            if (index) {
                bool current = true;
                for (const TDirectoryChange& change : changes)
                    if (!(current = TakeInto(*index, change, like, own))) break;
                if (current) {
                    work.Index = std::move(index);
                    return work;
                }
                // Its memory is given back before the new one is read.
                index.reset();
            }
            work.Index = ReadDirectorySearch(like, stop, &work.Failure);
            if (!work.Index->Loaded()) work.Index.reset();
            return work;
        },
        [this](TWork work) { Done(std::move(work)); });
}

void TDirectorySession::Done(TWork work) {
    FBusy = false;
    FIndex = std::move(work.Index);
    FFailure = FIndex ? std::string() : work.Failure;
    // A read that failed is tried again when the index is next asked for.
    if (!FIndex) {
        FWanted = false;
        FPending.clear();
    }
    emit IndexChanged();
    Pump();
}
