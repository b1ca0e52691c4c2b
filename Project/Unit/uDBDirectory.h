#pragma once
// Commands on the `directory` table. Each is used through its Run, which makes the command,
// runs it and frees it; without a transaction the command works in one of its own.
#include "uDB.h"
#include "uDirectory.h"

// Fills a record (its Id set) from its row, with the count of its children.
class TDBDirectoryReadCmd : public TDBReadCmd {
public:
    static bool Run(TDirectory& directory, fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    TDirectory* FDirectory = nullptr;
};

// Inserts the record's row, or updates it when a row with its Id exists.
class TDBDirectorySaveCmd : public TDBWriteCmd {
public:
    static bool Run(TDirectory& directory, fb::Transaction* transaction = nullptr);

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    TDirectory* FDirectory = nullptr;
};

// Appends the record with the Id, then its parent folder, and so on up to the top level.
class TDBDirectoryReadChainCmd : public TDBReadCmd {
public:
    static bool Run(TDirectoryList& list, int id, fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    TDirectoryList* FList = nullptr;
    int FId = 0;
};

// Writes the order position of every marked record, all in one transaction.
class TDBDirectoriesOrderUpdateCmd : public TDBWriteCmd {
public:
    static bool Run(TDirectoryList& list, fb::Transaction* transaction = nullptr);

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    TDirectoryList* FList = nullptr;
};
