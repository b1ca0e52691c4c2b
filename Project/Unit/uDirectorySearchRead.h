#pragma once
// Reading the whole directory's search index beside the window: over a connection of its own, so
// that a thread other than the window's may do it.
#include "firebird/Firebird.h"
#include "uDirectorySearch.h"

#include <memory>

// Opens a connection like `like` (the commands' database of the window's thread, or none) on the
// calling thread, reads the index through it and closes it. An index that is not Loaded() when
// there is no database or the connection or the read failed.
std::shared_ptr<const TDirectorySearch> ReadDirectorySearch(const fb::Attachment* like);
