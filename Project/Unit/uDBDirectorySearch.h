#pragma once
// Fills the search index of the whole directory from the database.
#include "uDB.h"
#include "uDirectorySearch.h"

// Reads every row of the `directory` table in one statement into the index, which is then
// Loaded(). On false the index is left empty and not loaded.
class TDBDirectorySearchLoadCmd : public TDBReadCmd {
public:
    static bool Run(TDirectorySearch& index, fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    TDirectorySearch* FIndex = nullptr;
};
