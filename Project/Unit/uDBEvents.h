#pragma once
// Change events of the directory: a trigger on the table posts DirectoryChangedEvent when a
// transaction that inserted, changed or deleted records commits, so that every copy of the
// program on the same database (a team's server) can reread what it shows.
#include "firebird/Firebird.h"
#include "uDB.h"

inline constexpr const char* DirectoryChangedEvent = "DIRECTORY_CHANGED";
// The trigger that posts it, named in deploy/DB/events.sql.
inline constexpr const char* DirectoryChangeTrigger = "DIRECTORY_CHANGED";

// Whether the database has the change trigger; false also when that cannot be read (`failure`,
// when given, then says why).
bool HasDirectoryEvents(fb::Attachment& database, TCommandFailure* failure = nullptr);
// (A file made before it gets it with the record of changes: AddDirectoryChangeLog.)
