/*
 * Drives the element tree (model and view) and the checkable type tree with small scenes set up in
 * code, and compares what they show and report. A scene is filled first; then the model is built
 * from it directly or the view builds itself when shown, and the helpers read rows or nodes back.
 * Type nodes receive their elements late, so several checks look at a node before and after it is
 * filled. Several tests also run an item-model tester whose warnings land in one static list that
 * must be empty at the end.
 */
#include "ControlShot.h"
#include "EdoTreeFixture.h"
#include "EdoTreeView.h"
#include "ElementTypeTreeWidget.h"
#include "QueryLineEdit.h"
#include "TempDir.h"
#include "TreeDataModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using edotreetest::Scene;

namespace {

// Collects what the item-model tester reports while it lives.
class ModelTesterLog
{
public:
    // The list is shared by all instances and emptied here, so a second log opened while one is
    // alive would wipe the first one's messages.
    ModelTesterLog() : m_previous(qInstallMessageHandler(&ModelTesterLog::handle)) { messages().clear(); }
    ~ModelTesterLog() { qInstallMessageHandler(m_previous); }
    static QStringList &messages()
    {
        // A Qt message handler is a plain function pointer without user data, so the list has to
        // be static to be reachable from it.
        static QStringList list;
        return list;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Keeps warnings and worse from the tester's own logging category. Everything else is
        // dropped while the log lives, as nothing is passed on to the previous handler.
        if (type != QtDebugMsg && context.category && qstrcmp(context.category, "qt.modeltest") == 0)
            messages().append(text);
    }
    QtMessageHandler m_previous;
};

// Groups the scene's elements by floor, then type, then element id, which is the input build()
// takes. The hash only borrows the element pointers, so the manager must outlive it.
FloorTypeEdoHash byFloorAndType(EdoManager &manager)
{
    FloorTypeEdoHash data;
    for (auto floor = manager.getAllEdo().constBegin(); floor != manager.getAllEdo().constEnd(); ++floor)
        for (Edo *edo : *floor)
            data[floor.key()][UINT64(edo->elementTypeID())].insert(edo->id(), edo);
    return data;
}

// Reads the rows the model admits to at this moment. It does not fill anything, so an unfilled
// type gives an empty list.
QStringList childTexts(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex())
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row)
        texts << model.index(row, 0, parent).data().toString();
    return texts;
}

// Walks depth first, parents before children. A null node ends the walk, which covers a model that
// has no root before its first build.
void collectTypeNodes(TreeDataNode *node, QList<TreeDataNode *> &out)
{
    if (!node)
        return;
    if (node->kind() == TreeDataNode::ElementType)
        out.append(node);
    for (TreeDataNode *child : node->children())
        collectTypeNodes(child, out);
}

QList<TreeDataNode *> typeNodes(const TreeDataModel *model)
{
    QList<TreeDataNode *> nodes;
    collectTypeNodes(model->root(), nodes);
    return nodes;
}

// Counts without filling, so it has to run before contentOf(), which fills every type.
int populatedCount(const TreeDataModel *model)
{
    int count = 0;
    for (const TreeDataNode *type : typeNodes(model))
        count += type->populated() ? 1 : 0;
    return count;
}

// Floors shown and every element the tree holds once all its types are filled.
struct TreeContent
{
    QSet<UINT64> floors;
    QSet<EDOID> elements;
    bool operator==(const TreeContent &o) const { return floors == o.floors && elements == o.elements; }
};

// Fills all type nodes as a side effect, so checks on what is still unfilled must come first. The
// model must have been built, since the root is dereferenced.
TreeContent contentOf(TreeDataModel *model)
{
    TreeContent content;
    for (const TreeDataNode *building : model->root()->children())
        for (const TreeDataNode *floor : building->children())
            content.floors.insert(floor->id());
    // typeNodes() returns a finished list, so adding element nodes inside the loop does not
    // disturb the iteration.
    for (TreeDataNode *type : typeNodes(model)) {
        model->populateElements(type, false);
        for (const TreeDataNode *element : type->children())
            content.elements.insert(element->id());
    }
    return content;
}

// Returns the first hit in tree order, or an invalid index. Elements of unfilled types have no
// rows and therefore cannot be found.
QModelIndex findText(const QAbstractItemModel &model, const QString &text)
{
    const QModelIndexList hits =
        model.match(model.index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return hits.isEmpty() ? QModelIndex() : hits.first();
}

} // namespace

