#pragma once
// A flat list view whose rows each carry one pointer that the list neither owns nor reads: the
// owner supplies every text, hint, font, background and row height through events. Rows can be
// hidden without being removed; the absolute index of a row counts the hidden rows before it.
// Built on QTreeView over a model of the shown rows only (hiding costs no per-row bookkeeping in
// the view), with one selected row at a time or, once SetMultiSelect has run, several (Ctrl and
// Shift with clicks and arrows, Ctrl+A). Focus and selection belong to the rows, so a row keeps
// them while a filter hides it.
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class QPainter;
class TVirtualTreeModel;

class TVirtualNode {
private:
    friend class TVirtualStringTree;
    friend class TVirtualTreeModel;
    void* Data = nullptr;
    int Index = 0;
    // Position among the shown rows, as the view knows them; -1 while hidden.
    int Row = -1;
    int Height = 0;
    bool Visible = true;
    bool MultiLine = false;
    bool HeightMeasured = false;
    bool Selected = false;
};

enum class TVTNodeAttachMode { Before, After };

// Where a drop lands: onto a row, or in the gap above or below it.
enum class TVTDropPosition { Above, On, Below };

class TVirtualStringTree : public QTreeView {
    Q_OBJECT
public:
    explicit TVirtualStringTree(QWidget* parent = nullptr);
    ~TVirtualStringTree() override;

    // ---- Rows (hidden rows included everywhere unless the name says Visible) ----
    // Appends a row at the end of the list.
    TVirtualNode* AddChild(void* data);
    // Removes every row; OnFreeNode sees each one first.
    void Clear();
    int RootNodeCount() const { return int(FNodes.size()); }
    TVirtualNode* GetFirst() const;
    TVirtualNode* GetNext(const TVirtualNode* node) const;
    TVirtualNode* GetPrevious(const TVirtualNode* node) const;
    TVirtualNode* GetFirstVisible() const;
    TVirtualNode* GetNextVisible(const TVirtualNode* node) const;
    // The row at an absolute index, or none.
    TVirtualNode* NodeAt(int absoluteIndex) const;
    int AbsoluteIndex(const TVirtualNode* node) const { return node->Index; }
    void* GetNodeData(const TVirtualNode* node) const { return node->Data; }
    void SetNodeData(TVirtualNode* node, void* data);
    bool IsVisible(const TVirtualNode* node) const { return node->Visible; }
    void SetVisible(TVirtualNode* node, bool visible);
    // Moves a row right before or after another; focus and selection stay on it.
    void MoveTo(TVirtualNode* node, TVirtualNode* target, TVTNodeAttachMode mode);
    void ScrollIntoView(TVirtualNode* node);
    // Where the row is drawn in the viewport; empty while it is hidden.
    QRect GetDisplayRect(TVirtualNode* node) const;

    // ---- Focus and selection ----
    TVirtualNode* FocusedNode() const;
    void SetFocusedNode(TVirtualNode* node);
    bool Selected(const TVirtualNode* node) const;
    // With one row at a time, selecting a row deselects every other.
    void SetSelected(TVirtualNode* node, bool selected);
    void ClearSelection();
    TVirtualNode* GetFirstSelected() const;
    // Several rows may be selected from now on (the focused row stays the current one).
    void SetMultiSelect();
    // The selected rows that are shown, in row order.
    std::vector<TVirtualNode*> SelectedVisibleNodes() const;

    // ---- Row heights and text layout ----
    int DefaultNodeHeight() const { return FDefaultNodeHeight; }
    void SetDefaultNodeHeight(int height) { FDefaultNodeHeight = height; }
    int NodeHeight(TVirtualNode* node);
    void SetNodeHeight(TVirtualNode* node, int height);
    bool MultiLine(const TVirtualNode* node) const { return node->MultiLine; }
    void SetMultiLine(TVirtualNode* node, bool multiLine);
    // With variable heights each row is measured by OnMeasureItem when it is laid out; without,
    // every row has one height, so a jump anywhere costs the same for any number of rows.
    bool VariableNodeHeight() const { return FVariableNodeHeight; }
    void SetVariableNodeHeight(bool variable);
    // Initialises a row again (none: every row): its height goes back to the default, it is
    // measured anew and OnInitNode runs for it.
    void ReinitNode(TVirtualNode* node);
    // The height of the row's text wrapped within the column, in the font OnPaintText gives it.
    int ComputeNodeHeight(TVirtualNode* node, int column);
    // The text of a cell as OnGetText gives it.
    QString Text(TVirtualNode* node, int column) const;

