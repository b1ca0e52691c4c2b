/*
 * Checks how settings files are read and written, first through TIniFile itself and then through
 * the globals functions built around such files. A typical test writes its input into a temporary
 * folder, calls StartUp with a program path inside it, compares the variables of globals, then
 * calls ShutDown and compares the file that results. Those variables belong to the whole process,
 * so the fixtures reset them around each test, and tests that load more than once reset them in
 * between. The installed layout also depends on environment variables, which its fixture redirects
 * into the temporary folder and puts back afterwards.
 */
#include "codec/Codec.h"
#include "ini/IniFile.h"
#include "uGlobals.h"

#include <QRect>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Passes the bytes through unchanged: the variables of globals hold UTF-8, while text meant for a
// settings file goes through Ini.
std::string W(const char* utf8) {
    return std::string(utf8);
}

// Settings files keep Windows-1251.
std::string Ini(const char* utf8) {
    return codec::ToWin1251Lossy(utf8);
}

// Owns a new folder for as long as the object lives; the destructor deletes it with its contents.
// A folder inside it that was made read-only has to be made writable again before that.
class TempFolder {
public:
    TempFolder() {
        // A writable array, not a pointer to a literal: mkdtemp replaces the X characters in
        // place.
        char name[] = "/tmp/kavrel-globals-XXXXXX";
        FPath = mkdtemp(name);
        // The tests append file names directly to Path(), so it has to end in a slash.
        FPath += "/";
    }
    ~TempFolder() { std::filesystem::remove_all(FPath); }
    const std::string& Path() const { return FPath; }
    void Write(const std::string& name, const std::string& text) const {
        // Makes the folders in between, so that a name like "Project/Global.ini" needs no
        // preparation.
        std::filesystem::create_directories(std::filesystem::path(FPath + name).parent_path());
        // Replaces an earlier file of that name. The temporary stream is closed at the end of the
        // statement, so the text is in the file before the next call reads it.
        std::ofstream(FPath + name, std::ios::binary) << text;
    }
    // Returns the exact bytes, so that tests can compare line ends too. A file that cannot be
    // opened reads as an empty string.
    std::string Read(const std::string& name) const {
        std::ifstream in(FPath + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string FPath;
};

// Gives each test its own folder and default settings. The folder is a member, so it still exists
// while TearDown runs.
class Globals : public ::testing::Test {
protected:
    // Reset before as well as after: a test outside this fixture may have left values in the same
    // variables.
    void SetUp() override { globals::ResetSettings(); }
    void TearDown() override { globals::ResetSettings(); }
    TempFolder dir;
};

} // namespace

// The text stored after "FontSize=" and the number it should read as; 10 stands for the default
// the test passes in.
struct IntCase {
    const char* text;
    int expected;
};

// Decimal and hexadecimal are accepted, the latter after 0x, 0X or $: "$10" is 16. Blanks around
// the number are dropped. Text that is not wholly a number, such as "12a" or "0x" without digits,
// gives the default, and so does a decimal too large for an int. Eight hexadecimal digits are
// taken as a 32-bit pattern, so 0xFFFFFFFF is -1.
TEST(IniFile, IntegerReadingRules) {
    const IntCase cases[] = {
        {"12", 12}, {"0x0C", 12},        {"0X0c", 12}, {"$10", 16},
        {"-7", -7}, {"twelve", 10},      {"", 10},     {"12a", 10},
        {"0x", 10}, {"99999999999", 10}, {" 14 ", 14}, {"0xFFFFFFFF", -1},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        dir.Write("a.ini", std::string("[Main]\r\nFontSize=") + c.text + "\r\n");
        const TIniFile ini(dir.Path() + "a.ini");
        EXPECT_EQ(ini.ReadInteger("Main", "FontSize", 10), c.expected) << c.text;
    }
}

// Blanks around a key and its value are dropped, as are the quotes around a value. A value of 3000
// characters comes back as its first 2047. The default is returned for a missing key and for a
// missing section alike.
TEST(IniFile, NamesIgnoreCaseAndStringsAreCut) {
    TempFolder dir;
    const std::string longValue(3000, 'x');
    // The section [other] holds the same key first, so a search that ignored sections would return
    // "no".
    dir.Write("a.ini", "[other]\r\nkey=no\r\n[mAIN]\r\nKEY = yes \r\nLong=" + longValue +
                           "\r\nQuoted=\"a b\"\r\n");
    const TIniFile ini(dir.Path() + "a.ini");
    EXPECT_EQ(ini.ReadString("Main", "key", ""), "yes");
    EXPECT_EQ(ini.ReadString("MAIN", "long", "").size(), 2047u);
    EXPECT_EQ(ini.ReadString("Main", "Quoted", ""), "a b");
    EXPECT_EQ(ini.ReadString("Main", "missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("None", "key", "def"), "def");
}

// A replaced key stays on its line but takes the spelling of the call: "fontsize=9" becomes
// "FontSize=12". A new key goes after the last line of its section, before the blank line that
// parts it from the next one. A new section is added at the end after a blank line.
TEST(IniFile, WritingKeepsOtherLinesAndReplacesKeys) {
    TempFolder dir;
    dir.Write("a.ini", "; note\r\n[Main]\r\nfontsize=9\r\nOther=1\r\n\r\n[Next]\r\nx=2\r\n");
    TIniFile ini(dir.Path() + "a.ini");
    ini.WriteInteger("Main", "FontSize", 12);
    ini.WriteBool("Main", "IsFirstStart", false);
    ini.WriteString("New", "k", "v");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(dir.Read("a.ini"), "; note\r\n[Main]\r\nFontSize=12\r\nOther=1\r\nIsFirstStart=0\r\n"
                                 "\r\n[Next]\r\nx=2\r\n\r\n[New]\r\nk=v\r\n");
}

TEST_F(Globals, PathsComeFromTheExecutableFolder) {
    dir.Write("Project/Global.ini", "[Main]\r\nTitle=X\r\n");
    // Only the path counts: no program file exists there. Its folder gives AppPath and its name
    // gives the name of the settings file.
    globals::StartUp(dir.Path() + "kavrel");
    EXPECT_EQ(globals::AppPath, dir.Path());
    EXPECT_EQ(globals::IniPath, dir.Path() + "kavrel.ini");
    EXPECT_EQ(globals::DBPath, dir.Path() + "DB/DB.fdb");
    EXPECT_EQ(globals::HelpPath, dir.Path() + "Help/");
    // Without a Global.ini of its own the program falls back to the Project folder's.
    EXPECT_EQ(globals::GlobalIniPath, dir.Path() + "Project/Global.ini");
    EXPECT_EQ(globals::Title, "X");
    // The portable layout: everything beside the program, nothing made at start.
    EXPECT_FALSE(globals::Installed);
    EXPECT_EQ(globals::DataPath, dir.Path());
    EXPECT_EQ(globals::UserDataPath, dir.Path());
    EXPECT_EQ(globals::LogPath, dir.Path() + "Logs/Exceptions/");
    EXPECT_EQ(globals::ProgramFolder(), dir.Path() + "Project/");
    EXPECT_FALSE(std::filesystem::exists(globals::IniPath));
}

// A program installed into a prefix (bin/ beside share/kavrel/), started with the XDG Base
// Directory variables as the test sets them; restores the environment afterwards.
class InstalledGlobals : public Globals {
protected:
    // The old values must be saved before the first setenv, as TearDown has nothing else to
    // restore from.
    void SetUp() override {
        Globals::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty string, so that
            // each is restored as it was. The value is copied because the pointer from getenv may
            // not survive a later setenv.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // HOME is redirected too: it is where the paths lead when an XDG variable is missing or
        // unusable.
        setenv("HOME", (dir.Path() + "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir.Path() + "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.Path() + "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (dir.Path() + "state").c_str(), 1);
        // The shipped data lies at ../share/kavrel/ as seen from the program's folder.
        dir.Write("usr/share/kavrel/Global.ini", "[Main]\r\nTitle=Shipped\r\nProgram=kavrel\r\n");
        std::filesystem::create_directories(dir.Path() + "usr/share/kavrel/Help");
        std::filesystem::create_directories(dir.Path() + "usr/bin");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        Globals::TearDown();
    }
    std::string Bin() const { return dir.Path() + "usr/bin/"; }
    std::string Shipped() const { return dir.Path() + "usr/share/kavrel/"; }
    // Name and former value of each variable changed by SetUp; no value means it was unset.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(InstalledGlobals, UserFilesLiveInTheXdgFoldersAndTheShippedDataIsRead) {
    globals::StartUp(Bin() + "kavrel");
    EXPECT_TRUE(globals::Installed);
    EXPECT_EQ(globals::AppPath, Bin());
    EXPECT_EQ(globals::DataPath, Shipped());
    EXPECT_EQ(globals::UserDataPath, dir.Path() + "data/kavrel/");
    EXPECT_EQ(globals::DBPath, dir.Path() + "data/kavrel/DB/DB.fdb");
    EXPECT_EQ(globals::IniPath, dir.Path() + "config/kavrel/kavrel.ini");
    EXPECT_EQ(globals::LogPath, dir.Path() + "state/kavrel/Logs/Exceptions/");
    EXPECT_EQ(globals::GlobalIniPath, Shipped() + "Global.ini");
    EXPECT_EQ(globals::HelpPath, Shipped() + "Help/");
    EXPECT_EQ(globals::Title, "Shipped");
    // The programs lie side by side: the launcher starts bin/kavrel.
    EXPECT_EQ(globals::ProgramFolder(), Bin());
    // The settings file is made with the bare header, so that the settings persist.
    EXPECT_EQ(dir.Read("config/kavrel/kavrel.ini"), "[Main]\r\n");
    // Differs from the default, so the file below shows that ShutDown writes the present values.
    globals::IsFirstStart = false;
    globals::ShutDown();
    // The whole text is compared, which fixes the order of the keys as well. The keys for the
    // window, the last folder and staying on top are absent because nothing set them.
    EXPECT_EQ(
        dir.Read("config/kavrel/kavrel.ini"),
        "[Main]\r\nFontSize=10\r\nIsFirstStart=0\r\nDirectoryWordWrap=0\r\n"
        "ShowButtonCaptions=1\r\nQuickPasteShortcut=Ctrl+Alt+Space\r\nQuickPasteKeys=Ctrl+V\r\n"
        "QuickPasteRecent=\r\nQuickPasteNotice=\r\nListNumbers=0\r\n");
    // Nothing is written beside the program.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Bin()),
                            std::filesystem::directory_iterator()),
              0);
}

// The settings file is named after the program started, so kavrel-start does not touch kavrel.ini.
// A file that is already there is read and not replaced by the bare header.
TEST_F(InstalledGlobals, EachProgramKeepsItsOwnSettingsAndAnExistingFileIsKept) {
    dir.Write("config/kavrel/kavrel-start.ini", "[Main]\r\nFontSize=12\r\n");
    globals::StartUp(Bin() + "kavrel-start");
    EXPECT_EQ(globals::IniPath, dir.Path() + "config/kavrel/kavrel-start.ini");
    EXPECT_EQ(globals::FontSize, 12);
    EXPECT_EQ(dir.Read("config/kavrel/kavrel-start.ini"), "[Main]\r\nFontSize=12\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "config/kavrel/kavrel.ini"));
}

// The user's data folder is searched before the shipped one, for Global.ini and for Help alike.
TEST_F(InstalledGlobals, TheUsersOwnCopiesComeFirst) {
    dir.Write("data/kavrel/Global.ini", "[Main]\r\nTitle=Mine\r\n");
    std::filesystem::create_directories(dir.Path() + "data/kavrel/Help");
    globals::StartUp(Bin() + "kavrel");
    EXPECT_EQ(globals::GlobalIniPath, dir.Path() + "data/kavrel/Global.ini");
    EXPECT_EQ(globals::Title, "Mine");
    EXPECT_EQ(globals::HelpPath, dir.Path() + "data/kavrel/Help/");
}

// One variable is unset, one relative and one empty; all three are passed over for the usual
// folder below HOME. The settings file is created there as well, including the folders leading to
// it.
TEST_F(InstalledGlobals, UnsetOrRelativeXdgVariablesMeanTheFoldersInTheHome) {
    unsetenv("XDG_DATA_HOME");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    setenv("XDG_STATE_HOME", "", 1);
    globals::StartUp(Bin() + "kavrel");
    EXPECT_EQ(globals::DBPath, dir.Path() + "home/.local/share/kavrel/DB/DB.fdb");
    EXPECT_EQ(globals::IniPath, dir.Path() + "home/.config/kavrel/kavrel.ini");
    EXPECT_EQ(globals::LogPath, dir.Path() + "home/.local/state/kavrel/Logs/Exceptions/");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "home/.config/kavrel/kavrel.ini"));
}

TEST_F(InstalledGlobals, AFolderTheUserMayNotWriteWithoutShippedDataStaysPortable) {
    // A deployment laid out by root: its users work on its database or are told why they may not.
    dir.Write("ro/Global.ini", "[Main]\r\nTitle=ReadOnly\r\n");
    // Without the write permission StartUp can make nothing in this folder, yet it can still read
    // Global.ini.
    std::filesystem::permissions(dir.Path() + "ro", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_exec);
    globals::StartUp(dir.Path() + "ro/kavrel");
    // Given back before the checks, because the file inside could not be deleted with the
    // temporary folder otherwise.
    std::filesystem::permissions(dir.Path() + "ro", std::filesystem::perms::owner_all);
    EXPECT_FALSE(globals::Installed);
    EXPECT_EQ(globals::Title, "ReadOnly");
    EXPECT_EQ(globals::DBPath, dir.Path() + "ro/DB/DB.fdb");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "config"));
}

