#include "uDBBackup.h"

#include "firebird/Firebird.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* Extension = ".fbk";
// Beside each backup: how many records it holds, as the engine counted them while writing it,
// and on a line of its own why it was made (older versions wrote the count alone).
constexpr const char* RecordsExtension = ".records";
// A backup's file while it is written, and the copy of the database it is written from: never
// a backup's name, so that what a killed process leaves counts as none.
constexpr const char* PartExtension = ".part";
constexpr const char* CopyExtension = ".copy";
// What the restore writes, in the backups folder, before it takes the database's place.
constexpr const char* RestoredName = "restoring.fdb";
constexpr const char* Pattern = "dddd.dd.dd-dd.dd.dd";
constexpr size_t StampLength = 19;

// The engine's own tools (Debian's firebird3.0-utils).
constexpr const char* Gbak = "/usr/bin/gbak";
constexpr const char* NBackup = "/usr/bin/nbackup";

// The reasons as they are kept beside a backup.
constexpr std::pair<TBackupReason, const char*> ReasonKeys[] = {
    {TBackupReason::Daily, "daily"},
    {TBackupReason::BeforeEmptyingBin, "bin"},
    {TBackupReason::BeforeUndoingImport, "undo-import"},
    {TBackupReason::ByUser, "user"},
    {TBackupReason::BeforeRestore, "restore"},
    {TBackupReason::BeforeUnicode, "unicode"},
};

std::mutex& BackupLock() {
    static std::mutex lock;
    return lock;
}

std::tm Local(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

std::string Format(std::time_t t, const char* format) {
    const std::tm local = Local(t);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

std::string Stamp(std::time_t t) {
    return Format(t, "%Y.%m.%d-%H.%M.%S");
}

[[noreturn]] void Fail(const std::string& what, const std::error_code& ec) {
    throw fb::Error(what + ": " + ec.message());
}

// The record count of the directory's table in the engine's account of a backup: the last
// count it gave after it began writing the table's data.
int RecordsWritten(const std::vector<std::string>& lines) {
    int records = -1;
    bool inTable = false;
    for (const std::string& line : lines) {
        if (line.find("writing data for table ") != std::string::npos) {
            inTable = line.ends_with(" DIRECTORY");
            continue;
        }
        const auto at = line.find(" records written");
        if (!inTable || at == std::string::npos) continue;
        size_t start = at;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(line[start - 1])))
            --start;
        if (start < at) records = std::stoi(line.substr(start, at - start));
    }
    return records;
}

