/*
 * Runs a read of the directory's search index, or of the changes to it, as a callback that
 * OnOwnConnection calls for a connection like the caller's. Both functions return only when the
 * read has ended and hand back failure as text, so TDirectorySession calls them from its
 * background work.
 */
#include "uDirectorySearchRead.h"

#include "uDB.h"
#include "uDBDirectoryChanges.h"
#include "uDBDirectorySearch.h"

#include <malloc.h>

std::shared_ptr<TDirectorySearch> ReadDirectorySearch(const fb::Attachment* like,
                                                      std::stop_token stop, std::string* failure) {
    auto index = std::make_shared<TDirectorySearch>();
    const TDBResult read = OnOwnConnection(
        like, [&] { return TDBDirectorySearchLoadCmd::Run(*index, nullptr, stop); });
    if (failure) *failure = read.Failure.Text;
    // What the read took beside the index (rows, the connection) was freed on this thread; the
    // allocator would keep it for the thread, which reads nothing more.
    malloc_trim(0);
    return index;
}

TDirectorySearchChanges ReadDirectorySearchChanges(const fb::Attachment* like, int64_t since,
                                                   int64_t own) {
    TDirectorySearchChanges changes;
    const TDBResult read = OnOwnConnection(like, [&] {
        if (HasDirectoryChangeLog(*CommandDatabase)) {
            TDirectoryChanges record =
                TDirectoryChangeReader(*CommandDatabase, own).ReadSince(since);
            changes.Change = std::move(record.Change);
            // The end of this read is where the next one starts: asked since 40 with a record
            // reaching 55, CatchUp then stores 55.
            changes.Since = record.To;
            // A negative count makes CatchUp skip its comparison with StoredCount().
            changes.Count = -1;
            changes.Lost = record.Lost;
            return TDBResult::Ok();
        }
        return TDBDirectorySearchChangesCmd::Run(since, changes.Change, changes.Since,
                                                 changes.Count);
    });
    changes.Failure = read.Failure.Text;
    return changes;
}
