#include "uDirectory.h"

std::unique_ptr<TDirectory> TDirectory::CreateFolder(int id) {
    auto folder = std::make_unique<TDirectory>();
    folder->Id = id;
    folder->IsFolder = true;
    return folder;
}

TDirectory* TDirectoryList::Add(std::unique_ptr<TDirectory> record) {
    FItems.push_back(std::move(record));
    return FItems.back().get();
}

void TDirectoryList::Move(int from, int to) {
    if (from == to)
        return;
    auto record = std::move(FItems.at(size_t(from)));
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, std::move(record));
}

int TDirectoryList::IndexOf(const TDirectory* record) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == record)
            return int(i);
    return -1;
}

void TDirectoryList::Delete(int index) { FItems.erase(FItems.begin() + index); }

std::string TDirectoryList::ChainText(bool RootFirst) const {
    std::string text;
    for (const auto& record : FItems)
        text = RootFirst ? "\\" + record->Title + text : text + "\\" + record->Title;
    return text;
}

void TDirectoryList::Renumber() {
    for (size_t i = 0; i < FItems.size(); ++i) {
        TDirectory& record = *FItems[i];
        if (record.Title == ParentEntryTitle)
            continue;
        record.OrderPosition = int(i) * 100;
    }
}
