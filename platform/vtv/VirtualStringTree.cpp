/*
 * Shows a flat list by joining a one-column model and a delegate to the tree, which asks its owner
 * for texts, hints and painting through callbacks. FNodes owns all nodes in absolute order, while
 * FRows points to the shown ones and is what the model exposes. Focus and selection live in the
 * nodes: the list pushes them to the view with FSyncing set, and the view's own changes are copied
 * back only while it is clear. Between BeginUpdate and EndUpdate, added, hidden and shown rows are
 * only noted, and one model reset applies them at the end.
 */
#include "VirtualStringTree.h"

#include <QAbstractListModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <climits>

namespace {

// Hints wrap at this many characters, as a hint window narrower than the screen does.
constexpr int HintLineLength = 80;

// A hint is plain text: shown exactly as written (nothing in it is taken for markup), its line
// breaks kept, and lines longer than a hint window wrapped at blanks.
QString HintHtml(const QString& hint) {
    QStringList lines;
    for (const QString& line : hint.split(QLatin1Char('\n'))) {
        QString rest = line;
        while (rest.size() > HintLineLength) {
            // The search starts at position 80 and runs backwards. In a line of 100 characters
            // with its last such blank at 76, the first 76 are cut off, and the rest loses that
            // blank to trimmed.
            int cut = rest.lastIndexOf(QLatin1Char(' '), HintLineLength);
            // Without a blank, or with only a leading one, the line is cut hard at 80, so every
            // pass shortens the rest and the loop ends.
            if (cut <= 0)
                cut = HintLineLength;
            lines << rest.left(cut);
            rest = rest.mid(cut).trimmed();
        }
        lines << rest;
    }
    // Escaping comes after wrapping, so that an entity such as &amp; is neither counted as five
    // characters nor split between two lines.
    for (QString& line : lines)
        line = line.toHtmlEscaped();
    return QStringLiteral("<p style='white-space:pre'>") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

// The format that carries a dragged row to a list of this program.
const QString RowMimeType = QStringLiteral("application/x-kavrel-row");

} // namespace

// ---- The model: one row per node, texts and hints asked from the owner's events ----

class TVirtualTreeModel : public QAbstractListModel {
public:
    explicit TVirtualTreeModel(TVirtualStringTree* tree) : QAbstractListModel(tree), FTree(tree) {}

    int rowCount(const QModelIndex& parent) const override {
        // A flat list: only the invisible root has children.
        return parent.isValid() ? 0 : int(FTree->FRows.size());
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (parent.isValid() || column != 0 || row < 0 || row >= int(FTree->FRows.size()))
            return {};
        // The index carries the node's pointer, so the other methods and the delegate reach the
        // node without a lookup. Such an index must not be used once its node is gone, which is
        // why Clear deletes nodes inside a model reset.
        return createIndex(row, column, FTree->FRows[size_t(row)]);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const Qt::ItemFlags dragDrop =
            FTree->dragEnabled() ? Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled : Qt::NoItemFlags;
        // The gaps between rows take drops too.
        if (!index.isValid()) return dragDrop & Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | dragDrop;
    }

    Qt::DropActions supportedDragActions() const override {
        return Qt::CopyAction | Qt::MoveAction;
    }
    Qt::DropActions supportedDropActions() const override {
        return Qt::CopyAction | Qt::MoveAction;
    }
    QStringList mimeTypes() const override { return {QStringLiteral("text/plain"), RowMimeType}; }

