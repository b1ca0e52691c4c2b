#pragma once
// The recycle bin "Корзина", with what an undo needs from storage.
//
// A record deleted into the bin keeps its row and its Id: only its ID_PARENT becomes
// DirectoryBinId, and the records below it keep their links to it. The table DIRECTORY_BIN
// remembers, for every record put there, the folder and the position it came from and when it
// was deleted. So everything that lists a folder by ID_PARENT (the window, the child counts, the
// export, the chain) sees nothing of the bin without knowing of it, and so does a program version
// made before the bin existed.
//
// A database made before the bin opens unchanged: the table is made (in a transaction of its own)
// at the first delete into the bin, and until then the bin reads as empty.
//
// Undo, as storage serves it: a delete is taken back by a restore and a restore by a delete; a
// create or an import by TDBDirectoryPurgeSetCmd over the Ids made (moves and edits: see
// uDBDirectoryMove.h). Each refuses, changing nothing, when the database no longer allows it.
//
// Every command is all or nothing: with no transaction it works in one of its own, committed at
// its end or rolled back on failure (with a caller's transaction ending it is the caller's part).
// A failure carries its reason: the engine's message, or a Windows-1251 sentence for the user when
// the command refused (a folder moved below itself, a record no longer there).
#include "uDB.h"
#include "uDBDirectory.h"
// The moves came from here once; their callers still find them through this header.
#include "uDBDirectoryMove.h"
#include "uDBDirectoryTree.h"
#include "uDirectory.h"

#include <stop_token>
#include <string>
#include <vector>

// The bin row's title, "Корзина".
std::string DirectoryBinTitle();

// A command on one record given by its Id.
template <class Cmd> class TDBDirectoryIdCmd : public TDBWriteCmd {
public:
    static TDBResult Run(int id, fb::Transaction* transaction = nullptr) {
        Cmd cmd(transaction);
        cmd.FId = id;
        return cmd.Result(cmd.Execute());
    }

protected:
    using TDBWriteCmd::TDBWriteCmd;
    int FId = 0;
};

// Moves the record with its whole subtree into the bin. Refused for a record already in the bin
// or one that does not exist. The folder it leaves is not renumbered, so the position it had still
// tells where it stood among the records that stay.
class TDBDirectoryDeleteCmd : public TDBDirectoryIdCmd<TDBDirectoryDeleteCmd> {
    friend TDBDirectoryIdCmd;

protected:
    using TDBDirectoryIdCmd::TDBDirectoryIdCmd;
    bool Execute() override;
};

// The number of records below a record (its whole subtree without itself), for the text that
// asks to confirm a delete. With `ids`, also their Ids, the record's own first. Stored data with
// a cycle of parent links counts each record once.
class TDBDirectorySubtreeCountCmd : public TDBReadCmd {
public:
    static TDBResult Run(int id, int& count, fb::Transaction* transaction = nullptr,
                         std::vector<int>* ids = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    int FId = 0;
    int FCount = 0;
    std::vector<int>* FIds = nullptr;
};

// One record at the top of the bin, as the bin's list shows it.
struct TDirectoryBinItem {
    // Filled as TDBDirectoryReadCmd fills it (ChildCount included); its ParentId is DirectoryBinId.
    TDirectory Record;
    int FormerParentId = 0;
    int FormerPosition = 0;
    // The folder it came from is gone, is in the bin itself or is no folder any more: a restore
    // puts the record at the top level.
    bool FormerFolderLost = false;
    // The chain text of the folder it came from ("\A\B"); empty for the top level and when lost.
    std::string FormerPath;
    // When it was deleted, "DD.MM.YYYY HH:MM:SS" (the database's local time).
    std::string DeletedAt;
};

// Reads the bin's top records, the latest deleted first, into `items` (cleared first; on false it
// may hold the records read before the failure).
class TDBDirectoryBinReadCmd : public TDBReadCmd {
public:
    static TDBResult Run(std::vector<TDirectoryBinItem>& items,
                         fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    std::vector<TDirectoryBinItem>* FItems = nullptr;
};

// The number of records in the bin: its top records and everything below them (the bin row's
// "(N)").
class TDBDirectoryBinCountCmd : public TDBReadCmd {
public:
    static TDBResult Run(int& count, fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    int FCount = 0;
};

// Where a restore put the record.
struct TDirectoryRestore {
    // The folder that received it (0: the top level).
    int ParentId = 0;
    // Its former folder is gone, in the bin or no folder any more, so it went to the top level
    // (at the end of its kind); DirectoryRestoredToTopMessage tells the user.
    bool FormerFolderLost = false;
};

// Takes a record from the top of the bin back into its former folder with its subtree, same Ids,
// at its former place: behind the record of its kind it followed there, or as near as the folder
// now allows (that record may have gone since; inserts and moves keep the place in step). The
// folder that receives it is renumbered in steps of 100 (folders first, then entries, as the
// window orders them). Refused for a record that is not at the top of the bin.
class TDBDirectoryRestoreCmd : public TDBWriteCmd {
public:
    // A `stop` requested before it ends takes it back whole.
    static TDBResult Run(int id, TDirectoryRestore& result, fb::Transaction* transaction = nullptr,
                         std::stop_token stop = {});

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    int FId = 0;
    TDirectoryRestore FResult;
    std::stop_token FStop;
};

// The window's sentence after a restore whose former folder was lost.
std::string DirectoryRestoredToTopMessage(const std::string& title);

// Deletes for good one record at the top of the bin with its whole subtree. Refused for a record
// that is not at the top of the bin. A `stop` requested before it ends takes it back whole.
class TDBDirectoryPurgeCmd : public TDBWriteCmd {
public:
    static TDBResult Run(int id, fb::Transaction* transaction = nullptr, std::stop_token stop = {});

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    int FId = 0;
    std::stop_token FStop;
};

// Deletes for good everything in the bin; `gone` receives the Ids deleted. A `stop` requested
// before it ends takes it back whole.
class TDBDirectoryBinEmptyCmd : public TDBWriteCmd {
public:
    static TDBResult Run(fb::Transaction* transaction = nullptr, std::vector<int>* gone = nullptr,
                         std::stop_token stop = {});

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    std::vector<int> FGone;
    std::stop_token FStop;
};

// Deletes for good a set of records: the undo of an import (the Ids TDBDirectoryImportCmd hands
// back as made) or of a create. Refused,
// with nothing deleted, when a record of the set no longer exists or a record outside the set has
// come to lie directly below one of them. A `stop` requested before it ends takes it back whole;
// `progress` is told how many records were looked at.
class TDBDirectoryPurgeSetCmd : public TDBWriteCmd {
public:
    static TDBResult Run(const std::vector<int>& ids, fb::Transaction* transaction = nullptr,
                         std::stop_token stop = {}, const TDirectoryProgress& progress = {});

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    const std::vector<int>* FIds = nullptr;
    std::stop_token FStop;
    TDirectoryProgress FProgress;
};
