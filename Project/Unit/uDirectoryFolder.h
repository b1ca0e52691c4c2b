#pragma once
// The folder the directory window shows: its own record, its records in row order, the chain of
// folders above it, the bin's notes when it is the bin, what kind each row is, and the byte index
// that typing into the filter compares against. Everything is read through one read transaction;
// nothing here writes.
#include "uDB.h"
#include "uDBDirectoryBin.h"
#include "uDirectory.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fb {
class EventListener;
}
class TDirectoryChangeReader;
struct TDirectoryChanges;

// Another connection committed a change to the directory (the change trigger's news). The news
// comes over a connection of its own, opened beside the caller: the connection the window reads
// through never waits for it. Each callback runs on a thread of the listener's (it must only hand
// the news over to its own): `changed` for each change whose contents are not known; `read`
// instead, where the database keeps the record of changes, with what others changed, read over
// the same connection (the changes the caller's own connection made are left out: nothing comes
// for them); `listening` once, when the news comes, since a change committed before then was not
// told (where the record of changes is read from the caller's OldestActiveAtOpen, its first read
// tells those instead), and `unlogged` when the database keeps no record of changes;
// `unannounced` instead, once, when the database has no change trigger. The connection is looked
// at every CheckInterval: one the server no longer knows (it restarted, or the network went) is
// opened again by itself, as often as it takes; `lost` once when that fails (or the first opening
// does), `resumed` each time the news comes again after that or after a loss (what changed
// meanwhile was not told, or is read from the record of changes right after).
struct TDirectoryNews {
    std::function<void()> changed;
    std::function<void(std::shared_ptr<const TDirectoryChanges>)> read;
    std::function<void()> listening;
    std::function<void()> unlogged;
    std::function<void()> unannounced;
    std::function<void()> lost;
    std::function<void()> resumed;
};

class TDirectoryChangeListener {
public:
    TDirectoryChangeListener(const fb::Attachment& database, TDirectoryNews news);
    // Nothing is told after it returns.
    ~TDirectoryChangeListener();
    TDirectoryChangeListener(const TDirectoryChangeListener&) = delete;
    TDirectoryChangeListener& operator=(const TDirectoryChangeListener&) = delete;

    // How often the listener's connection is looked at (for the listeners made from then on).
    static std::chrono::milliseconds CheckInterval();
    static void SetCheckInterval(std::chrono::milliseconds interval);

private:
    enum class TStart { Listening, Unannounced, Failed };
    // Opens the connection and listens on it; `again` after a failure or a loss.
    TStart Start(const TDirectoryNews& news, bool again);
    void Run(const TDirectoryNews& news);
    // Whether the connection still stands, as the server answers.
    bool Alive();
    // Waits the interval; false when stopping.
    bool Pause(std::chrono::milliseconds interval);
    // Reads what each news brings, one read for any number of news that came meanwhile.
    void ReadChanges(const TDirectoryNews& news);
    // Has the next read start at once.
    void Post();

    std::unique_ptr<fb::Attachment> FConnection;
    // The connection of the caller's, whose changes are its own, and what its first reads saw.
    int64_t FOwn;
    int64_t FSince;
    std::mutex FMutex;
    std::condition_variable FStop;
    std::condition_variable FPosted;
    bool FStopping = false;
    bool FNews = false;
    std::unique_ptr<fb::EventListener> FListener;
    std::unique_ptr<TDirectoryChangeReader> FReader;
    // Held while the connection is used for more than the news: the reads beside the opening
    // again after a loss.
    std::mutex FConnectionMutex;
    std::thread FStart;
    std::thread FReading;
};

// What a row of the shown folder stands for.
enum class TRowKind {
    // A record of the folder.
    Record,
    // The way back up, "..." first inside a folder (and the bin).
    ParentEntry,
    // "Корзина", last at the top level while the bin holds anything.
    BinRow,
};

class TDirectoryFolder {
public:
    // Reads through `readTransaction` on `database`; the transaction is never ended here.
    TDirectoryFolder(fb::Attachment& database, fb::Transaction* readTransaction);
    ~TDirectoryFolder();
    TDirectoryFolder(const TDirectoryFolder&) = delete;
    TDirectoryFolder& operator=(const TDirectoryFolder&) = delete;

    // Reads the folder (0: the top level, DirectoryBinId: the bin) with its chain, replacing what
    // was shown; the filter is cleared. On failure nothing stays shown and `failure` says why.
    // Without `counts` the folders' counts of children are left to LoadCounts.
    bool Load(int folderId, TCommandFailure& failure, bool counts = true);
    // Whether a folder's count of children is not read yet.
    bool CountsPending() const;
    // Reads the counts Load left out; the filter's index is made again at its next use.
    bool LoadCounts(TCommandFailure& failure);
    // Nothing shown: no rows, no chain, no filter.
    void Clear();