TEST(TreeDataModelTest, BuildPlacesFloorsUnderTheirBuildingsInOrder)
{
    // The number after a building's or floor's name is its sort order, not its id. For elements
    // the arguments are id, floor, type and specialty.
    Scene scene;
    scene.addBuilding(1, "B1", 2);
    scene.addBuilding(2, "B2", 1);
    scene.addSiteFile(5, "SF", 3);
    scene.addFloor(10, "F10", 2, 1);
    scene.addFloor(11, "F11", 1, 1);
    scene.addFloor(12, "F12", 1, 99); // its building is missing
    scene.addFloor(20, "F20", 1, 2);
    scene.addSite(30, "Site30", 5);
    scene.addEdo(1, 10, 7, 2);
    scene.addEdo(2, 10, 3, 1);
    scene.addEdo(3, 10, 5, 2);
    scene.addEdo(4, 10, 5, 2);
    scene.addEdo(5, 11, 3, 1);
    scene.addEdo(6, 12, 3, 1);
    scene.addEdo(7, 20, 3, 1);
    scene.addEdo(8, 30, 3, 1);
    scene.addEdo(9, 111, 50000, 0);
    scene.addEdo(10, 999, 3, 1); // a floor in neither table

    QTreeView view;
    TreeDataModel model(&view);
    // Declared before the tester on purpose: locals are destroyed in reverse, so the handler is
    // still installed for whatever the tester reports up to its end.
    ModelTesterLog log;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.build(byFloorAndType(scene.manager));

    // Rows follow the sort orders, not the ids or the order of adding: B2 (1), B1 (2), SF (3),
    // with the node for other models in front.
    EXPECT_EQ(childTexts(model), (QStringList{"其它模型", "B2", "B1", "SF"}));
    const QModelIndex other = model.index(0, 0);
    EXPECT_EQ(childTexts(model, other), QStringList{"其它模型"});
    const QModelIndex b1 = model.index(2, 0);
    EXPECT_EQ(childTexts(model, b1), (QStringList{"F11", "F10"}));
    const QModelIndex f10 = model.index(1, 0, b1);
    // Specialties and types are sorted too: on floor 10 the type 7 element was added first, yet T5
    // stands before T7.
    EXPECT_EQ(childTexts(model, f10), (QStringList{"S1", "S2"}));
    EXPECT_EQ(childTexts(model, model.index(1, 0, f10)), (QStringList{"T5", "T7"}));
    EXPECT_EQ(childTexts(model, model.index(3, 0)), QStringList{"Site30"});
    // Building 99 does not exist, so the floor is left out together with its element 6 instead of
    // hanging somewhere else.
    EXPECT_FALSE(findText(model, "F12").isValid());

    // An unfilled type shows an expander but has no rows yet.
    const QModelIndex t5 = model.index(0, 0, model.index(1, 0, f10));
    EXPECT_TRUE(model.hasChildren(t5));
    EXPECT_EQ(model.rowCount(t5), 0);
    // index() must agree with rowCount(): no row may be handed out while the type still counts
    // zero, even though hasChildren() is true.
    EXPECT_FALSE(model.index(0, 0, t5).isValid());
    EXPECT_FALSE(model.data(t5, Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.data(t5, Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("root"));
    EXPECT_EQ(model.flags(t5), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    // A selected type counts with all its elements, filled or not.
    TreeDataNode *t5Node = model.nodeFromIndex(t5);
    // The flag is set on the node itself, because the view has no model yet and so no selection to
    // go through.
    t5Node->setSelected(true);
    FloorEdoIds selected;
    model.collectSelectedEdos(model.root(), selected);
    EXPECT_EQ(selected, (FloorEdoIds{{10, {3, 4}}}));
    model.populateElements(t5Node, true);
    EXPECT_EQ(model.rowCount(t5), 2);
    // Emptied before the second run, otherwise ids left from the first one could make the
    // comparison pass.
    selected.clear();
    model.collectSelectedEdos(model.root(), selected);
    EXPECT_EQ(selected, (FloorEdoIds{{10, {3, 4}}}));

    // Elements chosen elsewhere whose type is not filled wait until it is.
    view.setModel(&model);
    TreeDataNode *t7Node = model.nodeFromIndex(model.index(1, 0, model.index(1, 0, f10)));
    ASSERT_FALSE(t7Node->populated());
    // Element 1 is the only one of type 7 on floor 10. Its node does not exist yet, so the id is
    // parked as pending and the view's selection stays empty.
    model.selectEdos({{1, scene.manager.getEdo(10, 1)}});
    EXPECT_EQ(model.pendingSelection(), QSet<EDOID>{1});
    EXPECT_TRUE(view.selectionModel()->selectedIndexes().isEmpty());
    // Filling creates the node for element 1 and turns the pending id into a real selection in the
    // view.
    model.populateElements(t7Node, true);
    const QModelIndexList chosen = view.selectionModel()->selectedIndexes();
    EXPECT_EQ(chosen, QModelIndexList{model.indexForNode(t7Node->childById(1))});
    // An empty set leaves the current selection standing; it does not clear it.
    model.selectEdos({});
    EXPECT_EQ(view.selectionModel()->selectedIndexes(), chosen);

    // Runs with the view and the tester still attached, so the reset has to be announced properly
    // to both.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join('\n').toStdString();
}

// Elements read from a model store carry ids only: their specialty and type
// nodes take the names of the project's element types, and an element
// without a name of its own shows its type and id; names an element
// carries stay.
TEST(TreeDataModelTest, ElementsWithIdsOnlyAreNamedByTheProjectsTypes)
{
    Scene scene;
    scene.addBuilding(1, "样例楼", 1);
    scene.addFloor(3, "3层", 3, 1);
    scene.addSpecialty(7, "土建");
    // Elements refer to the type by 1001, the second number, not by the record id 11. The last
    // number ties the type to specialty 7.
    scene.addElementType(11, 1001, "结构构件", 7);
    for (quint64 id : {1000001, 1000002}) {
        // The names are blanked afterwards because an element added without a name still gets
        // generated ones, such as the S2 and T1002 expected below.
        Edo *bare = scene.addEdo(id, 3, 1001, 1);
        bare->setName(QString());
        bare->setTypeName(QString());
        bare->setSpecialtyName(QString());
    }
    scene.addEdo(1000003, 3, 1002, 2, 0, "梁 KL1"); // named, its type not in the table

    QTreeView view;
    TreeDataModel model(&view);
    model.build(byFloorAndType(scene.manager));
    const QModelIndex storey = model.index(0, 0, model.index(0, 0));
    ASSERT_EQ(storey.data().toString(), QStringLiteral("3层"));
    // The bare elements carry specialty number 1, but their node is called 土建: type 1001 leads to
    // specialty 7, and that record has the name. The named element keeps its own S2.
    EXPECT_EQ(childTexts(model, storey), (QStringList{QStringLiteral("土建"), QStringLiteral("S2")}));
    const QModelIndex type = model.index(0, 0, model.index(0, 0, storey));
    EXPECT_EQ(type.data().toString(), QStringLiteral("结构构件"));
    model.populateElements(model.nodeFromIndex(type), false);
    QStringList elements = childTexts(model, type);
    // Sorted so the check does not depend on the order of the element rows.
    elements.sort();
    EXPECT_EQ(elements, (QStringList{QStringLiteral("结构构件 1000001"), QStringLiteral("结构构件 1000002")}));
    const QModelIndex named = model.index(0, 0, model.index(1, 0, storey));
    EXPECT_EQ(named.data().toString(), QStringLiteral("T1002"));
    model.populateElements(model.nodeFromIndex(named), false);
    EXPECT_EQ(childTexts(model, named), QStringList{QStringLiteral("梁 KL1")});
}

TEST(EdoTreeViewTest, TenThousandElementsFillOnlyWhatIsShownAndSelectUnfilledOnes)
{
    Scene scene;
    // Ids are built as floor * 1000000 + type * 10000 + running number, the running number
    // starting at 0.
    scene.addGrid(4, 25, 100); // 10,000 elements in 100 type nodes
    EdoTreeView tree;
    tree.resize(320, 480);
    ModelTesterLog log;
    QAbstractItemModelTester tester(tree.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy emitted(&tree, &EdoTreeView::sigSelectedEDOIds);

    QSet<UINT64> types;
    for (UINT64 t = 1; t <= 25; ++t)
        types.insert(t);
    // The tree is still hidden, so this only stores the filter. The build is put off until the
    // window is shown.
    tree.showFloorElementTypes({1, 2, 3, 4}, types);
    EXPECT_FALSE(tree.isBuilt()); // hidden: built when shown
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // Gives the event loop time to lay out the rows and fill the visible types before they are
    // counted.
    QTest::qWait(50);
    ASSERT_TRUE(tree.isBuilt());

    QTreeView *view = tree.treeView();
    const int rowHeight = view->sizeHintForRow(0);
    ASSERT_GT(rowHeight, 0);
    const int filled = populatedCount(tree.model());
    EXPECT_GT(filled, 0);
    // At most one type can be filled per row in sight, plus one for a row cut off at the edge.
    // With 20-pixel rows in a 400-pixel viewport that would be 21 of the 100 types.
    EXPECT_LE(filled, view->viewport()->height() / rowHeight + 1);
    for (const TreeDataNode *type : typeNodes(tree.model())) {
        // A type is filled completely or not at all: 100 elements or none.
        EXPECT_EQ(type->childCount(), type->populated() ? 100 : 0);
    }

    // Mirroring a selection of an unfilled type's element fills that type,
    // selects the element and scrolls to it, without reporting it back.
    const quint64 last = 4 * 1000000 + 25 * 10000 + 7;
    TreeDataNode *lastType = nullptr;
    for (TreeDataNode *type : typeNodes(tree.model()))
        if (type->id() == 25 && type->parent()->parent()->id() == 4)
            lastType = type;
    // Precondition for the rest: if the type were already filled, the next steps would prove
    // nothing about filling on demand.
    ASSERT_TRUE(lastType && !lastType->populated());
    tree.selectEdos({{last, scene.manager.getEdo(4, last)}});
    EXPECT_TRUE(lastType->populated());
    const QModelIndex element = tree.model()->indexForNode(lastType->childById(last));
    ASSERT_TRUE(element.isValid());
    EXPECT_EQ(view->selectionModel()->selectedIndexes(), QModelIndexList{element});
    // The scroll lands with the view's next layout pass.
    const auto onScreen = [&] {
        const QRect shown = view->visualRect(element);
        return shown.top() >= 0 && shown.bottom() <= view->viewport()->height();
    };
    EXPECT_TRUE(QTest::qWaitFor(onScreen, 2000)) << view->visualRect(element).top();
    EXPECT_EQ(emitted.count(), 0);

    // Selecting a floor reports all its elements, though most of its types are unfilled.
    const QModelIndex floor3 = findText(*tree.model(), "F3");
    ASSERT_TRUE(floor3.isValid());
    // ClearAndSelect drops the element mirrored before, so the report can hold floor 3 alone.
    view->selectionModel()->select(floor3, QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(emitted.count(), 1);
    const auto reported = emitted.takeFirst().at(0).value<FloorEdoIds>();
    EXPECT_EQ(reported.keys(), QList<FLOORID>{3});
    // 25 types of 100 elements each. Since only a few types have rows, the ids cannot come from
    // the element nodes alone.
    EXPECT_EQ(reported.value(3).size(), 2500);
    // Brings floor 3 to the top so that the picture shows the selected row.
    view->scrollTo(floor3, QAbstractItemView::PositionAtTop);
    QTest::qWait(20);
    saveControlShot(&tree, "EdoTreeView.png");
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join('\n').toStdString();
}

TEST(EdoTreeViewTest, SelectionRoundTripWithCtrlDeselect)
{
    Scene scene;
    scene.addGrid(2, 3, 4);
    EdoTreeView tree;
    tree.resize(300, 600);
    bool ctrl = false;
    // Replaces the tree's source for the modifier keys, so the test does not depend on the real
    // keyboard. The flag must be set as well as the modifier passed to the click.
    tree.setModifierQuery([&ctrl] { return ctrl ? Qt::ControlModifier : Qt::NoModifier; });
    // Floor 1 holds 12 elements in the grid, 3 types of 4, but only the three listed here may
    // appear or be reported.
    tree.showEdos({{1, {1010000, 1010001, 1020000}}, {2, {2030003}}});
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QTest::qWait(50);
    QTreeView *view = tree.treeView();
    QList<FloorEdoIds> reports;
    QObject::connect(&tree, &EdoTreeView::sigSelectedEDOIds,
                     [&reports](const FloorEdoIds &edos) { reports.append(edos); });
    const auto click = [view](const QModelIndex &index, Qt::KeyboardModifiers modifiers) {
        // Item views take mouse input on their viewport, and visualRect() is in viewport
        // coordinates. The row must be in sight for the click to hit it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
    };

    const QModelIndex floor1 = findText(*tree.model(), "F1");
    click(floor1, Qt::NoModifier);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.last(), (FloorEdoIds{{1, {1010000, 1010001, 1020000}}}));

    ctrl = true;
    // The floor is already selected, so a click with Ctrl takes it out again. That is reported
    // too, as an empty set.
    click(floor1, Qt::ControlModifier);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports.last().isEmpty());
    EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty());
    ctrl = false;

    // From elsewhere into the tree: selected, nothing reported.
    tree.selectEdos({{2030003, scene.manager.getEdo(2, 2030003)}});
    EXPECT_EQ(reports.size(), 2);
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().data().toString(), QString("e2030003"));
    // Without Ctrl the click replaces the mirrored element of floor 2, so the report names floor 1
    // only.
    click(findText(*tree.model(), "e1010001"), Qt::NoModifier);
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports.last(), (FloorEdoIds{{1, {1010001}}}));
}

