// The record list's widget on its own: rows referring to data it does not own, hidden rows
// keeping their absolute index, moves keeping focus, selection and visibility, the model's
// consistency, and a batch update that holds the repaint until its end.
#include "QtTestMain.h"
#include "vtv/VirtualStringTree.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// Counts the repaints of a widget.
class TPaintCounter : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Count;
        // False passes the event on to the watched widget, so counting a paint does not swallow
        // it.
        return false;
    }
};

} // namespace

// Each test runs between init and cleanup on a fresh tree of the five rows "a" to "e", so hiding,
// moving or selecting in one test leaves nothing behind for the next.
class TestVirtualStringTree : public QObject {
    Q_OBJECT

    std::unique_ptr<TVirtualStringTree> tree;
    // The rows hold pointers to these strings, so the vector must not grow or shrink while the
    // tree is in use; init refills it before adding rows.
    std::vector<std::string> data;
    // nodes[i] is the row made for data[i] and keeps naming it after moves and hiding, so it is a
    // handle and not a position: once "b" is moved behind "d", nodes[1] is still "b".
    std::vector<TVirtualNode*> nodes;
    int freed = 0;

    // Walks the rows in their absolute order, hidden ones included, and filters by IsVisible only
    // on request, which lets a test compare the full order with the shown one.
    QStringList Texts(bool visibleOnly) const {
        QStringList texts;
        for (TVirtualNode* n = tree->GetFirst(); n; n = tree->GetNext(n))
            if (!visibleOnly || tree->IsVisible(n))
                texts << tree->Text(n, 0);
        return texts;
    }

    void SelectAndFocus(TVirtualNode* node) {
        tree->SetFocusedNode(node);
        tree->SetSelected(node, true);
    }

private slots:
    void init() {
        tree = std::make_unique<TVirtualStringTree>();
        // The tester is a child of the tree and goes with it. It watches the model through every
        // change a test makes and turns an inconsistent signal or index into a failure of that
        // test.
        new QAbstractItemModelTester(tree->model(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     tree.get());
        data = {"a", "b", "c", "d", "e"};
        freed = 0;
        // The row hands back the pointer given to AddChild, so the cast must match the element
        // type of data. A row without data shows an empty text.
        tree->OnGetText = [this](TVirtualNode* node, int) {
            auto* text = static_cast<std::string*>(tree->GetNodeData(node));
            return text ? QString::fromStdString(*text) : QString();
        };
        tree->OnFreeNode = [this](TVirtualNode*) { ++freed; };
        nodes.clear();
        // By reference, as the row keeps the address: a copy would leave it pointing at a loop
        // variable that is gone.
        for (auto& text : data)
            nodes.push_back(tree->AddChild(&text));
    }
    // The tree goes here, while the strings its rows refer to and the counter its OnFreeNode
    // callback changes still exist.
    void cleanup() { tree.reset(); }

    void dropsReachTheOwnerWithTheirPlace() {
        // Without the owner's events the list takes no drops and gives nothing to drag.
        QMimeData text;
        text.setText("x");
        QVERIFY(!tree->model()->canDropMimeData(&text, Qt::CopyAction, -1, 0, {}));
        QVERIFY(!tree->model()->flags(tree->model()->index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
        struct TDrop {
            TVirtualNode* source;
            TVirtualNode* target;
            TVTDropPosition position;
        };
        std::vector<TDrop> drops;
        // The added "!" tells the owner's drag text from the row's own text, so "d!" below proves
        // that this callback was asked.
        tree->OnGetDragText = [this](TVirtualNode* node) { return tree->Text(node, 0) + "!"; };
        tree->OnDragOver = [](const QMimeData&, TVirtualNode*, TVirtualNode*, TVTDropPosition) {
            return true;
        };
        tree->OnDragDrop = [&drops](const QMimeData&, TVirtualNode* source, TVirtualNode* target,
                                    TVTDropPosition position) {
            drops.push_back({source, target, position});
        };
        tree->EnableDragDrop();
        tree->SetVisible(nodes[1], false);
        QAbstractItemModel* model = tree->model();
        // With "b" hidden the shown rows are a, c, d, e, so model row 2 is "d", which is nodes[3].
        // The caller owns the returned data.
        std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(2, 0)}));
        QCOMPARE(dragged->text(), QString("d!"));
        QCOMPARE(tree->DraggedNode(*dragged), nodes[3]);
        // Rows are the shown ones: row 1 is "c", as "b" is hidden.
        struct Case {
            int row;
            int parentRow;
            TVirtualNode* target;
            TVTDropPosition position;
        };
        // Qt gives a drop as a row and a parent. A valid parent with row -1 means on that row; row
        // 1 without a parent means before row 1; row -1 without a parent means the empty space.
        // That last one and row 4, one past the four shown rows, both come out as below the last
        // row, "e".
        const Case cases[] = {
            {-1, 1, nodes[2], TVTDropPosition::On},
            {1, -1, nodes[2], TVTDropPosition::Above},
            {-1, -1, nodes[4], TVTDropPosition::Below},
            {4, -1, nodes[4], TVTDropPosition::Below},
        };
        for (const Case& c : cases) {
            drops.clear();
            const QModelIndex parent =
                c.parentRow < 0 ? QModelIndex() : model->index(c.parentRow, 0);
            QVERIFY(model->dropMimeData(dragged.get(), Qt::MoveAction, c.row, 0, parent));
            // The owner hears of it once the drop has ended.
            QVERIFY(drops.empty());
            // Runs the pending call to the owner; exactly one must arrive for each drop.
            QCoreApplication::processEvents();
            QCOMPARE(drops.size(), size_t(1));
            QCOMPARE(drops[0].source, nodes[3]);
            QCOMPARE(drops[0].target, c.target);
            QVERIFY(drops[0].position == c.position);
        }
        // The same data from another list is no row of this one.
        TVirtualStringTree other;
        QCOMPARE(other.DraggedNode(*dragged), nullptr);
        drops.clear();
        // Plain text from elsewhere is accepted too and reaches the owner with a null source,
        // which is how OnDragDrop tells it from a row of this list.
        QVERIFY(model->dropMimeData(&text, Qt::CopyAction, -1, 0, {}));
        QCoreApplication::processEvents();
        QCOMPARE(drops.size(), size_t(1));
        QCOMPARE(drops[0].source, nullptr);
    }

