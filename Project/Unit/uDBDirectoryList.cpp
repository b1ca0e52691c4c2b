#include "uDBDirectoryList.h"

#include "codec/Win1251.h"
#include "uDBDirectory.h"
#include "uDBDirectoryBin.h"
#include "uDirectory.h"

bool TDBDirectoryListImportCmd::Run(const TKvList& list, int parentId, int afterId,
                                    fb::Transaction* transaction, std::string* errorText,
                                    std::vector<std::string>* lines, int* recordCount) {
    TDBDirectoryListImportCmd cmd(transaction);
    cmd.FList = &list;
    cmd.FParentId = parentId;
    cmd.FAfterId = afterId;
    const bool result = cmd.Execute();
    if (errorText) *errorText = result ? std::string() : cmd.FErrorText;
    if (lines) *lines = result ? std::move(cmd.FLines) : std::vector<std::string>();
    if (recordCount) *recordCount = result ? cmd.FRecordCount : 0;
    return result;
}

bool TDBDirectoryListImportCmd::Execute() {
    return Guard([&] {
        TKvList placed = *FList;
        if (!Place(placed)) {
            FErrorText = win1251::FromUtf8("Не удалось прочитать или перенумеровать записи папки.");
            return Fail();
        }
        FLines = KvListExchangeLines(placed);
        std::string importError;
        if (!TDBDirectoryImportCmd::Run(FLines, FParentId, FTransaction, &importError,
                                        &FRecordCount)) {
            // The import numbers the lines of its own text, not those of the list.
            FErrorText = win1251::FromUtf8("Не удалось сохранить список в базе данных.");
            if (LastCommandError().empty()) SetLastCommandError(importError);
            return Fail();
        }
        return Commit();
    });
}

bool TDBDirectoryListImportCmd::Place(TKvList& placed) {
    // Folders first, then entries, each by order position: the rows as the window shows them.
    TDirectoryList folder;
    if (!TDBDirectoryFolderReadCmd::Run(folder, FParentId, FTransaction)) return false;
    int folders = 0;
    while (folders < folder.Count() && folder.Items(folders)->IsFolder)
        ++folders;
    int after = -1;
    for (int i = 0; i < folder.Count() && after < 0; ++i)
        if (folder.Items(i)->Id == FAfterId) after = i;
    const bool first = after < 0 && (FAfterId == DirectoryPlaceFirst || FAfterId == FParentId);
    int folderAt = first ? 0 : folders;
    int entryAt = first ? folders : folder.Count();
    if (after >= 0 && after < folders) {
        folderAt = after + 1;
        entryAt = folders;
    } else if (after >= 0) {
        entryAt = after + 1;
    }

    // Rows without a title stand for the new top records while the folder is renumbered; the
    // entries go in first, so that the place of the folders, before them, still holds.
    std::vector<TDirectory*> newFolders;
    std::vector<TDirectory*> newEntries;
    for (const TKvListItem& item : placed.Items) {
        if (item.Level != 0 || item.IsFolder) continue;
        newEntries.push_back(folder.Insert(entryAt++, std::make_unique<TDirectory>()));
    }
    for (const TKvListItem& item : placed.Items) {
        if (item.Level != 0 || !item.IsFolder) continue;
        newFolders.push_back(folder.Insert(folderAt++, TDirectory::CreateFolder(0)));
    }
    folder.Renumber();
    size_t nextFolder = 0;
    size_t nextEntry = 0;
    for (TKvListItem& item : placed.Items) {
        if (item.Level != 0) continue;
        TDirectory* made = item.IsFolder ? newFolders[nextFolder++] : newEntries[nextEntry++];
        item.OrderPosition = made->OrderPosition;
        made->Modified = false;
    }
    return TDBDirectoriesOrderUpdateCmd::Run(folder, FTransaction);
}
