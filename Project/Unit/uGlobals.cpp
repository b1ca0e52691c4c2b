/*
 * Works out where the program's files live and carries the settings between the settings files and
 * namespace-wide variables. The variables get their defaults before main; StartUp then computes
 * the paths and loads the settings over those defaults, and ShutDown writes the changeable ones
 * back. The layout is decided first, because the settings path and the other paths depend on it.
 * Field values take a separate route: they are read per database on first request, cached in a
 * map, and saved from there with the rest.
 */
#include "uGlobals.h"

#include "codec/Codec.h"
#include "ini/IniFile.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <pwd.h>
#include <unistd.h>

namespace globals {

std::string AppPath, IniPath, GlobalIniPath, DBPath, HelpPath;
bool Installed = false;
std::string DataPath, UserDataPath, LogPath;

int FontSize;
bool IsFirstStart;
bool DirectoryWordWrap;
bool ShowButtonCaptions;
bool WindowPlaced;
int WindowLeft, WindowTop, WindowWidth, WindowHeight;
bool LastFolderKept;
int LastFolder;
bool StayOnTop;
bool StayOnTopKept;
std::string Database, DatabaseUser, DatabaseRole;
std::string QuickPasteShortcut, QuickPasteKeys, QuickPasteRecent, QuickPasteNotice;
bool ListNumbers = false;

std::string Title, SmallTitle, Description, ID, URL, Type, Program;
std::string SiteURL, ContactEmail, Credit1, Credit2;

namespace {
const char* const Main = "Main";

// The field values read so far, by directory.
std::map<std::string, std::map<std::string, std::string>> FieldValuesRead;

// An empty name gives "Fields"; a database "srv:main" gives "Fields srv:main". FieldValues and
// SaveSettings both build the section name here, so what one writes the other finds.
std::string FieldsSection(const std::string& database) {
    return database.empty() ? "Fields" : "Fields " + database;
}

// Its constructor fills the settings during static initialization. Objects of one source file are
// constructed in the order they are defined, so `defaults` has to stay below the strings and the
// map that ResetSettings assigns and clears.
struct Defaults {
    Defaults() { ResetSettings(); }
} defaults;
} // namespace

// Leaves the paths and Installed alone. Clearing FieldValuesRead destroys the maps that
// FieldValues handed out by reference, so no such reference may be used after this call.
void ResetSettings() {
    FontSize = DefaultFontSize;
    IsFirstStart = true;
    DirectoryWordWrap = false;
    ShowButtonCaptions = true;
    WindowPlaced = false;
    WindowLeft = WindowTop = WindowWidth = WindowHeight = 0;
    LastFolderKept = false;
    LastFolder = 0;
    StayOnTop = true;
    StayOnTopKept = false;
    Database.clear();
    DatabaseUser.clear();
    DatabaseRole.clear();
    QuickPasteShortcut = DefaultQuickPasteShortcut;
    QuickPasteKeys = DefaultQuickPasteKeys;
    QuickPasteRecent.clear();
    QuickPasteNotice.clear();
    ListNumbers = false;
    FieldValuesRead.clear();
    Title.clear();
    SmallTitle.clear();
    Description.clear();
    ID.clear();
    URL.clear();
    Type = std::string("ТАЛВЕР");
    Program.clear();
    SiteURL = "http://www.kirven.ru";
    ContactEmail = "support@kirven.ru";
    Credit1 = std::string("Программирование: команда разработчиков Кирвен, 2011 г.");
    Credit2 = std::string("Наполнение справочника: методисты Кирвен, 2011 г.");
}

// Relies on Linux's /proc, where the link names the running binary however it was started. An
// unreadable link gives an empty string instead of an exception.
std::string ExecutablePath() {
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

namespace {

// HOME wins when it is set and not empty; otherwise the user database is asked for the home of the
// real user id. With neither, the root folder is the answer, so callers always get something to
// append to.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

// An XDG Base Directory folder with "kavrel/" appended: the variable when it holds an absolute
// path (the specification has a relative one ignored), else its default under the home folder.
std::string XdgFolder(const char* variable, const char* underHome) {
    // An unset, empty or relative value fails the test for a leading slash and falls back.
    // XDG_DATA_HOME=/data gives /data/kavrel/; with "data" and the home /home/u, the result is
    // /home/u/.local/share/kavrel/.
    const char* value = std::getenv(variable);
    const std::string base =
        value && value[0] == '/' ? std::string(value) : HomeFolder() + "/" + underHome;
    return base + "/kavrel/";
}

// The overload taking an error code keeps a missing or unreadable path from throwing; it simply
// counts as no folder.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// The shipped data of a program installed into a prefix: <prefix>/share/kavrel/ beside its bin/.
std::string PrefixDataFolder(const std::filesystem::path& appFolder) {
    // Expects the folder without a trailing slash: /usr/bin has the parent /usr, giving
    // /usr/share/kavrel/, while "/usr/bin/" would have the parent /usr/bin.
    return (appFolder.parent_path() / "share" / "kavrel").string() + "/";
}

// Decides the layout and computes the paths, reading nothing.
void ComputePaths(const std::string& exePath) {
    const std::filesystem::path exe(exePath);
    AppPath = exe.parent_path().string() + "/";
    const std::string shipped = PrefixDataFolder(exe.parent_path());
    // The mere presence of the shipped data folder selects the installed layout; nothing is
    // configured for it.
    Installed = IsFolder(shipped);
    if (!Installed) {
        DataPath = UserDataPath = AppPath;
        // The settings file takes the executable's name without its last extension, so programs of
        // different names in one folder keep separate settings.
        IniPath = AppPath + exe.stem().string() + ".ini";
        GlobalIniPath = AppPath + "Global.ini";
        DBPath = AppPath + "DB/DB.fdb";
        HelpPath = AppPath + "Help/";
        LogPath = AppPath + "Logs/Exceptions/";
        return;
    }
    DataPath = shipped;
    UserDataPath = XdgFolder("XDG_DATA_HOME", ".local/share");
    IniPath = XdgFolder("XDG_CONFIG_HOME", ".config") + exe.stem().string() + ".ini";
    LogPath = XdgFolder("XDG_STATE_HOME", ".local/state") + "Logs/Exceptions/";
    DBPath = UserDataPath + "DB/DB.fdb";
    // A user's own copy comes before the shipped one.
    GlobalIniPath = std::filesystem::exists(UserDataPath + "Global.ini") ? UserDataPath + "Global.ini"
                                                                        : DataPath + "Global.ini";
    HelpPath = IsFolder(UserDataPath + "Help") ? UserDataPath + "Help/" : DataPath + "Help/";
}

} // namespace

std::string ProgramFolder() {
    return Installed ? AppPath : AppPath + "Project/";
}

void StartUp(const std::string& exePath) {
    ComputePaths(exePath);
    // SaveSettings refuses a file that does not exist, so without this step a new user's settings
    // would be lost at shut-down. In the portable layout no file is made, and ShutDown then writes
    // nothing.
    if (Installed && !std::filesystem::exists(IniPath)) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(IniPath).parent_path(), ec);
        std::ofstream(IniPath, std::ios::binary) << "[Main]\r\n";
    }
    LoadSettings(IniPath);
}

