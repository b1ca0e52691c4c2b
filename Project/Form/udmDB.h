#pragma once
// The database module: the connection to the directory's file and the shared read transaction
// that the directory window reads folders through.
#include "firebird/Firebird.h"

class TdmDB {
public:
    TdmDB();
    // Checks and opens the file at globals::DBPath; on failure the user has been told why: a
    // missing file and a file another copy of the program holds each by a message of its own, any
    // other failure by a line naming its cause with the engine's own message below it.
    bool Connect();

    fb::Attachment DB;
    // Read committed, record version, no wait, read only: the window only reads through it.
    // Started on first use, never ended while the program runs.
    fb::Transaction trDirectoryRead;
};