    QMimeData* mimeData(const QModelIndexList& indexes) const override {
        // Without data the view starts no drag. Only the first index is carried, even when several
        // rows are selected.
        if (indexes.isEmpty() || !FTree->OnGetDragText) return nullptr;
        auto* node = static_cast<TVirtualNode*>(indexes.first().internalPointer());
        auto data = std::make_unique<QMimeData>();
        data->setText(FTree->OnGetDragText(node));
        // The list and the row: a drop on another list or another program ignores it.
        data->setData(RowMimeType,
                      QByteArray::number(quintptr(FTree)) + ' ' + QByteArray::number(node->Index));
        // The caller takes over the object.
        return data.release();
    }

    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                         const QModelIndex& parent) const override {
        if (!data || !FTree->OnDragOver) return false;
        TVirtualNode* target = nullptr;
        const TVTDropPosition position = DropPlace(row, parent, target);
        return FTree->OnDragOver(*data, FTree->DraggedNode(*data), target, position);
    }

    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override {
        // The owner's OnDragOver is asked once more for the final place, so a drop it refuses
        // never reaches OnDragDrop.
        if (!canDropMimeData(data, action, row, column, parent) || !FTree->OnDragDrop) return false;
        TVirtualNode* target = nullptr;
        const TVTDropPosition position = DropPlace(row, parent, target);
        const TVirtualNode* source = FTree->DraggedNode(*data);
        // The rows by their indexes and a copy of the data: the drag's own ends with this call.
        const int sourceIndex = source ? source->Index : -1;
        // -1 stands for no row, and NodeAt turns it back into a null pointer when the timer fires.
        const int targetIndex = target ? target->Index : -1;
        auto copy = std::make_shared<QMimeData>();
        for (const QString& format : data->formats())
            copy->setData(format, data->data(format));
        // A zero timer runs from the event loop, after this call has returned. With the tree as
        // its context object it does not fire once the tree is destroyed.
        QTimer::singleShot(0, FTree, [tree = FTree, copy, sourceIndex, targetIndex, position] {
            if (tree->OnDragDrop)
                tree->OnDragDrop(*copy, tree->NodeAt(sourceIndex), tree->NodeAt(targetIndex),
                                 position);
        });
        // Nothing is taken out of the source list by the view: the owner moves the record.
        return action == Qt::CopyAction || action == Qt::MoveAction;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        // The pointer is the one index() stored.
        auto* node = static_cast<TVirtualNode*>(index.internalPointer());
        if (role == Qt::DisplayRole)
            return FTree->Text(node, index.column());
        if (role == Qt::AccessibleTextRole)
            return FTree->OnGetAccessibleText ? FTree->OnGetAccessibleText(node, index.column())
                                              : FTree->Text(node, index.column());
        if (role == Qt::AccessibleDescriptionRole && FTree->OnGetAccessibleDescription)
            return FTree->OnGetAccessibleDescription(node, index.column());
        if (role == Qt::ToolTipRole && FTree->OnGetHint) {
            // An empty hint falls through to an empty QVariant, so no tooltip is shown.
            const QString hint = FTree->OnGetHint(node, index.column());
            if (!hint.isEmpty())
                return HintHtml(hint);
        }
        return {};
    }

