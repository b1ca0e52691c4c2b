#include "uDBDirectory.h"

#include "uDBDirectoryChanges.h"
#include "uDBDirectoryTree.h"
#include "uDBEvents.h"

#include "codec/Codec.h"

#include <algorithm>
#include <set>
#include <unordered_map>

std::string DirectoryTitleTooLongMessage() {
    return std::string("название записи длиннее ") + std::to_string(DirectoryTitleLength) +
           std::string(" знаков.");
}

bool StoresOnlyWin1251(const fb::Attachment* database) {
    return database && database->StoredCharset() == "WIN1251";
}

std::string ConvertibleToUnicodeNote() {
    return "Справочник можно перевести в Юникод, чтобы он хранил любые символы: \"Перевести "
           "справочник в Юникод...\" в меню кнопки \"Помощь\" (справочник на сервере переводит "
           "администратор сервера).";
}

std::string UnstorableCharactersMessage(const std::string& characters) {
    return "В тексте есть символы, которые справочник не может сохранить: " + characters + "\r\n" +
           ConvertibleToUnicodeNote();
}

TDBResult PrepareDirectoryDatabase(fb::Attachment& database, fb::Transaction* read) {
    // What is to be done is read in one statement: a server far away answers each one.
    bool hasIndex = true;
    bool generatorLags = false;
    bool hasTrigger = true;
    bool hasLog = true;
    bool embedded = false;
    const auto check = [&](fb::Transaction& transaction) {
        // The connection's number comes along: the record of changes tells this connection's
        // own changes by it; and the oldest active transaction, from which the change news of
        // this connection's reads are read. One round trip: a server far away answers each.
        const std::string trigger = std::string("'") + DirectoryChangeTrigger + "'";
        const std::string indexCount = "(SELECT COUNT(*) FROM rdb$indices WHERE rdb$index_name = "
                                       "'IX_DIRECTORY_PARENT_ORDER') AS has_index";
        const std::string triggerCount = "(SELECT COUNT(*) FROM rdb$triggers WHERE "
                                         "rdb$trigger_name = " +
                                         trigger + ") AS has_trigger";
        const std::string logCount = "(SELECT COUNT(*) FROM rdb$dependencies WHERE "
                                     "rdb$dependent_name = " +
                                     trigger +
                                     " AND rdb$depended_on_name = 'DIRECTORY_CHANGES') AS has_log";
        const std::string aboveCount = "(SELECT COUNT(*) FROM directory WHERE "
                                       "idd > GEN_ID(gen_directory_id, 0)) AS above";
        const std::string oldest = "(SELECT MON$OLDEST_ACTIVE FROM mon$database) AS oldest";
        // The character set of the text columns: WIN1251 in a file made before Unicode.
        const std::string charset =
            "(SELECT TRIM(c.rdb$character_set_name) FROM rdb$relation_fields r JOIN rdb$fields f "
            "ON f.rdb$field_name = r.rdb$field_source JOIN rdb$character_sets c ON "
            "c.rdb$character_set_id = f.rdb$character_set_id WHERE r.rdb$relation_name = "
            "'DIRECTORY' AND r.rdb$field_name = 'TITLE') AS text_charset";
        const std::vector<std::string> row = transaction.SelectRow(
            "SELECT " + indexCount + ", " + triggerCount + ", " + logCount + ", " + aboveCount +
                ", CURRENT_CONNECTION AS connection, " + oldest +
                ", RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') AS protocol, " + charset +
                " FROM rdb$database",
            8);
        hasIndex = std::stoll(row.at(0)) > 0;
        hasTrigger = std::stoll(row.at(1)) > 0;
        hasLog = std::stoll(row.at(2)) > 0;
        generatorLags = std::stoll(row.at(3)) > 0;
        database.SetConnectionId(std::stoll(row.at(4)));
        database.SetOldestActiveAtOpen(std::stoll(row.at(5)));
        embedded = row.at(6).empty();
        database.SetStoredCharset(row.at(7));
    };
    if (read) {
        try {
            if (!read->InTransaction()) read->StartTransaction();
            check(*read);
        } catch (const std::exception& error) {
            return TDBResult::Failed(FailureOf(error));
        }
    } else if (TDBResult checked = InOwnTransaction(&database, ReadTransactionParams(), check);
               !checked) {
        return checked;
    }
    // A file the embedded engine opens has no other copy beside this one to read the record of
    // changes: what it holds goes, so that a teacher's own file does not keep every edit of hers.
    if (embedded && hasLog)
        if (TDBResult pruned = PruneDirectoryChangesWhole(database); !pruned) return pruned;
    if (hasIndex && !generatorLags && hasTrigger && hasLog) return TDBResult::Ok();
    // Changes go in transactions of their own, with no other open beside them.
    if (read) {
        try {
            read->Commit();
        } catch (const std::exception& error) {
            return TDBResult::Failed(FailureOf(error));
        }
    }
    // Only speed hangs on the index: a user who may not change the table (the file's owner
    // may) still works with the directory, and the owner's next start creates it.
    if (!hasIndex)
        (void)InOwnTransaction(
            &database, WriteTransactionParams(), [&](fb::Transaction& transaction) {
                fb::Query query(&database, &transaction);
                query.SetSQL("CREATE INDEX ix_directory_parent_order ON directory (id_parent, "
                             "order_position)");
                query.ExecSQL();
            });
    // Other copies learn of changes through the trigger, and what changed from the record of
    // changes it writes; a user who may not add them to an older file still works, only without
    // news of the others' changes, or reading them the slow way.
    if (!hasLog) (void)AddDirectoryChangeLog(database);
    if (!generatorLags) return TDBResult::Ok();
    // Moves the generator only when it lags: a draw is never given back, so an Id it already
    // gave stays used.
    return InOwnTransaction(&database, WriteTransactionParams(), [&](fb::Transaction& transaction) {
        fb::Query query(&database, &transaction);
        query.SetSQL("EXECUTE BLOCK AS DECLARE top_id INTEGER; DECLARE drawn BIGINT; "
                     "BEGIN SELECT COALESCE(MAX(idd), 0) FROM directory "
                     "WHERE idd > GEN_ID(gen_directory_id, 0) INTO top_id; "
                     "drawn = GEN_ID(gen_directory_id, 0); IF (drawn < top_id) THEN "
                     "drawn = GEN_ID(gen_directory_id, top_id - drawn); END");
        query.ExecSQL();
    });
}

