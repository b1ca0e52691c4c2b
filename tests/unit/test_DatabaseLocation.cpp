#include "uDBConnection.h"

#include <gtest/gtest.h>

namespace {

struct LocationCase {
    const char* text;
    const char* host;
    int port;
    const char* path;
};

// The connection strings the settings keep, and the location each names.
const LocationCase Cases[] = {
    {"", "", 0, ""},
    {"/home/u/DB/DB.fdb", "", 0, ""},
    {"school:/var/lib/firebird/3.0/data/kavrel.fdb", "school", 0,
     "/var/lib/firebird/3.0/data/kavrel.fdb"},
    {"127.0.0.1/3051:/srv/db.fdb", "127.0.0.1", 3051, "/srv/db.fdb"},
    {"server:kavrel", "server", 0, "kavrel"},
    {"server/gds_db:kavrel", "server/gds_db", 0, "kavrel"},
};

class DatabaseLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(DatabaseLocation, ParsesAndWritesBack) {
    const LocationCase& c = GetParam();
    const TDatabaseLocation location = ParseConnectionString(c.text);
    EXPECT_EQ(location.Host, c.host);
    EXPECT_EQ(location.Port, c.port);
    EXPECT_EQ(location.Path, c.path);
    EXPECT_EQ(location.IsServer(), *c.host != '\0');
    // A local path is kept as the empty string: the local file is the program's own.
    EXPECT_EQ(ConnectionString(location), location.IsServer() ? std::string(c.text) : "");
}

INSTANTIATE_TEST_SUITE_P(Strings, DatabaseLocation, ::testing::ValuesIn(Cases));

} // namespace
