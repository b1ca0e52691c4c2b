// What the program's users may do on a server database made by scripts/server-db.sh: the rights
// come from the role alone, and they cover the directory's records and nothing of its structure.
#include "TestDatabase.h"
#include "uDB.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Whether the statement runs and commits on the connection.
bool Allowed(fb::Attachment& db, const std::string& sql) {
    fb::Transaction tr(&db);
    tr.Params() = WriteTransactionParams();
    fb::Query q(&db, &tr);
    try {
        q.SetSQL(sql);
        tr.StartTransaction();
        if (sql.rfind("SELECT", 0) == 0)
            q.Open();
        else
            q.ExecSQL();
        q.Close();
        tr.Commit();
        return true;
    } catch (const fb::Error&) {
        return false;
    }
}

} // namespace

TEST(ServerRights, TheRoleGivesTheRecordsAndNothingMore) {
    if (!TestDatabase::OnServer())
        GTEST_SKIP() << "users, roles and rights are checked on the server";
    TestDatabase db;
    db.AddRecord(0, "a", true, 0);

    fb::Attachment withoutRole;
    withoutRole.Open(db.Address(), std::getenv("KAVREL_TEST_USER"),
                     std::getenv("KAVREL_TEST_PASSWORD"), "UTF8");

    struct Case {
        const char* sql;
        bool withRole;
        bool withoutRole;
    };
    const Case cases[] = {
        {"SELECT * FROM directory", true, false},
        {"SELECT GEN_ID(gen_directory_id, 1) FROM rdb$database", true, false},
        {"INSERT INTO directory (idd, id_parent, title) VALUES (100, 0, 'b')", true, false},
        {"UPDATE directory SET title = 'c' WHERE idd = 100", true, false},
        {"DELETE FROM directory WHERE idd = 100", true, false},
        {"INSERT INTO directory_bin (idd, former_parent, deleted_at) VALUES (1, 0, 'NOW')", true,
         false},
        {"SELECT idd, former_parent FROM directory_bin", true, false},
        // The record of changes: read and pruned by the copies, written by the triggers alone.
        {"SELECT idd, tx FROM directory_changes", true, false},
        {"DELETE FROM directory_changes WHERE tx < 0", true, false},
        {"INSERT INTO directory_changes (change_id, tx, conn, idd) VALUES (0, 0, 0, 0)", false,
         false},
        {"UPDATE directory_changes SET idd = 0", false, false},
        {"SELECT pruned_max FROM directory_changes_pruned", true, false},
        {"UPDATE directory_changes_pruned SET next_at = next_at", true, false},
        {"DROP TABLE directory_changes", false, false},
        {"ALTER TABLE directory ADD note INTEGER", false, false},
        {"DROP TRIGGER directory_changed", false, false},
        {"ALTER SEQUENCE gen_directory_id RESTART WITH 0", false, false},
        {"DROP TABLE directory", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Allowed(db.DB(), c.sql), c.withRole);
        EXPECT_EQ(Allowed(withoutRole, c.sql), c.withoutRole);
    }
    EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM directory"), 1);
}
