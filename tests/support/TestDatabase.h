#pragma once
// A fresh directory database for one test: made from the deployment's DDL script in a temporary
// folder, opened through the embedded engine and made the commands' database. Removed with the
// object.
#include "firebird/Firebird.h"

#include <memory>
#include <string>

class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& Folder() const { return FFolder; }
    const std::string& Path() const { return FPath; }
    fb::Attachment& DB() { return *FDB; }

    // Runs one statement in a transaction of its own and commits it.
    void ExecSQL(const std::string& sql);
    // The first field of the first row of a SELECT, as an integer (0 without rows).
    int QueryInt(const std::string& sql);
    // Adds a row and returns its Id (drawn from the generator).
    int AddRecord(int parentId, const std::string& title, bool isFolder, int orderPosition,
                  const std::string& description = "", int flags = 0);

    // Adds folders with Ids 1 to `depth`, each inside the one before, titled "L" and its Id;
    // the generator goes on after them.
    void AddChain(int depth);

    // Makes a database file from the DDL script at `path`; false when that failed.
    static bool Create(const std::string& path);

private:
    std::string FFolder;
    std::string FPath;
    std::unique_ptr<fb::Attachment> FDB;
};
