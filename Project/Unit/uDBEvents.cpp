#include "uDBEvents.h"

#include "uDB.h"

bool HasDirectoryEvents(fb::Attachment& database, TCommandFailure* failure) {
    bool found = false;
    const TDBResult read =
        InOwnTransaction(&database, ReadTransactionParams(), [&](fb::Transaction& transaction) {
            fb::Query query(&database, &transaction);
            query.SetSQL("SELECT 1 FROM rdb$triggers WHERE rdb$trigger_name = :name");
            query.Param("name").AsString(DirectoryChangeTrigger);
            query.Open();
            found = !query.Eof();
            query.Close();
        });
    if (failure) *failure = read.Failure;
    return found;
}
