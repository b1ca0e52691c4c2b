#pragma once
// Finding a wording anywhere in the directory. The index keeps the title and description of
// every record in memory, folded once (upper case, Ё as Е) into one contiguous buffer, so that a
// search per keystroke is a few passes of a substring search over that buffer.
//
// How the window uses it:
//   - First search after start (or after Clear): fill it with TDBDirectorySearchLoadCmd::Run
//     (uDBDirectorySearch.h), one statement over the whole table.
//   - Per keystroke: `Search(text, stop)` gives the matching records in display order; run it on
//     a worker thread if wanted and request a stop on the token when a newer keystroke makes it
//     obsolete (a stopped search returns hits marked Cancelled). Searching only reads the index:
//     any number of searches may run at once, but none while the owner changes the index.
//   - Showing a row: `Result(hits, row)` makes that row's texts and highlight marks on demand, so
//     a one-letter search that matches nearly everything costs no more than the rows shown.
//   - After records were added, saved, moved or deleted: `Apply(change)` with the changed rows as
//     now stored, read by TDBDirectorySearchReadCmd (uDBDirectorySearch.h) from their Ids alone;
//     a record put into the recycle bin is a row with its new ParentId, a record deleted for good
//     an Id without a row. The same by hand: `Update(record)`, `Remove(id)`, several of them
//     between BeginUpdate and EndUpdate. Every change makes earlier hits stale (IsCurrent false):
//     search again.
//
// Only records reachable from the top level are found: a record whose parent chain reaches
// ID_PARENT 0 through folders. The recycle bin's records (ID_PARENT -1 at the bin's top and their
// subtrees), records under a missing parent and records caught in a cycle of parent links are
// kept but never found.
#include "uDirectory.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// A stretch of text to highlight. Positions count UTF-16 units: positions in the QString the
// text decodes to.
struct TSearchMark {
    int Start = 0;
    int Length = 0;
    bool operator==(const TSearchMark&) const = default;
};

// One found record, ready to show.
struct TSearchResult {
    int Id = 0;
    int ParentId = 0;
    bool IsFolder = false;
    // As stored.
    std::string Title;
    // Where the record lies: the chain text of its parent folder, top-level folder first
    // ("\Математика\Алгебра"); empty for a record at the top level.
    std::string Path;
    // When not every word was found in the title: the line of the description (without its line
    // break) that holds the first such word of the search text. Empty otherwise.
    std::string DescriptionLine;
    // Every occurrence of every word, sorted and merged where they touch or overlap.
    std::vector<TSearchMark> TitleMarks;
    std::vector<TSearchMark> LineMarks;
};

// Records as they are stored now, for an index to take in.
struct TDirectorySearchChange {
    // Added, changed or moved records (only Id, ParentId, IsFolder, Title and Description count).
    std::vector<TDirectory> Rows;
    // Records that are no longer stored.
    std::vector<int> Gone;
};

// The records one search found, in display order: folders first, then entries, each group by
// path, then title (case ignored, numbers by their value: "Урок 2" before "Урок 10"), then Id.
class TSearchHits {
public:
    int Count() const { return int(FSlots.size()); }
    // The search was stopped before it was done; the hits are then empty.
    bool Cancelled() const { return FCancelled; }

private:
    friend class TDirectorySearch;
    uint64_t FVersion = 0;
    // The words of the search text, folded.
    std::vector<std::string> FWords;
    std::vector<uint32_t> FSlots;
    bool FCancelled = false;
};

class TDirectorySearch {
public:
    TDirectorySearch() = default;
    TDirectorySearch(const TDirectorySearch&) = delete;
    TDirectorySearch& operator=(const TDirectorySearch&) = delete;

    // ---- Filling and keeping up to date: the owner's thread, never during a search ----

    // Forgets everything; Loaded() is false until the next load.
    void Clear();
    bool Loaded() const { return FLoaded; }
    // The records held, reachable or not (outside a batch of changes).
    int StoredCount() const { return int(FById.size()); }
    // The oldest transaction of the database whose changes the index may lack: what it changed
    // and every later change are read again to bring the index up to date; -1 when not known.
    int64_t Since() const { return FSince; }
    void SetSince(int64_t since) { FSince = since; }
    // A load from scratch: BeginLoad, Update for every stored record, EndLoad.
    void BeginLoad();
    void EndLoad();

    // Gathers changes: the tree, paths and display order are worked out once, at the end.
    void BeginUpdate();
    void EndUpdate();
    // Adds the record or replaces the one with its Id. Only Id, ParentId, IsFolder, Title and
    // Description are looked at. Ignored while the index is not loaded (a load reads it anyway).
    void Update(const TDirectory& record);
    // Forgets the record with that Id. Its subtree, if any, is no longer reachable.
    void Remove(int id);
    // Every row and removal of the change, in one batch.
    void Apply(const TDirectorySearchChange& change);
    // The record now lies in another folder (or in the bin), its texts unchanged: what a move
    // writes, taken in without reading the record. Nothing for an Id not held.
    void Reparent(int id, int parentId);

