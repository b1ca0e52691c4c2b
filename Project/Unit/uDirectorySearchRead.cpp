#include "uDirectorySearchRead.h"

#include "uDB.h"
#include "uDBDirectorySearch.h"

std::shared_ptr<TDirectorySearch> ReadDirectorySearch(const fb::Attachment* like,
                                                      std::stop_token stop, std::string* failure) {
    auto index = std::make_shared<TDirectorySearch>();
    const TDBResult read = OnOwnConnection(
        like, [&] { return TDBDirectorySearchLoadCmd::Run(*index, nullptr, stop); });
    if (failure) *failure = read.Failure.Text;
    return index;
}

TDirectorySearchChanges ReadDirectorySearchChanges(const fb::Attachment* like, int64_t since) {
    TDirectorySearchChanges changes;
    const TDBResult read = OnOwnConnection(like, [&] {
        return TDBDirectorySearchChangesCmd::Run(since, changes.Change, changes.Since,
                                                 changes.Count);
    });
    changes.Failure = read.Failure.Text;
    return changes;
}
