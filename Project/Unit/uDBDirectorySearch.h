#pragma once
// Fills the search index of the whole directory from the database, and keeps it current from
// the Ids of what changed, or from what the transactions since its read wrote.
#include "uDB.h"
#include "uDirectorySearch.h"

#include <stop_token>
#include <vector>

// Reads every row of the `directory` table in one statement into the index, which is then
// Loaded(). On false the index is left empty and not loaded: the read failed, or `stop` was
// requested (looked at every few hundred rows, so that a program ending meanwhile does not wait
// for a whole district's directory).
class TDBDirectorySearchLoadCmd : public TDBReadCmd {
public:
    static TDBResult Run(TDirectorySearch& index, fb::Transaction* transaction = nullptr,
                         std::stop_token stop = {});

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    TDirectorySearch* FIndex = nullptr;
    std::stop_token FStop;
};

// The records of the Ids as stored now, for TDirectorySearch::Apply: the rows found, and the
// Ids without a row as gone. A statement per thousand Ids.
class TDBDirectorySearchReadCmd : public TDBReadCmd {
public:
    static TDBResult Run(const std::vector<int>& ids, TDirectorySearchChange& change,
                         fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    const std::vector<int>* FIds = nullptr;
    TDirectorySearchChange* FChange = nullptr;
};

// What changed since the index's Since(), for an index kept current without knowing what others
// changed: every row that a transaction from `since` on wrote, `newSince` for the index to keep,
// and the number of records stored, all as of one moment. An index that holds another number of
// records after the change lacks a removal and is to be read again. Refused when the database
// does not tell its transactions.
class TDBDirectorySearchChangesCmd : public TDBReadCmd {
public:
    static TDBResult Run(int64_t since, TDirectorySearchChange& change, int64_t& newSince,
                         int& count);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    int64_t FSince = 0;
    TDirectorySearchChange* FChange = nullptr;
    int64_t FNewSince = -1;
    int FCount = 0;
};