    void rowsReferToData() {
        QCOMPARE(tree->RootNodeCount(), 5);
        QCOMPARE(Texts(false), (QStringList{"a", "b", "c", "d", "e"}));
        QCOMPARE(tree->model()->data(tree->model()->index(2, 0)).toString(), QString("c"));
        tree->Clear();
        QCOMPARE(freed, 5);
        QCOMPARE(tree->RootNodeCount(), 0);
        // The data stays with its owner.
        QCOMPARE(data[2], std::string("c"));
    }

    void hiddenRowsKeepTheirIndex() {
        tree->SetVisible(nodes[1], false);
        tree->SetVisible(nodes[3], false);
        QCOMPARE(Texts(true), (QStringList{"a", "c", "e"}));
        // RootNodeCount and AbsoluteIndex count hidden rows, the model's rowCount does not: with
        // "b" and "d" hidden they give 5 rows and index 4 for "e", while the model has 3 rows.
        QCOMPARE(tree->RootNodeCount(), 5);
        QCOMPARE(tree->AbsoluteIndex(nodes[4]), 4);
        // The view's rows are the shown ones.
        QCOMPARE(tree->model()->rowCount(), 3);
        QCOMPARE(tree->model()->index(1, 0).data().toString(), QString("c"));
        QCOMPARE(tree->GetNextVisible(nodes[0]), nodes[2]);
        tree->SetVisible(nodes[1], true);
        QCOMPARE(tree->model()->rowCount(), 4);
        QCOMPARE(tree->model()->index(1, 0).data().toString(), QString("b"));
        QCOMPARE(tree->GetFirstVisible(), nodes[0]);
    }

    void moveKeepsFocusSelectionAndVisibility() {
        tree->SetFocusedNode(nodes[1]);
        tree->SetSelected(nodes[1], true);
        tree->SetVisible(nodes[3], false);
        // The target is hidden but still holds its place: a b c d e becomes a c d b e. "b" is then
        // at absolute index 3 but at model row 2, as the hidden "d" before it is not counted.
        tree->MoveTo(nodes[1], nodes[3], TVTNodeAttachMode::After);
        QCOMPARE(Texts(false), (QStringList{"a", "c", "d", "b", "e"}));
        QCOMPARE(tree->FocusedNode(), nodes[1]);
        QVERIFY(tree->Selected(nodes[1]));
        QCOMPARE(tree->AbsoluteIndex(nodes[1]), 3);
        QVERIFY(!tree->IsVisible(nodes[3]));
        QCOMPARE(tree->model()->index(2, 0).data().toString(), QString("b"));
        tree->MoveTo(nodes[1], nodes[0], TVTNodeAttachMode::Before);
        QCOMPARE(Texts(false), (QStringList{"b", "a", "c", "d", "e"}));
        QCOMPARE(tree->GetPrevious(nodes[0]), nodes[1]);
        // Next to itself: nothing moves.
        tree->MoveTo(nodes[1], nodes[0], TVTNodeAttachMode::Before);
        QCOMPARE(Texts(false), (QStringList{"b", "a", "c", "d", "e"}));
    }

