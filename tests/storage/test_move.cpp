// Moves between folders against a real embedded database file, and the storage side of undo:
// the inverse move, the update that holds only while the row is as expected, and deleting for
// good what an import made.
#include "BinFixture.h"
#include "TestResult.h"
#include "uDBDirectoryExchange.h"

#include <map>

namespace {

using Move = BinFixture;
using Lines = std::vector<std::string>;

} // namespace

// The undo data is checked twice: field by field, and by feeding it to a second move that must
// bring back the first snapshot.
TEST_F(Move, ARecordMovesWithItsSubtreeAndBothFoldersAreRenumbered) {
    const Tree t = Build();
    const Lines before = Snapshot();
    // Picks only the rows below A: top-level rows, A itself and the direct children of F are left
    // out, because the move changes the parent of A and renumbers F. What remains must be
    // identical before and after.
    const std::string below = "SELECT idd, id_parent, order_position, title, description, kind, "
                              "flags FROM directory WHERE id_parent <> 0 AND idd <> " +
                              std::to_string(t.A) + " AND id_parent <> " + std::to_string(t.F) +
                              " ORDER BY idd";
    const Lines subtree = Rows(below);
    TDirectoryMoveUndo undo;
    ASSERT_TRUE(Ok(TDBDirectoryMoveCmd::Run(t.A, t.G, DirectoryPlaceLast, nullptr, &undo)));
    // With A gone, the two rows left in F close up to 100 and 200, so no gap stays where A was.
    EXPECT_EQ(Folder(t.F), (Lines{"X|100|", "Y|200|"}));
    EXPECT_EQ(Folder(t.G), Lines{"A|100|"});
    EXPECT_EQ(Rows(below), subtree) << "everything below moves along unchanged";
    TDirectory a;
    a.Id = t.A;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(a));
    EXPECT_EQ(a.Description, W("папка А"));
    EXPECT_EQ(a.Flags, 3);
    EXPECT_EQ(a.ChildCount, 2);

    EXPECT_EQ(undo.Id, t.A);
    EXPECT_EQ(undo.ParentId, t.F);
    // A was the first row of F, so there is no record to name as the one it followed, and the undo
    // carries the place constant instead.
    EXPECT_EQ(undo.AfterId, DirectoryPlaceFirst);
    ASSERT_TRUE(TDBDirectoryMoveCmd::Run(undo.Id, undo.ParentId, undo.AfterId));
    EXPECT_EQ(Snapshot(), before);
}

