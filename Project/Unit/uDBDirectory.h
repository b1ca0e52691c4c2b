#pragma once
// Commands on the `directory` table. Each is used through its Run, which makes the command,
// runs it and frees it; without a transaction the command works in one of its own.
#include "uDB.h"
#include "uDirectory.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// Brings the open database up to what the commands rely on, each step in a transaction of its
// own: the index of folder reads (missing in files made before it existed; made when the user
// may change the table) and a generator GEN_DIRECTORY_ID that stands at or above every stored
// Id (a file filled by other means may have left it behind, and new records would then take Ids
// already in use). A step with nothing to do changes nothing. Fails when the generator could not
// be checked or moved. The change trigger is added
// where it is missing, when the user may. What is to be done is read through `read` when given
// (started when it is not active, and left so), else through a transaction of its own.
TDBResult PrepareDirectoryDatabase(fb::Attachment& database, fb::Transaction* read = nullptr);

// A directory made before Unicode: its text columns hold Windows-1251 only.
// (None: not known, as for no connection.)
bool StoresOnlyWin1251(const fb::Attachment* database);
// The line that follows a refusal of characters such a directory cannot hold.
std::string ConvertibleToUnicodeNote();
// The refusal of a text with such characters (given each once), the note below it.
std::string UnstorableCharactersMessage(const std::string& characters);

// Told how many records a long walk has handled so far, every DirectoryProgressStep records.
using TDirectoryProgress = std::function<void(int records)>;
constexpr int DirectoryProgressStep = 500;

// Why a record was not stored (for the user).
std::string DirectoryTitleTooLongMessage();

// The next Id for a new record, drawn from the directory's generator in a transaction of its
// own.
TDBResult NewDirectoryId(int& id);

// Fills a record (its Id set) from its row, with the count of its children. Without a row the
// record stays as it was: `found` tells which (the result is false only for a failure).
class TDBDirectoryReadCmd : public TDBReadCmd {
public:
    static TDBResult Run(TDirectory& directory, fb::Transaction* transaction = nullptr);
    static TDBResult Run(TDirectory& directory, bool& found,
                         fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    TDirectory* FDirectory = nullptr;
    bool FFound = false;
};

// A read that appends records to a list, starting from the record or folder FId.
class TDBDirectoryListReadCmd : public TDBReadCmd {
protected:
    using TDBReadCmd::TDBReadCmd;
    TDirectoryList* FList = nullptr;
    int FId = 0;
};

// Appends the records of a folder, each folder with the count of its children (without
// `counts`, ChildCount -1: not known yet, to be read by TDBDirectoryChildCountsCmd), in the order
// the window shows them: folders first, then entries, each by order position, then by Id.
// Descriptions are not read: a record that has one is marked DescriptionPending. Nothing is
// appended when the read fails.
class TDBDirectoryFolderReadCmd : public TDBDirectoryListReadCmd {
public:
    static TDBResult Run(TDirectoryList& list, int folderId, fb::Transaction* transaction = nullptr,
                         bool counts = true);

protected:
    using TDBDirectoryListReadCmd::TDBDirectoryListReadCmd;
    bool Execute() override;
    bool FCounts = true;
};

// The number of children of each folder in the folder `folderId`, by the folder's Id.
class TDBDirectoryChildCountsCmd : public TDBReadCmd {
public:
    static TDBResult Run(int folderId, std::unordered_map<int, int>& counts,
                         fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    int FId = 0;
    std::unordered_map<int, int>* FCounts = nullptr;
};

// Reads the description of a record read without it and clears its DescriptionPending mark.
// Fails, the record unchanged, when its row is gone.
class TDBDirectoryDescriptionReadCmd : public TDBReadCmd {
public:
    static TDBResult Run(TDirectory& directory, fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    TDirectory* FDirectory = nullptr;
};

// The Id of the folder that holds the record; 0 for a top-level record or an Id without a row.
class TDBDirectoryParentIdCmd : public TDBReadCmd {
public:
    static TDBResult Run(int id, int& parentId, fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    int FId = 0;
    int* FParentId = nullptr;
};

// Stores a new record. A row that already has the record's Id fails the command and stays as it
// was; so does an Id below 1 (a failed draw), and a parent that is an entry. A title longer than
// the column is refused (the failure tells why), never cut. Its place among the others is
// TDBDirectoryPlaceCmd's; an edit of a stored record is TDBDirectoryCheckedUpdateCmd's.
class TDBDirectoryInsertCmd : public TDBWriteCmd {
public:
    static TDBResult Run(const TDirectory& directory, fb::Transaction* transaction = nullptr);

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    const TDirectory* FDirectory = nullptr;
};

// A short text that changes whenever a record of the folder is written, comes or goes, and when
// its folders' counts change. One cheap read, for a database whose changes are not announced (a
// server directory without the change trigger).
class TDBDirectoryFolderStampCmd : public TDBReadCmd {
public:
    static TDBResult Run(int folderId, std::string& stamp, fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    int FId = 0;
    std::string FStamp;
};

// Appends the record with the Id, then its parent folder, and so on up to the top level.
class TDBDirectoryReadChainCmd : public TDBDirectoryListReadCmd {
public:
    static TDBResult Run(TDirectoryList& list, int id, fb::Transaction* transaction = nullptr);

protected:
    using TDBDirectoryListReadCmd::TDBDirectoryListReadCmd;
    bool Execute() override;
};
