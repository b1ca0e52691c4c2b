/*
 * Gives a test a private directory database by copying a template file that is built at most once
 * per kind of DDL. The constructor takes the template, copies it into a new folder, connects and
 * makes that connection the one the commands use; the destructor undoes this in reverse. OnServer
 * decides at nearly every step between a server and the embedded engine: where the files lie, how
 * they are addressed, who logs in. The helpers for statements and rows each work in a short
 * transaction of their own, so what they write is committed when they return.
 */
#include "TestDatabase.h"

#include "uDB.h"
#include "uDBDirectory.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The role the program's users get on a server; the test user is granted it.
constexpr const char* ServerRole = "KAVREL_USER";

// Reads a required environment variable; an empty value counts as not set, so a caller never gets
// an empty string.
std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        throw std::runtime_error(std::string(name) + " is not set: run the server tests through "
                                                     "tests/support/firebird-server.sh");
    return value;
}


// mkdtemp creates the folder and writes the generated letters over the six X's in place, which is
// why the pattern is a modifiable string and is itself the result.
std::string MakeFolder(const std::string& under, const std::string& prefix) {
    std::string pattern = under + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder in " + under);
    return pattern;
}

// Where this run keeps its databases: a temporary folder, or the server's own.
std::string Workspace() {
    return TestDatabase::OnServer() ? Setting("KAVREL_TEST_SERVER_DIR") : "/tmp";
}

// On the server the setting is put in front with a colon, as in "host/port:/dir/DB.fdb"; for the
// embedded engine the bare path is the address.
std::string AddressOf(const std::string& path) {
    return TestDatabase::OnServer() ? Setting("KAVREL_TEST_SERVER") + ":" + path : path;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An older file is made by the embedded engine and brought onto the server as a team's
// administrator brings one: server-db.sh adopt.
std::string OlderTemplate(TestDdl ddl) {
    fb::PrepareEmbeddedEngine();
    const std::string folder = MakeFolder(Workspace(), "kavrel-template");
    const std::string local = folder + "/older-local.fdb";
    if (!TestDatabase::CreateOlder(local, ddl))
        throw std::runtime_error("the older test database could not be created");
    // The embedded engine can use the file just made as the template; only a server needs the
    // adopted second file beside it.
    if (!TestDatabase::OnServer()) return local;
    const std::string file = folder + "/older.fdb";
    if (!TestDatabase::RunServerScript(
            {"adopt", local, AddressOf(file), Setting("KAVREL_TEST_USER")}))
        throw std::runtime_error("the older test database could not be brought onto the server");
    return file;
}

// The DDL runs once per test program; every test gets its own copy of the file. On the server
// the copy is made beside the template: the server runs on this machine as this user.
const std::string& TemplateDatabase(TestDdl ddl) {
    // The lock is held while a template is being made, so a second thread waits for the finished
    // file instead of making another. The references returned stay valid after the lock is gone: a
    // map does not move its elements, and the path of today's template is static.
    static std::mutex lock;
    static std::map<TestDdl, std::string> made;
    const std::lock_guard guard(lock);
    if (const auto found = made.find(ddl); found != made.end()) return found->second;
    // The right side is evaluated before the map is touched, so a throw leaves no empty path
    // behind and the next call tries again. Today's kind never enters the map.
    if (ddl != TestDdl::Today) return made[ddl] = OlderTemplate(ddl);
    // A static whose initializer throws stays uninitialized, so here too a later test makes a new
    // attempt.
    static const std::string path = [] {
        fb::PrepareEmbeddedEngine();
        const std::string file = MakeFolder(Workspace(), "kavrel-template") + "/template.fdb";
        const bool made = TestDatabase::OnServer()
                              ? TestDatabase::RunServerScript(
                                    {"create", AddressOf(file), Setting("KAVREL_TEST_USER")})
                              : TestDatabase::Create(file);
        if (!made || !std::filesystem::exists(file))
            throw std::runtime_error("the test database could not be created");
        return file;
    }();
    return path;
}

} // namespace

