#pragma once
// What one change of the directory touched, as every view of it learns it: which records and
// folders, who made it, and the rows as written where they are at hand.
#include "uDirectorySearch.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

enum class TChangeSource {
    // This program, through its editor.
    Here,
    // Another program on the same database.
    Others,
    // This program's undo or redo of an earlier change.
    Undo,
    Redo,
};

struct TDirectoryChange {
    TDirectoryChange(std::vector<int> ids = {}, std::vector<int> folders = {},
                     std::optional<TDirectorySearchChange> written = std::nullopt,
                     TChangeSource source = TChangeSource::Here)
        : Source(source), Ids(std::move(ids)), Folders(std::move(folders)),
          Written(std::move(written)) {}

    TChangeSource Source;
    // The records whose rows changed (their subtrees follow them).
    std::vector<int> Ids;
    // The folders whose rows were added, taken away or reordered.
    std::vector<int> Folders;
    // What changed is not known: anything may have.
    bool Everything = false;
    // The rows as they are stored now, where the change has them at hand: taken in as they are,
    // with no read. Without them the rows of Ids are read.
    std::optional<TDirectorySearchChange> Written;
    // Records that went into another folder (Id, new folder), their texts unchanged: taken in
    // with Written.
    std::vector<std::pair<int, int>> Moved;
    // Others' changes as the record of changes told them: the point the read started from and
    // the one the next starts from (-1: not read from it), and whether the record no longer held
    // what that point needs (what changed is then not known).
    int64_t From = -1;
    int64_t To = -1;
    bool Lost = false;
};
