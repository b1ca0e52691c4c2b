#pragma once
// A section (a record with everything below it) travels between directories as an exchange
// text: the header line, then one line per record in a depth-first walk. A record's line is
// as many tabs as its depth below the section's own record, then five tab-separated fields:
// title, order position, flags, kind ("1" folder, "0" entry) and description. Title and
// description are quoted whenever the reader could not give them back otherwise; a quoted
// description may run over several lines. Ids are not written: the nesting carries the tree.
// Here: the text's form, the export and the import commands, and the window's messages.
#include "uDBDirectory.h"
#include "uDirectorySearch.h"

#include <array>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Why a walk or an import asked to stop ended without a result (for the user).
std::string DirectoryStoppedMessage();

// The first line of every exchange text.
inline const std::string DirectoryExchangeHeader = "#TALVER-DIRECTORY-EXCHANGE#";
// The deepest level the import takes: the parents it keeps are indexed 0 to this.
constexpr int DirectoryExchangeMaxLevel = 100;

// The header line followed by at least one more line.
bool IsDirectoryExchangeText(const std::vector<std::string>& lines);
// The same for a text not cut into lines yet (IsDirectoryExchangeText of its SplitLines), told
// from its start alone: its first DirectoryExchangeStartLength characters decide.
bool IsDirectoryExchangeStart(std::string_view text);
// (A byte order mark before the header is passed over.)
inline const size_t DirectoryExchangeStartLength = DirectoryExchangeHeader.size() + 3;

// The exchange text as bytes (a file's, the clipboard's). When every character fits
// Windows-1251 they are the Windows-1251 bytes, as copies made before Unicode write and read
// them; otherwise UTF-8 after a byte order mark, which such copies refuse as no exchange text
// instead of storing wrong letters.
inline const std::string Utf8ByteOrderMark = "\xEF\xBB\xBF";
std::string DirectoryExchangeBytes(const std::string& text);
// The text of exchange bytes: UTF-8 after a byte order mark (dropped); without one, UTF-8 when
// the bytes are valid UTF-8 with characters beyond ASCII, Windows-1251 otherwise.
std::string DirectoryExchangeFromBytes(std::string_view bytes);

// Appends the line of the record and the lines of everything below it (each record's children by
// ascending order position, folders and entries mixed as stored, then by Id). Every line carries
// the record as stored, whatever the given record holds (a record read with its folder has no
// description yet); only the way back "..." of a folder list, given with the folder's Id, is
// written as given, followed by the folder's content. A record the walk has already written is not
// written again, so a cycle of parent links cannot loop. All or nothing: when any part of the
// section cannot be read (or the record is gone), nothing is appended and the result is false. The
// whole section is read in one transaction. A `stop` requested meanwhile ends it the same way, with
// DirectoryStoppedMessage as its reason; it is looked at for every row.
class TDBDirectoryExportCmd : public TDBReadCmd {
public:
    static TDBResult Run(const TDirectory& directory, int level, std::vector<std::string>& lines,
                         fb::Transaction* transaction = nullptr,
                         const TDirectoryProgress& progress = {}, std::stop_token stop = {});

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    const TDirectory* FDirectory = nullptr;
    int FLevel = 0;
    std::vector<std::string>* FLines = nullptr;
    TDirectoryProgress FProgress;
    std::stop_token FStop;
};

// Where an import puts the section's own records in the receiving folder.
enum class TImportPlacement {
    // Last of their kind, whatever positions their lines carry (those may be taken there).
    LastOfKind,
    // At the positions their lines carry: a text whose records were placed there before (the
    // redo of a list's paste), or whose caller places them itself.
    AsWritten,
};

// Rebuilds the section of an exchange text (header first) as new records inside the folder
// ParentId (0: the top level), with new Ids. The section's own records go last of their kind
// there, and the folder is renumbered (unless `placement` says AsWritten); the records below them
// keep the positions of their lines. Refused when the folder is gone, in the bin or no folder.
// A line followed by deeper ones is stored as a folder, whatever kind it gives. All or nothing:
// every record is inserted in this command's one transaction; on false nothing of the import stays
// (with a caller's transaction, rolling it back is the caller's part) and ErrorText (for the
// user) tells why. Lines that are not an exchange text import nothing and give true; so do
// empty lines after the last record, while an empty line followed by records refuses the text.
// RecordCount receives the number of records stored; madeIds the Ids of exactly those records,
// in the order of their lines (what an undo of the import deletes: never another user's record
// added to the same folder meanwhile). A `stop` requested before the commit ends it as a
// failure does (ErrorText: DirectoryStoppedMessage); it is looked at for every line read and
// every record stored. `written` (optional) receives the records as stored, so that a copy of
// them is brought up to date without reading them again.
class TDBDirectoryImportCmd : public TDBWriteCmd {
public:
    static TDBResult Run(const std::vector<std::string>& lines, int parentId,
                         fb::Transaction* transaction = nullptr, std::string* errorText = nullptr,
                         int* recordCount = nullptr, const TDirectoryProgress& progress = {},
                         std::vector<int>* madeIds = nullptr, std::stop_token stop = {},
                         TImportPlacement placement = TImportPlacement::LastOfKind,
                         TDirectorySearchChange* written = nullptr);

protected:
    using TDBWriteCmd::TDBWriteCmd;
    bool Execute() override;
    const std::vector<std::string>* FLines = nullptr;
    // The records as stored, for whoever keeps a copy of them; none wanted: null.
    TDirectorySearchChange* FWritten = nullptr;
    int FParentId = 0;
    TImportPlacement FPlacement = TImportPlacement::LastOfKind;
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
    // Puts the records read into the receiving folder last of their kind and renumbers it.
    void Place(const std::vector<TLineRecord>& records);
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

// Texts of the window's exchange commands.
std::string ExchangeExportedMessage(const std::string& title);
std::string ExchangeNoDataMessage();
std::string ExchangeImportConfirmMessage();
// The completion message: the folder that received the section (Id 0: the top level) and the
// number of records stored, of which the section's own top record is not counted.
std::string ExchangeImportedMessage(int folderId, const std::string& folderTitle, int recordCount);
// Why an import stored nothing: the reason the import command gave.
std::string ExchangeImportFailedMessage(const std::string& reason);
