#include "uDirectorySearchRead.h"

#include "codec/Win1251.h"
#include "uDB.h"
#include "uDBDirectorySearch.h"

std::shared_ptr<TDirectorySearch> ReadDirectorySearch(const fb::Attachment* like,
                                                      std::stop_token stop, std::string* failure) {
    auto index = std::make_shared<TDirectorySearch>();
    std::string reason = win1251::FromUtf8("Нет соединения с базой данных.");
    if (like) {
        fb::Attachment own;
        try {
            own.OpenLike(*like);
            // The commands of this thread use the new connection while it reads, and none after.
            fb::Attachment* const before = CommandDatabase;
            AssignDatabase(&own);
            if (TDBDirectorySearchLoadCmd::Run(*index, nullptr, stop)) reason.clear();
            else reason = LastCommandError();
            AssignDatabase(before);
        } catch (const std::exception& error) {
            reason = error.what();
        }
    }
    if (failure) *failure = reason;
    return index;
}