TEST(EdoTreeViewTest, SelectEdosBeforeTheFirstBuildChangesNothing)
{
    Scene scene;
    scene.addGrid(1, 1, 2);
    EdoTreeView tree;
    tree.showEdos({{1, {1010000}}});
    // The filter is stored but the tree was never shown. Selecting must not force a build, so the
    // root stays null.
    tree.selectEdos({{1010000, scene.manager.getEdo(1, 1010000)}});
    EXPECT_FALSE(tree.isBuilt());
    EXPECT_EQ(tree.model()->root(), nullptr);
}

TEST(EdoTreeViewTest, FillRules)
{
    Scene scene;
    scene.addBuilding(1, "B", 1);
    scene.addFloor(1, "F1", 1, 1);
    scene.addFloor(2, "F2", 2, 1);
    // The fifth argument is the segment; 0 means the element belongs to none.
    scene.addEdo(101, 1, 1, 1, 5);
    scene.addEdo(102, 1, 2, 1, 5);
    Edo *whole = scene.addEdo(103, 1, 1, 1, 0);
    // Element 103 is the unsegmented whole, with slices 104 in segment 5 and 105 in segment 6.
    // Floor filters show the whole, segment filters show the matching slice.
    whole->addSliceEdo(scene.addEdo(104, 1, 1, 1, 5));
    whole->addSliceEdo(scene.addEdo(105, 1, 1, 1, 6));
    scene.addEdo(201, 2, 2, 1, 6);

    enum Mode { Floors, Segments, Explicit };
    // A floor filter keeps a floor that has no element of the wanted types, but an empty type set
    // shows no floors at all. Expected values read as floors, then elements: segment 5 with type 1
    // gives floor 1 with 101 and 104.
    const struct
    {
        const char *name;
        Mode mode;
        QSet<UINT64> ids, types;
        FloorEdoIds edos;
        TreeContent expected;
    } cases[] = {
        {"floor: whole elements, no slices", Floors, {1}, {1}, {}, {{1}, {101, 103}}},
        {"floor without the type stays", Floors, {2}, {1}, {}, {{2}, {}}},
        {"floor without types: empty", Floors, {1}, {}, {}, {{}, {}}},
        {"segment: slices, not sliced or unsegmented", Segments, {5}, {1}, {}, {{1}, {101, 104}}},
        {"segments over floors", Segments, {6}, {1, 2}, {}, {{1, 2}, {105, 201}}},
        {"segment of one type", Segments, {5}, {2}, {}, {{1}, {102}}},
        {"explicit: unknown ids and floors left out", Explicit, {}, {}, {{1, {101, 999}}, {7, {1}}}, {{1}, {101}}},
    };
    EdoTreeView tree;
    // Shown before the loop, so each filter call below builds at once instead of waiting. The same
    // tree serves all cases, and every rebuild must replace what the last one showed.
    tree.show();
    ModelTesterLog log;
    QAbstractItemModelTester tester(tree.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode == Floors)
            tree.showFloorElementTypes(c.ids, c.types);
        else if (c.mode == Segments)
            tree.showSegmentElementTypes(c.ids, c.types);
        else
            tree.showEdos(c.edos);
        EXPECT_TRUE(tree.isBuilt());
        const TreeContent content = contentOf(tree.model());
        EXPECT_EQ(content.floors, c.expected.floors);
        EXPECT_EQ(content.elements, c.expected.elements);
    }
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join('\n').toStdString();
}