    // ---- Searching: any thread, while the owner does not change the index ----

    // Records in which every word of the text (split at blanks) occurs in the title or in the
    // description, case and Ё/ё ignored. A text without words finds nothing.
    TSearchHits Search(std::string_view text, std::stop_token stop = {}) const;
    // The records with these Ids that a search can find, in the order given, each once: a list
    // of the user's own (the records used lately) shown as found records, without marks.
    TSearchHits Listed(const std::vector<int>& ids) const;
    // The stored description of a record that a search can find; empty for any other Id.
    std::string Description(int id) const;
    // Whether the hits were found in the index as it is now.
    bool IsCurrent(const TSearchHits& hits) const { return hits.FVersion == FVersion; }
    // The row `index` of current hits (asserted).
    TSearchResult Result(const TSearchHits& hits, int index) const;

    // Records that a search can find.
    int Count() const { return int(FOrder.size()); }
    // Heap bytes the index holds.
    size_t MemoryBytes() const;

private:
    // Sixteen bytes: the slots follow each other in FText, so that the next slot's start (or
    // the end of FText) ends this one's description.
    struct TSlot {
        int32_t Id;
        int32_t ParentId;
        // Where the title starts in FText; the description follows after one separator.
        uint32_t Text;
        uint16_t TitleLength;
        uint8_t Flags;
    };
    struct TFolder {
        uint32_t Slot;
        // The folder's own chain text in FPaths.
        uint32_t Path;
        uint32_t PathLength;
    };

    void Append(const TDirectory& record, uint8_t flags);
    // After a batch: one live slot per Id, dead slots dropped when they make up much of the
    // buffer, then the tree, the paths and the display order.
    void Rebuild();
    // The same for entries changed in their folder or gone, without working the rest out
    // again; false (nothing done) for any other change.
    bool RebuildInPlace();
    void DropDuplicates();
    void Compact();
    void Derive();
    // By folded title (numbers by value), then Id.
    bool TitleLess(uint32_t a, uint32_t b) const;
    // The slot of a live record by Id, or -1.
    int64_t SlotOf(int id) const;
    // The slot of a record that a search can find, by Id, or -1.
    int64_t FoundSlotOf(int id) const;
    std::string_view Folded(uint32_t offset, uint32_t length) const;
    // The stored text of a stretch of FText, case and Ё given back.
    std::string Original(uint32_t offset, uint32_t length) const;
    // The stored character beyond the basic plane at an offset of FText.
    char32_t AstralAt(uint32_t offset) const;
    // The chain text of a reachable folder; empty for 0 (the top level) and any other Id.
    std::string_view FolderPath(int32_t folderId) const;
    static uint32_t DescriptionAt(const TSlot& slot);
    // Just past the text of slot s (its description's separator).
    uint32_t EndOf(uint32_t s) const;
    uint32_t DescriptionLength(uint32_t s) const;
    // Whether every word occurs in the text of slot s.
    bool Matches(uint32_t s, const std::vector<std::string>& words, size_t from) const;

    // Folded titles and descriptions, one separator after each.
    std::string FText;
    // Offsets in FText of the folded characters whose stored character is not the usual one
    // (its lower case; capitals, Ё and ё), and that character; 0 for one beyond the basic plane
    // (rare), which the second pair of lists holds.
    std::vector<uint32_t> FExceptionAt;
    std::vector<char16_t> FExceptionChar;
    std::vector<uint32_t> FAstralAt;
    std::vector<char32_t> FAstralChar;
    std::vector<TSlot> FSlots;
    // Live slots by ascending Id.
    std::vector<uint32_t> FById;
    // Reachable folders by ascending slot, and their chain texts.
    std::vector<TFolder> FFolders;
    std::string FPaths;
    // Reachable slots in display order.
    std::vector<uint32_t> FOrder;
    // Bytes of FText that belong to replaced or removed records.
    size_t FDeadText = 0;
    // Slots that the latest rebuild took into FById.
    uint32_t FIndexed = 0;
    int FBatch = 0;
    bool FLoading = false;
    bool FLoaded = false;
    int64_t FSince = -1;
    uint64_t FVersion = 1;
};

// Searching folds text as codec::AppendFolded does (upper case by Unicode's rules, Ё and ё as Е).
// Blanks are the characters Unicode calls white space; a text of blanks only has no words.
bool HasSearchWords(std::string_view text);