TDBResult NewDirectoryId(int& id) {
    return DrawGeneratorValue("GEN_DIRECTORY_ID", id);
}

// ---- Read ----

TDBResult TDBDirectoryReadCmd::Run(TDirectory& directory, fb::Transaction* transaction) {
    bool found = false;
    return Run(directory, found, transaction);
}

TDBResult TDBDirectoryReadCmd::Run(TDirectory& directory, bool& found,
                                   fb::Transaction* transaction) {
    TDBDirectoryReadCmd cmd(transaction);
    cmd.FDirectory = &directory;
    const bool result = cmd.Execute();
    found = result && cmd.FFound;
    return cmd.Result(result);
}

bool TDBDirectoryReadCmd::Execute() {
    return Guard([&] {
        SetSQL(RecordSelect(true) + "WHERE d.idd = :idd");
        Param("IDD").AsInteger(FDirectory->Id);
        FFound = Exec();
        if (FFound) FillRecord(*FDirectory, *FQuery);
        return Commit();
    });
}

// ---- Folder ----

TDBResult TDBDirectoryFolderReadCmd::Run(TDirectoryList& list, int folderId,
                                         fb::Transaction* transaction, bool counts) {
    TDBDirectoryFolderReadCmd cmd(transaction);
    cmd.FList = &list;
    cmd.FId = folderId;
    cmd.FCounts = counts;
    return cmd.Result(cmd.Execute());
}