TEST(EdoTreeViewTest, SearchBindsTheTextAndKeepsLikeWildcards)
{
    // Declared first so the folder outlives the scene and the tree that use the files in it.
    testsupport::TempDir dir;
    Scene scene;
    scene.addBuilding(1, "B", 1);
    scene.addFloor(1, "F1", 1, 1);
    scene.addSiteFile(5, "SF", 2);
    scene.addSite(30, "Site30", 5);
    scene.addEdo(1, 1, 1, 1, 0, "O'Brien beam");
    scene.addEdo(2, 1, 1, 1, 0, "Obrien wall");
    scene.addEdo(3, 1, 2, 1, 0, "100% column");
    scene.addEdo(4, 1, 2, 1, 0, "100 slab");
    scene.addEdo(5, 1, 3, 1, 0, "plain");
    scene.addEdo(6, 30, 1, 1, 0, "site O'Brien");
    scene.writeProjectDatabase(dir.file("files"), {30});

    EdoTreeView tree;
    // The filter allows element 5 only. Searches go past it to the whole project, so the empty
    // text finds all six elements.
    tree.showEdos({{1, {5}}});
    tree.show();
    ModelTesterLog log;
    QAbstractItemModelTester tester(tree.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // "0%c" needs a c somewhere after a 0, which "100% column" has and "100 slab" has not; "l_m"
    // matches the "lum" in "column". Quotes are plain text, so "O'Brien" does not find "Obrien
    // wall". The empty text comes last and still finds six elements, so the table survived the
    // text before it.
    const struct
    {
        const char *text;
        QSet<EDOID> expected;
    } cases[] = {
        {"O'Brien", {1, 6}},
        {"'", {1, 6}},
        {"100%", {3, 4}}, // % matches anything
        {"0%c", {3}},
        {" l_m ", {3}}, // _ matches one character; blanks around are dropped
        {"x' OR '1'='1", {}},
        {"'; DROP TABLE edo; --", {}},
        {"", {1, 2, 3, 4, 5, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        tree.searchBox()->setText(QString::fromUtf8(c.text));
        // Setting the text alone starts no search; the query signal does, so it is emitted by
        // hand.
        emit tree.searchBox()->signalQuery();
        EXPECT_EQ(contentOf(tree.model()).elements, c.expected);
    }

    // A site hit hangs under its site; a new show keeps the result, clearing returns to the filters.
    tree.searchBox()->setText("site O'");
    emit tree.searchBox()->signalQuery();
    EXPECT_EQ(childTexts(*tree.model(), findText(*tree.model(), "SF")), QStringList{"Site30"});
    // Hiding and showing again must not fall back to the stored filter while a search is active.
    tree.hide();
    tree.show();
    EXPECT_EQ(contentOf(tree.model()).elements, QSet<EDOID>{6});
    // Ends the search, and the filter from the start of the test, element 5, applies again.
    tree.searchBox()->slotClear();
    EXPECT_EQ(contentOf(tree.model()).elements, QSet<EDOID>{5});
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join('\n').toStdString();
}

struct ElementTypeTreeTest : ::testing::Test
{
    // Both ids are above 2^53 and differ by 1, so they would become equal if they ever passed
    // through a double. The larger one is added first, yet its group is expected second.
    static constexpr quint64 kStructure = 9000000000000000002ULL;
    static constexpr quint64 kArchitecture = 9000000000000000001ULL;

    void SetUp() override
    {
        scene.addSpecialty(kStructure, "结构");
        scene.addSpecialty(kArchitecture, "建筑");
        scene.addElementType(100, 1, "柱类", kStructure);
        // The last argument is the parent's record id, not its type id: 100 points to the record
        // of type 1.
        scene.addElementType(101, 11, "框架柱", kStructure, 100);
        scene.addElementType(102, 12, "构造柱", kStructure, 100);
        scene.addElementType(103, 20, "墙", kArchitecture);
        scene.addElementType(105, 3, "", kArchitecture);
        scene.addElementType(104, 30, "板", kArchitecture, 105); // parent without a name
        scene.addFloorType(1, 11);
        scene.addFloorType(1, 12);
        scene.addFloorType(1, 20);
        scene.addSegmentType(1, 30); // ignored: id 1 has floor rows
        scene.addSegmentType(7, 30);
        // Id 40 has neither floor nor segment rows, so its types have to be taken from the
        // elements standing on it.
        scene.addEdo(1, 40, 20, 0);
        scene.addEdo(2, 40, 99, 0); // a type without a record
    }

    // One line per item in tree order, indented by two blanks per ancestor. The cast is needed
    // because the iterator takes a non-const tree; the items are only read.
    QStringList shape() const
    {
        QStringList lines;
        for (QTreeWidgetItemIterator it(const_cast<ElementTypeTreeWidget *>(&tree)); *it; ++it) {
            QString indent;
            for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
                indent += "  ";
            lines << indent + (*it)->text(0);
        }
        return lines;
    }

    // The scene is declared before the tree, so it is constructed first and destroyed last.
    Scene scene;
    ElementTypeTreeWidget tree;
};

TEST_F(ElementTypeTreeTest, GroupsTypesBySpecialtyAndParentType)
{
    // Checked ids name only the types listed for the master, not the group above them: 柱类 is type
    // 1 and does not appear. Type 30 has a parent without a name, so it moves up to its specialty.
    const struct
    {
        const char *name;
        QSet<UINT64> masters;
        QStringList shape;
        QSet<UINT64> checked;
    } cases[] = {
        {"floor rows win over segment rows", {1}, {"建筑", "  墙", "结构", "  柱类", "    框架柱", "    构造柱"}, {11, 12, 20}},
        {"segment; unnamed parent skipped", {7}, {"建筑", "  板"}, {30}},
        {"site types from the elements", {40}, {"建筑", "  墙"}, {20}},
        {"unknown id", {50}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy per case, so exactly one signal is counted for each build, including the one
        // that ends with an empty tree.
        QSignalSpy spy(&tree, &ElementTypeTreeWidget::sigCheckedIds);
        tree.slotBuildElemTree(c.masters);
        EXPECT_EQ(shape(), c.shape);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).value<QSet<UINT64>>(), c.masters);
        EXPECT_EQ(spy.at(0).at(1).value<QSet<UINT64>>(), c.checked);
    }
}

TEST_F(ElementTypeTreeTest, UserChecksSurviveRebuilds)
{
    tree.slotBuildElemTree({1});
    EXPECT_EQ(tree.checkedIds(), (QSet<UINT64>{11, 12, 20}));
    // Id 7 adds type 30, which arrives checked because the user has not changed anything yet.
    tree.slotBuildElemTree({1, 7}); // still untouched: everything checked
    EXPECT_EQ(tree.checkedIds(), (QSet<UINT64>{11, 12, 20, 30}));

    QTreeWidgetItem *column = tree.findItems("构造柱", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(column, nullptr);
    // From here on the user's choice counts, and later rebuilds must carry it over instead of
    // checking everything.
    column->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(tree.checkedIds(), (QSet<UINT64>{11, 20, 30}));

    // Created after the uncheck, so only the signal of the rebuild is counted.
    QSignalSpy spy(&tree, &ElementTypeTreeWidget::sigCheckedIds);
    tree.slotBuildElemTree({1, 7});
    EXPECT_EQ(tree.checkedIds(), (QSet<UINT64>{11, 20, 30}));
    // Looked up again because the rebuild may have replaced the items, which would leave the
    // earlier pointer dangling.
    EXPECT_EQ(tree.findItems("构造柱", Qt::MatchExactly | Qt::MatchRecursive).value(0)->checkState(0), Qt::Unchecked);
    // One child, 框架柱, is checked and the other is not, so the group shows the partial state.
    EXPECT_EQ(tree.findItems("柱类", Qt::MatchExactly | Qt::MatchRecursive).value(0)->checkState(0),
              Qt::PartiallyChecked);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).value<QSet<UINT64>>(), (QSet<UINT64>{11, 20, 30}));
    tree.resize(260, 220);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    saveControlShot(&tree, "ElementTypeTreeWidget.png");
}
