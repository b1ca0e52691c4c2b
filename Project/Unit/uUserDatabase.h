#pragma once
// Each user's own directory in the installed layout: made on their first start from the shipped
// database scripts with the demo content, as the run command makes a deployment's, with no
// rights beyond the user's own.
#include <string>

// The shipped maker of directory databases (scripts/create-db.sh, installed beside the database
// scripts it runs).
std::string DatabaseMakerPath();

// Makes the local database file (DBPath) when the installed layout's program has none and the
// settings name no server; true when nothing was needed or the file was made. A failure is told
// on the error stream; the connection then reports the file as missing.
bool PrepareUserDatabase();

// Runs the maker for `database` with `content` (a script of records, or empty), without a shell;
// true when it succeeded and the file exists.
bool CreateDatabase(const std::string& maker, const std::string& database,
                    const std::string& content);
