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

// What changed since `since` (TDBDirectorySearchChangesCmd), read the same way.
struct TDirectorySearchChanges {
    TDirectorySearchChange Change;
    int64_t Since = -1;
    int Count = 0;
    // Why it could not be read; empty when it was.
    std::string Failure;
};
TDirectorySearchChanges ReadDirectorySearchChanges(const fb::Attachment* like, int64_t since);
