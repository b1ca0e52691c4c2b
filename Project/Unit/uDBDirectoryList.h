#pragma once
// Storing a list read from a document (uKvList.h) as new records of a folder, placed where the
// user stands.
#include "uDB.h"
#include "uDirectorySearch.h"
#include "uKvList.h"

#include <stop_token>
#include <string>
#include <vector>

// Stores the list's items as new records in the folder ParentId (0: the top level), its top
// lines right after the record AfterId of that folder, in the list's order, and everything
// below them inside them. Folders stay before entries, as the move command places them
// (uDBDirectoryBin.h): new folders follow AfterId when it is a folder and go last among the
// folders otherwise; new entries follow AfterId when it is an entry and go first among the
// entries otherwise. AfterId DirectoryPlaceFirst, or the folder's own Id (its "..." row), puts
// them first of their kind; DirectoryPlaceLast, or an Id no longer in the folder, last. The
// folder's records are renumbered in steps of 100 around them.
// All or nothing, in one transaction (with a caller's transaction ending it is the caller's
// part). On failure, ErrorText (for the user) tells why and the failure holds the
// engine's reason. A `stop` requested before it ends takes it back whole; `written` receives the
// records as stored. `Lines` receives the exchange text that was stored (an undo step's redo
// stores it again in the same place), RecordCount the number of records made, MadeIds their Ids
// (the undo takes back exactly those).
class TDBDirectoryListImportCmd : public TDBWriteCmd {
public:
    static TDBResult Run(const TKvList& list, int parentId, int afterId,
                         fb::Transaction* transaction = nullptr, std::string* errorText = nullptr,
                         std::vector<std::string>* lines = nullptr, int* recordCount = nullptr,
                         std::vector<int>* madeIds = nullptr, std::stop_token stop = {},
                         TDirectorySearchChange* written = nullptr);

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    const TKvList* FList = nullptr;
    int FParentId = 0;
    int FAfterId = 0;
    std::vector<std::string> FLines;
    std::string FErrorText;
    int FRecordCount = 0;
    std::vector<int> FMadeIds;
    std::stop_token FStop;
    TDirectorySearchChange FWritten;

private:
    // Puts the new top records where they belong among the folder's records and renumbers the
    // folder, the bin's notes kept in step; the items receive the positions they got.
    void Place(TKvList& placed);
};
