#pragma once
// The record of changes (deploy/DB/changes.sql): the change triggers write a row for every record
// a transaction inserts, changes or deletes, with the transaction's number, the connection and
// the folders the record left and entered. Another copy of the program reads what changed since
// its last point from it, through the index on the transaction's number, so that its work for a
// change is the change's size, never the directory's.
//
// Points are transaction numbers. A read's transaction first takes the oldest transaction that
// one active at its start may not see yet (isc_info_tra_oldest_snapshot): every transaction below
// it had ended, so every change it made is committed and visible to the read that follows; that
// number is the next read's point. A transaction at or above the point may
// still commit: its rows are read again at the next read, and the change ids already handed on
// are left out then.
//
// Pruning: a copy deletes, at most every hour, the rows of transactions older than the last
// pruning's start (an hour at least), and raises the pruned mark to the highest transaction
// deleted, in the same transaction. A read takes the mark after the rows: a point at or below it
// may lack rows (Lost), and the reader reads the whole directory anew.
#include "firebird/Firebird.h"
#include "uDB.h"
#include "uDirectorySearch.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

// One row of the record: a record's change. OldParent is NoFolder for an insert, NewParent for a
// delete; the bin's notes give DirectoryBinId for both.
struct TDirectoryChangeRow {
    static constexpr int NoFolder = -2;
    int Id = 0;
    int OldParent = NoFolder;
    int NewParent = NoFolder;
};

// What others changed since a point.
struct TDirectoryChanges {
    // The point the read started from, and the one the next read starts from.
    int64_t From = -1;
    int64_t To = -1;
    // Rows that the point needs were pruned: what changed is not known.
    bool Lost = false;
    // Every change read, in the order written.
    std::vector<TDirectoryChangeRow> Rows;
    // The changed records as stored at the read (those without a row among the gone).
    TDirectorySearchChange Change;
    bool Empty() const { return !Lost && Rows.empty(); }
};

// Whether the database keeps the record of changes: the directory's change trigger writes it.
// False also when that cannot be read.
bool HasDirectoryChangeLog(fb::Attachment& database);
// Adds the record of changes to a file made before it, with the triggers that write it and the
// rights of everyone on it, in transactions of their own. False when it could not be made (a
// user without rights on the structure).
TDBResult AddDirectoryChangeLog(fb::Attachment& database);
// The bin's change trigger with its rights, for a database that keeps the record, in the
// caller's transaction, once the bin's table is committed.
void AddDirectoryBinChangeTrigger(fb::Attachment& database, fb::Transaction& transaction);

// Deletes the whole record, raising the pruned mark past it (a reader elsewhere, if any, reads
// anew), in a transaction of its own. Fails when it could not.
TDBResult PruneDirectoryChangesWhole(fb::Attachment& database);

// Reads the record over a connection its owner keeps open for it. Not for two threads at once.
class TDirectoryChangeReader {
public:
    // `own`: the connection whose changes are the reader's owner's own, left out of every read
    // (it knows what it wrote); -1 for none.
    TDirectoryChangeReader(fb::Attachment& database, int64_t own);

    // Takes the present point, from which the following reads start. Raises fb::Error.
    void Start();
    // Starts from a point taken before (a connection's OldestActiveAtOpen).
    void StartAt(int64_t point);
    int64_t Point() const { return FPoint; }
    // What others changed since the point, which then moves on. Raises fb::Error; the point then
    // stays where it was.
    TDirectoryChanges Read();
    // The same from any point, for a reader of its own (the taken ids are not looked at).
    TDirectoryChanges ReadSince(int64_t since);
    // Prunes the record when the last read found it due; failures are left unsaid (another copy
    // pruned at the same moment, a user without the right).
    void PruneIfDue();

private:
    TDirectoryChanges Run(int64_t since, bool skipTaken);

    fb::Attachment& FDatabase;
    int64_t FOwn;
    int64_t FPoint = -1;
    // Change ids handed on whose transaction is at or above the point.
    std::unordered_set<int64_t> FTaken;
    bool FPruneDue = false;
};