void Remove(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

std::string RecordsPath(const std::string& backupPath) {
    return backupPath.substr(0, backupPath.size() - 4) + RecordsExtension;
}

void ReadAccount(TDBBackupInfo& info) {
    std::ifstream in(RecordsPath(info.Path));
    int records = -1;
    if (!(in >> records)) return;
    info.Records = records;
    std::string key;
    in >> key;
    for (const auto& [reason, name] : ReasonKeys)
        if (key == name) info.Reason = reason;
}

void WriteAccount(const TDBBackupInfo& info) {
    const char* key = "";
    for (const auto& [reason, name] : ReasonKeys)
        if (reason == info.Reason) key = name;
    std::ofstream(RecordsPath(info.Path)) << info.Records << "\n" << key << "\n";
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Why a tool failed, from what it said: its lines of errors, else its last line.
std::string ToolFailure(const std::string& tool, const std::vector<std::string>& lines,
                        int status) {
    std::string reason;
    for (const std::string& line : lines) {
        const auto at = line.find("ERROR:");
        if (at == std::string::npos) continue;
        if (!reason.empty()) reason += "\n";
        reason += Trimmed(line.substr(at + 6));
    }
    for (auto it = lines.rbegin(); reason.empty() && it != lines.rend(); ++it)
        reason = Trimmed(*it);
    if (WIFSIGNALED(status))
        return tool + " was stopped by signal " + std::to_string(WTERMSIG(status)) +
               (reason.empty() ? "" : ": " + reason);
    if (reason.empty()) reason = "it ended with code " + std::to_string(WEXITSTATUS(status));
    return tool + ": " + reason;
}

// Runs one of the engine's tools in `folder` with the arguments given, no shell between, its
// standard input read from `input` (or nothing); returns what it said, line by line, and raises
// fb::Error with its reason when it fails. The tool's engine keeps its locks where this
// process's does (FIREBIRD_LOCK); a password the user gave for a server is not its business.
std::vector<std::string> RunTool(const std::string& folder, std::vector<std::string> args,
                                 const std::string& input = "/dev/null") {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ISC_PASSWORD=", 13) != 0) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw fb::Error("cannot start " + args[0] + ": " + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (started != 0) {
        close(out[0]);
        throw fb::Error("cannot start " + args[0] + ": " + std::strerror(started));
    }
    std::string said;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0)
            said.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::vector<std::string> lines;
    for (size_t start = 0; start < said.size();) {
        size_t eol = said.find('\n', start);
        if (eol == std::string::npos) eol = said.size();
        lines.push_back(said.substr(start, eol - start));
        start = eol + 1;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return lines;
    throw fb::Error(ToolFailure(fs::path(args[0]).filename().string(), lines, status));
}

void Execute(fb::Attachment& db, const std::string& sql) {
    fb::Transaction tr(&db);
    tr.Params() = {"write", "read_committed", "rec_version", "nowait"};
    tr.StartTransaction();
    {
        fb::Query q(&db, &tr);
        q.SetSQL(sql);
        q.ExecSQL();
    }
    tr.Commit();
}

// Copies the database file whole to `copy` while the engine holds its pages still: what others
// write meanwhile goes to the delta file beside it, and back into the database right after.
void CopyHeldStill(const std::string& databasePath, const std::string& copy) {
    fb::Attachment db;
    db.Open(databasePath, "SYSDBA", "");
    {
        // A program killed while it copied left the database held: it is let go first.
        fb::Transaction tr(&db);
        tr.Params() = {"read", "read_committed", "rec_version", "nowait"};
        tr.StartTransaction();
        int state = 0;
        {
            fb::Query q(&db, &tr);
            q.SetSQL("SELECT mon$backup_state AS s FROM mon$database");
            q.Open();
            state = q.Field("S").AsInteger();
        }
        tr.Commit();
        if (state != 0) Execute(db, "ALTER DATABASE END BACKUP");
    }
    Execute(db, "ALTER DATABASE BEGIN BACKUP");
    std::error_code ec;
    fs::copy_file(databasePath, copy, fs::copy_options::overwrite_existing, ec);
    Execute(db, "ALTER DATABASE END BACKUP");
    db.Close();
    if (ec) Fail("cannot copy " + databasePath, ec);
}

// What backups that never ended left behind (their process was killed): their files, and an
// account written for a backup that never took its name.
void RemoveLeftovers(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        for (const char* extension : {PartExtension, CopyExtension})
            if (name.ends_with(extension) &&
                BackupTime(name.substr(0, name.size() - std::strlen(extension))))
                Remove(entry.path().string());
        const std::string backup =
            name.substr(0, name.size() - std::strlen(RecordsExtension)) + Extension;
        if (name.ends_with(RecordsExtension) && BackupTime(backup) &&
            !fs::exists(folder + backup, ec))
            Remove(entry.path().string());
    }
}

void RemoveBackup(const std::string& backupPath) {
    Remove(backupPath);
    Remove(RecordsPath(backupPath));
}

void Prune(const std::string& databasePath, std::time_t now) {
    const std::vector<TDBBackupInfo> backups = ListBackups(databasePath);
    std::vector<std::time_t> made;
    for (const TDBBackupInfo& b : backups)
        made.push_back(b.Made);
    const std::vector<std::time_t> kept = BackupsToKeep(made, now);
    const std::set<std::time_t> keep(kept.begin(), kept.end());
    for (const TDBBackupInfo& b : backups)
        if (!keep.count(b.Made)) RemoveBackup(b.Path);
}

