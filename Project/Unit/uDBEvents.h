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
// Creates the trigger on a file made before it existed, in a transaction of its own. Fails when
// it could not be made (a user without rights on the table's structure).
TDBResult AddDirectoryEvents(fb::Attachment& database);
