#pragma once
// What the bin and move tests share: a fresh database, a picture of every stored row, the
// children of a folder as the window lists them, and a way to make a write fail for real.
#include "TestDatabase.h"
#include "codec/Codec.h"
#include "uDBDirectory.h"
#include "uDBDirectoryBin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::string W(const char* utf8) {
    return std::string(utf8);
}

// F (folder)             top, 0
//   A (folder)           100
//     B (folder)         100
//       C (entry)        100, with a two-line description and flags
//       D (entry)        200
//     E (entry)          200
//   X (folder)           200
//   Y (entry)            300
// G (folder)             top, 100
struct Tree {
    int F, A, B, C, D, E, X, Y, G;
};

// Public, so that the tables of cases can prepare a database.
class BinFixture : public ::testing::Test {
public:
    TestDatabase db;

    Tree Build() {
        Tree t{};
        t.F = db.AddRecord(0, "F", true, 0);
        t.A = db.AddRecord(t.F, "A", true, 100, W("папка А"), 3);
        t.B = db.AddRecord(t.A, "B", true, 100);
        t.C = db.AddRecord(t.B, "C", false, 100, "line 1\r\nline 2", 5);
        t.D = db.AddRecord(t.B, "D", false, 200);
        t.E = db.AddRecord(t.A, "E", false, 200);
        t.X = db.AddRecord(t.F, "X", true, 200);
        t.Y = db.AddRecord(t.F, "Y", false, 300);
        t.G = db.AddRecord(0, "G", true, 100);
        return t;
    }

    // Runs a SELECT and gives each row as its fields joined by "|".
    std::vector<std::string> Rows(const std::string& sql, int param = 0) {
        return db.Rows(sql, param);
    }

    // Every stored row with every column, Ids included, and the bin's notes.
    std::vector<std::string> Snapshot() {
        std::vector<std::string> rows =
            Rows("SELECT idd, id_parent, order_position, title, description, kind, flags "
                 "FROM directory ORDER BY idd");
        if (BinTableExists())
            for (const std::string& note :
                 Rows("SELECT idd, former_parent, former_position FROM directory_bin ORDER BY idd"))
                rows.push_back("bin:" + note);
        return rows;
    }

    bool BinTableExists() {
        return db.QueryInt("SELECT COUNT(*) FROM rdb$relations "
                           "WHERE rdb$relation_name = 'DIRECTORY_BIN'") == 1;
    }

    // A folder's records as the window orders them, each "title:position".
    std::vector<std::string> Folder(int id) {
        return Rows("SELECT title, order_position FROM directory WHERE id_parent = :p "
                    "ORDER BY kind DESC, order_position",
                    id);
    }

    int Parent(int id) {
        return db.QueryInt("SELECT id_parent FROM directory WHERE idd = " + std::to_string(id));
    }

    // Makes the engine raise on every `event` (UPDATE, DELETE, INSERT) of `table` whose row meets
    // `condition` (in trigger terms: OLD., NEW.).
    void FailWrites(const std::string& table, const std::string& event,
                    const std::string& condition) {
        db.ExecAsOwner("CREATE EXCEPTION e_test_refused 'refused by the test'");
        db.ExecAsOwner("CREATE TRIGGER t_test_refuse FOR " + table + " BEFORE " + event +
                       " AS BEGIN IF (" + condition + ") THEN EXCEPTION e_test_refused; END");
        // Whoever writes, the trigger may raise it (on a server the writer is no owner).
        db.ExecAsOwner("GRANT USAGE ON EXCEPTION e_test_refused TO TRIGGER t_test_refuse");
    }
};
