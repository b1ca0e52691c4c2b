#pragma once
// The engine's own backup, run through its service manager: the embedded engine's for a file of
// this machine, inside this process (the program's backups run the engine's tools in processes
// of their own instead, see uDBBackup.h). The engine reads the database inside a snapshot
// transaction of its own while others go on working. Failures are raised as fb::Error with the
// engine's message.
#include "Firebird.h"

#include <string>
#include <vector>

namespace fb {

// Writes a backup of the database file `database` into `backupFile` (replaced when it exists).
// Returns the engine's account of the run, one line each (what it wrote, table by table).
std::vector<std::string> BackupDatabase(const std::string& database,
                                        const std::string& backupFile);

} // namespace fb