    void focusAndSelectionStayOnAHiddenRow() {
        SelectAndFocus(nodes[2]);
        tree->SetVisible(nodes[2], false);
        QCOMPARE(tree->FocusedNode(), nodes[2]);
        QVERIFY(tree->Selected(nodes[2]));
        // The view has no current index for a row it does not show, so the tree must remember
        // focus and selection by itself and give them back to the view when the row returns.
        QVERIFY(!tree->currentIndex().isValid());
        tree->SetVisible(nodes[2], true);
        QCOMPARE(tree->currentIndex().row(), 2);
        QVERIFY(tree->selectionModel()->isRowSelected(2, {}));
    }

    void rowsAddedInABatchReachTheViewAtItsEnd() {
        std::string more[] = {"f", "g"};
        SelectAndFocus(nodes[4]);
        tree->BeginUpdate();
        tree->SetVisible(nodes[0], false);
        for (auto& text : more)
            tree->AddChild(&text);
        // Inside the batch the model still reports the five old rows, neither the hidden "a" nor
        // the two new ones taken into account. At the end it is 5 - 1 + 2 = 6.
        QCOMPARE(tree->model()->rowCount(), 5);
        tree->EndUpdate();
        QCOMPARE(tree->model()->rowCount(), 6);
        QCOMPARE(tree->model()->index(5, 0).data().toString(), QString("g"));
        QCOMPARE(tree->AbsoluteIndex(tree->NodeAt(6)), 6);
        // Hiding "a" moves "e" from model row 4 to row 3, and the view's current index has to
        // follow the row, not the number.
        QCOMPARE(tree->currentIndex().data().toString(), QString("e"));
    }

    // Without SetMultiSelect, selecting a row drops the selection of the one before.
    void singleSelection() {
        tree->SetSelected(nodes[0], true);
        tree->SetSelected(nodes[2], true);
        QVERIFY(!tree->Selected(nodes[0]));
        QCOMPARE(tree->GetFirstSelected(), nodes[2]);
        tree->ClearSelection();
        QCOMPARE(tree->GetFirstSelected(), static_cast<TVirtualNode*>(nullptr));
    }

    // Several rows: selecting adds, the view shows every run of them, a hidden row keeps its
    // selection but is not among the shown ones, and the user's next plain click leaves one.
    void multipleSelection() {
        tree->SetMultiSelect();
        tree->resize(300, 200);
        // The row rectangles and the mouse click further down need a window that is laid out and
        // on screen.
        tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
        for (const int i : {0, 1, 3})
            tree->SetSelected(nodes[size_t(i)], true);
        QCOMPARE(tree->SelectedVisibleNodes(),
                 (std::vector<TVirtualNode*>{nodes[0], nodes[1], nodes[3]}));
        // Rows 0, 1 and 3 form two separate runs, and the view has to hold both.
        QCOMPARE(tree->selectionModel()->selectedRows().size(), 3);
        tree->SetVisible(nodes[1], false);
        QCOMPARE(tree->SelectedVisibleNodes(), (std::vector<TVirtualNode*>{nodes[0], nodes[3]}));
        QVERIFY(tree->Selected(nodes[1]));
        tree->SetVisible(nodes[1], true);
        QCOMPARE(tree->selectionModel()->selectedRows().size(), 3);
        tree->SetVisible(nodes[1], false);
        // "b" is hidden again, so model row 3 is "e", nodes[4]. The click on it must also clear
        // the selection that the hidden "b" kept.
        const QRect last = tree->visualRect(tree->model()->index(3, 0));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, last.center());
        QCOMPARE(tree->SelectedVisibleNodes(), std::vector<TVirtualNode*>{nodes[4]});
        QVERIFY(!tree->Selected(nodes[1]));
        // Ctrl+A takes in the four shown rows; "b" is still hidden and not among them.
        QTest::keyClick(tree.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(tree->SelectedVisibleNodes().size(), size_t(4));
    }

