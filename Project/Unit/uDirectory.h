#pragma once
// One record of the directory and an owning list of records.
#include <memory>
#include <string>
#include <vector>

// Longest title the TITLE column holds, in characters (VARCHAR counts characters).
constexpr int DirectoryTitleLength = 1000;

class TDirectory {
public:
    bool IsFolder = false;
    int ChildCount = 0;
    std::string Description;
    // The record has a description that was not read with it (a folder's rows are read without
    // theirs, which costs as much as the rest of the row): Description stays empty until
    // TDBDirectoryDescriptionReadCmd reads it, and the record cannot be saved before.
    bool DescriptionPending = false;
    int Flags = 0;
    int Id = 0;
    int ParentId = 0;
    int OrderPosition = 0;
    std::string Title;

    void Clear() { *this = TDirectory(); }
    static std::unique_ptr<TDirectory> CreateFolder(int id);
};

// The title that marks the way back to the parent folder.
inline const std::string ParentEntryTitle = "...";

// Owns its records: removing a record from the list frees it.
class TDirectoryList {
public:
    int Count() const { return int(FItems.size()); }
    TDirectory* Items(int index) const { return FItems.at(size_t(index)).get(); }
    TDirectory* Add(std::unique_ptr<TDirectory> record);
    void Move(int from, int to);
    int IndexOf(const TDirectory* record) const;
    void Delete(int index);
    void Clear() { FItems.clear(); }

    // The titles joined into a path, each preceded by "\"; RootFirst puts the last record first.
    std::string ChainText(bool RootFirst) const;
    // Gives every record its index x 100 as order position (the "..." entry keeps its own), as
    // the storage renumbers a folder after its rows moved.
    void Renumber();

private:
    std::vector<std::unique_ptr<TDirectory>> FItems;
};
