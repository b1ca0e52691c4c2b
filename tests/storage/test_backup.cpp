// Backups of the local file through the engine's own backup service, against real embedded
// database files: what a restore gives back, what is kept, and what a failure leaves.
#include "BinFixture.h"
#include "TestResult.h"
#include "firebird/Firebird.h"
#include "firebird/Services.h"
#include "uBackupScheduler.h"
#include "uDBBackup.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// A local time as time_t.
std::time_t At(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    std::tm t{};
    // The tm structure counts years from 1900 and months from zero, so At(2024, 3, 20, 18) stores
    // 124 and 2 here and means 20 March 2024, 18:00 local time.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // With -1, mktime itself finds out whether summer time applies on that date. A fixed 0 would
    // move summer dates by an hour in zones that have it.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Creates missing parent folders first, so a test can plant a file in a backups' folder that does
// not exist yet. The temporary stream closes at the end of its statement, so the content is
// written out before the next step looks at it.
void WriteFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order. Sorted names can be compared with a whole expected
    // list, which also catches files nobody expected. A missing folder makes the iterator throw.
    std::sort(names.begin(), names.end());
    return names;
}

class Backup : public BinFixture {
protected:
    void SetUp() override {
        // A server's database is backed up by its administrator: nothing here applies.
        if (TestDatabase::OnServer()) GTEST_SKIP() << "backups are made of the local file only";
    }
    // Ends with a separator: the tests append file names to it directly and cut the last character
    // off where they need the folder's own path.
    std::string Folder() { return BackupFolder(db.Path()); }
    // Closes the test's connection, as the window's goes before the file is replaced, and opens
    // it again afterwards.
    void Replace(const std::string& restored) {
        db.DB().Close();
        ReplaceDatabase(restored, db.Path());
        db.Open(db.DB());
    }
    int Records() { return db.QueryInt("SELECT COUNT(*) FROM directory"); }
};

} // namespace

// Full round trip: picture the data, back up, change the data, restore, compare. The picture is
// taken with a subtree already in the bin, so the bin's notes of former parents and positions have
// to come back too.
TEST_F(Backup, RestoreGivesBackTheSameRecordsIdsPositionsAndBin) {
    const Tree t = Build();
    ASSERT_TRUE(Ok(TDBDirectoryDeleteCmd::Run(t.A)));
    const Lines before = Snapshot();
    // The generator's value is no part of Snapshot, so it is read separately. If a restore set it
    // back, new records could be given Ids that are already in use.
    const int generator = db.QueryInt("SELECT GEN_ID(gen_directory_id, 0) FROM rdb$database");

    // Made while the test's connection is open: an online backup.
    const TDBBackupInfo made = MakeBackup(db.Path());
    EXPECT_EQ(made.Records, Records());
    EXPECT_GT(made.Size, 0u);
    // Two parents up from the backup is the database's own folder: the backups live in a folder
    // beside the database file.
    EXPECT_EQ(fs::path(made.Path).parent_path().parent_path(), fs::path(db.Path()).parent_path());

    // Afterwards the directory changes, and the bin is emptied.
    db.AddRecord(t.G, "after the backup", false, 100);
    ASSERT_TRUE(Ok(TDBDirectoryBinEmptyCmd::Run()));
    ASSERT_NE(Snapshot(), before);

    // The argument is evaluated before Replace runs, so the restored file is prepared while the
    // test's connection is still open, and the connection closes only for the exchange of files.
    Replace(PrepareRestore(made.Path, db.Path()));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(db.QueryInt("SELECT GEN_ID(gen_directory_id, 0) FROM rdb$database"), generator);
    EXPECT_FALSE(fs::exists(db.Path() + ".restoring"));

    // The state before the restore was backed up first, and lists as the newest.
    const std::vector<TDBBackupInfo> backups = ListBackups(db.Path());
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[1].Path, made.Path);
    EXPECT_EQ(backups[1].Records, made.Records);
    // The bin held A with everything below it: A, B, C, D and E, hence five. The count is that of
    // the changed directory, which shows that this backup was made after the changes and before
    // the exchange.
    EXPECT_EQ(backups[0].Records, made.Records + 1 - 5) << "one added, the bin's five gone";
}

