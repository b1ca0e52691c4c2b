#pragma once
// Reading the whole directory's search index beside the window: over a connection of its own, so
// that a thread other than the window's may do it.
#include "firebird/Firebird.h"
#include "uDirectorySearch.h"

#include <memory>
#include <stop_token>
#include <string>

// Opens a connection like `like` (the commands' database of the window's thread, or none) on the
// calling thread, reads the index through it and closes it. An index that is not Loaded() when
// there is no database, the connection or the read failed (`failure`, when given, then says why,
// in Windows-1251) or `stop` was requested.
std::shared_ptr<TDirectorySearch> ReadDirectorySearch(const fb::Attachment* like,
                                                      std::stop_token stop = {},
                                                      std::string* failure = nullptr);