// Section and key names match in any letter case. ID is stored in Windows-1251 and arrives as
// UTF-8. Type is not in the file and keeps its default.
TEST_F(Globals, ProductDescriptionIsReadAndTitleBarsBecomeBlanks) {
    dir.Write("Global.ini", "[MAIN]\r\ntitle=A|B|C\r\nSmallTitle=S\r\nDescription=D\r\nID=" +
                                Ini("ДиР") + "\r\nURL=u\r\nProgram=p\r\n");
    // Must stay unread: the Project folder counts only when there is no Global.ini beside the
    // program.
    dir.Write("Project/Global.ini", "[Main]\r\nTitle=Wrong\r\n");
    globals::StartUp(dir.Path() + "start");
    EXPECT_EQ(globals::GlobalIniPath, dir.Path() + "Global.ini");
    EXPECT_EQ(globals::Title, "A B C");
    EXPECT_EQ(globals::SmallTitle, "S");
    EXPECT_EQ(globals::Description, "D");
    EXPECT_EQ(globals::ID, W("ДиР"));
    EXPECT_EQ(globals::URL, "u");
    EXPECT_EQ(globals::Program, "p");
    EXPECT_EQ(globals::Type, W("ТАЛВЕР"));
}

TEST_F(Globals, MissingOrGarbledFilesGiveDefaults) {
    dir.Write("kavrel.ini", std::string("\x01\x02garbage\r\n[Main\r\nFontSize=abc\r\n=\r\n", 24));
    // True for a garbled file as well; that nothing usable was in it shows only in the defaults
    // below.
    EXPECT_TRUE(globals::LoadSettings(dir.Path() + "kavrel.ini"));
    EXPECT_EQ(globals::FontSize, 10);
    EXPECT_TRUE(globals::IsFirstStart);
    EXPECT_FALSE(globals::DirectoryWordWrap);
    EXPECT_TRUE(globals::ShowButtonCaptions);
    EXPECT_EQ(globals::Type, W("ТАЛВЕР"));

    globals::ResetSettings();
    // The folder does not exist at all, and starting still succeeds with an empty title and
    // default settings.
    globals::StartUp(dir.Path() + "none/kavrel");
    EXPECT_EQ(globals::Title, "");
    EXPECT_EQ(globals::FontSize, 10);
}

