#pragma once
// Moves between folders and within one (the window's reordering too), and the checked update that
// takes back an edit. A move keeps the record's Id and subtree; both folders it touches are
// renumbered by the tree (uDBDirectoryTree.h), which keeps the bin's notes in step.
//
// Undo: a move is taken back by the move TDBDirectoryMoveCmd hands back; an edit by
// TDBDirectoryCheckedUpdateCmd (with the edited record as expected). Each refuses, changing
// nothing, when the database no longer allows it. With no transaction a command works in one of its
// own; a failure carries its reason.
#include "uDB.h"
#include "uDBDirectoryTree.h"
#include "uDirectory.h"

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
class TDBDirectoryMoveCmd : public TDBWriteCmd {
public:
    static TDBResult Run(int id, int parentId, int afterId, fb::Transaction* transaction = nullptr,
                         TDirectoryMoveUndo* undo = nullptr);

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    int FId = 0;
    int FParentId = 0;
    int FAfterId = 0;
    TDirectoryMoveUndo FUndo;
};

// Writes the title, description, kind and flags of `wanted` into the row of wanted.Id, only while
// that row still holds what `expected` holds (parent, title, description, kind and flags) and is
// not in the bin: an edit saved, or the undo of one. Order positions are neither compared nor
// written (renumbering moves them freely). When the row differs or is gone, nothing changes and
// the result is false, refused (TFailureKind::Refused). A folder that holds records (see
// TDBDirectoryHeldCountCmd) is never made an entry, also when one arrives between a caller's look
// and this write: refused then, with `holdsRecords` (optional) set.
class TDBDirectoryCheckedUpdateCmd : public TDBWriteCmd {
public:
    static TDBResult Run(const TDirectory& expected, const TDirectory& wanted,
                         fb::Transaction* transaction = nullptr, bool* holdsRecords = nullptr);

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    const TDirectory* FExpected = nullptr;
    const TDirectory* FWanted = nullptr;
    bool FHoldsRecords = false;
};

// The number of records the folder holds: its children, and the records of the bin deleted from
// it (a restore puts them back into it). An entry holding any would hide them from every window.
class TDBDirectoryHeldCountCmd : public TDBReadCmd {
public:
    static TDBResult Run(int id, int& count, fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    int FId = 0;
    int FCount = 0;
};

// Why a folder cannot become an entry (for the user).
std::string FolderHoldsRecordsMessage(int count);

// Gives a record its place in its own folder right after the record AfterId, whatever that one's
// kind (DirectoryPlaceFirst: before every record, DirectoryPlaceLast: after every one), and
// renumbers the folder in steps of 100 in that order, the bin's notes kept in step: how a record
// just made takes the place after the row the user had focused. The folder still shows folders
// first; only the positions follow the rows. Refused, with nothing changed, for a record that does
// not exist or an AfterId that is not in its folder. `position` receives the position it got.
class TDBDirectoryPlaceCmd : public TDBWriteCmd {
public:
    static TDBResult Run(int id, int afterId, int& position,
                         fb::Transaction* transaction = nullptr);

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    int FId = 0;
    int FAfterId = 0;
    int FPosition = 0;
};