TEST_F(Backup, UncommittedWorkOfOthersIsNotInTheBackup) {
    db.AddRecord(0, "committed", false, 0);
    // Declared before the transaction and the query that use it, so it is destroyed after them.
    auto other = db.Connect();
    fb::Transaction tr(other.get());
    tr.Params() = {"write", "read_committed", "rec_version", "nowait"};
    tr.StartTransaction();
    fb::Query q(other.get(), &tr);
    q.SetSQL("INSERT INTO directory (idd, id_parent, title) VALUES (1000, 0, 'pending')");
    q.ExecSQL();

    const TDBBackupInfo made = MakeBackup(db.Path());
    // The commit comes only after the backup, so the row was pending for the whole of it. The list
    // read afterwards still says 1 although the directory now has two records: the count belongs
    // to the backup, not to the live database.
    tr.Commit();
    EXPECT_EQ(made.Records, 1);
    EXPECT_EQ(ListBackups(db.Path()).at(0).Records, 1);
}

TEST_F(Backup, BackupsAreNamedByTheirTimeAndListedNewestFirst) {
    const std::time_t now = std::time(nullptr);
    const TDBBackupInfo first = MakeBackup(db.Path(), now);
    // A second backup within the same second takes the next second's name.
    const TDBBackupInfo second = MakeBackup(db.Path(), now);
    EXPECT_EQ(fs::path(first.Path).filename(), BackupFileName(now));
    EXPECT_EQ(fs::path(second.Path).filename(), BackupFileName(now + 1));
    const std::vector<TDBBackupInfo> listed = ListBackups(db.Path());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].Path, second.Path);
    EXPECT_EQ(listed[0].Made, now + 1);
    EXPECT_EQ(listed[1].Size, fs::file_size(first.Path));
    // The moment is passed in rather than read from the clock, so the next day can be asked about
    // without waiting for it.
    EXPECT_FALSE(BackupDue(db.Path(), now));
    EXPECT_TRUE(BackupDue(db.Path(), now + 24 * 3600));
}