TEST_F(Globals, SettingsReadAndWrittenBack) {
    // A switch is on for a number other than 0, here 5; ShowButtonCaptions is missing and keeps
    // its default of on.
    dir.Write("kavrel.ini", "[Main]\r\nFontSize=0x0C\r\nIsFirstStart=0\r\nDirectoryWordWrap=5\r\n");
    globals::StartUp(dir.Path() + "kavrel");
    EXPECT_EQ(globals::FontSize, 12);
    EXPECT_FALSE(globals::IsFirstStart);
    EXPECT_TRUE(globals::DirectoryWordWrap);
    EXPECT_TRUE(globals::ShowButtonCaptions);

    dir.Write("kavrel.ini", "[Main]\r\n");
    // Resetting the settings leaves the path from StartUp in force: ShutDown writes to the same
    // file without a second start.
    globals::ResetSettings();
    globals::IsFirstStart = false;
    globals::ShutDown();
    EXPECT_EQ(dir.Read("kavrel.ini"), "[Main]\r\nFontSize=10\r\nIsFirstStart=0\r\n"
                                      "DirectoryWordWrap=0\r\nShowButtonCaptions=1\r\n"
                                      "QuickPasteShortcut=Ctrl+Alt+Space\r\n"
                                      "QuickPasteKeys=Ctrl+V\r\nQuickPasteRecent=\r\n"
                                      "QuickPasteNotice=\r\nListNumbers=0\r\n");
}

