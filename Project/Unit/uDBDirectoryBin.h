#pragma once
// The recycle bin "Корзина" and moves between folders, with what an undo needs from storage.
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
// move by the move TDBDirectoryMoveCmd hands back; an edit by TDBDirectoryCheckedUpdateCmd (with
// the edited record as expected); a create or an import by TDBDirectoryPurgeSetCmd over the Ids
// made. Each refuses, changing nothing, when the database no longer allows it.
//
// Every command is all or nothing: with no transaction it works in one of its own, committed at
// its end or rolled back on failure (with a caller's transaction ending it is the caller's part).
// On false, LastCommandError() holds the reason: the engine's message, or a Windows-1251 sentence
// for the user when the command refused (a folder moved below itself, a record no longer there).
#include "uDB.h"
#include "uDirectory.h"

#include <string>
#include <vector>

// The ID_PARENT of a record at the top of the bin. No row has this Id.
constexpr int DirectoryBinId = -1;

// The bin row's title, "Корзина" (Windows-1251).
std::string DirectoryBinTitle();

// Places in a folder for a move (besides the Id of a record of that folder to go after).
constexpr int DirectoryPlaceFirst = 0;
constexpr int DirectoryPlaceLast = -1;

// The base of the commands that write: a refusal keeps its reason for the user.
class TDBDirectoryBinWriteCmd : public TDBWriteCmd {
protected:
    using TDBWriteCmd::TDBWriteCmd;
    // Ends the command with the reason (given in UTF-8, kept in Windows-1251); always false.
    bool Refuse(const char* reasonUtf8);
};

// A command on one record given by its Id.
template <class Cmd> class TDBDirectoryIdCmd : public TDBDirectoryBinWriteCmd {
public:
    static bool Run(int id, fb::Transaction* transaction = nullptr) {
        Cmd cmd(transaction);
        cmd.FId = id;
        return cmd.Execute();
    }

protected:
    using TDBDirectoryBinWriteCmd::TDBDirectoryBinWriteCmd;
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
// asks to confirm a delete. With `ids`, also their Ids, the record's own first: what the window
// hands to TDBDirectoryPurgeSetCmd to take back an import. Stored data with a cycle of parent
// links counts each record once.
class TDBDirectorySubtreeCountCmd : public TDBReadCmd {
public:
    static bool Run(int id, int& count, fb::Transaction* transaction = nullptr,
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
    static bool Run(std::vector<TDirectoryBinItem>& items, fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    std::vector<TDirectoryBinItem>* FItems = nullptr;
};

// The number of records in the bin: its top records and everything below them (the bin row's
// "(N)").
class TDBDirectoryBinCountCmd : public TDBReadCmd {
public:
    static bool Run(int& count, fb::Transaction* transaction = nullptr);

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
// at its former place: before the first record of its kind whose position is not below the one it
// had. The folder that receives it is renumbered in steps of 100 (folders first, then entries,
// as the window orders them). Refused for a record that is not at the top of the bin.
class TDBDirectoryRestoreCmd : public TDBDirectoryBinWriteCmd {
public:
    static bool Run(int id, TDirectoryRestore& result, fb::Transaction* transaction = nullptr);

protected:
    using TDBDirectoryBinWriteCmd::TDBDirectoryBinWriteCmd;
    bool Execute() override;
    int FId = 0;
    TDirectoryRestore FResult;
};

// The window's sentence after a restore whose former folder was lost (Windows-1251).
std::string DirectoryRestoredToTopMessage(const std::string& title);

// Deletes for good one record at the top of the bin with its whole subtree. Refused for a record
// that is not at the top of the bin.
class TDBDirectoryPurgeCmd : public TDBDirectoryIdCmd<TDBDirectoryPurgeCmd> {
    friend TDBDirectoryIdCmd;

protected:
    using TDBDirectoryIdCmd::TDBDirectoryIdCmd;
    bool Execute() override;
};

// Deletes for good everything in the bin.
class TDBDirectoryBinEmptyCmd : public TDBDirectoryBinWriteCmd {
public:
    static bool Run(fb::Transaction* transaction = nullptr);

protected:
    using TDBDirectoryBinWriteCmd::TDBDirectoryBinWriteCmd;
    bool Execute() override;
};

// What takes a move back: the same command with these arguments.
struct TDirectoryMoveUndo {
    int Id = 0;
    int ParentId = 0;
    // The record of its kind it followed in its former folder, or DirectoryPlaceFirst.
    int AfterId = DirectoryPlaceFirst;
};

// Moves the record with its whole subtree (same Ids, texts and flags) into the folder ParentId
// (0: the top level), right after the record AfterId of that folder, or first or last of its kind
// (DirectoryPlaceFirst, DirectoryPlaceLast). Folders stay before entries: a folder placed after an
// entry goes last among the folders, an entry placed after a folder first among the entries. The
// folder it left and the one it joined are renumbered in steps of 100, each kind keeping its order.
// Refused, with nothing changed: a folder moved into itself or below itself, a target that does not
// exist, is in the bin or is no folder, an AfterId that is not in the target folder, a record in
// the bin. `undo` (optional) receives the arguments of the move that takes this one back.
class TDBDirectoryMoveCmd : public TDBDirectoryBinWriteCmd {
public:
    static bool Run(int id, int parentId, int afterId, fb::Transaction* transaction = nullptr,
                    TDirectoryMoveUndo* undo = nullptr);

protected:
    using TDBDirectoryBinWriteCmd::TDBDirectoryBinWriteCmd;
    bool Execute() override;
    int FId = 0;
    int FParentId = 0;
    int FAfterId = 0;
    TDirectoryMoveUndo FUndo;
};

// Writes the title, description, kind and flags of `wanted` into the row of wanted.Id, only while
// that row still holds what `expected` holds (parent, title, description, kind and flags): the undo
// of an edit. Order positions are neither compared nor written (renumbering moves them freely).
// When the row differs or is gone, nothing changes and the result is false.
class TDBDirectoryCheckedUpdateCmd : public TDBDirectoryBinWriteCmd {
public:
    static bool Run(const TDirectory& expected, const TDirectory& wanted,
                    fb::Transaction* transaction = nullptr);

protected:
    using TDBDirectoryBinWriteCmd::TDBDirectoryBinWriteCmd;
    bool Execute() override;
    const TDirectory* FExpected = nullptr;
    const TDirectory* FWanted = nullptr;
};

// Deletes for good a set of records: the undo of an import (every Id it made, as
// TDBDirectorySubtreeCountCmd lists them for each top record it made) or of a create. Refused,
// with nothing deleted, when a record of the set no longer exists or a record outside the set has
// come to lie directly below one of them.
class TDBDirectoryPurgeSetCmd : public TDBDirectoryBinWriteCmd {
public:
    static bool Run(const std::vector<int>& ids, fb::Transaction* transaction = nullptr);

protected:
    using TDBDirectoryBinWriteCmd::TDBDirectoryBinWriteCmd;
    bool Execute() override;
    const std::vector<int>* FIds = nullptr;
};
