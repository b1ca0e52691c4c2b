#include "uDirectorySearch.h"

#include "codec/Codec.h"
#include "core/Assertion.h"
#include "uDirectory.h"

#include <algorithm>
#include <array>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr uint8_t FolderFlag = 1;
// Replaced or removed: the slot's text waits for the next compaction.
constexpr uint8_t DeadFlag = 2;
constexpr uint8_t ReachableFlag = 4;

// Ends every title and description in the folded text. A blank, so no word can match across it.
constexpr char Separator = '\n';

constexpr uint32_t NoSlot = UINT32_MAX;

// How many slots a search looks at between two looks at its stop token.
constexpr size_t SlotsPerStopCheck = 4096;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Titles in the order a reader expects: folded code by code, but a run of digits against a run of
// digits by the number it writes ("Урок 2" before "Урок 10"); of two equal numbers the one with
// fewer leading zeros first, so that only equal texts compare equal.
int NaturalCompare(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    int zeros = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t si = i;
            size_t sj = j;
            while (si < a.size() && a[si] == '0')
                ++si;
            while (sj < b.size() && b[sj] == '0')
                ++sj;
            size_t ei = si;
            size_t ej = sj;
            while (ei < a.size() && IsDigit(a[ei]))
                ++ei;
            while (ej < b.size() && IsDigit(b[ej]))
                ++ej;
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            if (const int order = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)))
                return order;
            if (zeros == 0 && si - i != sj - j) zeros = si - i < sj - j ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return uint8_t(a[i]) < uint8_t(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return zeros;
}

// The folded words of a search text, each once, in the order typed.
std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    const auto flush = [&] {
        if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
        word.clear();
    };
    for (size_t at = 0; at < text.size();) {
        const char32_t c = codec::NextChar(text, at);
        if (codec::IsBlank(c))
            flush();
        else
            codec::AppendFoldedCode(word, codec::FoldChar(c));
    }
    flush();
    return words;
}

// The words a match must check: the longest first (it passes the fewest records), and none that
// a longer one holds (wherever the longer occurs, it occurs too).
std::vector<std::string> MatchOrder(std::vector<std::string> words) {
    std::stable_sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    std::vector<std::string> kept;
    for (std::string& word : words) {
        const bool held = std::any_of(kept.begin(), kept.end(), [&](const std::string& longer) {
            return longer.find(word) != std::string::npos;
        });
        if (!held) kept.push_back(std::move(word));
    }
    return kept;
}

// The first place of the word in [at, end), or nullptr. The word's first and last bytes are
// compared with sixteen places at once, the bytes between only where both agree: several times
// as fast as memmem over the whole directory's text, which each keystroke scans.
const char* Find(const char* at, const char* end, const std::string& word) {
    const size_t n = word.size();
    if (size_t(end - at) < n) return nullptr;
    if (n == 1) return static_cast<const char*>(memchr(at, word[0], size_t(end - at)));
    // Places before `stop` leave room for the whole word.
    const char* stop = end - n + 1;
    const char* i = at;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(word[0]);
    const __m128i last = _mm_set1_epi8(word[n - 1]);
    for (; i + 16 <= stop; i += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i + n - 1));
        auto mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        for (; mask; mask &= mask - 1) {
            const char* place = i + __builtin_ctz(mask);
            if (std::memcmp(place + 1, word.data() + 1, n - 2) == 0) return place;
        }
    }
#endif
    for (; i < stop; ++i)
        if (*i == word[0] && std::memcmp(i + 1, word.data() + 1, n - 1) == 0) return i;
    return nullptr;
}

bool Contains(std::string_view text, const std::string& word) {
    return Find(text.data(), text.data() + text.size(), word) != nullptr;
}

// Every occurrence of every word in the text, sorted and merged.
std::vector<TSearchMark> Marks(std::string_view text, const std::vector<std::string>& words) {
    std::vector<TSearchMark> marks;
    for (const std::string& word : words)
        for (size_t at = text.find(word); at != std::string_view::npos;
             at = text.find(word, at + 1))
            marks.push_back(
                {codec::FoldedUnits(text, at), codec::FoldedUnits(text.substr(at), word.size())});
    std::sort(marks.begin(), marks.end(),
              [](const TSearchMark& a, const TSearchMark& b) { return a.Start < b.Start; });
    std::vector<TSearchMark> merged;
    for (const TSearchMark& mark : marks) {
        if (!merged.empty() && mark.Start <= merged.back().Start + merged.back().Length)
            merged.back().Length =
                std::max(merged.back().Length, mark.Start + mark.Length - merged.back().Start);
        else
            merged.push_back(mark);
    }
    return merged;
}