TDBBackupInfo MakeBackupLocked(const std::string& databasePath, std::time_t now,
                               TBackupReason reason) {
    const std::string folder = BackupFolder(databasePath);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) Fail("cannot make the folder " + folder, ec);
    RemoveLeftovers(folder);
    // A backup made within the same second keeps its name: this one takes the next second's.
    std::time_t made = now;
    while (fs::exists(folder + BackupFileName(made)))
        ++made;
    TDBBackupInfo info;
    info.Path = folder + BackupFileName(made);
    info.Made = made;
    info.Reason = reason;
    // The tools are given only names of ours inside the backups folder, whatever the path of
    // the database holds.
    const std::string name = BackupFileName(made);
    const std::string part = name + PartExtension;
    const std::string copy = name + CopyExtension;
    try {
        CopyHeldStill(databasePath, folder + copy);
        // The copy's header still says the database is held, its changes in a delta file the
        // copy has not: the fixup makes it a database of its own.
        RunTool(folder, {NBackup, "-F", copy});
        info.Records =
            RecordsWritten(RunTool(folder, {Gbak, "-b", "-v", "-user", "SYSDBA", copy, part}));
    } catch (...) {
        Remove(folder + copy);
        Remove(folder + part);
        throw;
    }
    Remove(folder + copy);
    // Written before the backup takes its name, so that a backup never lists without its reason.
    WriteAccount(info);
    fs::rename(folder + part, info.Path, ec);
    if (ec) {
        Remove(folder + part);
        Remove(RecordsPath(info.Path));
        Fail("cannot name the backup " + info.Path, ec);
    }
    info.Size = fs::file_size(info.Path, ec);
    Prune(databasePath, now);
    return info;
}

// Restores a backup into a new file at `target` (a file of the backups folder) and makes sure
// the directory can be read there. The tool reads the backup from its standard input: its
// path is never an argument the tool could read as something else.
void RestoreInto(const std::string& backupPath, const std::string& target) {
    Remove(target);
    if (!fs::is_regular_file(backupPath)) throw fb::Error("there is no backup " + backupPath);
    try {
        const fs::path restored(target);
        const std::vector<std::string> lines =
            RunTool(restored.parent_path().string(),
                    {Gbak, "-c", "-v", "-user", "SYSDBA", "stdin", restored.filename().string()},
                    backupPath);
        // A backup cut short may end the restore early with a line of the account alone, and
        // leave a database that holds only part of the data.
        const bool finished = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("finishing, closing, and going home") != std::string::npos;
        });
        if (!finished) throw fb::Error("the restore ended before its end");
        fb::Attachment db;
        db.Open(target, "", "");
        fb::Transaction tr(&db);
        tr.Params() = {"read", "read_committed", "rec_version", "nowait"};
        tr.StartTransaction();
        {
            fb::Query q(&db, &tr);
            q.SetSQL("SELECT COUNT(*) FROM directory");
            q.Open();
        }
        tr.Commit();
        db.Close();
    } catch (...) {
        Remove(target);
        throw;
    }
}

std::string RestoredPath(const std::string& databasePath) {
    return BackupFolder(databasePath) + RestoredName;
}

} // namespace

std::string BackupFolder(const std::string& databasePath) {
    return fs::path(databasePath).parent_path().string() + "/Backups/";
}

std::string BackupFileName(std::time_t made) {
    return Stamp(made) + Extension;
}

std::string BackupTimeText(std::time_t made) {
    return Format(made, "%d.%m.%Y %H:%M:%S");
}

std::optional<std::time_t> BackupTime(const std::string& fileName) {
    if (fileName.size() != StampLength + 4 || !fileName.ends_with(Extension)) return {};
    for (size_t i = 0; i < StampLength; ++i)
        if (Pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(fileName[i]))
                              : fileName[i] != Pattern[i])
            return {};
    std::tm t{};
    t.tm_year = std::stoi(fileName.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(fileName.substr(5, 2)) - 1;
    t.tm_mday = std::stoi(fileName.substr(8, 2));
    t.tm_hour = std::stoi(fileName.substr(11, 2));
    t.tm_min = std::stoi(fileName.substr(14, 2));
    t.tm_sec = std::stoi(fileName.substr(17, 2));
    t.tm_isdst = -1;
    const std::tm asked = t;
    const std::time_t made = std::mktime(&t);
    // A date that does not exist (the 31st of April) is no backup's name.
    if (made == -1 || t.tm_mday != asked.tm_mday || t.tm_mon != asked.tm_mon) return {};
    return made;
}

