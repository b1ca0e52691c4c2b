#include "TestDatabase.h"

#include "uDB.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

// The DDL runs once per test program; every test gets its own copy of the file.
const std::string& TemplateDatabase() {
    static const std::string path = [] {
        fb::PrepareEmbeddedEngine();
        char folder[] = "/tmp/kavrel-template-XXXXXX";
        if (!mkdtemp(folder))
            throw std::runtime_error("no temporary folder");
        const std::string file = std::string(folder) + "/template.fdb";
        if (!TestDatabase::Create(file))
            throw std::runtime_error("the test database could not be created");
        return file;
    }();
    return path;
}

} // namespace

bool TestDatabase::Create(const std::string& path) {
    fb::PrepareEmbeddedEngine();
    const std::string command =
        std::string("'") + KAVREL_CREATE_DB + "' '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}

TestDatabase::TestDatabase() {
    const std::string& source = TemplateDatabase();
    char folder[] = "/tmp/kavrel-test-XXXXXX";
    if (!mkdtemp(folder))
        throw std::runtime_error("no temporary folder");
    FFolder = folder;
    FPath = FFolder + "/DB.fdb";
    std::filesystem::copy_file(source, FPath);
    FDB = std::make_unique<fb::Attachment>();
    FDB->Open(FPath, "", "", "WIN1251");
    AssignDatabase(FDB.get());
}

TestDatabase::~TestDatabase() {
    if (CommandDatabase == FDB.get())
        AssignDatabase(nullptr);
    FDB.reset();
    std::error_code ec;
    std::filesystem::remove_all(FFolder, ec);
}

void TestDatabase::ExecSQL(const std::string& sql) {
    fb::Transaction tr(FDB.get());
    tr.Params() = {"read_committed", "rec_version", "nowait"};
    fb::Query q(FDB.get(), &tr);
    q.SetSQL(sql);
    tr.StartTransaction();
    q.ExecSQL();
    tr.Commit();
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

int TestDatabase::AddRecord(int parentId, const std::string& title, bool isFolder,
                            int orderPosition, const std::string& description, int flags) {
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
    ExecSQL("SET GENERATOR gen_directory_id TO " + std::to_string(depth));
}