    // Qt requires each Begin before the rows change and the matching End after it, so callers edit
    // FRows strictly between the two.
    void BeginAppend(int row) { beginInsertRows({}, row, row); }
    void EndAppend() { endInsertRows(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    bool BeginMove(int from, int destination) {
        return beginMoveRows({}, from, from, {}, destination);
    }
    void EndMove() { endMoveRows(); }

private:
    // A drop onto a row, or between rows: above the row at `row`, or below the last one.
    TVTDropPosition DropPlace(int row, const QModelIndex& parent, TVirtualNode*& target) const {
        // A valid parent means the drop is on that row itself; otherwise row names the gap.
        if (parent.isValid()) {
            target = static_cast<TVirtualNode*>(parent.internalPointer());
            return TVTDropPosition::On;
        }
        const auto& rows = FTree->FRows;
        // With three rows, row 1 means above the second one. Both -1 (empty space) and 3 (past the
        // end) become below the third, and an empty list gives no target at all.
        if (row >= 0 && row < int(rows.size())) {
            target = rows[size_t(row)];
            return TVTDropPosition::Above;
        }
        target = rows.empty() ? nullptr : rows.back();
        return TVTDropPosition::Below;
    }

    TVirtualStringTree* FTree;
};

// ---- The delegate: every cell is painted and sized by the list itself ----

namespace {

class TVirtualTreeDelegate : public QStyledItemDelegate {
public:
    explicit TVirtualTreeDelegate(TVirtualStringTree* tree)
        : QStyledItemDelegate(tree), FTree(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        FTree->PaintCell(*painter, option.rect, Node(index), index.column(),
                         option.state.testFlag(QStyle::State_Selected));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The height is asked for during layout, so with variable heights this is where
        // OnMeasureItem gets to run, by way of NodeHeight.
        return {option.rect.width(), FTree->NodeHeight(Node(index))};
    }

private:
    static TVirtualNode* Node(const QModelIndex& index) {
        return static_cast<TVirtualNode*>(index.internalPointer());
    }
    TVirtualStringTree* FTree;
};

} // namespace

// ---- The list ----

TVirtualStringTree::TVirtualStringTree(QWidget* parent)
    : QTreeView(parent), FModel(new TVirtualTreeModel(this)) {
    setModel(FModel);
    setItemDelegate(new TVirtualTreeDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    // The view then takes one height for all rows instead of asking each; SetVariableNodeHeight
    // switches this off.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selected row is the focused one; no extra focus frame is drawn over the painted rows.
    setAllColumnsShowFocus(false);
    setHeaderHidden(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setStretchLastSection(true);
    // Without tracking, mouse moves arrive only while a button is held, and the row under the
    // pointer would not be underlined.
    setMouseTracking(true);
    // Wrapped rows take their height from the column's width.
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        if (!FVariableNodeHeight)
            return;
        for (auto& node : FNodes)
            node->HeightMeasured = false;
        RowHeightsChanged();
    });
}

// Clearing here lets OnFreeNode see the nodes while the view and the model still exist; by the
// time the base destructor runs, FNodes and FRows are already gone.
TVirtualStringTree::~TVirtualStringTree() { Clear(); }

QModelIndex TVirtualStringTree::IndexOf(const TVirtualNode* node) const {
    // A hidden row, and a row added in a batch that is still open, has Row -1 and so no index.
    return node && node->Row >= 0 ? FModel->index(node->Row, 0, {}) : QModelIndex();
}

TVirtualNode* TVirtualStringTree::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TVirtualNode*>(index.internalPointer()) : nullptr;
}

TVirtualNode* TVirtualStringTree::AddChild(void* data) {
    auto node = std::make_unique<TVirtualNode>();
    node->Data = data;
    node->Index = RootNodeCount();
    node->Height = FDefaultNodeHeight;
    // OnInitNode runs before the node joins FNodes: its Index is already final, but NodeAt and the
    // walks over the list do not find it yet.
    InitNode(node.get());
    FNodes.push_back(std::move(node));
    TVirtualNode* added = FNodes.back().get();
    // Inside a batch the view learns of all new rows at once, at its end.
    if (Updating()) {
        FRowsChanged = true;
        return added;
    }
    added->Row = int(FRows.size());
    FModel->BeginAppend(added->Row);
    FRows.push_back(added);
    FModel->EndAppend();
    return added;
}

void TVirtualStringTree::Clear() {
    if (FNodes.empty())
        return;
    // While this is set, SetNodeData sends no change signal, so an OnFreeNode handler may reset
    // the data of each row cheaply.
    FClearing = true;
    if (OnFreeNode)
        for (auto& node : FNodes)
            OnFreeNode(node.get());
    FClearing = false;
    // Both pointers would dangle once the nodes are deleted below.
    FHotNode = nullptr;
    FFocusedNode = nullptr;
    FSyncing = true;
    FModel->BeginReset();
    FNodes.clear();
    FRows.clear();
    FModel->EndReset();
    FSyncing = false;
    FRowsChanged = false;
}

void TVirtualStringTree::RebuildRows() {
    // This must be cleared before the call at the end, because ShowFocusAndSelection returns at
    // once while it is set.
    FRowsChanged = false;
    // The reset makes the view drop its current row and selection. The flag keeps that from being
    // copied into the nodes, whose state is then handed back to the view.
    FSyncing = true;
    FModel->BeginReset();
    FRows.clear();
    for (auto& node : FNodes) {
        // Rows are numbered over the shown nodes only: shown, hidden, shown gives 0, -1, 1.
        node->Row = node->Visible ? int(FRows.size()) : -1;
        if (node->Visible) FRows.push_back(node.get());
    }
    FModel->EndReset();
    FSyncing = false;
    ShowFocusAndSelection();
}

void TVirtualStringTree::ShowFocusAndSelection() {
    // Rows still to be shown or hidden at the end of a batch have no place in the view yet.
    if (FRowsChanged) return;
    FSyncing = true;
    // A focused row that is hidden gives an invalid index, so the view has no current row while
    // FFocusedNode still remembers it.
    const QModelIndex focused = IndexOf(FFocusedNode);
    if (focused.isValid())
        selectionModel()->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
    else
        selectionModel()->clearCurrentIndex();
    // Runs of selected rows as ranges: a selection of thousands is a handful of ranges.
    QItemSelection selection;
    int first = -1;
    // The loop runs one step past the last row to close a run that reaches the end. With rows 2 to
    // 4 of five selected, the run opens at 2 and is closed at step 5 as the range 2 to 4.
    for (size_t row = 0; row <= FRows.size(); ++row) {
        const bool selected = row < FRows.size() && FRows[row]->Selected;
        if (selected && first < 0) first = int(row);
        if (!selected && first >= 0) {
            selection.select(FModel->index(first, 0, {}), FModel->index(int(row) - 1, 0, {}));
            first = -1;
        }
    }
    if (selection.isEmpty())
        selectionModel()->clearSelection();
    else
        selectionModel()->select(selection,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FSyncing = false;
}

TVirtualNode* TVirtualStringTree::NodeAt(int absoluteIndex) const {
    // Walks over the list end here: GetNext asks for one past the last row, GetPrevious for -1,
    // and both get null.
    if (absoluteIndex < 0 || absoluteIndex >= RootNodeCount())
        return nullptr;
    return FNodes[size_t(absoluteIndex)].get();
}

TVirtualNode* TVirtualStringTree::GetFirst() const { return NodeAt(0); }

TVirtualNode* TVirtualStringTree::GetNext(const TVirtualNode* node) const {
    return NodeAt(node->Index + 1);
}

TVirtualNode* TVirtualStringTree::GetPrevious(const TVirtualNode* node) const {
    return NodeAt(node->Index - 1);
}

TVirtualNode* TVirtualStringTree::GetFirstVisible() const {
    TVirtualNode* node = GetFirst();
    // An empty list gives null here without going on to GetNextVisible.
    return node && !node->Visible ? GetNextVisible(node) : node;
}

TVirtualNode* TVirtualStringTree::GetNextVisible(const TVirtualNode* node) const {
    for (TVirtualNode* next = GetNext(node); next; next = GetNext(next))
        if (next->Visible)
            return next;
    return nullptr;
}

void TVirtualStringTree::SetNodeData(TVirtualNode* node, void* data) {
    node->Data = data;
    // Rows about to go need no repaint.
    const QModelIndex index = IndexOf(node);
    // A hidden row has no index and needs no signal, since its text is asked for when it is shown
    // again.
    if (!FClearing && index.isValid()) emit FModel->dataChanged(index, index);
}

void TVirtualStringTree::SetVisible(TVirtualNode* node, bool visible) {
    if (node->Visible == visible)
        return;
    node->Visible = visible;
    FRowsChanged = true;
    // Outside a batch each change rebuilds all rows, so filtering many of them belongs between
    // BeginUpdate and EndUpdate.
    if (!Updating()) RebuildRows();
}

void TVirtualStringTree::MoveTo(TVirtualNode* node, TVirtualNode* target, TVTNodeAttachMode mode) {
    const int from = node->Index;
    const int destination = target->Index + (mode == TVTNodeAttachMode::After ? 1 : 0);
    // Right before or after itself: already there.
    if (destination == from || destination == from + 1)
        return;
    // The destination is counted with the node still in its old place. Moving node 1 after node 3
    // gives destination 4 and final index 3; moving node 3 before node 1 gives 1 for both.
    const int to = destination > from ? destination - 1 : destination;
    // Among the shown rows the node lands after every shown node that ends up before it.
    int newRow = -1;
    if (node->Row >= 0) {
        // Moving node 1 to index 3 counts nodes 0, 2 and 3 and gives row 3; if node 2 is hidden,
        // it gives row 2.
        newRow = 0;
        for (const auto& other : FNodes)
            if (other.get() != node && other->Row >= 0 &&
                (to > from ? other->Index <= to : other->Index < to))
                ++newRow;
    }
    // A move past hidden rows only changes the absolute order, and the view is not told.
    const bool rowMoves = node->Row >= 0 && newRow != node->Row;
    // Qt counts the destination before the row is taken out, so a move down from row 1 to row 2 is
    // announced as 3. If Qt refuses the move, nothing has been changed yet.
    if (rowMoves && !FModel->BeginMove(node->Row, newRow > node->Row ? newRow + 1 : newRow)) return;
    auto moved = std::move(FNodes[size_t(from)]);
    FNodes.erase(FNodes.begin() + from);
    FNodes.insert(FNodes.begin() + to, std::move(moved));
    // Only the nodes between the old and the new place have shifted.
    for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        FNodes[size_t(i)]->Index = i;
    if (rowMoves) {
        FRows.erase(FRows.begin() + node->Row);
        FRows.insert(FRows.begin() + newRow, node);
        for (int row = std::min(node->Row, newRow); row <= std::max(node->Row, newRow); ++row)
            FRows[size_t(row)]->Row = row;
        FModel->EndMove();
    }
}

// For a hidden row the index is invalid and the view does not scroll.
void TVirtualStringTree::ScrollIntoView(TVirtualNode* node) { scrollTo(IndexOf(node)); }

QRect TVirtualStringTree::GetDisplayRect(TVirtualNode* node) const {
    return visualRect(IndexOf(node));
}

TVirtualNode* TVirtualStringTree::FocusedNode() const {
    return FFocusedNode;
}

void TVirtualStringTree::SetFocusedNode(TVirtualNode* node) {
    // Null removes the focus. A hidden node is accepted too and becomes the current row once it is
    // shown; the selection is left as it is.
    FFocusedNode = node;
    ShowFocusAndSelection();
}

bool TVirtualStringTree::Selected(const TVirtualNode* node) const {
    return node && node->Selected;
}

void TVirtualStringTree::SetSelected(TVirtualNode* node, bool selected) {
    // This covers hidden rows as well. A null node with selected set to true therefore just clears
    // the selection in single mode.
    if (selected && !FMultiSelect)
        for (auto& other : FNodes)
            other->Selected = false;
    if (node) node->Selected = selected;
    ShowFocusAndSelection();
}

void TVirtualStringTree::ClearSelection() {
    for (auto& node : FNodes)
        node->Selected = false;
    ShowFocusAndSelection();
}

TVirtualNode* TVirtualStringTree::GetFirstSelected() const {
    for (const auto& node : FNodes)
        if (node->Selected) return node.get();
    return nullptr;
}

void TVirtualStringTree::SetMultiSelect() {
    // The flag governs SetSelected and the select-all key, the mode governs the view's own clicks
    // and keys; they have to change together.
    FMultiSelect = true;
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

std::vector<TVirtualNode*> TVirtualStringTree::SelectedVisibleNodes() const {
    std::vector<TVirtualNode*> nodes;
    for (TVirtualNode* node : FRows)
        if (node->Selected) nodes.push_back(node);
    return nodes;
}

// The user moves focus and selection in the view (keys, clicks): the rows follow.
void TVirtualStringTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // Without the check, filtering out the focused row would clear the view's current index and
    // with it the focus that the row is meant to keep.
    if (!FSyncing) FFocusedNode = NodeOf(current);
}

void TVirtualStringTree::selectionChanged(const QItemSelection& selected,
                                          const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    if (FSyncing) return;
    // The user chose anew: what the view selects now is the whole selection, hidden rows
    // included (a click leaves none of them selected).
    for (auto& node : FNodes)
        node->Selected = false;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (TVirtualNode* node = NodeOf(index)) node->Selected = true;
}

int TVirtualStringTree::NodeHeight(TVirtualNode* node) {
    if (FVariableNodeHeight && !node->HeightMeasured) {
        // The handler starts from the height the row has now, which after a column resize is the
        // last measured one. It should set a height rather than add to it, or the row would grow
        // with each measuring.
        int height = node->Height;
        if (OnMeasureItem)
            OnMeasureItem(node, height);
        node->Height = height;
        node->HeightMeasured = true;
    }
    return node->Height;
}

void TVirtualStringTree::SetNodeHeight(TVirtualNode* node, int height) {
    if (node->Height == height)
        return;
    // With variable heights, a row that is not measured yet still goes through OnMeasureItem,
    // starting from this value.
    node->Height = height;
    RowHeightsChanged();
}

void TVirtualStringTree::SetMultiLine(TVirtualNode* node, bool multiLine) {
    node->MultiLine = multiLine;
}

void TVirtualStringTree::SetVariableNodeHeight(bool variable) {
    if (FVariableNodeHeight == variable)
        return;
    FVariableNodeHeight = variable;
    setUniformRowHeights(!variable);
    // Heights measured or set under the other mode are not relied on: each row is measured again
    // when next laid out with variable heights.
    for (auto& node : FNodes)
        node->HeightMeasured = false;
    RowHeightsChanged();
}

void TVirtualStringTree::InitNode(TVirtualNode* node) {
    if (OnInitNode)
        OnInitNode(node);
}

void TVirtualStringTree::ReinitNode(TVirtualNode* node) {
    auto reinit = [this](TVirtualNode* one) {
        // The default goes in before OnInitNode runs, so a height set by the handler is kept.
        one->Height = FDefaultNodeHeight;
        one->HeightMeasured = false;
        InitNode(one);
    };
    if (node)
        reinit(node);
    else
        for (auto& each : FNodes)
            reinit(each.get());
    RowHeightsChanged();
}

void TVirtualStringTree::RowHeightsChanged() {
    // The layout is deferred to the event loop, so a series of height changes costs one layout.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

QString TVirtualStringTree::Text(TVirtualNode* node, int column) const {
    return OnGetText ? OnGetText(node, column) : QString();
}

int TVirtualStringTree::ComputeNodeHeight(TVirtualNode* node, int column) {
    QFont font = this->font();
    // The owner adjusts the font here as in PaintCell, so the text is measured in the font it is
    // drawn with.
    if (OnPaintText)
        OnPaintText(node, column, font);
    // A column of 200 leaves 192 for the text, the same width PaintCell draws in; a very narrow
    // column still counts as 1.
    const int width = std::max(1, columnWidth(column) - 2 * TextMargin);
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, width, INT_MAX / 2), Qt::AlignLeft | Qt::TextWordWrap,
                      Text(node, column))
        .height();
}

void TVirtualStringTree::PaintCell(QPainter& painter, const QRect& rect, TVirtualNode* node,
                                   int column, bool selected) {
    painter.save();
    // The order of layers matters: background first, then the highlight over it, then the text.
    // The handler may change the painter freely, since font and pen are set afterwards and restore
    // undoes the rest.
    if (OnBeforeCellPaint)
        OnBeforeCellPaint(painter, node, column, rect);
    else
        painter.fillRect(rect, palette().color(QPalette::Base));
    if (selected) {
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        painter.fillRect(rect, palette().color(group, QPalette::Highlight));
    }
    QFont font = this->font();
    // Hot tracking: the row under the mouse is underlined.
    if (node == FHotNode)
        font.setUnderline(true);
    // Called after the underline is set, so the owner's handler has the last word on the font.
    if (OnPaintText)
        OnPaintText(node, column, font);
    painter.setFont(font);
    painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect textRect = rect.adjusted(TextMargin, 0, -TextMargin, 0);
    const QString text = Text(node, column);
    if (node->MultiLine)
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    else
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
    painter.restore();
}

void TVirtualStringTree::BeginUpdate() {
    // Calls may nest; only the outermost one stops painting.
    if (FUpdateCount++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TVirtualStringTree::EndUpdate() {
    // An unmatched call is ignored, and an inner one only counts down: after two BeginUpdate calls
    // the first EndUpdate goes from 2 to 1 and returns.
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    // Rows are rebuilt while painting is still off, so the intermediate states are not drawn.
    if (FRowsChanged) RebuildRows();
    viewport()->setUpdatesEnabled(true);
    viewport()->update();
}

void TVirtualStringTree::keyPressEvent(QKeyEvent* event) {
    // Navigation keys carry no text and are the view's own; typed characters belong to the
    // owner, by their code points.
    if (FMultiSelect && event->matches(QKeySequence::SelectAll)) {
        // This is tested before the text, because Ctrl+A can carry a control character that would
        // otherwise go to the owner as typed.
        QTreeView::keyPressEvent(event);
        return;
    }
    // One event may bring several characters. Each is reported as a whole code point, including
    // those that QString holds as two UTF-16 units.
    QList<uint> codes;
    if (event->key() == Qt::Key_Backspace)
        codes = {8};
    else if (event->key() == Qt::Key_Escape)
        codes = {27};
    else if (event->text().isEmpty()) {
        QTreeView::keyPressEvent(event);
        return;
    } else
        codes = event->text().toUcs4();
    // Typed characters stop here even without a handler, and do not start the view's own keyboard
    // search.
    event->accept();
    if (OnKeyPress)
        for (const uint code : codes)
            OnKeyPress(char32_t(code));
}

void TVirtualStringTree::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    // Only the horizontal position counts, so a double click below the last row reports its column
    // too.
    const int column = columnAt(event->position().toPoint().x());
    if (OnColumnDblClick && column >= 0)
        OnColumnDblClick(column);
}

void TVirtualStringTree::SetHotNode(TVirtualNode* node) {
    if (node == FHotNode)
        return;
    // Just the row losing the underline and the one gaining it are repainted.
    if (FHotNode)
        viewport()->update(visualRect(IndexOf(FHotNode)));
    FHotNode = node;
    if (FHotNode)
        viewport()->update(visualRect(IndexOf(FHotNode)));
}

void TVirtualStringTree::EnableDragDrop() {
    // The model's flags look at this setting, so until this method has run rows can be neither
    // dragged nor dropped on.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

TVirtualNode* TVirtualStringTree::DraggedNode(const QMimeData& data) const {
    const QList<QByteArray> parts = data.data(RowMimeType).split(' ');
    // The data must hold this list's address and a row index, as mimeData wrote them; a row
    // dragged from another list has a different address and gives null.
    if (parts.size() != 2 || parts[0] != QByteArray::number(quintptr(this))) return nullptr;
    bool ok = false;
    const int index = parts[1].toInt(&ok);
    return ok ? NodeAt(index) : nullptr;
}

void TVirtualStringTree::mouseMoveEvent(QMouseEvent* event) {
    SetHotNode(NodeOf(indexAt(event->position().toPoint())));
    QTreeView::mouseMoveEvent(event);
}

bool TVirtualStringTree::viewportEvent(QEvent* event) {
    // Once the pointer has left, no mouse move arrives to clear the underline, so it is cleared
    // here.
    if (event->type() == QEvent::Leave)
        SetHotNode(nullptr);
    return QTreeView::viewportEvent(event);
}