void ShutDown() {
    if (!std::filesystem::exists(IniPath)) return;
    if (!SaveSettings(IniPath))
        std::cerr << "The settings could not be written to " << IniPath << "\n";
}

namespace {

// A key that is missing or no integer reads as this.
constexpr int Unset = INT_MIN;

// Unset as the fallback tells a missing key from a real 0, which matters for LastFolder, where 0
// is the top level. Negative corners are accepted, but a width or height must be positive, which
// also rules out Unset. A left of -50 and a top of 0 with 800 by 600 is taken; without the height,
// all four are ignored.
void ReadWindowState(const TIniFile& ini) {
    const int left = ini.ReadInteger(Main, "WindowLeft", Unset);
    const int top = ini.ReadInteger(Main, "WindowTop", Unset);
    const int width = ini.ReadInteger(Main, "WindowWidth", Unset);
    const int height = ini.ReadInteger(Main, "WindowHeight", Unset);
    // A place is kept whole or not at all.
    if (left != Unset && top != Unset && width > 0 && height > 0) {
        WindowPlaced = true;
        WindowLeft = left;
        WindowTop = top;
        WindowWidth = width;
        WindowHeight = height;
    }
    if (const int folder = ini.ReadInteger(Main, "LastFolder", Unset); folder != Unset) {
        LastFolderKept = true;
        LastFolder = folder;
    }
    if (const int onTop = ini.ReadInteger(Main, "StayOnTop", Unset); onTop != Unset) {
        StayOnTopKept = true;
        StayOnTop = onTop != 0;
    }
}

} // namespace

