#pragma once
// Commands on the `directory` table. Each is used through its Run, which makes the command,
// runs it and frees it; without a transaction the command works in one of its own.
#include "uDB.h"
#include "uDirectory.h"

#include <array>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Brings the open database up to what the commands rely on, each step in a transaction of its
// own: the index of folder reads (missing in files made before it existed; made when the user
// may change the table) and a generator GEN_DIRECTORY_ID that stands at or above every stored
// Id (a file filled by other means may have left it behind, and new records would then take Ids
// already in use). A step with nothing to do changes nothing. False, with LastCommandError
// telling why, when the generator could not be checked or moved. The change trigger is added
// where it is missing, when the user may. What is to be done is read through `read` when given
// (started when it is not active, and left so), else through a transaction of its own.
bool PrepareDirectoryDatabase(fb::Attachment& database, fb::Transaction* read = nullptr);

// Told how many records a long walk has handled so far, every DirectoryProgressStep records.
using TDirectoryProgress = std::function<void(int records)>;
constexpr int DirectoryProgressStep = 500;

// Why a record was not stored (Windows-1251, for the user).
std::string DirectoryTitleTooLongMessage();
// Why a walk or an import asked to stop ended without a result (Windows-1251, for the user).
std::string DirectoryStoppedMessage();

// The next Id for a new record, drawn from the directory's generator in a transaction of its
// own; -1 (LastCommandFailure telling why) when it cannot be drawn.
int NewDirectoryId();

// Fills a record (its Id set) from its row, with the count of its children. Without a row the
// record stays as it was: `found` tells which (the result is false only for a failure).
class TDBDirectoryReadCmd : public TDBReadCmd {
public:
    static bool Run(TDirectory& directory, fb::Transaction* transaction = nullptr);
    static bool Run(TDirectory& directory, bool& found, fb::Transaction* transaction = nullptr);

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
    static bool Run(TDirectoryList& list, int folderId, fb::Transaction* transaction = nullptr,
                    bool counts = true);

protected:
    using TDBDirectoryListReadCmd::TDBDirectoryListReadCmd;
    bool Execute() override;
    bool FCounts = true;
};

