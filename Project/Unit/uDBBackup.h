#pragma once
// Backups of the local directory file, made by the engine's own backup tool (gbak) while the
// program works: one file per backup in the folder "Backups/" beside the database, named by the
// local date and time it was made ("yyyy.mm.dd-hh.nn.ss.fbk"). The newest backup of each of the
// latest KeptDailyBackups days and of each of the latest KeptWeeklyBackups weeks is kept, and
// every backup of the current day; the rest go when a backup is made. A database on a server is
// backed up by its administrator, not by the program.
//
// The tools run as processes of their own, so that the memory a backup or a restore of a large
// directory takes goes back with them instead of staying with the program's engine. The embedded
// engine lets one process at a time have a file, so a backup holds the database's pages still
// for a moment (the engine's backup lock: changes go to a delta file meanwhile), copies the file,
// lets it go on, and has the tool back up the copy.
//
// Backups and restores of one process run one at a time: a restore waits for a backup that runs
// in the background, so that neither reads a file the other replaces.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

constexpr int KeptDailyBackups = 7;
constexpr int KeptWeeklyBackups = 4;

// Why a backup was made. Kept beside it; a backup made by an older version tells none.
enum class TBackupReason {
    Unknown,
    Daily,
    BeforeEmptyingBin,
    BeforeUndoingImport,
    ByUser,
    BeforeRestore,
    BeforeUnicode
};

struct TDBBackupInfo {
    // The backup file.
    std::string Path;
    // When it was made (local time, from its name).
    std::time_t Made = 0;
    std::uintmax_t Size = 0;
    // Records of the directory it holds (the bin's included); -1 when not known.
    int Records = -1;
    TBackupReason Reason = TBackupReason::Unknown;
};

// The folder of the backups of a database file, ending with "/".
std::string BackupFolder(const std::string& databasePath);
// "yyyy.mm.dd-hh.nn.ss.fbk" for a local time.
std::string BackupFileName(std::time_t made);
// The time a backup's file name tells; none for a name that is not a backup's.
std::optional<std::time_t> BackupTime(const std::string& fileName);

// "dd.mm.yyyy hh:nn:ss": when a backup was made, as the user reads it.
std::string BackupTimeText(std::time_t made);

// Of backups made at `made`, those that stay at `now` (in the order given).
std::vector<std::time_t> BackupsToKeep(const std::vector<std::time_t>& made, std::time_t now);

// The backups of the database, newest first.
std::vector<TDBBackupInfo> ListBackups(const std::string& databasePath);
// Whether the database has no backup made on the day of `now` yet.
bool BackupDue(const std::string& databasePath, std::time_t now);

// Backs the database up now and removes the backups no longer kept. Raises fb::Error with the
// reason when no backup could be made; a half-written one is removed, and one left by a process
// killed while it made a backup counts as none (it goes at the next backup).
TDBBackupInfo MakeBackup(const std::string& databasePath, std::time_t now = std::time(nullptr),
                         TBackupReason reason = TBackupReason::ByUser);

// A restore of an open database in two steps, so that its connections go only for the moment
// the file is replaced: PrepareRestore backs up the current file (a backup that fails stops
// the restore) and restores the chosen backup into a file beside the database, whose path it
// returns; once every connection to the database is closed, ReplaceDatabase puts that file in
// the database's place. Both raise fb::Error with the reason; the database stays as it was.
std::string PrepareRestore(const std::string& backupPath, const std::string& databasePath);
void ReplaceDatabase(const std::string& restoredPath, const std::string& databasePath);
// A copy of the database to change whole before it takes the database's place: backs the
// database up for `reason` (the backup is kept as any other) and restores that backup beside
// it, returning the copy's path for ReplaceDatabase. Raises fb::Error with the reason; nothing
// is left of a copy that failed.
std::string PrepareCopy(const std::string& databasePath, TBackupReason reason);

// For a database that cannot be opened: restores the newest backup that restores and opens in
// its place, keeping the unusable file in the backups folder ("...damaged.fdb"). Returns the
// backup used; raises fb::Error when none could be restored (the file stays where it was).
TDBBackupInfo RestoreNewestBackup(const std::string& databasePath);