template <class T> size_t Bytes(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

} // namespace

bool HasSearchWords(std::string_view text) {
    return !SplitWords(text).empty();
}

// ---- Filling ----

void TDirectorySearch::Clear() {
    FText = {};
    FExceptionAt = {};
    FExceptionChar = {};
    FAstralAt = {};
    FAstralChar = {};
    FSlots = {};
    FById = {};
    FFolders = {};
    FPaths = {};
    FOrder = {};
    FDeadText = 0;
    FIndexed = 0;
    FBatch = 0;
    FLoading = false;
    FLoaded = false;
    FSince = -1;
    ++FVersion;
}

void TDirectorySearch::BeginLoad() {
    Clear();
    FLoading = true;
    BeginUpdate();
}

void TDirectorySearch::EndLoad() {
    // A load grows its buffers by doubling; what it read stays for the program's life. They are
    // fitted before the rebuild makes its working arrays, so that the copies made to fit them
    // and those arrays are never held at once.
    FText.shrink_to_fit();
    FExceptionAt.shrink_to_fit();
    FExceptionChar.shrink_to_fit();
    FAstralAt.shrink_to_fit();
    FAstralChar.shrink_to_fit();
    FSlots.shrink_to_fit();
    EndUpdate();
    FLoading = false;
    FLoaded = true;
    FById.shrink_to_fit();
    FFolders.shrink_to_fit();
    FPaths.shrink_to_fit();
    FOrder.shrink_to_fit();
}

void TDirectorySearch::BeginUpdate() {
    ++FBatch;
}

void TDirectorySearch::EndUpdate() {
    if (FBatch > 0 && --FBatch == 0) Rebuild();
}

void TDirectorySearch::Update(const TDirectory& record) {
    if (!FLoaded && !FLoading) return;
    BeginUpdate();
    Append(record, record.IsFolder ? FolderFlag : 0);
    EndUpdate();
}

void TDirectorySearch::Remove(int id) {
    if (!FLoaded && !FLoading) return;
    TDirectory gone;
    gone.Id = id;
    BeginUpdate();
    Append(gone, DeadFlag);
    EndUpdate();
}

void TDirectorySearch::Apply(const TDirectorySearchChange& change) {
    BeginUpdate();
    for (const TDirectory& record : change.Rows)
        Update(record);
    for (const int id : change.Gone)
        Remove(id);
    EndUpdate();
}

void TDirectorySearch::Reparent(int id, int parentId) {
    const int64_t at = SlotOf(id);
    if (at < 0) return;
    const auto s = uint32_t(at);
    const TSlot slot = FSlots[s];
    TDirectory record;
    record.Id = id;
    record.ParentId = parentId;
    record.IsFolder = slot.Flags & FolderFlag;
    record.Title = Original(slot.Text, slot.TitleLength);
    record.Description = Original(DescriptionAt(slot), DescriptionLength(s));
    Update(record);
}