bool TDBDirectoryFolderReadCmd::Execute() {
    return Guard([&] {
        // Ordered here rather than by the engine, which would sort the whole rows.
        SetSQL(RecordSelect(false, FCounts) + "WHERE d.id_parent = :id_parent");
        Param("ID_PARENT").AsInteger(FId);
        std::vector<std::unique_ptr<TDirectory>> records;
        for (bool row = Exec(); row; FQuery->Next(), row = !FQuery->Eof()) {
            auto record = std::make_unique<TDirectory>();
            FillRecord(*record, *FQuery);
            records.push_back(std::move(record));
        }
        std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return InFolderOrder(SiblingOf(*a), SiblingOf(*b));
        });
        for (auto& record : records)
            FList->Add(std::move(record));
        return Commit();
    });
}

// ---- Child counts ----

TDBResult TDBDirectoryChildCountsCmd::Run(int folderId, std::unordered_map<int, int>& counts,
                                          fb::Transaction* transaction) {
    TDBDirectoryChildCountsCmd cmd(transaction);
    cmd.FId = folderId;
    cmd.FCounts = &counts;
    return cmd.Result(cmd.Execute());
}

bool TDBDirectoryChildCountsCmd::Execute() {
    return Guard([&] {
        // Counted folder by folder through the parent index: a join grouped by the folder has
        // the engine walk the whole table in the index's order.
        SetSQL("SELECT d.idd, " + ChildCountOf("d") +
               " AS childs FROM directory d WHERE d.id_parent = :id_parent AND d.kind = 1");
        Param("ID_PARENT").AsInteger(FId);
        FCounts->clear();
        for (bool row = Exec(); row; FQuery->Next(), row = !FQuery->Eof())
            (*FCounts)[Field("IDD").AsInteger()] = Field("CHILDS").AsInteger();
        return Commit();
    });
}

// ---- Description ----

TDBResult TDBDirectoryDescriptionReadCmd::Run(TDirectory& directory, fb::Transaction* transaction) {
    TDBDirectoryDescriptionReadCmd cmd(transaction);
    cmd.FDirectory = &directory;
    return cmd.Result(cmd.Execute());
}

bool TDBDirectoryDescriptionReadCmd::Execute() {
    return Guard([&] {
        SetSQL("SELECT " + DescriptionColumns() + " FROM directory d WHERE d.idd = :idd");
        Param("IDD").AsInteger(FDirectory->Id);
        if (!Exec()) return Refuse("Запись не найдена в базе данных.");
        FDirectory->Description = DescriptionOf(*FQuery);
        FDirectory->DescriptionPending = false;
        return Commit();
    });
}

// ---- Parent ----

TDBResult TDBDirectoryParentIdCmd::Run(int id, int& parentId, fb::Transaction* transaction) {
    TDBDirectoryParentIdCmd cmd(transaction);
    cmd.FId = id;
    cmd.FParentId = &parentId;
    return cmd.Result(cmd.Execute());
}

bool TDBDirectoryParentIdCmd::Execute() {
    return Guard([&] {
        SetSQL("SELECT d.id_parent FROM directory d WHERE d.idd = :idd");
        Param("IDD").AsInteger(FId);
        *FParentId = Exec() ? Field("ID_PARENT").AsInteger() : 0;
        return Commit();
    });
}

// ---- Insert ----

TDBResult TDBDirectoryInsertCmd::Run(const TDirectory& directory, fb::Transaction* transaction) {
    TDBDirectoryInsertCmd cmd(transaction);
    cmd.FDirectory = &directory;
    return cmd.Result(cmd.Execute());
}

bool TDBDirectoryInsertCmd::Execute() {
    return Guard([&] {
        // No row has an Id below 1: -1 is what a failed generator draw gives.
        if (FDirectory->Id <= 0) {
            return Fail(Refusal("no Id for the record"));
        }
        if (codec::CharCount(FDirectory->Title) > size_t(DirectoryTitleLength)) {
            return Fail(Refusal(DirectoryTitleTooLongMessage()));
        }
        // A window still showing a folder that someone made an entry meanwhile would store the
        // record where no window reaches it.
        if (FDirectory->ParentId > 0) {
            SetSQL("SELECT d.kind FROM directory d WHERE d.idd = :idd");
            Param("IDD").AsInteger(FDirectory->ParentId);
            if (Exec() && Field("KIND").AsInteger() != 1)
                return Refuse("Папка, в которой создается запись, больше не папка.");
        }
        SetSQL(DirectoryInsertSQL);
        SetRecordParams(*FQuery, *FDirectory);
        Exec();
        return Commit();
    });
}

