/*
 * A table of statements checks that fb::RewriteNamedParams puts a question mark for each named
 * parameter and lists the names in upper case, in order of appearance. A repeated name is listed
 * again, so entry n belongs to mark n.
 */
#include "firebird/Firebird.h"

#include <gtest/gtest.h>

struct RewriteCase {
    const char* sql;
    const char* rewritten;
    std::vector<std::string> names;
};

TEST(RewriteNamedParams, Table) {
    // A colon counts only outside quotes and comments and directly before a name, so ": y" stays.
    // The doubled quote in 'it''s :no' does not end the literal.
    const RewriteCase cases[] = {
        {"SELECT 1", "SELECT 1", {}},
        {"UPDATE t SET a = :a WHERE id = :Id", "UPDATE t SET a = ? WHERE id = ?", {"A", "ID"}},
        {"x = :p OR y = :p", "x = ? OR y = ?", {"P", "P"}},
        {"SELECT ':no' FROM t WHERE a = :yes", "SELECT ':no' FROM t WHERE a = ?", {"YES"}},
        {"SELECT 'it''s :no' || :a", "SELECT 'it''s :no' || ?", {"A"}},
        {"SELECT \":no\" FROM t", "SELECT \":no\" FROM t", {}},
        {"SELECT a -- :no\nFROM t WHERE b=:b", "SELECT a -- :no\nFROM t WHERE b=?", {"B"}},
        {"SELECT /* :no */ :b_1$", "SELECT /* :no */ ?", {"B_1$"}},
        {"SELECT a, ': ' FROM t WHERE x = : y", "SELECT a, ': ' FROM t WHERE x = : y", {}},
        {"VALUES (:idd,:id_parent)", "VALUES (?,?)", {"IDD", "ID_PARENT"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        EXPECT_EQ(fb::RewriteNamedParams(c.sql, names), c.rewritten) << c.sql;
        EXPECT_EQ(names, c.names) << c.sql;
    }
}
