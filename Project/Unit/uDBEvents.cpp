#include "uDBEvents.h"

#include "uDB.h"
#include "uDBScripts.h"

#include <functional>

namespace {

// Named in deploy/DB/events.sql.
constexpr const char* ChangeTrigger = "DIRECTORY_CHANGED";

void Run(fb::Attachment& database, const std::vector<std::string>& params,
         const std::function<void(fb::Query&)>& body) {
    fb::Transaction transaction(&database);
    transaction.Params() = params;
    fb::Query query(&database, &transaction);
    transaction.StartTransaction();
    body(query);
    transaction.Commit();
}

} // namespace

bool HasDirectoryEvents(fb::Attachment& database) {
    bool found = false;
    Run(database, ReadTransactionParams(), [&](fb::Query& query) {
        query.SetSQL("SELECT 1 FROM rdb$triggers WHERE rdb$trigger_name = :name");
        query.Param("name").AsString(ChangeTrigger);
        query.Open();
        found = !query.Eof();
        query.Close();
    });
    return found;
}

bool UpgradeDirectoryEvents(fb::Attachment& database) {
    try {
        if (HasDirectoryEvents(database)) return true;
        Run(database, WriteTransactionParams(), [](fb::Query& query) {
            query.SetSQL(DirectoryEventsDDL);
            query.ExecSQL();
        });
        return true;
    } catch (const std::exception& error) {
        SetLastCommandError(error.what());
        return false;
    }
}