void TDirectorySearch::Append(const TDirectory& record, uint8_t flags) {
    // A folded character takes at most five bytes, and three where UTF-8 took two or more.
    if (FText.size() + 3 * (record.Title.size() + record.Description.size()) + 2 > UINT32_MAX)
        KV_ASSERTION_FAILED("Справочник не помещается в индекс поиска");
    FSlots.push_back({record.Id, record.ParentId, uint32_t(FText.size()), 0, flags});
    const auto fold = [&](const std::string& text) {
        for (size_t at = 0; at < text.size();) {
            const auto first = static_cast<unsigned char>(text[at]);
            // ASCII needs no look-ups: small letters are the usual form of their capitals.
            if (first < 0x80) {
                const bool capital = first >= 'A' && first <= 'Z';
                if (capital) {
                    FExceptionAt.push_back(uint32_t(FText.size()));
                    FExceptionChar.push_back(first);
                }
                FText += char(first >= 'a' && first <= 'z' ? first - 'a' + 'A' : first);
                ++at;
                continue;
            }
            // Two bytes (Cyrillic, most of Latin's letters) decoded in place: most of the text.
            const auto second = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
            const bool pair = first >= 0xC2 && first < 0xE0 && (second & 0xC0) == 0x80;
            const char32_t stored = pair ? ((char32_t(first & 0x1F) << 6) | (second & 0x3F))
                                         : codec::NextChar(text, at);
            if (pair) at += 2;
            if (stored < 0x10000) {
                const uint32_t packed = codec::PackedFold(char16_t(stored));
                if (const uint32_t bytes = (packed >> 24) & 3; bytes != 0) {
                    if (!(packed & codec::PackedUsual)) {
                        FExceptionAt.push_back(uint32_t(FText.size()));
                        FExceptionChar.push_back(char16_t(stored));
                    }
                    for (uint32_t i = 0; i < bytes; ++i)
                        FText += char((packed >> (8 * i)) & 0xFF);
                    continue;
                }
            }
            const char32_t folded = codec::FoldChar(stored);
            // Mostly capitals (a title's first letter) and Ё: few in a record.
            if (codec::UsualOriginal(folded) != stored) {
                FExceptionAt.push_back(uint32_t(FText.size()));
                FExceptionChar.push_back(stored > 0xFFFF ? u'\0' : char16_t(stored));
                if (stored > 0xFFFF) {
                    FAstralAt.push_back(uint32_t(FText.size()));
                    FAstralChar.push_back(stored);
                }
            }
            codec::AppendFoldedCode(FText, folded);
        }
        FText += Separator;
    };
    const size_t start = FText.size();
    fold(record.Title);
    const size_t titleLength = FText.size() - start - 1;
    if (titleLength > UINT16_MAX)
        KV_ASSERTION_FAILED("Слишком длинное название записи " + std::to_string(record.Id));
    fold(record.Description);
    FSlots.back().TitleLength = uint16_t(titleLength);
}

void TDirectorySearch::Rebuild() {
    if (RebuildInPlace()) return;
    ++FVersion;
    DropDuplicates();
    // Replacing a record leaves its old text behind; past a quarter of the buffer it is worth
    // one copy of the rest.
    if (FDeadText > FText.size() / 4) Compact();
    Derive();
}

bool TDirectorySearch::RebuildInPlace() {
    // Entries written anew in the folder they were in, or gone: the tree, the folders' paths and
    // every other record's place stay, so the change costs what it holds (a save, another
    // user's edit), not the directory's size. Anything else is worked out whole.
    if (!FLoaded || FLoading || FIndexed == 0) return false;
    struct TEdit {
        uint32_t Old;
        uint32_t New;
        size_t ById;
    };
    std::vector<TEdit> edits;
    size_t dead = FDeadText;
    for (uint32_t s = FIndexed; s < FSlots.size(); ++s) {
        const TSlot& slot = FSlots[s];
        const int64_t old = SlotOf(slot.Id);
        if ((slot.Flags & FolderFlag) || old < 0) return false;
        const TSlot& before = FSlots[size_t(old)];
        if ((before.Flags & FolderFlag) ||
            (!(slot.Flags & DeadFlag) && before.ParentId != slot.ParentId))
            return false;
        const auto at = std::lower_bound(FById.begin(), FById.end(), slot.Id,
                                         [&](uint32_t a, int id) { return FSlots[a].Id < id; });
        const auto byId = size_t(at - FById.begin());
        for (const TEdit& edit : edits)
            if (edit.ById == byId) return false;
        edits.push_back({uint32_t(old), s, byId});
        dead += EndOf(uint32_t(old)) - before.Text;
        if (slot.Flags & DeadFlag) dead += EndOf(s) - slot.Text;
    }
    if (dead > FText.size() / 4) return false;
    // From the last Id down: removing one from FById leaves the places of the others.
    std::sort(edits.begin(), edits.end(),
              [](const TEdit& a, const TEdit& b) { return a.ById > b.ById; });
    for (const TEdit& edit : edits) {
        TSlot& old = FSlots[edit.Old];
        TSlot& slot = FSlots[edit.New];
        const bool reachable = old.Flags & ReachableFlag;
        FDeadText += EndOf(edit.Old) - old.Text;
        old.Flags = uint8_t((old.Flags | DeadFlag) & ~ReachableFlag);
        size_t place = 0;
        if (reachable) {
            place = size_t(std::find(FOrder.begin(), FOrder.end(), edit.Old) - FOrder.begin());
            FOrder.erase(FOrder.begin() + ptrdiff_t(place));
        }
        if (slot.Flags & DeadFlag) {
            FDeadText += EndOf(edit.New) - slot.Text;
            FById.erase(FById.begin() + ptrdiff_t(edit.ById));
            continue;
        }
        FById[edit.ById] = edit.New;
        if (!reachable) continue;
        slot.Flags |= ReachableFlag;
        // The entries of one folder follow each other in display order, by title.
        const auto together = [&](uint32_t s) {
            return !(FSlots[s].Flags & FolderFlag) && FSlots[s].ParentId == slot.ParentId;
        };
        size_t from = place;
        size_t to = place;
        while (from > 0 && together(FOrder[from - 1]))
            --from;
        while (to < FOrder.size() && together(FOrder[to]))
            ++to;
        const auto at =
            std::lower_bound(FOrder.begin() + ptrdiff_t(from), FOrder.begin() + ptrdiff_t(to),
                             edit.New, [&](uint32_t a, uint32_t b) { return TitleLess(a, b); });
        FOrder.insert(at, edit.New);
    }
    FIndexed = uint32_t(FSlots.size());
    ++FVersion;
    return true;
}

