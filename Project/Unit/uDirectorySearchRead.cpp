#include "uDirectorySearchRead.h"

#include "uDB.h"
#include "uDBDirectorySearch.h"

std::shared_ptr<const TDirectorySearch> ReadDirectorySearch(const fb::Attachment* like) {
    auto index = std::make_shared<TDirectorySearch>();
    if (!like) return index;
    fb::Attachment own;
    try {
        own.OpenLike(*like);
    } catch (const std::exception&) {
        return index;
    }
    // The commands of this thread use the new connection while it reads, and none after it.
    fb::Attachment* const before = CommandDatabase;
    AssignDatabase(&own);
    TDBDirectorySearchLoadCmd::Run(*index);
    AssignDatabase(before);
    return index;
}
