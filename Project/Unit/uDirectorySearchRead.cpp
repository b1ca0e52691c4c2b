#include "uDirectorySearchRead.h"

#include "codec/Win1251.h"
#include "uDB.h"
#include "uDBDirectorySearch.h"

#include <functional>

namespace {

// Runs `read` with the commands of this thread on a connection of its own like `like`; the reason
// for the user when it fails.
std::string OnOwnConnection(const fb::Attachment* like, const std::function<bool()>& read) {
    if (!like) return win1251::FromUtf8("Нет соединения с базой данных.");
    std::string reason;
    fb::Attachment own;
    try {
        own.OpenLike(*like);
        // The commands of this thread use the new connection while it reads, and none after.
        fb::Attachment* const before = CommandDatabase;
        AssignDatabase(&own);
        if (!read()) reason = LastCommandError();
        AssignDatabase(before);
    } catch (const std::exception& error) {
        reason = error.what();
    }
    return reason;
}

} // namespace

std::shared_ptr<TDirectorySearch> ReadDirectorySearch(const fb::Attachment* like,
                                                      std::stop_token stop, std::string* failure) {
    auto index = std::make_shared<TDirectorySearch>();
    const std::string reason = OnOwnConnection(
        like, [&] { return TDBDirectorySearchLoadCmd::Run(*index, nullptr, stop); });
    if (failure) *failure = reason;
    return index;
}

TDirectorySearchChanges ReadDirectorySearchChanges(const fb::Attachment* like, int64_t since) {
    TDirectorySearchChanges changes;
    changes.Failure = OnOwnConnection(like, [&] {
        return TDBDirectorySearchChangesCmd::Run(since, changes.Change, changes.Since,
                                                 changes.Count);
    });
    return changes;
}