bool LoadSettings(const std::string& iniPath) {
    bool read = false;
    const TIniFile ini(iniPath);
    if (ini.Exists()) {
        // Each read passes the variable's present value as the fallback, so a missing key changes
        // nothing. Loading a second file therefore layers over the first unless ResetSettings is
        // called in between.
        FontSize = ini.ReadInteger(Main, "FontSize", FontSize);
        // Sizes are multiplied into row heights and scale factors: a size outside the range
        // that keeps the window usable reads as the default, and so is not written back.
        if (FontSize < MinFontSize || FontSize > MaxFontSize) FontSize = DefaultFontSize;
        IsFirstStart = ini.ReadBool(Main, "IsFirstStart", IsFirstStart);
        DirectoryWordWrap = ini.ReadBool(Main, "DirectoryWordWrap", DirectoryWordWrap);
        ShowButtonCaptions = ini.ReadBool(Main, "ShowButtonCaptions", ShowButtonCaptions);
        ReadWindowState(ini);
        Database = ini.ReadString(Main, "Database", Database);
        DatabaseUser = ini.ReadString(Main, "DatabaseUser", DatabaseUser);
        DatabaseRole = ini.ReadString(Main, "DatabaseRole", DatabaseRole);
        QuickPasteShortcut = ini.ReadString(Main, "QuickPasteShortcut", QuickPasteShortcut);
        QuickPasteKeys = ini.ReadString(Main, "QuickPasteKeys", QuickPasteKeys);
        QuickPasteRecent = ini.ReadString(Main, "QuickPasteRecent", QuickPasteRecent);
        QuickPasteNotice = ini.ReadString(Main, "QuickPasteNotice", QuickPasteNotice);
        ListNumbers = ini.ReadBool(Main, "ListNumbers", ListNumbers);
        read = true;
    }
    // The replacement path is stored in the global itself, so later users of GlobalIniPath see the
    // path that was tried last.
    if (!std::filesystem::exists(GlobalIniPath)) GlobalIniPath = AppPath + "Project/Global.ini";
    const TIniFile global(GlobalIniPath);
    if (global.Exists()) {
        Title = global.ReadString(Main, "Title", Title);
        SmallTitle = global.ReadString(Main, "SmallTitle", SmallTitle);
        // A title "A|B" becomes "A B"; SmallTitle keeps its bars.
        for (char& c : Title)
            if (c == '|') c = ' ';
        Description = global.ReadString(Main, "Description", Description);
        ID = global.ReadString(Main, "ID", ID);
        URL = global.ReadString(Main, "URL", URL);
        Type = global.ReadString(Main, "Type", Type);
        Program = global.ReadString(Main, "Program", Program);
        SiteURL = global.ReadString(Main, "SiteURL", SiteURL);
        ContactEmail = global.ReadString(Main, "ContactEmail", ContactEmail);
        Credit1 = global.ReadString(Main, "Credit1", Credit1);
        Credit2 = global.ReadString(Main, "Credit2", Credit2);
        read = true;
    }
    return read;
}

