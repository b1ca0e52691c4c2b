#pragma once
// Where the directory lives, as the user names it (a server, its port, the database's path or
// alias there), and the Firebird connection string that the settings keep.
#include <string>

struct TDatabaseLocation {
    // Empty: the local file.
    std::string Host;
    // 0: the server's standard port.
    int Port = 0;
    // The database's path or alias on the server.
    std::string Path;

    bool IsServer() const { return !Host.empty(); }
};

// "host:path", "host/port:path"; empty for the local file.
std::string ConnectionString(const TDatabaseLocation& location);
// The location a connection string names: the host up to the first ':' (with "/port" split off);
// an empty string, or one without a host, is the local file.
TDatabaseLocation ParseConnectionString(const std::string& database);