std::vector<std::time_t> BackupsToKeep(const std::vector<std::time_t>& made, std::time_t now) {
    // The newest backup of each day and of each (ISO) week, the newest days and weeks first.
    std::map<std::string, std::time_t, std::greater<>> days;
    std::map<std::string, std::time_t, std::greater<>> weeks;
    for (const std::time_t t : made) {
        for (auto [period, key] : {std::pair{&days, Format(t, "%Y%m%d")},
                                   std::pair{&weeks, Format(t, "%G%V")}}) {
            auto [it, added] = period->emplace(key, t);
            if (!added) it->second = std::max(it->second, t);
        }
    }
    std::set<std::time_t> keep;
    for (auto [period, count] : {std::pair{&days, KeptDailyBackups},
                                 std::pair{&weeks, KeptWeeklyBackups}}) {
        for (auto it = period->begin(); it != period->end() && count > 0; ++it, --count)
            keep.insert(it->second);
    }
    // A backup of today may be the one a restore was just made from: the day is not over.
    const std::string today = Format(now, "%Y%m%d");
    std::vector<std::time_t> kept;
    for (const std::time_t t : made)
        if (keep.count(t) || Format(t, "%Y%m%d") == today) kept.push_back(t);
    return kept;
}

std::vector<TDBBackupInfo> ListBackups(const std::string& databasePath) {
    std::vector<TDBBackupInfo> backups;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(BackupFolder(databasePath), ec)) {
        const std::string name = entry.path().filename().string();
        const std::optional<std::time_t> made = BackupTime(name);
        if (!made || !entry.is_regular_file(ec)) continue;
        TDBBackupInfo info;
        info.Path = entry.path().string();
        info.Made = *made;
        info.Size = entry.file_size(ec);
        ReadAccount(info);
        backups.push_back(info);
    }
    std::sort(backups.begin(), backups.end(),
              [](const TDBBackupInfo& a, const TDBBackupInfo& b) { return a.Made > b.Made; });
    return backups;
}

bool BackupDue(const std::string& databasePath, std::time_t now) {
    const std::string today = Format(now, "%Y%m%d");
    for (const TDBBackupInfo& b : ListBackups(databasePath))
        if (Format(b.Made, "%Y%m%d") == today) return false;
    return true;
}

TDBBackupInfo MakeBackup(const std::string& databasePath, std::time_t now, TBackupReason reason) {
    const std::lock_guard lock(BackupLock());
    return MakeBackupLocked(databasePath, now, reason);
}

std::string PrepareRestore(const std::string& backupPath, const std::string& databasePath) {
    const std::lock_guard lock(BackupLock());
    MakeBackupLocked(databasePath, std::time(nullptr), TBackupReason::BeforeRestore);
    const std::string restored = RestoredPath(databasePath);
    RestoreInto(backupPath, restored);
    return restored;
}

std::string PrepareCopy(const std::string& databasePath, TBackupReason reason) {
    const std::lock_guard lock(BackupLock());
    const TDBBackupInfo backup = MakeBackupLocked(databasePath, std::time(nullptr), reason);
    const std::string copy = RestoredPath(databasePath);
    RestoreInto(backup.Path, copy);
    return copy;
}

void ReplaceDatabase(const std::string& restoredPath, const std::string& databasePath) {
    const std::lock_guard lock(BackupLock());
    std::error_code ec;
    fs::rename(restoredPath, databasePath, ec);
    if (ec) {
        Remove(restoredPath);
        Fail("cannot put the restored file in place of " + databasePath, ec);
    }
}

TDBBackupInfo RestoreNewestBackup(const std::string& databasePath) {
    const std::lock_guard lock(BackupLock());
    const std::vector<TDBBackupInfo> backups = ListBackups(databasePath);
    if (backups.empty()) throw fb::Error("there is no backup in " + BackupFolder(databasePath));
    const std::string restored = RestoredPath(databasePath);
    std::string reason;
    for (const TDBBackupInfo& backup : backups) {
        try {
            RestoreInto(backup.Path, restored);
        } catch (const fb::Error& e) {
            reason = e.what();
            continue;
        }
        std::error_code ec;
        const std::string kept =
            BackupFolder(databasePath) + Stamp(std::time(nullptr)) + "-damaged.fdb";
        if (fs::exists(databasePath, ec)) {
            fs::rename(databasePath, kept, ec);
            if (ec) {
                Remove(restored);
                Fail("cannot move the unusable file aside", ec);
            }
        }
        fs::rename(restored, databasePath, ec);
        if (ec) {
            // The unusable file goes back where it was: nothing has changed.
            std::error_code back;
            fs::rename(kept, databasePath, back);
            Remove(restored);
            Fail("cannot put the restored file in place of " + databasePath, ec);
        }
        return backup;
    }
    throw fb::Error("no backup could be restored: " + reason);
}