// The program must be given by its path as the first argument, since posix_spawn does not search
// PATH. The arrays only borrow the strings' characters, so `args` and `extra` must outlive the
// call, which they do because it waits for the program to end.
bool TestDatabase::RunProgram(const std::vector<std::string>& args,
                              const std::vector<std::string>& extra) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // The extra settings go before the inherited ones, so a lookup that stops at the first match
    // finds them even if the name is already in this process's environment.
    for (const std::string& e : extra)
        envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is silenced; error messages still reach the test's log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, with 0 for success, and does not report through
    // -1.
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // A program ended by a signal has no exit code and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Any value but "1", an empty one included, means the embedded engine.
bool TestDatabase::OnServer() {
    const char* on = std::getenv("KAVREL_TEST_ON_SERVER");
    return on && std::string(on) == "1";
}

bool TestDatabase::Create(const std::string& path) {
    fb::PrepareEmbeddedEngine();
    const std::string command =
        std::string("'") + KAVREL_CREATE_DB + "' '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}

// The older DDL holds no CREATE DATABASE of its own use here: one is put in front of it, and the
// whole is fed to isql as a script file beside the database. Any kind but Oldest takes the script
// from before Unicode.
bool TestDatabase::CreateOlder(const std::string& path, TestDdl ddl) {
    fb::PrepareEmbeddedEngine();
    const std::string ddlFile = std::string(KAVREL_STORAGE_FIXTURES) +
                                (ddl == TestDdl::Oldest ? "/directory-before-folder-index.sql"
                                                        : "/directory-before-unicode.sql");
    std::string script = "SET NAMES UTF8;\nCREATE DATABASE '" + path +
                         "' DEFAULT CHARACTER SET WIN1251;\n" + ReadText(ddlFile) + "\n";
    const std::string file = path + ".sql";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // isql opens the file.
    std::ofstream(file, std::ios::binary) << script;
    // With -b isql stops at the first failing statement and ends with an error code, which the
    // check below relies on.
    const std::string command =
        std::string("'") + KAVREL_ISQL + "' -q -b -i '" + file + "' >/dev/null 2>&1";
    const bool made = std::system(command.c_str()) == 0 && std::filesystem::exists(path);
    // Removed whether or not isql succeeded, so that only the database stays.
    std::filesystem::remove(file);
    return made;
}

bool TestDatabase::RunServerScript(const std::vector<std::string>& args) {
    std::vector<std::string> command{KAVREL_SERVER_DB};
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram(
        command, {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + Setting("KAVREL_TEST_SYSDBA_PASSWORD")});
}

TestDatabase::TestDatabase(TestDdl ddl) {
    const std::string& source = TemplateDatabase(ddl);
    FFolder = MakeFolder(Workspace(), "kavrel-test");
    FPath = FFolder + "/DB.fdb";
    FAddress = AddressOf(FPath);
    // The copy has to be complete before anything connects to it; the template itself is only
    // read.
    std::filesystem::copy_file(source, FPath);
    FDB = Connect();
    // Comes before the preparation of an older file, so the commands' database is already this one
    // at that point.
    AssignDatabase(FDB.get());
    if (ddl == TestDdl::Today) return;
    if (const TDBResult prepared = PrepareDirectoryDatabase(*FDB); !prepared)
        throw std::runtime_error("the older test database could not be readied: " +
                                 prepared.Failure.Text);
}

void TestDatabase::Open(fb::Attachment& db, const std::string& charset) const {
    if (OnServer())
        db.Open(FAddress, Setting("KAVREL_TEST_USER"), Setting("KAVREL_TEST_PASSWORD"), charset,
                ServerRole);
    else
        db.Open(FAddress, "", "", charset);
}

// Under the embedded engine this is the same login as Open, with no user named.
void TestDatabase::OpenAsOwner(fb::Attachment& db) const {
    if (OnServer())
        db.Open(FAddress, "SYSDBA", Setting("KAVREL_TEST_SYSDBA_PASSWORD"), "UTF8");
    else
        db.Open(FAddress, "", "", "UTF8");
}

std::unique_ptr<fb::Attachment> TestDatabase::Connect() const {
    auto db = std::make_unique<fb::Attachment>();
    Open(*db);
    return db;
}

TestDatabase::~TestDatabase() {
    // Another TestDatabase may have become the commands' database since, and then its connection
    // is left alone. Otherwise the pointer is cleared before the connection it refers to is
    // destroyed.
    if (CommandDatabase == FDB.get()) AssignDatabase(nullptr);
    FDB.reset();
    std::error_code ec;
    // The connection is gone by now, so the file is no longer held by it. The error code form
    // keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(FFolder, ec);
}

void TestDatabase::Run(fb::Attachment& db, const std::string& sql) {
    fb::Transaction tr(&db);
    // With nowait, a row locked by another transaction fails the statement at once, so a test
    // cannot hang on a conflict.
    tr.Params() = {"read_committed", "rec_version", "nowait"};
    fb::Query q(&db, &tr);
    q.SetSQL(sql);
    tr.StartTransaction();
    q.ExecSQL();
    tr.Commit();
}

void TestDatabase::ExecSQL(const std::string& sql) {
    Run(*FDB, sql);
}

void TestDatabase::ExecAsOwner(const std::string& sql) {
    if (!OnServer()) return Run(*FDB, sql);
    fb::Attachment owner;
    OpenAsOwner(owner);
    Run(owner, sql);
}

int TestDatabase::QueryInt(const std::string& sql) {
    fb::Transaction tr(FDB.get());
    tr.Params() = {"read_committed", "rec_version", "nowait", "read"};
    fb::Query q(FDB.get(), &tr);
    q.SetSQL(sql);
    tr.StartTransaction();
    q.Open();
    const int value = q.Eof() ? 0 : q.Field(q.FieldName(0)).AsInteger();
    q.Close();
    tr.Commit();
    return value;
}

std::vector<std::string> TestDatabase::Rows(const std::string& sql, int param) {
    return Rows(*FDB, sql, param);
}

std::vector<std::string> TestDatabase::Rows(fb::Attachment& db, const std::string& sql, int param) {
    fb::Transaction tr(&db);
    tr.Params() = {"read_committed", "rec_version", "nowait", "read"};
    fb::Query q(&db, &tr);
    q.SetSQL(sql);
    // The parameter is bound only if the text contains ":p", so a SELECT without it can leave
    // `param` at its default.
    if (sql.find(":p") != std::string::npos) q.Param("p").AsInteger(param);
    tr.StartTransaction();
    std::vector<std::string> rows;
    for (q.Open(); !q.Eof(); q.Next()) {
        std::string row;
        // Fields 7 and "Algebra" give the row "7|Algebra|"; the closing bar keeps an empty last
        // field visible.
        for (int i = 0; i < q.FieldCount(); ++i)
            row += q.Field(q.FieldName(i)).AsString() + "|";
        rows.push_back(row);
    }
    q.Close();
    tr.Commit();
    return rows;
}

int TestDatabase::AddRecord(int parentId, const std::string& title, bool isFolder,
                            int orderPosition, const std::string& description, int flags) {
    // Firebird's generators stand outside transactions, so a number drawn here is not given back
    // if the insert fails.
    const int id = NextGeneratorValue("GEN_DIRECTORY_ID");
    fb::Transaction tr(FDB.get());
    tr.Params() = {"read_committed", "rec_version", "nowait"};
    fb::Query q(FDB.get(), &tr);
    q.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, kind, "
             "flags) VALUES (:idd, :p, :o, :t, :d, :k, :f)");
    q.Param("idd").AsInteger(id);
    q.Param("p").AsInteger(parentId);
    q.Param("o").AsInteger(orderPosition);
    q.Param("t").AsString(title);
    q.Param("d").AsString(description);
    q.Param("k").AsInteger(isFolder ? 1 : 0);
    q.Param("f").AsInteger(flags);
    tr.StartTransaction();
    q.ExecSQL();
    tr.Commit();
    return id;
}

// A depth of 3 adds (1, parent 0, "L1"), (2, parent 1, "L2") and (3, parent 2, "L3"). The Ids are
// fixed, not drawn, so they must still be free in the database.
void TestDatabase::AddChain(int depth) {
    fb::Transaction tr(FDB.get());
    tr.Params() = {"read_committed", "rec_version", "nowait"};
    fb::Query q(FDB.get(), &tr);
    q.SetSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (:idd, :p, :t, 1)");
    tr.StartTransaction();
    for (int id = 1; id <= depth; ++id) {
        q.Param("idd").AsInteger(id);
        q.Param("p").AsInteger(id - 1);
        std::string title = "L";
        title += std::to_string(id);
        q.Param("t").AsString(title);
        q.ExecSQL();
    }
    tr.Commit();
    // The generator holds the last number given out: set to 3, it yields 4 at the next step of
    // one, clear of the chain's Ids.
    ExecAsOwner("SET GENERATOR gen_directory_id TO " + std::to_string(depth));
}
