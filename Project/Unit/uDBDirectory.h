#pragma once
// Commands on the `directory` table. Each is used through its Run, which makes the command,
// runs it and frees it; without a transaction the command works in one of its own.
#include "uDB.h"
#include "uDirectory.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// Appends the line of the record and the lines of everything below it (children by ascending
// order position). The record's own line comes from the record as given; a record the walk
// has already written is not written again, so a cycle of parent links cannot loop.
class TDBDirectoryExportCmd : public TDBReadCmd {
public:
    static bool Run(const TDirectory& directory, int level, std::vector<std::string>& lines,
                    fb::Transaction* transaction = nullptr);

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    const TDirectory* FDirectory = nullptr;
    int FLevel = 0;
    std::vector<std::string>* FLines = nullptr;
    // Ids already written by this walk.
    std::set<int>* FWritten = nullptr;

private:
    static bool Walk(const TDirectory& directory, int level, std::vector<std::string>& lines,
                     fb::Transaction* transaction, std::set<int>& written);
};

// Rebuilds the section of an exchange text (header first) as new records inside the folder
// ParentId (0: the top level), with new Ids. All or nothing: every record is saved in this
// command's one transaction; on false nothing of the import stays (with a caller's
// transaction, rolling it back is the caller's part) and ErrorText (Windows-1251, for the user)
// tells why. Lines that are not an exchange text import nothing and give true; so does an empty
// line, which ends the import where it stands. RecordCount receives the number of records stored.
class TDBDirectoryImportCmd : public TDBWriteCmd {
public:
    static bool Run(const std::vector<std::string>& lines, int parentId,
                    fb::Transaction* transaction = nullptr, std::string* errorText = nullptr,
                    int* recordCount = nullptr);

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    const std::vector<std::string>* FLines = nullptr;
    int FParentId = 0;
    // The folder that receives the records of each level; empty where none was set yet.
    std::array<std::optional<int>, DirectoryExchangeMaxLevel + 1> Parents;
    std::string FErrorText;
    int FRecordCount = 0;
    // The first line (from 1, the header being line 1) of the record being read.
    int FLine = 0;

private:
    bool Import();
    // Reads the record whose text starts at line `index` and moves `index` past its lines;
    // null when the line gives no field.
    std::unique_ptr<TDirectory> ReadRecord(int& index, int& level);
    // A new Id from GEN_DIRECTORY_ID; -1 when it cannot be drawn.
    int DrawId();
    // Ends the import with the reason (a line number is put before it).
    bool Refuse(int line, const char* reasonUtf8);
};

// Texts of the window's exchange commands (Windows-1251).
std::string ExchangeExportedMessage(const std::string& title);
std::string ExchangeNoDataMessage();
std::string ExchangeImportConfirmMessage();
// The completion message: the folder that received the section (Id 0: the top level) and the
// number of records stored, of which the section's own top record is not counted.
std::string ExchangeImportedMessage(int folderId, const std::string& folderTitle,
                                    int recordCount);
// Why an import stored nothing: the reason the import command gave.
std::string ExchangeImportFailedMessage(const std::string& reason);
