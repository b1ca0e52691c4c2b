/*
 * Writes a batch of directory records with plain SQL: one insert statement is filled and run again
 * for each record, then the Id sequence is restarted from the highest Id written.
 */
#include "InsertRecords.h"

#include "uDB.h"

#include <algorithm>

void InsertRecords(TestDatabase& db, const std::vector<TDirectory>& records) {
    fb::Transaction tr(&db.DB());
    tr.Params() = WriteTransactionParams();
    fb::Query insert(&db.DB(), &tr);
    insert.SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                  "kind, flags) VALUES (:idd, :p, :o, :t, :d, :k, :f)");
    tr.StartTransaction();
    int highest = 0;
    for (const TDirectory& r : records) {
        insert.Param("idd").AsInteger(r.Id);
        insert.Param("p").AsInteger(r.ParentId);
        insert.Param("o").AsInteger(r.OrderPosition);
        insert.Param("t").AsString(r.Title);
        if (r.Description.empty())
            insert.Param("d").Clear();
        else
            insert.Param("d").AsString(r.Description);
        insert.Param("k").AsInteger(r.IsFolder ? 1 : 0);
        insert.Param("f").AsInteger(r.Flags);
        insert.ExecSQL();
        highest = std::max(highest, r.Id);
    }
    tr.Commit();
    // Only the records passed in are counted: Ids 3, 9, 5 restart the sequence at 9, and an empty
    // list restarts it at 0.
    db.ExecAsOwner("ALTER SEQUENCE gen_directory_id RESTART WITH " + std::to_string(highest));
}