void TDirectorySearch::DropDuplicates() {
    // FById holds the live slots of earlier rebuilds, by Id; the slots added since join them, and
    // of the slots of one Id the latest is the record (or its removal).
    const auto byIdThenSlot = [&](uint32_t a, uint32_t b) {
        return FSlots[a].Id != FSlots[b].Id ? FSlots[a].Id < FSlots[b].Id : a < b;
    };
    std::vector<uint32_t> all = std::move(FById);
    const auto sorted = ptrdiff_t(all.size());
    for (uint32_t s = FIndexed; s < FSlots.size(); ++s)
        all.push_back(s);
    FIndexed = uint32_t(FSlots.size());
    std::sort(all.begin() + sorted, all.end(), byIdThenSlot);
    std::inplace_merge(all.begin(), all.begin() + sorted, all.end(), byIdThenSlot);
    FById.clear();
    FById.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        TSlot& slot = FSlots[all[i]];
        const bool replaced = i + 1 < all.size() && FSlots[all[i + 1]].Id == slot.Id;
        if (replaced || (slot.Flags & DeadFlag)) {
            slot.Flags = (slot.Flags | DeadFlag) & ~ReachableFlag;
            FDeadText += EndOf(all[i]) - slot.Text;
        } else {
            FById.push_back(all[i]);
        }
    }
}

void TDirectorySearch::Compact() {
    TDirectorySearch old;
    old.FText.swap(FText);
    old.FExceptionAt.swap(FExceptionAt);
    old.FExceptionChar.swap(FExceptionChar);
    old.FAstralAt.swap(FAstralAt);
    old.FAstralChar.swap(FAstralChar);
    old.FSlots.swap(FSlots);
    FDeadText = 0;
    TDirectory record;
    for (uint32_t s = 0; s < old.FSlots.size(); ++s) {
        const TSlot& slot = old.FSlots[s];
        if (slot.Flags & DeadFlag) continue;
        record.Id = slot.Id;
        record.ParentId = slot.ParentId;
        record.Title = old.Original(slot.Text, slot.TitleLength);
        record.Description = old.Original(DescriptionAt(slot), old.DescriptionLength(s));
        Append(record, slot.Flags & FolderFlag);
    }
    FById.resize(FSlots.size());
    for (uint32_t s = 0; s < FById.size(); ++s)
        FById[s] = s;
    std::sort(FById.begin(), FById.end(),
              [&](uint32_t a, uint32_t b) { return FSlots[a].Id < FSlots[b].Id; });
    FIndexed = uint32_t(FSlots.size());
}

bool TDirectorySearch::TitleLess(uint32_t a, uint32_t b) const {
    const int order = NaturalCompare(Folded(FSlots[a].Text, FSlots[a].TitleLength),
                                     Folded(FSlots[b].Text, FSlots[b].TitleLength));
    return order != 0 ? order < 0 : FSlots[a].Id < FSlots[b].Id;
}

