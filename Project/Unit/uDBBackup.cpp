#include "uDBBackup.h"

#include "firebird/Firebird.h"
#include "firebird/Services.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr const char* Extension = ".fbk";
// Beside each backup: how many records it holds, as the engine counted them while writing it.
constexpr const char* RecordsExtension = ".records";
constexpr const char* Pattern = "dddd.dd.dd-dd.dd.dd";
constexpr size_t StampLength = 19;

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

int ReadRecords(const std::string& backupPath) {
    std::ifstream in(backupPath.substr(0, backupPath.size() - 4) + RecordsExtension);
    int records = -1;
    return in >> records ? records : -1;
}

void Remove(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

void RemoveBackup(const std::string& backupPath) {
    Remove(backupPath);
    Remove(backupPath.substr(0, backupPath.size() - 4) + RecordsExtension);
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

TDBBackupInfo MakeBackupLocked(const std::string& databasePath, std::time_t now) {
    const std::string folder = BackupFolder(databasePath);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) Fail("cannot make the folder " + folder, ec);
    // A backup made within the same second keeps its name: this one takes the next second's.
    std::time_t made = now;
    while (fs::exists(folder + BackupFileName(made)))
        ++made;
    TDBBackupInfo info;
    info.Path = folder + BackupFileName(made);
    info.Made = made;
    // Only a finished backup carries a backup's name.
    const std::string part = info.Path + ".part";
    try {
        info.Records = RecordsWritten(fb::BackupDatabase(databasePath, part));
    } catch (...) {
        Remove(part);
        throw;
    }
    fs::rename(part, info.Path, ec);
    if (ec) {
        Remove(part);
        Fail("cannot name the backup " + info.Path, ec);
    }
    info.Size = fs::file_size(info.Path, ec);
    std::ofstream(folder + Stamp(made) + RecordsExtension) << info.Records << "\n";
    Prune(databasePath, now);
    return info;
}

// Restores a backup into a new file at `target` and makes sure the directory can be read there.
void RestoreInto(const std::string& backupPath, const std::string& target) {
    Remove(target);
    try {
        fb::RestoreDatabase(backupPath, target);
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
    return databasePath + ".restoring";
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
        info.Records = ReadRecords(info.Path);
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

TDBBackupInfo MakeBackup(const std::string& databasePath, std::time_t now) {
    const std::lock_guard lock(BackupLock());
    return MakeBackupLocked(databasePath, now);
}

std::string PrepareRestore(const std::string& backupPath, const std::string& databasePath) {
    const std::lock_guard lock(BackupLock());
    MakeBackupLocked(databasePath, std::time(nullptr));
    const std::string restored = RestoredPath(databasePath);
    RestoreInto(backupPath, restored);
    return restored;
}

std::string PrepareCopy(const std::string& databasePath) {
    const std::lock_guard lock(BackupLock());
    const TDBBackupInfo backup = MakeBackupLocked(databasePath, std::time(nullptr));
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
