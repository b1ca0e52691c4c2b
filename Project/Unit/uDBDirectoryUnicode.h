#pragma once
// Converting a directory made before Unicode, whose text columns hold Windows-1251 only, into
// one that holds every character. The title and description columns are replaced by UTF8 ones
// in two transactions: the first adds the new columns (a conversion stopped after it leaves the
// directory working as it was, beside two empty columns the next conversion reuses); the second
// copies every record's texts into them, drops the old columns and gives the new ones their
// names and places, all at once. Ids, positions, kinds, flags and the bin's notes are other
// columns and tables: they stay as they are. scripts/server-db.sh runs the same statements.
#include "firebird/Firebird.h"

#include <string>
#include <vector>

// The statements of the two steps, in their order; every statement of a step runs in one
// transaction. The columns' places come from the table as it is.
std::vector<std::vector<std::string>> UnicodeConversionSteps(fb::Attachment& database);
// Converts the directory open on `database`, which no other connection may use meanwhile.
// Raises fb::Error with the engine's reason; a failed step changes nothing.
void ConvertDirectoryToUnicode(fb::Attachment& database);

// For the user: what a conversion means to copies of the program made before it.
std::string UnicodeConversionDoneMessage();