// The number of children of each folder in the folder `folderId`, by the folder's Id.
class TDBDirectoryChildCountsCmd : public TDBReadCmd {
public:
    static bool Run(int folderId, std::unordered_map<int, int>& counts,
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
    static bool Run(TDirectory& directory, fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    TDirectory* FDirectory = nullptr;
};

// The Id of the folder that holds the record; 0 for a top-level record or an Id without a row.
class TDBDirectoryParentIdCmd : public TDBReadCmd {
public:
    static bool Run(int id, int& parentId, fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    int FId = 0;
    int* FParentId = nullptr;
};

// Inserts the record's row, or updates it when a row with its Id exists. A title longer than
// the column is refused (LastCommandError tells why), never cut; so is a record whose
// description is still pending, whose empty Description would wipe the stored one.
class TDBDirectorySaveCmd : public TDBWriteCmd {
public:
    static bool Run(TDirectory& directory, fb::Transaction* transaction = nullptr);

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    TDirectory* FDirectory = nullptr;
    // A record made just now: a row with its Id fails the command instead of being overwritten.
    bool FInsertOnly = false;
};

// Stores a new record: like the save command, but a row that already has the record's Id fails
// the command and stays as it was. Its place among the others is TDBDirectoryPlaceCmd's.
class TDBDirectoryInsertCmd : public TDBDirectorySaveCmd {
public:
    static bool Run(TDirectory& directory, fb::Transaction* transaction = nullptr);

protected:
    using TDBDirectorySaveCmd::TDBDirectorySaveCmd;
};

// A short text that changes whenever a record of the folder is written, comes or goes, and when
// its folders' counts change. One cheap read, for a database whose changes are not announced (a
// server directory without the change trigger).
class TDBDirectoryFolderStampCmd : public TDBReadCmd {
public:
    static bool Run(int folderId, std::string& stamp, fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    int FId = 0;
    std::string FStamp;
};

// Appends the record with the Id, then its parent folder, and so on up to the top level.
class TDBDirectoryReadChainCmd : public TDBDirectoryListReadCmd {
public:
    static bool Run(TDirectoryList& list, int id, fb::Transaction* transaction = nullptr);

protected:
    using TDBDirectoryListReadCmd::TDBDirectoryListReadCmd;
    bool Execute() override;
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

// ==== Section exchange ====
//
// A section (a record with everything below it) travels between directories as an exchange
// text: the header line, then one line per record in a depth-first walk. A record's line is
// as many tabs as its depth below the section's own record, then five tab-separated fields:
// title, order position, flags, kind ("1" folder, "0" entry) and description. Title and
// description are quoted whenever the reader could not give them back otherwise; a quoted
// description may run over several lines. Ids are not written: the nesting carries the tree.

// The first line of every exchange text.
inline const std::string DirectoryExchangeHeader = "#TALVER-DIRECTORY-EXCHANGE#";
// The deepest level the import takes: the parents it keeps are indexed 0 to this.
constexpr int DirectoryExchangeMaxLevel = 100;

// The header line followed by at least one more line.
bool IsDirectoryExchangeText(const std::vector<std::string>& lines);
// The same for a text not cut into lines yet (IsDirectoryExchangeText of its SplitLines), told
// from its start alone: its first DirectoryExchangeStartLength characters decide.
bool IsDirectoryExchangeStart(std::string_view text);
inline const size_t DirectoryExchangeStartLength = DirectoryExchangeHeader.size() + 3;

// Appends the line of the record and the lines of everything below it (children in the window's
// order: folders first, each kind by ascending order position). Every line carries the record as
// stored, whatever the given record holds (a record read with its folder has no description
// yet); only the way back "..." of a folder list, given with the folder's Id, is written as
// given, followed by the folder's content. A record the walk has already written is not written
// again, so a cycle of parent links cannot loop. All or nothing: when any part of the section
// cannot be read (or the record is gone), nothing is appended and the result is false. The whole
// section is read in one transaction. A `stop` requested meanwhile ends it the same way, with
// DirectoryStoppedMessage as its reason; it is looked at for every row.
class TDBDirectoryExportCmd : public TDBReadCmd {
public:
    static bool Run(const TDirectory& directory, int level, std::vector<std::string>& lines,
                    fb::Transaction* transaction = nullptr, const TDirectoryProgress& progress = {},
                    std::stop_token stop = {});

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    const TDirectory* FDirectory = nullptr;
    int FLevel = 0;
    std::vector<std::string>* FLines = nullptr;
    TDirectoryProgress FProgress;
    std::stop_token FStop;
};

// Rebuilds the section of an exchange text (header first) as new records inside the folder
// ParentId (0: the top level), with new Ids. All or nothing: every record is inserted in this
// command's one transaction; on false nothing of the import stays (with a caller's
// transaction, rolling it back is the caller's part) and ErrorText (Windows-1251, for the user)
// tells why. Lines that are not an exchange text import nothing and give true; so do empty
// lines after the last record, while an empty line followed by records refuses the text.
// RecordCount receives the number of records stored; madeIds the Ids of exactly those records,
// in the order of their lines (what an undo of the import deletes: never another user's record
// added to the same folder meanwhile). A `stop` requested before the commit ends it as a
// failure does (ErrorText: DirectoryStoppedMessage); it is looked at for every line read and
// every record stored.
class TDBDirectoryImportCmd : public TDBWriteCmd {
public:
    static bool Run(const std::vector<std::string>& lines, int parentId,
                    fb::Transaction* transaction = nullptr, std::string* errorText = nullptr,
                    int* recordCount = nullptr, const TDirectoryProgress& progress = {},
                    std::vector<int>* madeIds = nullptr, std::stop_token stop = {});

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    const std::vector<std::string>* FLines = nullptr;
    int FParentId = 0;
    TDirectoryProgress FProgress;
    std::stop_token FStop;
    // While the text is read: the record that receives each level's lines, as its place among
    // the records read (-1: the receiving folder); empty where none was set yet.
    std::array<std::optional<int>, DirectoryExchangeMaxLevel + 1> Parents;
    std::string FErrorText;
    int FRecordCount = 0;
    std::vector<int> FMadeIds;
    // The first line (from 1, the header being line 1) of the record being read.
    int FLine = 0;

private:
    struct TLineRecord;
    bool Import();
    // Reads the record whose text starts at line `index` and moves `index` past its lines;
    // null when the line gives no field.
    std::unique_ptr<TDirectory> ReadRecord(int& index, int& level);
    // The first of `count` new Ids drawn from GEN_DIRECTORY_ID at once; -1 when they cannot be.
    int DrawIds(int count);
    // Ends the import with the reason (a line number is put before it).
    bool Refuse(int line, const char* reasonUtf8);
    bool Refuse(int line, const std::string& reason);
    // Ends the import because its stop was requested.
    bool Stopped();
};

// Texts of the window's exchange commands (Windows-1251).
std::string ExchangeExportedMessage(const std::string& title);
std::string ExchangeNoDataMessage();
std::string ExchangeImportConfirmMessage();
// The completion message: the folder that received the section (Id 0: the top level) and the
// number of records stored, of which the section's own top record is not counted.
std::string ExchangeImportedMessage(int folderId, const std::string& folderTitle, int recordCount);
// Why an import stored nothing: the reason the import command gave.
std::string ExchangeImportFailedMessage(const std::string& reason);
