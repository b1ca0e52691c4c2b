#pragma once
// Reading the whole directory's search index beside the window, or what changed since it was
// read: over a connection of its own, so that a thread other than the window's may do it.
#include "firebird/Firebird.h"
#include "uDirectorySearch.h"

#include <memory>
#include <stop_token>
#include <string>

// Opens a connection like `like` (the commands' database of the window's thread, or none) on the
// calling thread, reads the index through it and closes it. An index that is not Loaded() when
// there is no database, the connection or the read failed (`failure`, when given, then says
// why) or `stop` was requested.
std::shared_ptr<TDirectorySearch> ReadDirectorySearch(const fb::Attachment* like,
                                                      std::stop_token stop = {},
                                                      std::string* failure = nullptr);

// What changed since `since`, read the same way: from the record of changes where the database
// keeps it (leaving out what the connection `own` wrote), else by TDBDirectorySearchChangesCmd.
struct TDirectorySearchChanges {
    TDirectorySearchChange Change;
    int64_t Since = -1;
    // The number of records stored, when the changes were read without the record of changes
    // (a removal shows only in it); -1 when they were read from it.
    int Count = 0;
    // The record of changes no longer holds what `since` needs: the index is to be read anew.
    bool Lost = false;
    // Why it could not be read; empty when it was.
    std::string Failure;
};
TDirectorySearchChanges ReadDirectorySearchChanges(const fb::Attachment* like, int64_t since,
                                                   int64_t own = -1);