// The connection settings are left out on purpose of this list: only SaveConnectionSettings writes
// them.
bool SaveSettings(const std::string& iniPath) {
    TIniFile ini(iniPath);
    if (!ini.Exists()) return false;
    ini.WriteInteger(Main, "FontSize", FontSize);
    ini.WriteBool(Main, "IsFirstStart", IsFirstStart);
    ini.WriteBool(Main, "DirectoryWordWrap", DirectoryWordWrap);
    ini.WriteBool(Main, "ShowButtonCaptions", ShowButtonCaptions);
    if (WindowPlaced) {
        ini.WriteInteger(Main, "WindowLeft", WindowLeft);
        ini.WriteInteger(Main, "WindowTop", WindowTop);
        ini.WriteInteger(Main, "WindowWidth", WindowWidth);
        ini.WriteInteger(Main, "WindowHeight", WindowHeight);
    }
    if (LastFolderKept) ini.WriteInteger(Main, "LastFolder", LastFolder);
    if (StayOnTopKept) ini.WriteBool(Main, "StayOnTop", StayOnTop);
    ini.WriteString(Main, "QuickPasteShortcut", QuickPasteShortcut);
    ini.WriteString(Main, "QuickPasteKeys", QuickPasteKeys);
    ini.WriteString(Main, "QuickPasteRecent", QuickPasteRecent);
    ini.WriteString(Main, "QuickPasteNotice", QuickPasteNotice);
    ini.WriteBool(Main, "ListNumbers", ListNumbers);
    // Only databases asked for through FieldValues are in the map, so the sections of others are
    // not touched. Pairs are numbered from 1 in name order. When the list has shrunk,
    // higher-numbered pairs are not removed here, but reading stops at Count.
    for (const auto& [database, values] : FieldValuesRead) {
        const std::string section = FieldsSection(database);
        ini.WriteInteger(section, "Count", int(values.size()));
        int n = 0;
        for (const auto& [name, value] : values) {
            ini.WriteString(section, "Name" + std::to_string(++n), name);
            ini.WriteString(section, "Value" + std::to_string(n), value);
        }
    }
    return ini.UpdateFile();
}

bool SaveConnectionSettings(const std::string& iniPath) {
    TIniFile ini(iniPath);
    ini.WriteString(Main, "Database", Database);
    ini.WriteString(Main, "DatabaseUser", DatabaseUser);
    ini.WriteString(Main, "DatabaseRole", DatabaseRole);
    return ini.UpdateFile();
}

// The map entry is made before the file is read, so later calls return the same values, edits
// included, without reading again. References stay valid when other databases are added, since
// std::map does not move its elements. IniPath must already be computed.
std::map<std::string, std::string>& FieldValues(const std::string& database) {
    const auto known = FieldValuesRead.find(database);
    if (known != FieldValuesRead.end()) return known->second;
    std::map<std::string, std::string>& values = FieldValuesRead[database];
    const TIniFile ini(IniPath);
    const std::string section = FieldsSection(database);
    const int count = ini.ReadInteger(section, "Count", 0);
    for (int n = 1; n <= count; ++n) {
        const std::string name = ini.ReadString(section, "Name" + std::to_string(n), "");
        // A gap in the numbering is skipped, and of two pairs with the same name the later one
        // wins.
        if (!name.empty()) values[name] = ini.ReadString(section, "Value" + std::to_string(n), "");
    }
    return values;
}

// With the ID "ABC", "page" becomes "page?r1=product&r2=abc" and "page?x=1" becomes
// "page?x=1&r1=product&r2=abc".
std::string MakeProductLink(const std::string& address) {
    if (address.find("r1=") != std::string::npos || address.find("&r2=") != std::string::npos)
        return address;
    return address + (address.find('?') == std::string::npos ? "?" : "&") +
           "r1=product&r2=" + codec::Lower(ID);
}

// The N-th separator is replaced, not kept: with n = 2 and a comma, "a,b,c,d" becomes "a,b", a
// line break, then "c,d". n must be at least 1, since with 0 no character passes the test and each
// turns into a line break.
std::string BreakAtEveryNth(const std::string& text, int n, char separator) {
    std::string result;
    int counter = 0;
    for (const char c : text) {
        if (c == separator) ++counter;
        if (counter < n) {
            result.push_back(c);
        } else {
            result += "\r\n";
            counter = 0;
        }
    }
    return result;
}

} // namespace globals