    void rightClickSelects() {
        tree->resize(300, 200);
        tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
        const QRect third = tree->visualRect(tree->model()->index(2, 0));
        // The click goes to the viewport, as visualRect gives its coordinates. A right click must
        // move focus as well as selection, so that a menu would act on the row under the pointer.
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, third.center());
        QCOMPARE(tree->FocusedNode(), nodes[2]);
        QVERIFY(tree->Selected(nodes[2]));
    }

    void typedCharactersArriveByTheirCodePoints() {
        std::vector<int> codes;
        tree->OnKeyPress = [&](char32_t key) { codes.push_back(int(key)); };
        QTest::keyClick(tree.get(), Qt::Key_Backspace);
        QTest::keyClick(tree.get(), Qt::Key_Escape);
        // Key and text differ on purpose: the key is the capital letter 0x416, the text the small
        // one, and the expected code 0x436 is that of the text.
        QTest::sendKeyEvent(QTest::Click, tree.get(), Qt::Key(0x0416), QStringLiteral("ж"), {});
        QTest::sendKeyEvent(QTest::Click, tree.get(), Qt::Key(0x0401), QStringLiteral("Ё"), {});
        QTest::keyClick(tree.get(), Qt::Key_A);
        // Beyond Windows-1251, and beyond the basic plane.
        QTest::sendKeyEvent(QTest::Click, tree.get(), Qt::Key_unknown, QStringLiteral("中"), {});
        // This character takes two UTF-16 units but must arrive as one call with 0x1D400, not as
        // two halves.
        QTest::sendKeyEvent(QTest::Click, tree.get(), Qt::Key_unknown, QStringLiteral("𝐀"), {});
        QCOMPARE(codes, (std::vector<int>{8, 27, 0x436, 0x401, 'a', 0x4E2D, 0x1D400}));
        // Navigation stays with the list.
        tree->SetFocusedNode(nodes[0]);
        QTest::keyClick(tree.get(), Qt::Key_Down);
        QCOMPARE(tree->FocusedNode(), nodes[1]);
    }

    void variableHeightsAskTheOwner() {
        tree->resize(300, 200);
        tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
        tree->SetDefaultNodeHeight(20);
        tree->ReinitNode(nullptr);
        tree->OnMeasureItem = [this](TVirtualNode* node, int& height) {
            height = node == nodes[2] ? 50 : 20;
        };
        // Setting OnMeasureItem changes no height by itself; the owner's 50 counts once variable
        // heights are switched on.
        QCOMPARE(tree->visualRect(tree->model()->index(2, 0)).height(), 20);
        tree->SetVariableNodeHeight(true);
        // The new layout may come later from the event loop, so the check repeats until the height
        // is right or time runs out.
        QTRY_COMPARE(tree->visualRect(tree->model()->index(2, 0)).height(), 50);
        QCOMPARE(tree->visualRect(tree->model()->index(1, 0)).height(), 20);
        tree->SetVariableNodeHeight(false);
        tree->ReinitNode(nullptr);
        QTRY_COMPARE(tree->visualRect(tree->model()->index(2, 0)).height(), 20);
    }

    void batchUpdateRepaintsOnceAtTheEnd() {
        tree->resize(300, 200);
        tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
        TPaintCounter counter;
        // The rows are painted on the viewport, so that is where paint events arrive.
        tree->viewport()->installEventFilter(&counter);
        // Lets the paints of the first showing pass before the count starts from zero.
        QTest::qWait(50);
        counter.Count = 0;
        tree->BeginUpdate();
        // Batches nest: the first EndUpdate closes the inner one and must not paint yet; the
        // repaint comes with the second.
        tree->BeginUpdate();
        for (TVirtualNode* node : nodes)
            tree->SetVisible(node, node == nodes[0]);
        tree->SetSelected(nodes[0], true);
        tree->EndUpdate();
        QTest::qWait(50);
        QCOMPARE(counter.Count, 0);
        tree->EndUpdate();
        QTRY_COMPARE(counter.Count, 1);
        // QTRY_COMPARE stops at the first paint, so this wait gives a surplus second one time to
        // show up.
        QTest::qWait(50);
        QCOMPARE(counter.Count, 1);
    }
};

KV_QTEST(TestVirtualStringTree)
#include "test_VirtualStringTree.moc"