void TDirectorySearch::Derive() {
    const size_t n = FSlots.size();
    std::vector<uint32_t> parent(n, NoSlot);
    for (const uint32_t s : FById)
        if (FSlots[s].ParentId != 0)
            if (const int64_t p = SlotOf(FSlots[s].ParentId); p >= 0) parent[s] = uint32_t(p);

    // Reachable: the parent chain gets to the top level through folders. Every walk settles the
    // slots it passed, so each slot is walked once; meeting a slot of the current walk is a cycle.
    enum : uint8_t { Unknown, Walking, Yes, No };
    std::vector<uint8_t> state(n, Unknown);
    std::vector<uint32_t> walk;
    for (const uint32_t s : FById) {
        walk.clear();
        uint8_t result = No;
        for (uint32_t at = s;;) {
            if (state[at] == Yes || state[at] == No) {
                result = state[at];
                break;
            }
            if (state[at] == Walking) break;
            state[at] = Walking;
            walk.push_back(at);
            if (FSlots[at].ParentId == 0) {
                result = Yes;
                break;
            }
            const uint32_t p = parent[at];
            if (p == NoSlot || !(FSlots[p].Flags & FolderFlag)) break;
            at = p;
        }
        for (const uint32_t w : walk)
            state[w] = result;
    }
    for (const uint32_t s : FById)
        FSlots[s].Flags =
            uint8_t((FSlots[s].Flags & ~ReachableFlag) | (state[s] == Yes ? ReachableFlag : 0));

    // Folders in path order: a depth-first walk with the children of each folder by title. Its
    // order is that of the chain texts compared title by title, and it meets every folder after
    // its parent, whose chain text is then ready.
    FFolders.clear();
    FPaths.clear();
    std::vector<uint32_t> folderOf(n, NoSlot);
    for (uint32_t s = 0; s < n; ++s)
        if ((FSlots[s].Flags & (FolderFlag | ReachableFlag)) == (FolderFlag | ReachableFlag)) {
            folderOf[s] = uint32_t(FFolders.size());
            FFolders.push_back({s, 0, 0});
        }
    const size_t m = FFolders.size();
    // Children by parent: key 0 is the top level, key f + 1 the folder f.
    const auto parentKey = [&](uint32_t s) {
        return FSlots[s].ParentId == 0 ? 0 : folderOf[parent[s]] + 1;
    };
    std::vector<uint32_t> first(m + 2, 0);
    for (const TFolder& f : FFolders)
        ++first[parentKey(f.Slot) + 1];
    for (size_t k = 1; k < first.size(); ++k)
        first[k] += first[k - 1];
    std::vector<uint32_t> children(m);
    {
        std::vector<uint32_t> next(first.begin(), first.end() - 1);
        for (const TFolder& f : FFolders)
            children[next[parentKey(f.Slot)]++] = f.Slot;
    }
    for (size_t k = 0; k + 1 < first.size(); ++k)
        std::sort(children.begin() + first[k], children.begin() + first[k + 1],
                  [&](uint32_t a, uint32_t b) { return TitleLess(a, b); });
    // rank[key]: 0 for the top level, the folder's place in path order otherwise.
    std::vector<uint32_t> rank(m + 1, 0);
    std::vector<uint32_t> stack(children.rbegin() + ptrdiff_t(m - first[1]), children.rend());
    uint32_t placed = 0;
    while (!stack.empty()) {
        const uint32_t s = stack.back();
        stack.pop_back();
        const uint32_t f = folderOf[s];
        rank[f + 1] = ++placed;
        std::string path(FolderPath(FSlots[s].ParentId));
        path += '\\';
        path += Original(FSlots[s].Text, FSlots[s].TitleLength);
        FFolders[f].Path = uint32_t(FPaths.size());
        FFolders[f].PathLength = uint32_t(path.size());
        FPaths += path;
        for (uint32_t k = first[f + 2]; k > first[f + 1]; --k)
            stack.push_back(children[k - 1]);
    }

    // Display order: folders, then entries; each by the path order of its parent, then title.
    // The first eight folded bytes of the title, read as a big-endian number, order most pairs
    // without looking at the titles themselves. A number ends the prefix: its first digit stands
    // for it (a digit compares with any other byte as every digit does), and titles alike up to
    // there are ordered by their numbers in full.
    struct TKey {
        uint64_t Group;
        uint64_t Prefix;
        uint32_t Slot;
    };
    std::vector<TKey> keys;
    keys.reserve(FById.size());
    for (const uint32_t s : FById) {
        const TSlot& slot = FSlots[s];
        if (!(slot.Flags & ReachableFlag)) continue;
        const uint64_t group = (slot.Flags & FolderFlag ? 0 : uint64_t(1) << 32) |
                               (slot.ParentId == 0 ? 0 : rank[folderOf[parent[s]] + 1]);
        uint64_t prefix = 0;
        bool number = false;
        for (uint32_t i = 0; i < 8; ++i) {
            uint8_t byte = 0;
            if (!number && i < slot.TitleLength) {
                byte = uint8_t(FText[slot.Text + i]);
                number = IsDigit(char(byte));
                if (number) byte = '0';
            }
            prefix = (prefix << 8) | byte;
        }
        keys.push_back({group, prefix, s});
    }
    std::sort(keys.begin(), keys.end(), [&](const TKey& a, const TKey& b) {
        if (a.Group != b.Group) return a.Group < b.Group;
        if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
        return TitleLess(a.Slot, b.Slot);
    });
    FOrder.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        FOrder[i] = keys[i].Slot;
}

