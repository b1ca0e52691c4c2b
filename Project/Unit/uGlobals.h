#pragma once
// Paths of the program, the user's display settings and the product description. Both programs
// link this unit; every path is decided here, once, at start.
// Strings are UTF-8 text (the settings files keep Windows-1251); paths are the file system's
// own bytes.
//
// Two layouts, one program. Portable: everything beside the program (the run command's
// deployment; one laid out by root and left to root stays what it is, and its users are told
// what they may not do with it). Installed: the program sits in the bin/ of a prefix whose
// share/kavrel/ holds the shipped data (the package puts it in /usr/bin, which its users may not
// write and root must not fill); the shipped data is read from DataPath, and each user's own
// files live in the XDG Base Directory folders: the database and own copies of Global.ini and
// Help/ under $XDG_DATA_HOME/kavrel, the settings under $XDG_CONFIG_HOME/kavrel, the exception
// log under $XDG_STATE_HOME/kavrel.
#include <map>
#include <string>

namespace globals {

// Paths (with "/" as the folder separator; folders end with it).
extern std::string AppPath;
extern std::string IniPath;
extern std::string GlobalIniPath;
extern std::string DBPath;
extern std::string HelpPath;
// The layout (above), the shipped read-only data (Global.ini, Help/, DB/ with the database
// scripts), the folder of the user's own data and the exception log's folder. In the portable
// layout the first two are AppPath.
extern bool Installed;
extern std::string DataPath;
extern std::string UserDataPath;
extern std::string LogPath;

// Display settings: the program's own settings file, section "Main".
// FontSize is read within MinFontSize..MaxFontSize; a value outside reads as the default.
constexpr int DefaultFontSize = 10;
constexpr int MinFontSize = 6;
constexpr int MaxFontSize = 72;
extern int FontSize;
extern bool IsFirstStart;
extern bool DirectoryWordWrap;
extern bool ShowButtonCaptions;

// The directory window as the user left it (same file, section "Main"): `WindowLeft`,
// `WindowTop` (the top-left corner of its inside, the window manager's frame around it, on the
// desktop), `WindowWidth`, `WindowHeight`, and
// `LastFolder`, the Id of the folder shown last (0: the top level). WindowPlaced and
// LastFolderKept tell that they hold something, read or set by the window; only then are they
// written. Until the user moves or resizes the window, or goes into another folder, nothing is
// kept: the window opens in the screen's corner on the top level.
extern bool WindowPlaced;
extern int WindowLeft;
extern int WindowTop;
extern int WindowWidth;
extern int WindowHeight;
extern bool LastFolderKept;
extern int LastFolder;
// The directory window stays on top of other windows (`StayOnTop`, same file); written once the
// user turned it (StayOnTopKept), read when the file has it.
extern bool StayOnTop;
extern bool StayOnTopKept;

// Where the directory lives (same file, section "Main"): `Database` is a Firebird connection
// string, empty for the local file DBPath; `DatabaseUser` and `DatabaseRole` are what a server
// is asked with. No password is ever kept here.
extern std::string Database;
extern std::string DatabaseUser;
extern std::string DatabaseRole;
// The role a server's users get when the settings name none.
inline constexpr const char* DefaultDatabaseRole = "KAVREL_USER";

// The quick paste (same file, section "Main"): the combination that opens it anywhere on the
// desktop (empty: none), the keys that paste in the program the user came from, the Ids of the
// records pasted lately (newest first, comma-separated) and what the user was last told of a
// combination that could not be taken (so that it is told once).
inline constexpr const char* DefaultQuickPasteShortcut = "Ctrl+Alt+Space";
inline constexpr const char* DefaultQuickPasteKeys = "Ctrl+V";
extern std::string QuickPasteShortcut;
extern std::string QuickPasteKeys;
extern std::string QuickPasteRecent;
extern std::string QuickPasteNotice;

// "Копировать списком" numbers its items instead of marking them with bullets (same file,
// section "Main", `ListNumbers`).
extern bool ListNumbers;
// The values last given to the fields of wording, by field name, for the directory `database`
// (the `Database` setting it is reached by; empty: the local file). Read from the settings file
// at the first use (section "Fields", or "Fields " and the connection string, as `Count` and
// pairs `Name1`, `Value1`...), written back with the other settings.
std::map<std::string, std::string>& FieldValues(const std::string& database);

// Product description: Global.ini, section "Main"; read only.
extern std::string Title;
extern std::string SmallTitle;
extern std::string Description;
extern std::string ID;
extern std::string URL;
extern std::string Type;
extern std::string Program;
// Deployment content of the same file: the maker's web site, the contact address and the two
// credit lines of the About window.
extern std::string SiteURL;
extern std::string ContactEmail;
extern std::string Credit1;
extern std::string Credit2;

// Computes the paths for an executable at `exePath` and loads the settings (start-up). In the
// installed layout it also makes the user's settings folder and a settings file holding only
// the header of section "Main" where none is, as the run command's deployment provides one, so
// that the display settings persist.
void StartUp(const std::string& exePath);
// The folder of the programs the launcher starts: "Project/" in the portable layout's AppPath,
// AppPath itself where the programs were installed side by side.
std::string ProgramFolder();
// Writes the display settings back (shut-down). A failed write is reported on the error
// stream; the program ends normally all the same.
void ShutDown();

// The path of the running executable.
std::string ExecutablePath();

// Reads the display settings from `iniPath` and the product description; true when at least one
// of the two files was read.
bool LoadSettings(const std::string& iniPath);
// Writes the display and quick paste settings into an existing file; false, writing nothing, when
// the file does not exist (or could not be written).
bool SaveSettings(const std::string& iniPath);
// Writes the three connection settings into the file, made when missing: a choice of database
// must outlive the run. False when it could not be written.
bool SaveConnectionSettings(const std::string& iniPath);
// Restores every setting to its built-in default (used before loading).
void ResetSettings();

// The product link of a web address: "r1=product&r2=" and the lower-cased product ID appended,
// unless the address already carries "r1=" or "&r2=".
std::string MakeProductLink(const std::string& address);
// Every N-th separator becomes a line break (CR LF).
std::string BreakAtEveryNth(const std::string& text, int n, char separator);

// Start-up and shut-down tied to a scope (the program's main).
class TGlobalsScope {
public:
    TGlobalsScope() { StartUp(ExecutablePath()); }
    ~TGlobalsScope() { ShutDown(); }
    TGlobalsScope(const TGlobalsScope&) = delete;
    TGlobalsScope& operator=(const TGlobalsScope&) = delete;
};

} // namespace globals