// ---- Stamp ----

TDBResult TDBDirectoryFolderStampCmd::Run(int folderId, std::string& stamp,
                                          fb::Transaction* transaction) {
    TDBDirectoryFolderStampCmd cmd(transaction);
    cmd.FId = folderId;
    const bool read = cmd.Execute();
    if (read) stamp = cmd.FStamp;
    return cmd.Result(read);
}

bool TDBDirectoryFolderStampCmd::Execute() {
    return Guard([&] {
        // Every write of a row makes a new version of it, numbered by the writing transaction:
        // the versions' sum changes with every record written, moved in or taken out. Then the
        // folders' counts, and the bin's, whose row at the top level counts it.
        SetSQL("SELECT COUNT(*) AS records, SUM(d.rdb$record_version) AS versions, "
               "SUM(IIF(d.kind = 1, (SELECT COUNT(*) FROM directory c WHERE c.id_parent = "
               "d.idd), 0)) AS below, "
               "(SELECT COUNT(*) FROM directory b WHERE b.id_parent = :bin) AS in_bin "
               "FROM directory d WHERE d.id_parent = :id_parent");
        Param("ID_PARENT").AsInteger(FId);
        Param("BIN").AsInteger(DirectoryBinId);
        Exec();
        FStamp = Field("RECORDS").AsString() + "|" + Field("VERSIONS").AsString() + "|" +
                 Field("BELOW").AsString() + "|" + Field("IN_BIN").AsString();
        return Commit();
    });
}

// ---- Chain ----

TDBResult TDBDirectoryReadChainCmd::Run(TDirectoryList& list, int id,
                                        fb::Transaction* transaction) {
    TDBDirectoryReadChainCmd cmd(transaction);
    cmd.FList = &list;
    cmd.FId = id;
    return cmd.Result(cmd.Execute());
}

bool TDBDirectoryReadChainCmd::Execute() {
    return Guard([&] {
        // One statement walks up from the record; a chain deeper than the walk's bound goes on
        // from where the statement stopped.
        const std::string columns = "d.idd, d.id_parent, d.order_position, d.title, d.kind, "
                                    "d.flags, IIF(d.description IS NULL, 0, 1) AS described";
        SetSQL("WITH RECURSIVE chain AS (SELECT " + columns +
               ", CAST(1 AS INTEGER) AS depth FROM directory d WHERE d.idd = :idd UNION ALL "
               "SELECT " +
               columns +
               ", CAST(w.depth + 1 AS INTEGER) FROM directory d JOIN chain w ON d.idd = "
               "w.id_parent WHERE w.id_parent <> 0 AND w.depth < " +
               std::to_string(DirectoryWalkDepth) + ") SELECT w.*, " + ChildCountOf("w") +
               " AS childs FROM chain w ORDER BY w.depth");
        std::set<int> listed;
        for (int i = 0; i < FList->Count(); ++i)
            listed.insert(FList->Items(i)->Id);
        // Stored data with a cycle of parent links ends the chain at the repeat.
        for (int id = FId; id != 0 && !listed.count(id);) {
            Param("IDD").AsInteger(id);
            const int from = id;
            for (bool row = Exec(); row; FQuery->Next(), row = !FQuery->Eof()) {
                if (Field("IDD").AsInteger() != id || listed.count(id)) break;
                auto record = std::make_unique<TDirectory>();
                FillRecord(*record, *FQuery);
                listed.insert(id);
                id = FList->Add(std::move(record))->ParentId;
            }
            FQuery->Close();
            // Nothing read from where this statement started: the chain ends there.
            if (id == from) break;
        }
        return Commit();
    });
}
