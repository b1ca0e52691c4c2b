/*
 * Turns flat database rows into a nested outline, one root at a time. Each root's subtree is
 * walked into a local vector, grouped by parent Id through pointers into that vector, sorted group
 * by group, then copied recursively into outline items. Finished roots gather in a local outline
 * that is handed to the caller last.
 */
#include "uDBDirectoryOutline.h"

#include "uDBDirectoryExchange.h"
#include "uDBDirectoryTree.h"

#include <algorithm>
#include <unordered_map>

namespace {

using TChildren = std::unordered_map<int, std::vector<const TDirectory*>>;

TKvOutlineItem ItemOf(const TDirectory& record) {
    return {record.Title, record.Description, record.IsFolder, {}};
}

// Every record the walk reached hangs below exactly one of them, and the root is never among
// them: the tree is built without meeting a record twice.
TKvOutline ChildrenOf(int id, const TChildren& children) {
    TKvOutline items;
    const auto found = children.find(id);
    // A record with no children has no key in the map, which ends the recursion with an empty
    // list.
    if (found == children.end()) return items;
    for (const TDirectory* child : found->second) {
        items.push_back(ItemOf(*child));
        items.back().Items = ChildrenOf(child->Id, children);
    }
    return items;
}

} // namespace

TDBResult TDBDirectoryOutlineCmd::Run(const std::vector<TOutlineRoot>& roots, TKvOutline& outline,
                                      fb::Transaction* transaction, std::stop_token stop) {
    TDBDirectoryOutlineCmd cmd(transaction);
    // Only addresses are kept: both arguments must outlive Execute, which finishes inside this
    // call.
    cmd.FRoots = &roots;
    cmd.FOutline = &outline;
    cmd.FStop = std::move(stop);
    return cmd.Result(cmd.Execute());
}

bool TDBDirectoryOutlineCmd::Execute() {
    return Guard([&] {
        TKvOutline outline;
        for (const TOutlineRoot& root : *FRoots) {
            TDirectory top;
            top.Id = root.Id;
            // Id 0 has no row of its own to look up.
            if (root.Id != 0) {
                bool found = false;
                if (TDBResult read = TDBDirectoryReadCmd::Run(top, found, FTransaction); !read)
                    return Fail(read.Failure);
                if (!found) return Refuse("Запись не найдена в базе данных.");
            }
            std::vector<TDirectory> rows;
            if (!TDirectoryTree(*FTransaction)
                     .Walk(
                         top.Id, true,
                         [&](const fb::Query& row) { FillRecord(rows.emplace_back(), row); },
                         FStop))
                return Fail(Refusal(DirectoryStoppedMessage()));
            TChildren children;
            // Grouping waits until the walk has filled the vector, since a growing vector would
            // move the records and leave these pointers dangling.
            for (const TDirectory& record : rows)
                children[record.ParentId].push_back(&record);
            for (auto& [parent, list] : children)
                std::sort(list.begin(), list.end(), [](const TDirectory* a, const TDirectory* b) {
                    return InFolderOrder(SiblingOf(*a), SiblingOf(*b));
                });
            TKvOutline items = ChildrenOf(top.Id, children);
            // For a folder 5 holding 7 and 8, ContentOnly appends two items, 7 and 8; otherwise
            // one item, 5, with both inside.
            if (root.ContentOnly) {
                std::move(items.begin(), items.end(), std::back_inserter(outline));
            } else {
                outline.push_back(ItemOf(top));
                outline.back().Items = std::move(items);
            }
        }
        // A failed read, missing record or stop returns before this line, leaving the caller's
        // outline untouched.
        std::move(outline.begin(), outline.end(), std::back_inserter(*FOutline));
        return Commit();
    });
}