int64_t TDirectorySearch::SlotOf(int id) const {
    const auto at = std::lower_bound(FById.begin(), FById.end(), id,
                                     [&](uint32_t s, int value) { return FSlots[s].Id < value; });
    return at != FById.end() && FSlots[*at].Id == id ? int64_t(*at) : -1;
}

int64_t TDirectorySearch::FoundSlotOf(int id) const {
    const int64_t slot = SlotOf(id);
    return slot >= 0 && (FSlots[size_t(slot)].Flags & (DeadFlag | ReachableFlag)) == ReachableFlag
               ? slot
               : -1;
}

std::string_view TDirectorySearch::Folded(uint32_t offset, uint32_t length) const {
    return std::string_view(FText).substr(offset, length);
}

std::string TDirectorySearch::Original(uint32_t offset, uint32_t length) const {
    std::string text;
    text.reserve(length + length / 2);
    auto e = std::lower_bound(FExceptionAt.begin(), FExceptionAt.end(), offset);
    for (uint32_t at = offset; at < offset + length;) {
        size_t code = 1;
        const char32_t folded = codec::FoldedAt(FText, at, &code);
        if (e != FExceptionAt.end() && *e == at) {
            const char16_t stored = FExceptionChar[size_t(e - FExceptionAt.begin())];
            codec::AppendUtf8(text, stored != 0 ? char32_t(stored) : AstralAt(at));
            ++e;
        } else {
            codec::AppendUtf8(text, codec::UsualOriginal(folded));
        }
        at += uint32_t(code);
    }
    return text;
}

char32_t TDirectorySearch::AstralAt(uint32_t offset) const {
    const auto at = std::lower_bound(FAstralAt.begin(), FAstralAt.end(), offset);
    if (at == FAstralAt.end() || *at != offset) KV_ASSERTION_FAILED("Индекс поиска поврежден");
    return FAstralChar[size_t(at - FAstralAt.begin())];
}

std::string_view TDirectorySearch::FolderPath(int32_t folderId) const {
    const int64_t slot = folderId == 0 ? -1 : SlotOf(folderId);
    const auto at =
        std::lower_bound(FFolders.begin(), FFolders.end(), slot,
                         [](const TFolder& f, int64_t value) { return int64_t(f.Slot) < value; });
    if (slot < 0 || at == FFolders.end() || int64_t(at->Slot) != slot) return {};
    return std::string_view(FPaths).substr(at->Path, at->PathLength);
}

uint32_t TDirectorySearch::DescriptionAt(const TSlot& slot) {
    return slot.Text + slot.TitleLength + 1;
}

uint32_t TDirectorySearch::EndOf(uint32_t s) const {
    return s + 1 < FSlots.size() ? FSlots[s + 1].Text : uint32_t(FText.size());
}

uint32_t TDirectorySearch::DescriptionLength(uint32_t s) const {
    return EndOf(s) - 1 - DescriptionAt(FSlots[s]);
}

bool TDirectorySearch::Matches(uint32_t s, const std::vector<std::string>& words,
                               size_t from) const {
    // The title, its separator and the description: no word holds a separator.
    const std::string_view text = Folded(FSlots[s].Text, EndOf(s) - 1 - FSlots[s].Text);
    for (size_t i = from; i < words.size(); ++i)
        if (!Contains(text, words[i])) return false;
    return true;
}

// ---- Searching ----

