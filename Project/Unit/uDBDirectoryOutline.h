#pragma once
// Records with everything below them as a nested list (uKvOutline.h), for "Копировать списком"
// and for a section saved as a document.
#include "uDBDirectory.h"
#include "uKvOutline.h"

#include <stop_token>
#include <vector>

// What goes into the outline: the record `Id` with its subtree, or only what the folder `Id`
// holds (its content; 0 is the top level).
struct TOutlineRoot {
    int Id = 0;
    bool ContentOnly = false;
};

// Appends the roots in the order given, each record's children in the window's order (folders
// first, each kind by order position). Descriptions are read whole. All or nothing, in one
// transaction: when a part cannot be read, or a record is gone, nothing is appended and the
// result fails (a `stop` requested meanwhile the same, its reason DirectoryStoppedMessage).
class TDBDirectoryOutlineCmd : public TDBReadCmd {
public:
    static TDBResult Run(const std::vector<TOutlineRoot>& roots, TKvOutline& outline,
                         fb::Transaction* transaction = nullptr, std::stop_token stop = {});

protected:
    using TDBReadCmd::TDBReadCmd;
    bool Execute() override;
    const std::vector<TOutlineRoot>* FRoots = nullptr;
    TKvOutline* FOutline = nullptr;
    std::stop_token FStop;
};
