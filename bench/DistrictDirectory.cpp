/*
 * Makes a database file of a given record count the first time it is asked for and hands back the
 * path of the kept one afterwards. DistrictDirectory creates the file under a temporary name,
 * Write fills it row by row, and a rename puts it in place. Parents and wording draw on one
 * generator with a fixed seed, so a draw added or dropped changes the records after it.
 */
#include "DistrictDirectory.h"

#include "SearchDirectory.h"
#include "TestDatabase.h"
#include "uDB.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace {

constexpr int RecordsPerFolder = 20;
constexpr int RowsPerTransaction = 100000;

void Write(const std::string& path, int records) {
    fb::Attachment db;
    db.Open(path, "", "", "UTF8");
    fb::Transaction tr(&db);
    tr.Params() = WriteTransactionParams();
    fb::Query insert(&db, &tr);
    insert.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                  "kind, flags) VALUES (:idd, :p, :o, :t, :d, :k, 0)");
    const int folders = std::max(1, records / RecordsPerFolder);
    std::mt19937 random(1000000);
    TDirectory r;
    for (int id = 1; id <= records; ++id) {
        if (!tr.InTransaction()) tr.StartTransaction();
        r.Id = id;
        r.IsFolder = id <= folders;
        // A folder draws its parent among the smaller Ids, so no folder can end up inside itself.
        // With 1,000,000 records there are 50,000 folders: folder 501 draws from 1 to 500, entry
        // 50,001 from 1 to 50,000.
        r.ParentId = id <= DistrictTopFolders ? 0
                     : r.IsFolder             ? 1 + int(random() % unsigned(id - 1))
                                              : 1 + int(random() % unsigned(folders));
        FillBenchTexts(random, r);
        insert.Param("idd").AsInteger(r.Id);
        insert.Param("p").AsInteger(r.ParentId);
        insert.Param("o").AsInteger(id * 100);
        insert.Param("t").AsString(r.Title);
        if (r.Description.empty())
            insert.Param("d").Clear();
        else
            insert.Param("d").AsString(r.Description);
        insert.Param("k").AsInteger(r.IsFolder ? 1 : 0);
        insert.ExecSQL();
        // With 250,000 records this commits after rows 100,000 and 200,000; the commit below the
        // loop stores the last 50,000.
        if (id % RowsPerTransaction == 0) tr.Commit();
    }
    if (tr.InTransaction()) tr.Commit();
    // The rows bring their own Ids, so the sequence is moved on separately.
    TestDatabase::Run(db,
                      "ALTER SEQUENCE gen_directory_id RESTART WITH " + std::to_string(records));
    // A directory in use for a while: its record of changes holds the recent changes only.
    TestDatabase::Run(db, "DELETE FROM directory_changes");
}

} // namespace

std::string DistrictDirectory(int records) {
    const std::string folder = KAVREL_BENCH_DATA;
    const std::string path = folder + "/district-" + std::to_string(records) + ".fdb";
    // A kept file is returned as it is: after a change to Write or the wording, delete it to have
    // it made anew.
    if (std::filesystem::exists(path)) return path;
    std::filesystem::create_directories(folder);
    // Written beside its place and moved there whole: a run stopped halfway leaves no file
    // that a later run would take for a made one.
    const std::string part = path + ".part";
    std::filesystem::remove(part);
    if (!TestDatabase::Create(part)) throw std::runtime_error("cannot create " + part);
    fprintf(stderr, "Writing the directory of %d records to %s...\n", records, path.c_str());
    Write(part, records);
    std::filesystem::rename(part, path);
    return path;
}