TEST_F(Backup, MakingOneRemovesThoseNoLongerKept) {
    // A backup every day at noon for six weeks before today, two of them in the morning too;
    // and files that are no backups.
    const std::time_t today = At(2024, 3, 20, 18);
    std::vector<std::string> old;
    for (int day = 1; day <= 42; ++day) {
        // Going back whole days from 18:00 and six hours more gives noon: day 1 is 19 March 12:00,
        // day 42 is 7 February 12:00.
        const std::time_t noon = today - day * 24 * 3600 - 6 * 3600;
        old.push_back(BackupFileName(noon));
        // The extra ones are from 09:00 on 19 and 10 March. Both days keep a backup, but only the
        // one from noon, as it is the newer.
        if (day == 1 || day == 10) old.push_back(BackupFileName(noon - 3 * 3600));
    }
    for (const std::string& name : old)
        WriteFile(Folder() + name, "old");
    WriteFile(Folder() + "notes.txt", "mine");
    // It has the form of a backup's name but no real date, so the rotation must leave it alone
    // just like the notes.
    WriteFile(Folder() + "2024.02.30-12.00.00.fbk", "no such day");

    const TDBBackupInfo made = MakeBackup(db.Path(), today);
    const std::vector<std::string> names = FileNames(Folder());
    // The new backup has a companion file: the first 19 characters of its name, which are the date
    // and time without the extension, followed by .records.
    std::vector<std::string> expected = {"2024.02.30-12.00.00.fbk", "notes.txt",
                                         fs::path(made.Path).filename().string(),
                                         BackupFileName(today).substr(0, 19) + ".records"};
    // Days: today and the six days before (noon each); weeks (Monday to Sunday; 20 March 2024 is
    // a Wednesday): this week's newest is today's, the week before's is among the days, then the
    // Sundays of the two weeks before that.
    for (int day = 1; day <= 6; ++day)
        expected.push_back(BackupFileName(At(2024, 3, 20 - day, 12)));
    // Only two Sundays are added for four weeks, since today stands for its own week and 17 March
    // is already among the six days.
    for (const int day : {10, 3})
        expected.push_back(BackupFileName(At(2024, 3, day, 12)));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST(BackupRotation, NewestOfEachDayAndWeekAndAllOfToday) {
    const std::time_t now = At(2024, 3, 20, 18);
    struct Case {
        const char* what;
        std::vector<std::time_t> made;
        // Compared as a vector, so the result has to keep the order of the input, whether that
        // runs up, down or mixed.
        std::vector<std::time_t> kept;
    };
    const std::time_t monday = At(2024, 3, 18);
    // Days and weeks are counted by those that have a backup, not by the calendar. In the last
    // case the seven newest days reach from 16 February back to 1 January and stay, though now is
    // 20 March; 24 December is the eighth and goes. In the case of eight days, 14 to 20 March fill
    // the seven days, and 13 and 12 March go because their week already has the 17th.
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"several today all stay",
         {At(2024, 3, 20, 8), At(2024, 3, 20, 9), At(2024, 3, 20, 17)},
         {At(2024, 3, 20, 8), At(2024, 3, 20, 9), At(2024, 3, 20, 17)}},
        {"of an earlier day only the newest",
         {At(2024, 3, 19, 8), At(2024, 3, 19, 20), monday},
         {At(2024, 3, 19, 20), monday}},
        {"eight days: the oldest goes unless it is its week's newest",
         {At(2024, 3, 20), At(2024, 3, 19), monday, At(2024, 3, 17), At(2024, 3, 16),
          At(2024, 3, 15), At(2024, 3, 14), At(2024, 3, 13, 9), At(2024, 3, 12)},
         {At(2024, 3, 20), At(2024, 3, 19), monday, At(2024, 3, 17), At(2024, 3, 16),
          At(2024, 3, 15), At(2024, 3, 14)}},
        {"weekly ones reach back four weeks of backups",
         {At(2024, 1, 1), At(2024, 1, 10), At(2024, 1, 17), At(2024, 1, 24), At(2024, 2, 2)},
         {At(2024, 1, 1), At(2024, 1, 10), At(2024, 1, 17), At(2024, 1, 24), At(2024, 2, 2)}},
        {"the fifth week back goes",
         {At(2023, 12, 24), At(2024, 1, 1), At(2024, 1, 10), At(2024, 1, 17), At(2024, 1, 24),
          At(2024, 2, 2), At(2024, 2, 9), At(2024, 2, 16)},
         {At(2024, 1, 1), At(2024, 1, 10), At(2024, 1, 17), At(2024, 1, 24), At(2024, 2, 2),
          At(2024, 2, 9), At(2024, 2, 16)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackupsToKeep(c.made, now), c.kept) << c.what;
}

TEST(BackupRotation, NamesOfBackupsAndOfOtherFiles) {
    EXPECT_EQ(BackupFileName(At(2024, 3, 5, 7, 8, 9)), "2024.03.05-07.08.09.fbk");
    EXPECT_EQ(BackupTime("2024.03.05-07.08.09.fbk"), At(2024, 3, 5, 7, 8, 9));
    // Half-written files and companion files must not pass for backups. 31 April needs a check of
    // its own, since mktime would quietly turn it into 1 May. The rest differ by one character: a
    // space for the dash, a letter in front, a month of one digit.
    for (const char* other :
         {"2024.03.05-07.08.09.fbk.part", "2024.03.05-07.08.09.records", "2024.04.31-07.08.09.fbk",
          "2024.03.05 07.08.09.fbk", "x2024.03.05-07.08.09.fbk", "2024.3.05-07.08.09.fbk"})
        EXPECT_FALSE(BackupTime(other).has_value()) << other;
}

TEST_F(Backup, FailureSaysWhyAndLeavesNoHalfWrittenBackup) {
    // Where the folder should be there is a file.
    WriteFile(Folder().substr(0, Folder().size() - 1), "in the way");
    // The folder cannot be created, and the caller still gets an fb::Error, the same type as for a
    // failure of the engine.
    EXPECT_THROW(MakeBackup(db.Path()), fb::Error);
    fs::remove(Folder().substr(0, Folder().size() - 1));

    // Not a database at all.
    const std::string junk = db.Folder() + "/junk/DB.fdb";
    WriteFile(junk, std::string(20000, 'x'));
    try {
        MakeBackup(junk);
        FAIL() << "a backup of no database";
    } catch (const fb::Error& e) {
        EXPECT_NE(std::string(e.what()).find("not a valid database"), std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(ListBackups(junk).empty());
    // FileNames throws on a missing folder, so this also requires that the backups' folder exists
    // after the failure and is empty.
    EXPECT_TRUE(FileNames(BackupFolder(junk)).empty()) << "no .part left behind";
}

TEST_F(Backup, BrokenBackupRestoresNothing) {
    db.AddRecord(0, "kept", false, 0);
    const Lines before = Snapshot();
    // The name is a valid one, so only the content can make the restore fail.
    const std::string broken = Folder() + BackupFileName(At(2024, 1, 1));
    WriteFile(broken, "not a backup");
    EXPECT_THROW(PrepareRestore(broken, db.Path()), fb::Error);
    EXPECT_FALSE(fs::exists(db.Path() + ".restoring"));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Backup, DamagedFileGetsTheNewestBackupThatRestores) {
    db.AddRecord(0, "older", false, 0);
    const TDBBackupInfo older = MakeBackup(db.Path(), At(2024, 3, 18));
    // Taken between the two backups: it is what the older one holds, without the record added
    // next.
    const Lines wanted = Snapshot();
    db.AddRecord(0, "newer", false, 100);
    // The newest backup is cut short.
    const TDBBackupInfo newer = MakeBackup(db.Path(), At(2024, 3, 19));
    // Half of the file is gone but the name stays valid, so the backup is tried first and has to
    // be passed over when it does not restore.
    fs::resize_file(newer.Path, newer.Size / 2);
    db.DB().Close();
    // The file is cut short too.
    fs::resize_file(db.Path(), 20000);

    const TDBBackupInfo used = RestoreNewestBackup(db.Path());
    EXPECT_EQ(used.Path, older.Path);
    db.Open(db.DB());
    EXPECT_EQ(Snapshot(), wanted);
    // The damaged file is kept, out of the backups' list.
    int damaged = 0;
    for (const std::string& name : FileNames(Folder()))
        damaged += name.ends_with("-damaged.fdb");
    EXPECT_EQ(damaged, 1);
    // The unusable backup stays in the list, and the damaged database was not backed up as a new
    // entry, which would have made three.
    EXPECT_EQ(ListBackups(db.Path()).size(), 2u);
}

TEST_F(Backup, DamagedFileWithoutUsableBackupStaysAsItIs) {
    db.DB().Close();
    fs::resize_file(db.Path(), 20000);
    // Two ways of having nothing usable: first no backup at all, then one that does not restore.
    // Both must throw and leave the cut file at its 20000 bytes.
    EXPECT_THROW(RestoreNewestBackup(db.Path()), fb::Error);
    WriteFile(Folder() + BackupFileName(At(2024, 1, 1)), "not a backup");
    EXPECT_THROW(RestoreNewestBackup(db.Path()), fb::Error);
    EXPECT_EQ(fs::file_size(db.Path()), 20000u);
    EXPECT_FALSE(fs::exists(db.Path() + ".restoring"));
}

TEST_F(Backup, SchedulerRunsBesideTheCallerAndReportsBack) {
    // Qt keeps references to argc and argv, so they are variables that outlive the application
    // object. The application is needed for the event loop and the timers below.
    int argc = 1;
    char name[] = "storage_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QStringList failures;
    int made = 0;
    {
        TBackupScheduler scheduler(db.Path());
        QObject::connect(&scheduler, &TBackupScheduler::Failed,
                         [&](const QString& text) { failures << text; });
        QObject::connect(&scheduler, &TBackupScheduler::Made, [&] { ++made; });
        QEventLoop loop;
        std::vector<TBackupReason> seen;
        scheduler.StartDaily();
        EXPECT_TRUE(scheduler.Busy());
        // Asked for while the daily backup is still running, so it has to wait its turn. The
        // callback then sees both, newest first.
        scheduler.BackupThen(TBackupReason::BeforeEmptyingBin, [&] {
            // The change a backup guards comes after it: both backups are there.
            for (const TDBBackupInfo& b : ListBackups(db.Path()))
                seen.push_back(b.Reason);
            loop.quit();
        });
        // Ends the loop after a minute if the callback never comes. The list of reasons is then
        // empty and the comparison fails instead of the test hanging.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(seen, (std::vector{TBackupReason::BeforeEmptyingBin, TBackupReason::Daily}));
        EXPECT_FALSE(scheduler.Busy());
        EXPECT_EQ(made, 2);
        // Today has its backup: the daily one is not made again.
        scheduler.StartDaily();
        EXPECT_FALSE(scheduler.Busy());
    }
    {
        TBackupScheduler scheduler(db.Folder() + "/absent/DB.fdb");
        QObject::connect(&scheduler, &TBackupScheduler::Failed,
                         [&](const QString& text) { failures << text; });
        QEventLoop loop;
        scheduler.BackupThen(TBackupReason::BeforeUndoingImport, [&] { loop.quit(); });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Both schedulers write to the same list, so a single entry means that the two successful
    // backups reported no failure and the absent database reported one.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Резервная копия не создана: ")))
        << failures[0].toStdString();
    // The opening words take 28 characters, so at least 13 more must follow them.
    EXPECT_GT(failures[0].size(), 40) << "the reason follows";
}

TEST_F(Backup, EachBackupKeepsWhyItWasMadeAndAnOlderVersionsStillListsAndRestores) {
    db.AddRecord(0, "one", false, 0);
    // What an older version made: the engine's backup of the same kind, its count alone beside.
    const std::string older = Folder() + BackupFileName(At(2024, 3, 10));
    fs::create_directories(Folder());
    fb::BackupDatabase(db.Path(), older);
    // Holds the count alone. Newer companion files have a second line with the reason, and without
    // it the reason is listed as Unknown.
    WriteFile(Folder() + BackupFileName(At(2024, 3, 10)).substr(0, 19) + ".records", "1\n");
    const Lines wanted = Snapshot();
    db.AddRecord(0, "two", false, 100);

    const std::vector<TBackupReason> reasons = {
        TBackupReason::Daily, TBackupReason::BeforeEmptyingBin, TBackupReason::BeforeUndoingImport,
        TBackupReason::ByUser};
    // The dates 11 to 14 March, with the older backup of the 10th, make five days, few enough for
    // the rotation to remove none of them.
    for (size_t i = 0; i < reasons.size(); ++i)
        MakeBackup(db.Path(), At(2024, 3, 11 + int(i)), reasons[i]);
    std::vector<TBackupReason> listed;
    for (const TDBBackupInfo& b : ListBackups(db.Path())) {
        listed.push_back(b.Reason);
        EXPECT_EQ(b.Records, b.Path == older ? 1 : 2) << b.Path;
    }
    EXPECT_EQ(listed, (std::vector{TBackupReason::ByUser, TBackupReason::BeforeUndoingImport,
                                   TBackupReason::BeforeEmptyingBin, TBackupReason::Daily,
                                   TBackupReason::Unknown}));

    Replace(PrepareRestore(older, db.Path()));
    EXPECT_EQ(Snapshot(), wanted);
    // The backup made before restoring carries the present time, so it comes ahead of those dated
    // March 2024.
    EXPECT_EQ(ListBackups(db.Path()).front().Reason, TBackupReason::BeforeRestore);
}

TEST_F(Backup, DatabaseLeftHeldByAKilledCopyIsLetGoWithWhatWasWrittenMeanwhile) {
    // The program was killed while it copied the file: the engine still holds the database's
    // pages still and keeps what is written in the delta file.
    TestDatabase::Run(db.DB(), "ALTER DATABASE BEGIN BACKUP");
    // State 1 means that the main file is held and changes go to the delta file; 0 is the normal
    // state. The check makes sure the test really starts from a held database.
    ASSERT_EQ(db.QueryInt("SELECT mon$backup_state FROM mon$database"), 1);
    db.AddRecord(0, "written while held", false, 0);

    const TDBBackupInfo made = MakeBackup(db.Path());
    // The one record was written while the file was held, so the count of 1 shows that the delta's
    // content was merged and got into the backup.
    EXPECT_EQ(made.Records, 1);
    EXPECT_EQ(db.QueryInt("SELECT mon$backup_state FROM mon$database"), 0);
    EXPECT_FALSE(fs::exists(db.Path() + ".delta"));
    db.AddRecord(0, "written after", false, 100);
    EXPECT_EQ(Records(), 2);
    EXPECT_EQ(FileNames(Folder()),
              (std::vector<std::string>{fs::path(made.Path).filename().string(),
                                        fs::path(made.Path).stem().string() + ".records"}));
}

TEST_F(Backup, WhatAKilledBackupLeftCountsAsNoneAndGoesAtTheNext) {
    db.AddRecord(0, "one", false, 0);
    const std::string stamp = BackupFileName(At(2024, 3, 19));
    WriteFile(Folder() + stamp + ".part", "half written");
    WriteFile(Folder() + stamp + ".copy", "half copied");
    // A companion file in the full form, count and reason, but with no backup beside it.
    WriteFile(Folder() + stamp.substr(0, 19) + ".records", "1\nuser\n");
    WriteFile(Folder() + "mine.part", "not ours");
    WriteFile(Folder() + "mine.records", "not ours");
    EXPECT_TRUE(ListBackups(db.Path()).empty());
    const TDBBackupInfo made = MakeBackup(db.Path(), At(2024, 3, 20));
    // The three leftovers go although they are only a day older than the new backup, so it is not
    // their age that removes them. The files named mine have the same endings but no time in their
    // names, and stay.
    EXPECT_EQ(FileNames(Folder()),
              (std::vector<std::string>{fs::path(made.Path).filename().string(),
                                        fs::path(made.Path).stem().string() + ".records",
                                        "mine.part", "mine.records"}));
}

TEST_F(Backup, ToolThatFailsSaysWhyAndLeavesNothingCounted) {
    db.AddRecord(0, "one", false, 0);
    const std::time_t now = At(2024, 3, 20);
    // Where the tool is to write the backup there is a folder it cannot replace.
    WriteFile(Folder() + BackupFileName(now) + ".part/inside", "in the way");
    try {
        // Writing a file called inside has made the .part path a folder with something in it, so
        // the tool cannot open its output there.
        MakeBackup(db.Path(), now);
        FAIL() << "a backup where it cannot be written";
    } catch (const fb::Error& e) {
        const std::string text = e.what();
        EXPECT_TRUE(text.starts_with("gbak: ")) << text;
        EXPECT_NE(text.find(BackupFileName(now) + ".part"), std::string::npos) << text;
    }
    EXPECT_TRUE(ListBackups(db.Path()).empty());
    EXPECT_FALSE(fs::exists(Folder() + BackupFileName(now) + ".copy"));
    // The hold on the database is released although the tool failed; otherwise later changes would
    // go on collecting in the delta file.
    EXPECT_EQ(db.QueryInt("SELECT mon$backup_state FROM mon$database"), 0);
}

TEST_F(Backup, ToolsKeepTheirLocksWhereThisProcessSays) {
    // The engine of this process read FIREBIRD_LOCK when it started; the tools read it now.
    const std::string locks = db.Folder() + "/locks";
    fs::create_directories(locks);
    const char* was = std::getenv("FIREBIRD_LOCK");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string before = was ? was : "";
    setenv("FIREBIRD_LOCK", locks.c_str(), 1);
    const TDBBackupInfo made = MakeBackup(db.Path());
    // The environment belongs to the whole process, so it is put back for the tests that follow. A
    // variable that was not set is removed again, since an empty value is not the same as none.
    if (was)
        setenv("FIREBIRD_LOCK", before.c_str(), 1);
    else
        unsetenv("FIREBIRD_LOCK");
    EXPECT_GE(made.Records, 0);
    // The folder was created empty just above, so anything in it was put there during the backup.
    EXPECT_FALSE(fs::is_empty(locks));
}
