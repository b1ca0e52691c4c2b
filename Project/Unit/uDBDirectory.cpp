#include "uDBDirectory.h"

// ---- Read ----

bool TDBDirectoryReadCmd::Run(TDirectory& directory, fb::Transaction* transaction) {
    TDBDirectoryReadCmd cmd(transaction);
    cmd.FDirectory = &directory;
    return cmd.Execute();
}

bool TDBDirectoryReadCmd::Execute() {
    return Guard([&] {
        SetSQL("SELECT * FROM directory d WHERE d.idd = " + std::to_string(FDirectory->Id));
        if (Exec()) {
            FDirectory->Title = Field("TITLE").AsString();
            FDirectory->Description = Field("DESCRIPTION").AsString();
            FDirectory->ParentId = Field("ID_PARENT").AsInteger();
            FDirectory->OrderPosition = Field("ORDER_POSITION").AsInteger();
            FDirectory->Flags = Field("FLAGS").AsInteger();
            FDirectory->IsFolder = Field("KIND").AsInteger() == 1;
            Commit();
            SetSQL("SELECT COUNT(idd) as childs FROM directory WHERE id_parent = " +
                   std::to_string(FDirectory->Id));
            Exec();
            FDirectory->ChildCount = Field("CHILDS").AsInteger();
        }
        return Commit();
    });
}

// ---- Save ----

bool TDBDirectorySaveCmd::Run(TDirectory& directory, fb::Transaction* transaction) {
    TDBDirectorySaveCmd cmd(transaction);
    cmd.FDirectory = &directory;
    return cmd.Execute();
}

bool TDBDirectorySaveCmd::Execute() {
    return Guard([&] {
        // No row has an Id below 1: -1 is what a failed generator draw gives.
        if (FDirectory->Id <= 0)
            return Fail();
        if (HasRows("SELECT idd FROM directory WHERE idd=" + std::to_string(FDirectory->Id)))
            SetSQL("UPDATE directory SET id_parent = :id_parent, order_position = "
                   ":order_position, title = :title, description = :description, kind = :kind, "
                   "flags = :flags WHERE idd = :idd");
        else
            SetSQL("INSERT INTO directory (idd, id_parent, order_position, title, description, "
                   "kind, flags) VALUES (:idd, :id_parent, :order_position, :title, "
                   ":description, :kind, :flags)");
        Param("IDD").AsInteger(FDirectory->Id);
        Param("ID_PARENT").AsInteger(FDirectory->ParentId);
        Param("ORDER_POSITION").AsInteger(FDirectory->OrderPosition);
        Param("TITLE").AsString(FDirectory->Title);
        Param("DESCRIPTION").AsString(FDirectory->Description);
        Param("KIND").AsInteger(FDirectory->IsFolder ? 1 : 0);
        Param("FLAGS").AsInteger(FDirectory->Flags);
        Exec();
        return Commit();
    });
}

// ---- Chain ----

bool TDBDirectoryReadChainCmd::Run(TDirectoryList& list, int id, fb::Transaction* transaction) {
    TDBDirectoryReadChainCmd cmd(transaction);
    cmd.FList = &list;
    cmd.FId = id;
    return cmd.Execute();
}

bool TDBDirectoryReadChainCmd::Execute() {
    return Guard([&] {
        SetSQL("SELECT FIRST 1 * FROM directory d WHERE COALESCE(d.idd, 0) = " +
               std::to_string(FId));
        if (Exec()) {
            const int id = Field("IDD").AsInteger();
            // Stored data with a cycle of parent links ends the chain at the repeat.
            for (int i = 0; i < FList->Count(); ++i)
                if (FList->Items(i)->Id == id)
                    return Commit();
            auto record = std::make_unique<TDirectory>();
            record->Id = id;
            TDBDirectoryReadCmd::Run(*record, FTransaction);
            TDirectory* added = FList->Add(std::move(record));
            TDBDirectoryReadChainCmd::Run(*FList, added->ParentId);
        }
        return Commit();
    });
}

// ---- Order positions ----

bool TDBDirectoriesOrderUpdateCmd::Run(TDirectoryList& list, fb::Transaction* transaction) {
    TDBDirectoriesOrderUpdateCmd cmd(transaction);
    cmd.FList = &list;
    return cmd.Execute();
}

bool TDBDirectoriesOrderUpdateCmd::Execute() {
    return Guard([&] {
        SetSQL("UPDATE directory SET order_position = :order_position WHERE idd = :idd");
        for (int i = 0; i < FList->Count(); ++i) {
            TDirectory* record = FList->Items(i);
            if (!record->Modified)
                continue;
            Param("IDD").AsInteger(record->Id);
            Param("ORDER_POSITION").AsInteger(record->OrderPosition);
            Exec();
            record->Modified = false;
        }
        return Commit();
    });
}
