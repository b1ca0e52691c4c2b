#include "uDBEvents.h"

#include "uDB.h"
#include "uDBScripts.h"

namespace {

// Named in deploy/DB/events.sql.
constexpr const char* ChangeTrigger = "DIRECTORY_CHANGED";

} // namespace

bool HasDirectoryEvents(fb::Attachment& database) {
    bool found = false;
    InOwnTransaction(&database, ReadTransactionParams(), [&](fb::Transaction& transaction) {
        fb::Query query(&database, &transaction);
        query.SetSQL("SELECT 1 FROM rdb$triggers WHERE rdb$trigger_name = :name");
        query.Param("name").AsString(ChangeTrigger);
        query.Open();
        found = !query.Eof();
        query.Close();
    });
    return found;
}

bool UpgradeDirectoryEvents(fb::Attachment& database) {
    return HasDirectoryEvents(database) ||
           InOwnTransaction(&database, WriteTransactionParams(), [&](fb::Transaction& transaction) {
               fb::Query query(&database, &transaction);
               query.SetSQL(DirectoryEventsDDL);
               query.ExecSQL();
           });
}
