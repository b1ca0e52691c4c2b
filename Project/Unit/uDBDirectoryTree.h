#pragma once
// The directory as a tree, for the commands that walk it, check where a record hangs, order a
// folder or renumber it: one way of doing each, in the command's own transaction.
//
// The recycle bin keeps, for every record deleted into it, the folder and the position it came
// from (table DIRECTORY_BIN, made at the first delete). A renumbering moves those notes with the
// records they stood behind, so that a restore after any number of inserts and moves still puts
// the record back behind the neighbour it followed.
#include "uDB.h"
#include "uDirectory.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// The ID_PARENT of a record at the top of the bin. No row has this Id.
constexpr int DirectoryBinId = -1;

// Places in a folder for a new or moved record, besides the Id of a record of that folder to go
// after.
constexpr int DirectoryPlaceFirst = 0;
constexpr int DirectoryPlaceLast = -1;

// A walk down the tree goes on from the records it reached at this depth: Firebird's recursive
// queries stop at 1024 levels.
constexpr int DirectoryWalkDepth = 1000;

// Where the chain of parents above a record leads.
enum class TReach { Top, Bin, Missing, Cycle };

// What ordering and renumbering need of a record.
struct TSibling {
    int Id = 0;
    bool IsFolder = false;
    int OrderPosition = 0;
};

// The order of a folder as the window shows it: folders first, then entries, each by order
// position, then by Id.
bool InFolderOrder(const TSibling& a, const TSibling& b);
inline TSibling SiblingOf(const TDirectory& record) {
    return {record.Id, record.IsFolder, record.OrderPosition};
}

// The bounds of one kind within a folder's records in that order.
size_t KindBegin(const std::vector<TSibling>& rows, bool isFolder);
size_t KindEnd(const std::vector<TSibling>& rows, bool isFolder);
// Where a record of the kind goes when placed right after `afterId` among `rows` (in folder order,
// without the record itself): after that record, or first or last of its kind
// (DirectoryPlaceFirst, DirectoryPlaceLast). Kinds stay apart: placed after a record of the other
// kind it goes where the two kinds meet. Empty when afterId is none of the rows.
std::optional<size_t> PlaceAfter(const std::vector<TSibling>& rows, bool isFolder, int afterId);

// Descriptions up to this many characters come within a row; a longer one as a BLOB of its own,
// which costs a round trip or more to a server. Rows stay small enough for the engine to send
// hundreds of them at a time.
constexpr int ShortDescriptionLength = 1000;
// The description of "directory d" as two columns: SHORT_DESCRIPTION within the row, DESCRIPTION
// the BLOB of a longer one (each NULL when the other holds the text).
std::string DescriptionColumns();
// The description of a row with those columns.
std::string DescriptionOf(const fb::Query& row);

// The number of children of the record `folder` (an alias of "directory"), as a subquery.
std::string ChildCountOf(const std::string& folder);

// The SELECT of whole records over "directory d" with the count of their children; for folder
// reads only whether there is a description (read when it is wanted) and the count for folders
// alone (only theirs is shown), or without `withCounts` -1 for a folder's: not known yet.
std::string RecordSelect(bool withDescription, bool withCounts = true);

// The INSERT of a whole record, with the parameters SetRecordParams fills.
inline constexpr const char* DirectoryInsertSQL =
    "INSERT INTO directory (idd, id_parent, order_position, title, description, kind, flags) "
    "VALUES (:idd, :id_parent, :order_position, :title, :description, :kind, :flags)";
void SetRecordParams(fb::Query& query, const TDirectory& record);

// Fills a record from a row of RecordSelect or of a walk: every column the row has
// (the description's columns, DESCRIBED, CHILDS are each read when present).
void FillRecord(TDirectory& record, const fb::Query& row);

// The tree as stored, read and renumbered through one transaction (started here when it is not
// active yet; ending it is the caller's part).
class TDirectoryTree {
public:
    explicit TDirectoryTree(fb::Transaction& transaction);

    struct TRow {
        int ParentId = 0;
        bool IsFolder = false;
        int OrderPosition = 0;
    };
    // Ids below 1 have no row: 0 is the top level and -1 the bin.
    std::optional<TRow> Row(int id);
    // Walks up from the record `id` (itself included in `path`) to the top level or the bin.
    TReach Reach(int id, std::vector<int>* path = nullptr);
    // A folder that the top level reaches: where records may go (0 is the top level itself).
    bool IsLiveFolder(int id);
    // IsLiveFolder, its row held for this transaction: nobody makes it an entry, or moves it into
    // the bin, until the records put into it are stored. A row another transaction is changing
    // fails at once, as a lock conflict.
    bool HoldLiveFolder(int id);

    // Visits every record below `root` (not the root itself) once, as a row of the walk: Id and
    // parent only, or the whole record (for FillRecord). Stored data with a cycle of parent links
    // cannot make it loop, and a tree of any depth is walked whole. A `stop` requested meanwhile
    // ends it before the next row: false then.
    bool Walk(int root, bool wholeRecords, const std::function<void(const fb::Query&)>& visit,
              const std::stop_token& stop = {});
    // The Ids of every record below `id`, each once, in no particular order.
    std::vector<int> Below(int id);

    // The records of a folder in folder order, leaving out `except`.
    std::vector<TSibling> Children(int parentId, int except = 0);
    // Holds the folder's row for the transaction before its order is read and written: another
    // transaction that orders the same folder waits for this one (or, not waiting, fails) rather
    // than renumbering from what it read before this one wrote. The top level, which has no
    // row, is held by its records.
    void HoldOrder(int parentId);

    // Gives the folder's records `rows` (in the order wanted) positions in steps of 100 (from 100
    // inside a folder, where the entry back up takes the first place; from 0 at the top) and
    // writes those that changed; the record `placedId` also gets the folder as its parent. The
    // bin's notes of records deleted from this folder move with the record each stood behind
    // (the nearest of its kind still here when that one left). `placedKeepsPosition`: the placed
    // record's position is one of this folder's (a restore, a move within the folder), not one
    // of another folder or none at all (a move from elsewhere, a new record). Gives the position
    // the placed record got.
    int Renumber(int parentId, const std::vector<TSibling>& rows, int placedId = 0,
                 bool placedKeepsPosition = false);

    bool BinTableExists();

private:
    fb::Transaction& FTransaction;
};
