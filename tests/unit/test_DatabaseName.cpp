/*
 * A table of names checks that fb::IsRemoteDatabase reports a server's database as remote and a
 * local path as not, even when an absolute path holds a colon, as /folder:with/colon.fdb does.
 */
#include "firebird/Firebird.h"

#include <gtest/gtest.h>

struct NameCase {
    const char* name;
    bool remote;
};

TEST(DatabaseName, ServerNamesAreToldFromFilesOfThisMachine) {
    const NameCase cases[] = {
        {"/home/user/kavrel/Project/DB/DB.fdb", false},
        {"/folder:with/colon.fdb", false},
        {"DB/DB.fdb", false},
        {"DB.fdb", false},
        {"", false},
        {"server:/data/DB.fdb", true},
        {"127.0.0.1/3051:/data/DB.fdb", true},
        {"server/3050:directory", true},
        {"inet://server/data/DB.fdb", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fb::IsRemoteDatabase(c.name), c.remote) << c.name;
}
