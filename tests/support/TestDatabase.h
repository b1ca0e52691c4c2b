#pragma once
// A fresh directory database for one test: made from the deployment's DDL script in a temporary
// folder, opened and made the commands' database. Removed with the object.
//
// With KAVREL_TEST_ON_SERVER=1 the database lives on the private Firebird server that
// tests/support/firebird-server.sh started (its settings come from the environment it exports):
// made there by scripts/server-db.sh and opened through the server as the test user with the
// program's role, never as SYSDBA. Otherwise the embedded engine opens the file directly.
#include "firebird/Firebird.h"

#include <memory>
#include <string>
#include <vector>

// Which script makes the database: today's, or one of the scripts before Unicode (text columns of
// WIN1251), whose files the program still opens. An older file is readied as the program
// readies every file it opens (PrepareDirectoryDatabase).
enum class TestDdl { Today, BeforeUnicode, Oldest };

class TestDatabase {
public:
    explicit TestDatabase(TestDdl ddl = TestDdl::Today);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& Folder() const { return FFolder; }
    const std::string& Path() const { return FPath; }
    // What a connection opens: the path, or "host/port:path" on the server.
    const std::string& Address() const { return FAddress; }
    fb::Attachment& DB() { return *FDB; }
    // Opens a connection to the same database as the test's own one is opened (or with another
    // character set of the connection, as an older copy of the program opens it).
    void Open(fb::Attachment& db, const std::string& charset = "UTF8") const;
    // Opens one as the database's owner, who may change its structure.
    void OpenAsOwner(fb::Attachment& db) const;
    std::unique_ptr<fb::Attachment> Connect() const;

    // Runs one statement in a transaction of its own and commits it.
    void ExecSQL(const std::string& sql);
    // The same as the database's owner, for changes of its structure that the program's own
    // rights do not allow (on the server, through a connection of its own).
    void ExecAsOwner(const std::string& sql);
    // The first field of the first row of a SELECT, as an integer (0 without rows).
    int QueryInt(const std::string& sql);
    // Every row of a SELECT as its fields, each followed by "|"; a parameter :p takes `param`.
    std::vector<std::string> Rows(const std::string& sql, int param = 0);
    // Adds a row and returns its Id (drawn from the generator).
    int AddRecord(int parentId, const std::string& title, bool isFolder, int orderPosition,
                  const std::string& description = "", int flags = 0);

    // Adds folders with Ids 1 to `depth`, each inside the one before, titled "L" and its Id;
    // the generator goes on after them.
    void AddChain(int depth);

    // Every row of a SELECT on any connection, as Rows gives them.
    static std::vector<std::string> Rows(fb::Attachment& db, const std::string& sql, int param = 0);

    // Makes a database file from the DDL script at `path`; false when that failed.
    static bool Create(const std::string& path);
    // The same from an older script, with the embedded engine.
    static bool CreateOlder(const std::string& path, TestDdl ddl);
    // Runs scripts/server-db.sh with the arguments as the private server's administrator;
    // true when it ended with 0.
    static bool RunServerScript(const std::vector<std::string>& args);
    // Whether the tests of this run use the server.
    static bool OnServer();
    // Runs one statement on the connection in a transaction of its own and commits it.
    static void Run(fb::Attachment& db, const std::string& sql);
    // Runs a program without a shell, with `extra` ("NAME=value") added to its environment, so
    // that a password never shows on a command line; true when it ended with 0.
    static bool RunProgram(const std::vector<std::string>& args,
                           const std::vector<std::string>& extra = {});

private:
    std::string FFolder;
    std::string FPath;
    std::string FAddress;
    std::unique_ptr<fb::Attachment> FDB;
};
