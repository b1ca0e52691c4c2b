#include "uUserDatabase.h"

#include "uGlobals.h"

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

std::string DatabaseMakerPath() {
    return globals::DataPath + "DB/create-db";
}

bool PrepareUserDatabase() {
    if (!globals::Installed || !globals::Database.empty() ||
        std::filesystem::exists(globals::DBPath))
        return true;
    return CreateDatabase(DatabaseMakerPath(), globals::DBPath, globals::DataPath + "DB/demo.sql");
}

bool CreateDatabase(const std::string& maker, const std::string& database,
                    const std::string& content) {
    // The path goes to the maker as an argument of its own: no shell ever reads it.
    std::vector<std::string> args{maker, database};
    if (!content.empty()) args.push_back(content);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (const int error = posix_spawn(&pid, maker.c_str(), nullptr, nullptr, argv.data(), environ)) {
        std::cerr << "The directory database could not be made: " << maker << " does not run ("
                  << error << ")" << std::endl;
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    const bool made = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::error_code ec;
    if (!made || !std::filesystem::exists(database, ec)) {
        std::cerr << "The directory database could not be made at " << database << std::endl;
        return false;
    }
    return true;
}