// The window's place, size and folder and its stay-on-top state: read when the file holds them
// (a place only whole), written back only then or once the window set them.
TEST_F(Globals, WindowStateIsReadWholeAndWrittenOnlyWhenKept) {
    // The place is compared only where placed is true. For folder and onTop the values 0 and true
    // are what the variables hold when the file gives none.
    const struct {
        const char* name;
        const char* stored;
        bool placed;
        QRect place;
        bool folderKept;
        int folder;
        bool onTopKept;
        bool onTop;
    } cases[] = {
        {"none", "[Main]\r\n", false, {}, false, 0, false, true},
        {"all",
         "[Main]\r\nWindowLeft=-20\r\nWindowTop=0x10\r\nWindowWidth=700\r\n"
         "WindowHeight=500\r\nLastFolder=42\r\nStayOnTop=0\r\n",
         true, QRect(-20, 16, 700, 500), true, 42, true, false},
        {"a place without its height",
         "[Main]\r\nWindowLeft=1\r\nWindowTop=2\r\nWindowWidth=3\r\n",
         false,
         {},
         false,
         0,
         false,
         true},
        {"a size of nothing, a folder in letters",
         "[Main]\r\nWindowLeft=1\r\nWindowTop=2\r\nWindowWidth=0\r\nWindowHeight=3\r\n"
         "LastFolder=twelve\r\nStayOnTop=1\r\n",
         false,
         {},
         false,
         0,
         true,
         true},
    };
    for (const auto& c : cases) {
        dir.Write("kavrel.ini", c.stored);
        // Drops the values and the kept flags of the case before, which could otherwise pass for
        // what this file holds.
        globals::ResetSettings();
        globals::StartUp(dir.Path() + "kavrel");
        EXPECT_EQ(globals::WindowPlaced, c.placed) << c.name;
        if (c.placed) {
            EXPECT_EQ(QRect(globals::WindowLeft, globals::WindowTop, globals::WindowWidth,
                            globals::WindowHeight),
                      c.place)
                << c.name;
        }
        EXPECT_EQ(globals::LastFolderKept, c.folderKept) << c.name;
        EXPECT_EQ(globals::LastFolder, c.folder) << c.name;
        EXPECT_EQ(globals::StayOnTopKept, c.onTopKept) << c.name;
        EXPECT_EQ(globals::StayOnTop, c.onTop) << c.name;
        // Written back as read: a key is there after the write only when it was before.
        globals::ShutDown();
        // A rejected place, such as one with width 0, is not written, but its lines remain, since
        // writing leaves other lines of the file alone.
        const std::string written = dir.Read("kavrel.ini");
        const std::string stored = c.stored;
        for (const char* key : {"WindowLeft=", "WindowTop=", "WindowWidth=", "WindowHeight=",
                                "LastFolder=", "StayOnTop="})
            EXPECT_EQ(written.find(key) != std::string::npos, stored.find(key) != std::string::npos)
                << c.name << ": " << key;
    }
    // Set by the window: written, and read back the same.
    dir.Write("kavrel.ini", "[Main]\r\n");
    globals::ResetSettings();
    // The flags decide what is written; a position without WindowPlaced would not reach the file.
    globals::WindowPlaced = true;
    globals::WindowLeft = 30;
    globals::WindowTop = 40;
    globals::WindowWidth = 600;
    globals::WindowHeight = 450;
    globals::LastFolderKept = true;
    globals::LastFolder = 7;
    globals::StayOnTopKept = true;
    // The opposite of the default, so reading false back proves that it came from the file.
    globals::StayOnTop = false;
    globals::ShutDown();
    const std::string written = dir.Read("kavrel.ini");
    for (const char* line : {"WindowLeft=30\r\n", "WindowTop=40\r\n", "WindowWidth=600\r\n",
                             "WindowHeight=450\r\n", "LastFolder=7\r\n", "StayOnTop=0\r\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << written;
    // Clears the values set above, so that the checks after the start see only what was read.
    globals::ResetSettings();
    globals::StartUp(dir.Path() + "kavrel");
    EXPECT_TRUE(globals::WindowPlaced);
    EXPECT_EQ(globals::WindowHeight, 450);
    EXPECT_EQ(globals::LastFolder, 7);
    EXPECT_FALSE(globals::StayOnTop);
}

// An empty shortcut and a missing one differ: "QuickPasteShortcut=" stays empty and is written
// back empty, while a file without the key gives Ctrl+Alt+Space.
TEST_F(Globals, QuickPasteSettingsAnEmptyShortcutTurnsItOff) {
    dir.Write("kavrel.ini", "[Main]\r\nQuickPasteShortcut=\r\nQuickPasteKeys=Ctrl+Shift+V\r\n"
                            "QuickPasteRecent=7,3\r\n");
    globals::ResetSettings();
    globals::StartUp(dir.Path() + "kavrel");
    EXPECT_EQ(globals::QuickPasteShortcut, "");
    EXPECT_EQ(globals::QuickPasteKeys, "Ctrl+Shift+V");
    EXPECT_EQ(globals::QuickPasteRecent, "7,3");
    globals::QuickPasteRecent = "9,7,3";
    globals::ShutDown();
    const std::string written = dir.Read("kavrel.ini");
    EXPECT_NE(written.find("QuickPasteShortcut=\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("QuickPasteRecent=9,7,3\r\n"), std::string::npos) << written;

    dir.Write("kavrel.ini", "[Main]\r\n");
    globals::ResetSettings();
    globals::StartUp(dir.Path() + "kavrel");
    EXPECT_EQ(globals::QuickPasteShortcut, "Ctrl+Alt+Space");
    EXPECT_EQ(globals::QuickPasteKeys, "Ctrl+V");
}

// SaveSettings only updates a file that exists and reports false otherwise. In the portable layout
// settings therefore persist only if someone has put the file there; in the installed one StartUp
// makes it.
TEST_F(Globals, SettingsFileIsNeverCreated) {
    EXPECT_FALSE(globals::SaveSettings(dir.Path() + "kavrel.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "kavrel.ini"));
}

TEST_F(Globals, UnwritableSettingsFileReportsFailure) {
    // A folder in place of the file cannot be written as one.
    std::filesystem::create_directories(dir.Path() + "kavrel.ini");
    // The path exists this time, so the result has to come from the failed write and not from a
    // missing file.
    EXPECT_FALSE(globals::SaveSettings(dir.Path() + "kavrel.ini"));
}

struct FontSizeCase {
    const char* stored;
    int expected;
};

// The range is 6 to 72, both included. A size outside it is not moved to the nearest bound: 73
// becomes 10, not 72. 0xFFFFFFFF reads as -1 and so becomes 10 too.
TEST_F(Globals, FontSizeOutsideItsRangeReadsAsTheDefaultAndIsWrittenBackSo) {
    const FontSizeCase cases[] = {
        {"6", 6},    {"72", 72},   {"5", 10},          {"73", 10},   {"0", 10},
        {"-12", 10}, {"1000", 10}, {"2147483647", 10}, {"0x0C", 12}, {"0xFFFFFFFF", 10},
    };
    for (const auto& c : cases) {
        dir.Write("kavrel.ini", std::string("[Main]\r\nFontSize=") + c.stored + "\r\n");
        globals::ResetSettings();
        globals::StartUp(dir.Path() + "kavrel");
        EXPECT_EQ(globals::FontSize, c.expected) << c.stored;
        globals::ShutDown();
        // The line end belongs to the search: without it "FontSize=10" would also be found in an
        // unchanged "FontSize=1000".
        EXPECT_NE(dir.Read("kavrel.ini").find("FontSize=" + std::to_string(c.expected) + "\r\n"),
                  std::string::npos)
            << c.stored;
    }
}

// A disk that fills up while the settings are written: the file size limit of the process
// stands in for it (the write beyond it fails as on a full disk).
TEST_F(Globals, FailedWriteLeavesTheOldSettingsFileWhole) {
    const std::string old = "[Main]\r\nFontSize=12\r\n; " + std::string(100, 'n') + "\r\n";
    dir.Write("kavrel.ini", old);
    TIniFile ini(dir.Path() + "kavrel.ini");
    // Makes the new text longer than the limit of 1024 bytes set below, while the old one stays
    // well under it.
    ini.WriteString("Main", "Long", std::string(4096, 'x'));

    struct sigaction ignore = {}, saved;
    ignore.sa_handler = SIG_IGN;
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead.
    sigaction(SIGXFSZ, &ignore, &saved);
    rlimit limit, savedLimit;
    getrlimit(RLIMIT_FSIZE, &savedLimit);
    limit = savedLimit;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    limit.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool written = ini.UpdateFile();
    // Restored before any check, because the limit holds for everything the process writes,
    // including a test report.
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    sigaction(SIGXFSZ, &saved, nullptr);

    EXPECT_FALSE(written);
    EXPECT_EQ(dir.Read("kavrel.ini"), old);
    // Nothing of the attempt is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
    // Within the limit the same file is replaced as a whole.
    EXPECT_TRUE(ini.UpdateFile());
    // The full 4096 characters are written, but ReadString cuts what it returns to 2047.
    EXPECT_EQ(TIniFile(dir.Path() + "kavrel.ini").ReadString("Main", "Long", "").size(), 2047u);
}

// An expected value of nullptr means that the address comes back unchanged; otherwise the
// lower-case product ID is added to the text given.
struct LinkCase {
    const char* address;
    const char* expected;
};

// The parameters are joined with "?" or, if the address already has one, with "&". An address
// containing "r1=" is left alone, even outside a query, and so is one with "&r2="; "?r2=" directly
// after the question mark does not prevent the addition.
TEST_F(Globals, MakeProductLink) {
    // Set directly, without a file. The mixed case shows that Cyrillic letters are lowered too.
    globals::ID = W("ДиР");
    const std::string id = W("дир");
    const LinkCase cases[] = {
        {"news", "news?r1=product&r2="}, {"news?a=1", "news?a=1&r1=product&r2="},
        {"", "?r1=product&r2="},         {"site/r1=x", nullptr},
        {"site?a=1&r2=5", nullptr},      {"site?r2=5", "site?r2=5&r1=product&r2="},
    };
    for (const auto& c : cases) {
        const std::string expected = c.expected ? std::string(c.expected) + id : c.address;
        EXPECT_EQ(globals::MakeProductLink(c.address), expected) << c.address;
    }
}

// Each nth separator is replaced by a line break and the others stay. With n = 2, "a b c d" breaks
// at its second blank. Text without a separator is returned as it is, even for n = 1.
TEST(BreakAtEveryNth, Cases) {
    EXPECT_EQ(globals::BreakAtEveryNth("a b c d", 2, ' '), "a b\r\nc d");
    EXPECT_EQ(globals::BreakAtEveryNth("", 7, ' '), "");
    EXPECT_EQ(globals::BreakAtEveryNth("one", 1, ' '), "one");
    std::string fifteen;
    for (int i = 1; i <= 15; ++i)
        fifteen += (i > 1 ? " w" : "w") + std::to_string(i);
    // Fifteen words have fourteen blanks; the 7th and the 14th become line breaks, which leaves
    // the last word alone on its line.
    EXPECT_EQ(globals::BreakAtEveryNth(fifteen, 7, ' '),
              "w1 w2 w3 w4 w5 w6 w7\r\nw8 w9 w10 w11 w12 w13 w14\r\nw15");
}