// Where a moved record lands in F (A, X folders; Y entry), and the move back. The top level
// (F, G, M folders; N entry) is in steps of 100 already, so the move back gives every row back.
TEST_F(Move, PlacesKeepFoldersBeforeEntriesAndTheMoveBackRestoresTheRows) {
    // The requested place counts only within the record's own kind. N is an entry, so "first" puts
    // it behind folders A and X at 300; M is a folder, so "after Y" makes it the last folder at
    // 300 and pushes Y to 400. The last two cases reorder F without changing the parent.
    const struct {
        char moved;
        char after; // 'f' first, 'l' last, or the record to go after
        Lines folder;
    } cases[] = {
        {'N', 'f', {"A|100|", "X|200|", "N|300|", "Y|400|"}},
        {'N', 'l', {"A|100|", "X|200|", "Y|300|", "N|400|"}},
        {'N', 'Y', {"A|100|", "X|200|", "Y|300|", "N|400|"}},
        {'N', 'A', {"A|100|", "X|200|", "N|300|", "Y|400|"}},
        {'M', 'f', {"M|100|", "A|200|", "X|300|", "Y|400|"}},
        {'M', 'l', {"A|100|", "X|200|", "M|300|", "Y|400|"}},
        {'M', 'A', {"A|100|", "M|200|", "X|300|", "Y|400|"}},
        {'M', 'Y', {"A|100|", "X|200|", "M|300|", "Y|400|"}},
        {'X', 'f', {"X|100|", "A|200|", "Y|300|"}},
        {'A', 'X', {"X|100|", "A|200|", "Y|300|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.moved) + " after " + c.after);
        db.ExecSQL("DELETE FROM directory");
        const Tree t = Build();
        // Rebuilt for each case, since the rows were wiped and the ids have to be those of the
        // tree just built. M and N are added below, before the snapshot, so the snapshot includes
        // them.
        std::map<char, int> ids{{'A', t.A},
                                {'X', t.X},
                                {'Y', t.Y},
                                {'f', DirectoryPlaceFirst},
                                {'l', DirectoryPlaceLast}};
        ids['M'] = db.AddRecord(0, "M", true, 200);
        ids['N'] = db.AddRecord(0, "N", false, 300);
        const Lines before = Snapshot();
        TDirectoryMoveUndo undo;
        ASSERT_TRUE(Ok(TDBDirectoryMoveCmd::Run(ids[c.moved], t.F, ids[c.after], nullptr, &undo)));
        EXPECT_EQ(Folder(t.F), c.folder);
        // Uses nothing but what the first move wrote into undo, so the three fields together must
        // be enough to reverse it.
        ASSERT_TRUE(Ok(TDBDirectoryMoveCmd::Run(undo.Id, undo.ParentId, undo.AfterId)));
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(Move, RefusedMovesChangeNothingAndSayWhy) {
    const Tree t = Build();
    // G goes to the bin first, so that it can serve both as a target and as a moved record that
    // must be refused. The snapshot is taken after this, with G already deleted.
    ASSERT_TRUE(TDBDirectoryDeleteCmd::Run(t.G));
    const Lines before = Snapshot();
    // The subtree check has to climb more than one level: B lies in A and A in F, so moving F into
    // B is refused like moving A into itself. D exists but lies in B, so it is no valid neighbour
    // for a move into A.
    const struct {
        const char* name;
        int id, parentId, afterId;
        const char* reason;
    } cases[] = {
        {"folder into itself", t.A, t.A, DirectoryPlaceLast, "саму себя"},
        {"folder into its child", t.A, t.B, DirectoryPlaceLast, "саму себя"},
        {"folder into its grandchild's folder", t.F, t.B, DirectoryPlaceFirst, "саму себя"},
        {"missing target", t.Y, 99999, DirectoryPlaceLast, "не найдена"},
        {"negative target", t.Y, -5, DirectoryPlaceLast, "не найдена"},
        {"target is an entry", t.Y, t.E, DirectoryPlaceLast, "только в папки"},
        {"target in the bin", t.Y, t.G, DirectoryPlaceLast, "только в папки"},
        {"after a record of another folder", t.Y, t.A, t.D, "не найдена в папке"},
        {"after itself", t.Y, t.F, t.Y, "не найдена в папке"},
        {"record in the bin", t.G, 0, DirectoryPlaceLast, "в корзине"},
        {"missing record", 99999, 0, DirectoryPlaceLast, "не найдена"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TDBResult moved = TDBDirectoryMoveCmd::Run(c.id, c.parentId, c.afterId);
        EXPECT_FALSE(moved);
        // Only a fragment of the message is matched, enough to tell one ground for refusal from
        // another without fixing the whole wording.
        EXPECT_NE(moved.Failure.Text.find(W(c.reason)), std::string::npos) << moved.Failure.Text;
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(Move, AMoveThatFailsInTheEngineChangesNothing) {
    const Tree t = Build();
    db.AddRecord(t.G, "g1", false, 100);
    db.AddRecord(t.G, "g2", false, 200);
    // The folder it leaves needs renumbering too, so that both folders have been written when
    // the last write of the joined folder fails.
    db.ExecSQL("UPDATE directory SET order_position = 150 WHERE idd = " + std::to_string(t.B));
    // The refusal hangs on g2, the last row of G, so the other writes can already have happened in
    // the transaction when it strikes.
    FailWrites("directory", "UPDATE", "OLD.title = 'g2'");
    const Lines before = Snapshot();
    // Placing E first shifts the rows of G down, which forces an update of g2; placed last, E
    // would leave g2 at 200 and the refused write might never be tried.
    const TDBResult moved = TDBDirectoryMoveCmd::Run(t.E, t.G, DirectoryPlaceFirst);
    EXPECT_FALSE(moved);
    EXPECT_NE(moved.Failure.Text.find("refused by the test"), std::string::npos);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Move, DataWithAParentCycleDoesNotLoop) {
    // Each of the two rows names the other as its parent, so climbing from either one never
    // arrives at 0. A walk up the parents needs its own way to stop.
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (901, 902, 'a', 1)");
    db.ExecSQL("INSERT INTO directory (idd, id_parent, title, kind) VALUES (902, 901, 'b', 1)");
    const int top = db.AddRecord(0, "top", false, 0);
    EXPECT_FALSE(TDBDirectoryMoveCmd::Run(top, 901, DirectoryPlaceLast))
        << "a folder the top level does not reach takes nothing";
    // Moving 901 to the top level breaks the cycle: 902 keeps 901 as its parent and is now
    // reachable from the top.
    ASSERT_TRUE(Ok(TDBDirectoryMoveCmd::Run(901, 0, DirectoryPlaceLast)));
    // The move asked for the last place, yet a comes before top, because a is a folder and top an
    // entry.
    EXPECT_EQ(Folder(0), (Lines{"a|0|", "top|100|"}));
    EXPECT_EQ(Parent(902), 901);
}

TEST_F(Move, AnEditIsTakenBackOnlyWhileTheRowIsAsTheEditLeftIt) {
    const Tree t = Build();
    // Here edited stands for the row as the edit left it, the state the update expects to find,
    // and original for the values to put back.
    TDirectory edited;
    edited.Id = t.C;
    ASSERT_TRUE(TDBDirectoryReadCmd::Run(edited));
    TDirectory original = edited;
    original.Title = "C before";
    original.Description = "";
    original.Flags = 0;
    // A changed title, flags or parent, or a missing row, blocks the undo. The position does not:
    // a row renumbered to 900 still counts as the one the edit left.
    const struct {
        const char* name;
        std::string change; // SQL run between the edit and its undo
        bool undone;
    } cases[] = {
        {"unchanged", "", true},
        {"renumbered", "UPDATE directory SET order_position = 900 WHERE title = 'C'", true},
        {"title changed", "UPDATE directory SET title = 'C2' WHERE title = 'C'", false},
        {"flags changed", "UPDATE directory SET flags = 6 WHERE title = 'C'", false},
        {"moved", "UPDATE directory SET id_parent = 0 WHERE title = 'C'", false},
        {"deleted", "DELETE FROM directory WHERE title = 'C'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.ExecSQL("DELETE FROM directory");
        // Puts the row back under the same id and parent with the values read into edited, so each
        // case starts from a match. The line break is built from character codes because an SQL
        // literal has no backslash escapes.
        db.ExecSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                   "kind, flags) VALUES (" +
                   std::to_string(t.C) + ", " + std::to_string(t.B) +
                   ", 100, 'C', 'line 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'line 2', 0, 5)");
        if (!c.change.empty()) db.ExecSQL(c.change);
        // Taken after the change, so a refused undo must leave that later change in place, not
        // merely avoid writing the original values.
        const Lines before = Snapshot();
        const TDBResult updated = TDBDirectoryCheckedUpdateCmd::Run(edited, original);
        EXPECT_EQ(updated.Done, c.undone);
        if (c.undone) {
            TDirectory back;
            back.Id = t.C;
            ASSERT_TRUE(TDBDirectoryReadCmd::Run(back));
            EXPECT_EQ(back.Title, "C before");
            EXPECT_EQ(back.Description, "");
            EXPECT_EQ(back.Flags, 0);
        } else {
            EXPECT_FALSE(updated.Failure.Text.empty());
            EXPECT_EQ(Snapshot(), before);
        }
    }
}

TEST_F(Move, AnImportIsTakenBackWholeOrNotAtAll) {
    const Tree t = Build();
    const Lines before = Snapshot();
    // Leading tabs give the depth: S1 and S3 go into S, and S2 into S1, which makes four records
    // under G.
    const Lines text{DirectoryExchangeHeader, "S\t0\t0\t1\t", "\tS1\t0\t0\t1\t",
                     "\t\tS2\t0\t0\t0\t", "\tS3\t100\t0\t0\t"};
    ASSERT_TRUE(TDBDirectoryImportCmd::Run(text, t.G));
    const Lines made = Rows("SELECT idd FROM directory WHERE id_parent = :p", t.G);
    ASSERT_EQ(made.size(), 1u);
    const int s = std::stoi(made[0]);
    int count = 0;
    std::vector<int> ids;
    // Collects the ids of S and everything below it, the set that the purge is given.
    ASSERT_TRUE(TDBDirectorySubtreeCountCmd::Run(s, count, nullptr, &ids));
    ASSERT_EQ(ids.size(), 4u);

    // A record added below the import since: the undo would leave it without a folder.
    const int later = db.AddRecord(ids[1], "later", false, 0);
    const Lines withLater = Snapshot();
    // The set does not cover the later record, so the whole purge is refused and even records
    // unrelated to it stay.
    const TDBResult purged = TDBDirectoryPurgeSetCmd::Run(ids);
    EXPECT_FALSE(purged);
    EXPECT_FALSE(purged.Failure.Text.empty());
    EXPECT_EQ(Snapshot(), withLater);
    // A set naming an id that has no record is refused too, and the four real records in it are
    // kept.
    std::vector<int> missing = ids;
    missing.push_back(99999);
    EXPECT_FALSE(TDBDirectoryPurgeSetCmd::Run(missing));
    EXPECT_EQ(Snapshot(), withLater);

    // Removed directly by SQL, so that the ids collected earlier cover the complete subtree again
    // and the same purge can go through.
    db.ExecSQL("DELETE FROM directory WHERE idd = " + std::to_string(later));
    ASSERT_TRUE(Ok(TDBDirectoryPurgeSetCmd::Run(ids)));
    EXPECT_EQ(Snapshot(), before);
}