    int FolderId() const { return FFolderId; }
    // The shown folder's own record; Id 0 at the top level.
    const TDirectory& Folder() const { return FFolder; }
    // The rows' records in row order.
    TDirectoryList& Items() { return FItems; }
    const TDirectoryList& Items() const { return FItems; }
    // The shown folder first, then the folders above it up to the top level.
    const TDirectoryList& Chain() const { return FChain; }
    bool InBin() const { return FFolderId == DirectoryBinId; }
    bool HasBinRow() const;
    // What the bin keeps about one of its records; null for a row that is not one.
    const TDirectoryBinItem* BinItem(const TDirectory* record) const;

    TRowKind KindOf(const TDirectory* record) const;
    // A record of the folder: neither the parent entry nor the bin's row.
    bool IsRecord(const TDirectory* record) const {
        return record && KindOf(record) == TRowKind::Record;
    }
    // The folder's own records, without the parent entry and the bin's row.
    int RecordCount() const;
    // The Id of the record of the same kind right before the row `index`, or DirectoryPlaceFirst:
    // the place a record at that row follows.
    int PreviousOfKind(int index, bool isFolder) const;

    // ---- The filter ----
    // The filter as typed; empty when none is active.
    const std::string& Filter() const { return FFilter; }
    void SetFilter(std::string filter);
    // Whether row `index` (in row order) shows the filter's text; the parent entry always does.
    bool RowMatches(int index) const;
    // The rows' order changed: the index is made again at the next use.
    void RowsMoved() { FIndexStarts.clear(); }

    // ---- Reads for the window's questions ----
    // The description of a record read without it.
    bool ReadDescription(TDirectory& record, TCommandFailure& failure);
    // The folder that holds the record (0 at the top level).
    bool ParentOf(int id, int& parentId, TCommandFailure& failure);
    // The number of records below the record.
    bool CountBelow(int id, int& count, TCommandFailure& failure);
    bool CountBin(int& count, TCommandFailure& failure);
    // The number of records a folder holds, the bin's from it included.
    bool CountHeld(int id, int& count, TCommandFailure& failure);
    // Whether the folder is still reachable from the top level (not deleted, not in the bin).
    // A folder that cannot be checked counts as there.
    bool FolderExists(int folderId);
    // Whether the shown folder, as just read, is still reachable from the top level.
    bool ShownFolderExists() const;
    // The folders above the shown one, nearest first, as the chain read with it holds them.
    std::vector<int> FoldersAbove() const;
    // The first of `above` that still exists (0: the top level).
    int NearestExistingFolder(const std::vector<int>& above);
    // A short text that changes whenever what the shown folder's rows show changes; false when it
    // cannot be read.
    bool ShownStamp(std::string& stamp);
    // Whether what the rows show may differ after the changes: a record of the folder, the count
    // of one of its folders, the folder or one above it (its chain), or the bin (its row at the
    // top level, its list) changed. Lost changes touch everything.
    bool TouchedBy(const TDirectoryChanges& changes) const;
    // Told of every change another connection commits to the directory, as the listener tells.
    std::unique_ptr<TDirectoryChangeListener> Listen(TDirectoryNews news);

private:
    TDBResult LoadRecords(int folderId, bool counts);
    TDBResult LoadBin();
    void BuildIndex() const;

    fb::Attachment& FDatabase;
    fb::Transaction* FReadTransaction;
    int FFolderId = 0;
    TDirectory FFolder;
    TDirectoryList FItems;
    TDirectoryList FChain;
    std::vector<TDirectoryBinItem> FBinItems;
    std::string FFilter;
    std::string FWanted;
    // The rows' texts in the representatives of their upper-case forms, one after the other in
    // row order; row i's text starts at FIndexStarts[i], and one more start closes the last.
    // Typing into the filter then compares bytes only.
    mutable std::string FIndexTexts;
    mutable std::vector<size_t> FIndexStarts;
};

// What follows a row's title: a folder's number of records.
std::string CountSuffix(const TDirectory& record, TRowKind kind);

// Shown like the way back up, stored or not: no count after it, seen under every filter, and
// neither edited nor moved up or down. Everything else tells the way back by its Id (KindOf).
inline bool TitledAsParentEntry(const TDirectory& record) {
    return record.Title == ParentEntryTitle;
}