TSearchHits TDirectorySearch::Search(std::string_view text, std::stop_token stop) const {
    TSearchHits hits;
    hits.FVersion = FVersion;
    hits.FWords = SplitWords(text);
    if (hits.FWords.empty() || FOrder.empty()) return hits;
    const std::vector<std::string> words = MatchOrder(hits.FWords);
    const std::string& lead = words.front();
    std::vector<uint64_t> found((FSlots.size() + 63) / 64, 0);
    const char* base = FText.data();
    // One substring search runs through many records at once; a record it lands in is checked
    // for the other words and then left behind.
    for (size_t group = 0; group < FSlots.size(); group += SlotsPerStopCheck) {
        if (stop.stop_requested()) {
            hits.FCancelled = true;
            return hits;
        }
        const size_t last = std::min(group + SlotsPerStopCheck, FSlots.size());
        const char* end = base + EndOf(uint32_t(last - 1));
        size_t s = group;
        for (const char* at = base + FSlots[group].Text; at < end;) {
            const char* hit = Find(at, end, lead);
            if (!hit) break;
            const auto offset = uint32_t(hit - base);
            while (EndOf(uint32_t(s)) <= offset)
                ++s;
            const TSlot& slot = FSlots[s];
            if ((slot.Flags & (DeadFlag | ReachableFlag)) == ReachableFlag &&
                Matches(uint32_t(s), words, 1))
                found[s / 64] |= uint64_t(1) << (s % 64);
            at = base + EndOf(uint32_t(s));
        }
    }
    for (const uint32_t s : FOrder)
        if ((found[s / 64] >> (s % 64)) & 1) hits.FSlots.push_back(s);
    return hits;
}

TSearchHits TDirectorySearch::Listed(const std::vector<int>& ids) const {
    TSearchHits hits;
    hits.FVersion = FVersion;
    for (const int id : ids) {
        const int64_t slot = FoundSlotOf(id);
        if (slot >= 0 &&
            std::find(hits.FSlots.begin(), hits.FSlots.end(), uint32_t(slot)) == hits.FSlots.end())
            hits.FSlots.push_back(uint32_t(slot));
    }
    return hits;
}

std::string TDirectorySearch::Description(int id) const {
    const int64_t slot = FoundSlotOf(id);
    if (slot < 0) return {};
    return Original(DescriptionAt(FSlots[size_t(slot)]), DescriptionLength(uint32_t(slot)));
}

TSearchResult TDirectorySearch::Result(const TSearchHits& hits, int index) const {
    if (!IsCurrent(hits) || index < 0 || index >= hits.Count())
        KV_ASSERTION_FAILED("Результат поиска устарел или вне списка");
    const uint32_t s = hits.FSlots[size_t(index)];
    const TSlot& slot = FSlots[s];
    TSearchResult result;
    result.Id = slot.Id;
    result.ParentId = slot.ParentId;
    result.IsFolder = slot.Flags & FolderFlag;
    result.Title = Original(slot.Text, slot.TitleLength);
    result.Path = FolderPath(slot.ParentId);
    const std::string_view title = Folded(slot.Text, slot.TitleLength);
    result.TitleMarks = Marks(title, hits.FWords);
    const std::string_view description = Folded(DescriptionAt(slot), DescriptionLength(s));
    const auto notInTitle = std::find_if(hits.FWords.begin(), hits.FWords.end(),
                                         [&](const std::string& w) { return !Contains(title, w); });
    if (notInTitle == hits.FWords.end()) return result;
    const size_t at = description.find(*notInTitle);
    if (at == std::string_view::npos) return result;
    const size_t before = description.find_last_of("\r\n", at);
    const size_t begin = before == std::string_view::npos ? 0 : before + 1;
    const size_t end = std::min(description.find_first_of("\r\n", at), description.size());
    result.DescriptionLine = Original(DescriptionAt(slot) + uint32_t(begin), uint32_t(end - begin));
    result.LineMarks = Marks(description.substr(begin, end - begin), hits.FWords);
    return result;
}

size_t TDirectorySearch::MemoryBytes() const {
    return FText.capacity() + Bytes(FExceptionAt) + Bytes(FExceptionChar) + Bytes(FAstralAt) +
           Bytes(FAstralChar) + Bytes(FSlots) + Bytes(FById) + Bytes(FFolders) + FPaths.capacity() +
           Bytes(FOrder);
}