    // ---- Batch updates: changes inside repaint the list once, at the outermost end ----
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

    // ---- Events of the owner ----
    std::function<QString(TVirtualNode*, int column)> OnGetText;
    std::function<QString(TVirtualNode*, int column)> OnGetHint;
    // What a screen reader says of a cell (without it, the cell's text) and what it adds when
    // asked for more.
    std::function<QString(TVirtualNode*, int column)> OnGetAccessibleText;
    std::function<QString(TVirtualNode*, int column)> OnGetAccessibleDescription;
    std::function<void(TVirtualNode*, int column, QFont&)> OnPaintText;
    std::function<void(QPainter&, TVirtualNode*, int column, const QRect& cellRect)>
        OnBeforeCellPaint;
    std::function<void(TVirtualNode*)> OnInitNode;
    std::function<void(TVirtualNode*, int& height)> OnMeasureItem;
    // A typed character by its code point (8 for Backspace, 27 for Escape).
    std::function<void(char32_t key)> OnKeyPress;
    std::function<void(int column)> OnColumnDblClick;
    std::function<void(TVirtualNode*)> OnFreeNode;

    // ---- Drag and drop (on once EnableDragDrop has run) ----
    // A dragged row carries this text as plain text, for other programs; for this list it also
    // carries the row itself.
    std::function<QString(TVirtualNode*)> OnGetDragText;
    // Whether the drop would be taken: the row dragged from this list (none for data from
    // elsewhere), the row under the drop (none below the last row) and where on it.
    std::function<bool(const QMimeData&, TVirtualNode* source, TVirtualNode* target,
                       TVTDropPosition)>
        OnDragOver;
    // The drop itself. It runs once the drag has ended, so it may ask the user and reload the
    // list; the rows it receives are the ones of the moment of the drop.
    std::function<void(const QMimeData&, TVirtualNode* source, TVirtualNode* target,
                       TVTDropPosition)>
        OnDragDrop;
    void EnableDragDrop();
    // The row of this list that the data carries; none for data from elsewhere.
    TVirtualNode* DraggedNode(const QMimeData& data) const;

    // Painting of one cell (used by the list's item delegate).
    void PaintCell(QPainter& painter, const QRect& rect, TVirtualNode* node, int column,
                   bool selected);
    // Space left and right of a cell's text.
    static constexpr int TextMargin = 4;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QModelIndex IndexOf(const TVirtualNode* node) const;
    TVirtualNode* NodeOf(const QModelIndex& index) const;
    void InitNode(TVirtualNode* node);
    // Makes the view's rows the shown nodes again, in one model reset.
    void RebuildRows();
    // Hands focus and selection of the rows to the view, as far as their rows are shown.
    void ShowFocusAndSelection();
    void RowHeightsChanged();
    void SetHotNode(TVirtualNode* node);

    friend class TVirtualTreeModel;
    std::vector<std::unique_ptr<TVirtualNode>> FNodes;
    // The shown nodes in row order: the model's rows.
    std::vector<TVirtualNode*> FRows;
    TVirtualTreeModel* FModel;
    TVirtualNode* FHotNode = nullptr;
    TVirtualNode* FFocusedNode = nullptr;
    bool FMultiSelect = false;
    // Rows were added or hidden inside a batch update: the view learns of it at its end.
    bool FRowsChanged = false;
    // The list itself is telling the view about focus and selection.
    bool FSyncing = false;
    int FDefaultNodeHeight = 18;
    bool FVariableNodeHeight = false;
    int FUpdateCount = 0;
    bool FClearing = false;
};
