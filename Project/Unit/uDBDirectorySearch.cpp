#include "uDBDirectorySearch.h"

#include "uDirectory.h"

bool TDBDirectorySearchLoadCmd::Run(TDirectorySearch& index, fb::Transaction* transaction) {
    TDBDirectorySearchLoadCmd cmd(transaction);
    cmd.FIndex = &index;
    const bool ok = cmd.Execute();
    if (!ok) index.Clear();
    return ok;
}

bool TDBDirectorySearchLoadCmd::Execute() {
    return Guard([&] {
        SetSQL("SELECT d.idd, d.id_parent, d.kind, d.title, d.description FROM directory d");
        FIndex->BeginLoad();
        // One record object serves every row: its strings keep their room from row to row.
        TDirectory record;
        for (bool row = Exec(); row && !FQuery->Eof(); FQuery->Next()) {
            record.Id = Field("IDD").AsInteger();
            record.ParentId = Field("ID_PARENT").AsInteger();
            record.IsFolder = Field("KIND").AsInteger() == 1;
            record.Title = Field("TITLE").AsString();
            record.Description = Field("DESCRIPTION").AsString();
            FIndex->Update(record);
        }
        FIndex->EndLoad();
        return Commit();
    });
}
