// Settings written back into a file the user may write, in a folder he may not.
#include "ini/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the key through TIniFile as a user without the right to create files in the folder: as
// root (who may create anything) the write runs in a child that has become `nobody`. True when
// UpdateFile reported success.
bool WriteAsUserOfReadOnlyFolder(const std::string& folder, const std::string& path) {
    const auto write = [&] {
        TIniFile ini(path);
        ini.WriteInteger("Main", "FontSize", 14);
        return ini.UpdateFile();
    };
    if (geteuid() != 0) {
        chmod(folder.c_str(), 0555);
        const bool written = write();
        chmod(folder.c_str(), 0755);
        return written;
    }
    constexpr uid_t nobody = 65534;
    if (chown(folder.c_str(), nobody, nobody) != 0 || chown(path.c_str(), nobody, nobody) != 0)
        return false;
    chmod(folder.c_str(), 0555);
    const pid_t child = fork();
    if (child == 0) {
        const bool dropped = setgid(nobody) == 0 && setuid(nobody) == 0;
        // Only a child that cannot create files there shows the case.
        const bool folderClosed = access(folder.c_str(), W_OK) != 0;
        _exit(dropped && folderClosed && write() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(folder.c_str(), 0755);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(IniFile, SettingsInAReadOnlyFolderAreWrittenInPlace) {
    char name[] = "/tmp/kavrel-ini-XXXXXX";
    const std::string folder = mkdtemp(name);
    const std::string path = folder + "/kavrel.ini";
    std::ofstream(path, std::ios::binary) << "[Main]\r\n";
    chmod(folder.c_str(), 0755);
    chmod(path.c_str(), 0666);
    EXPECT_TRUE(WriteAsUserOfReadOnlyFolder(folder, path));
    EXPECT_EQ(ReadAll(path), "[Main]\r\nFontSize=14\r\n");
    std::filesystem::remove_all(folder);
}

// The file keeps Windows-1251, as every copy of the program reads it; the program reads and
// writes UTF-8, section and key names in any letter case.
TEST(IniFile, Windows1251OnDiskUtf8InTheProgram) {
    const std::string folder = std::filesystem::temp_directory_path() / "kavrel-ini-1251";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/kavrel.ini";
    // "[Главная]", "Папка=Ёлка «№ 5»" in Windows-1251.
    std::ofstream(path, std::ios::binary)
        << "[\xC3\xEB\xE0\xE2\xED\xE0\xFF]\r\n\xCF\xE0\xEF\xEA\xE0=\xA8\xEB\xEA\xE0 \xAB\xB9 "
           "5\xBB\r\n";
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("ГЛАВНАЯ", "папка", ""), "Ёлка «№ 5»");
    ini.WriteString("Главная", "Тема", "Ёж");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadAll(path),
              "[\xC3\xEB\xE0\xE2\xED\xE0\xFF]\r\n\xCF\xE0\xEF\xEA\xE0=\xA8\xEB\xEA\xE0 "
              "\xAB\xB9 5\xBB\r\n\xD2\xE5\xEC\xE0=\xA8\xE6\r\n");
    std::filesystem::remove_all(folder);
}
