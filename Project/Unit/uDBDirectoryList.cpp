#include "uDBDirectoryList.h"

#include "codec/Codec.h"
#include "uDBDirectoryExchange.h"
#include "uDBDirectoryTree.h"

#include <climits>
#include <unordered_map>

TDBResult TDBDirectoryListImportCmd::Run(const TKvList& list, int parentId, int afterId,
                                         fb::Transaction* transaction, std::string* errorText,
                                         std::vector<std::string>* lines, int* recordCount,
                                         std::vector<int>* madeIds, std::stop_token stop,
                                         TDirectorySearchChange* written) {
    TDBDirectoryListImportCmd cmd(transaction);
    cmd.FStop = std::move(stop);
    cmd.FList = &list;
    cmd.FParentId = parentId;
    cmd.FAfterId = afterId;
    const bool result = cmd.Execute();
    if (errorText) *errorText = result ? std::string() : cmd.FErrorText;
    if (lines) *lines = result ? std::move(cmd.FLines) : std::vector<std::string>();
    if (recordCount) *recordCount = result ? cmd.FRecordCount : 0;
    if (madeIds) *madeIds = result ? std::move(cmd.FMadeIds) : std::vector<int>();
    if (written) *written = result ? std::move(cmd.FWritten) : TDirectorySearchChange();
    return cmd.Result(result);
}

bool TDBDirectoryListImportCmd::Execute() {
    return Guard([&] {
        std::string importError;
        if (TDBResult imported = TDBDirectoryImportCmd::Run(
                KvListExchangeLines(*FList), FParentId, FTransaction, &importError, &FRecordCount,
                {}, &FMadeIds, FStop, TImportPlacement::AsWritten, &FWritten);
            !imported) {
            // The import numbers the lines of its own text, not those of the list.
            FErrorText = std::string("Не удалось сохранить список в базе данных.");
            if (imported.Failure.Text.empty()) imported.Failure = Refusal(importError);
            return Fail(imported.Failure);
        }
        TKvList placed = *FList;
        Place(placed);
        // With the places they got, so that storing the text again (a redo) puts them back there.
        FLines = KvListExchangeLines(placed);
        return Commit();
    });
}

void TDBDirectoryListImportCmd::Place(TKvList& placed) {
    TDirectoryTree tree(*FTransaction);
    // The import made one record per item, in the list's order: the top items are the new
    // records of the folder.
    std::unordered_map<int, size_t> madeTop;
    for (size_t i = 0; i < placed.Items.size() && i < FMadeIds.size(); ++i)
        if (placed.Items[i].Level == 0) madeTop.emplace(FMadeIds[i], i);
    std::vector<TSibling> rows;
    for (const TSibling& row : tree.Children(FParentId))
        if (!madeTop.contains(row.Id)) rows.push_back(row);
    // The folder's "..." row stands for its own Id: the list goes first then.
    const int afterId = FAfterId == FParentId ? DirectoryPlaceFirst : FAfterId;
    for (const bool folders : {true, false}) {
        // An Id no longer in the folder puts them last of their kind.
        size_t at = PlaceAfter(rows, folders, afterId).value_or(KindEnd(rows, folders));
        for (size_t i = 0; i < placed.Items.size() && i < FMadeIds.size(); ++i) {
            const TKvListItem& item = placed.Items[i];
            // A position above every other: a new record is no neighbour the bin's notes
            // remember.
            if (item.Level == 0 && item.IsFolder == folders)
                rows.insert(rows.begin() + std::ptrdiff_t(at++), {FMadeIds[i], folders, INT_MAX});
        }
    }
    tree.Renumber(FParentId, rows);
    // The positions the renumbering gave: steps of 100, from 100 inside a folder.
    const int first = FParentId > 0 ? 1 : 0;
    for (size_t row = 0; row < rows.size(); ++row)
        if (const auto made = madeTop.find(rows[row].Id); made != madeTop.end())
            placed.Items[made->second].OrderPosition = int(row + first) * 100;
}
