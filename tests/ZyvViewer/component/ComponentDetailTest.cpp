/*
 * Tests the component detail window, the ChildEdoSelectCmd that turns mouse and key events into
 * highlight calls, and a page that opens and refreshes the window. Composite builds one element
 * twice over, as Edo data for the child list and export and as scene nodes for the 3D view, with
 * the element id tying the two together. Window tests call showComponentById for the view and
 * refreshChildList for the rows before they highlight, select or export. Command tests put a
 * Recorder in the window's place and fixed answers in place of picks, so they need no view.
 */
#include "BoxNodes.h"
#include "ControlShot.h"
#include "PropertyFixture.h"
#include "TempDir.h"
#include "TestPaths.h"

#include <ChildEdoSelectCmd.h>
#include <ComponentDetailWnd.h>
#include <EdoNode.h>
#include <EdoPropertyPanel.h>
#include <Global.h>
#include <ModelViewer.h>

#include <QCoreApplication>
#include <QTest>
#include <vgx/CScene.h>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>
#include <vgx/CCommand.h>
#include <vgx/CCommandManager.h>
#include <vgx/CEventArgs.h>
#include <vgx/CGroupNode.h>

using propertytest::Prop;

namespace {

// Replaces the window's two dialogs, so an export runs without a user. An empty file stands for a
// cancelled file dialog, and the messages are kept in order for comparison.
class TestWnd : public ComponentDetailWnd
{
public:
    QString file;
    QStringList messages;
    QString chooseExportFile() override { return file; }
    void inform(const QString &text) override { messages << text; }
};

// Differs from the window's blue highlight, so a restored colour can be told from one that is
// still highlighted.
const vgx::CColor kRed(255, 0, 0, 255);

// A composite element 1000 on floor 10 with its children 1001.. as
// element nodes in the window's view: scene child 0 is the composite's own
// box, children 1..n the child elements' nodes, each with a red box.
struct Composite
{
    explicit Composite(propertytest::Project &project, ModelViewer *viewer, const QList<QList<Prop>> &children)
    {
        composite = project.addEdo(1000, 10, 7, QStringLiteral("GJ-1"));
        node = vgx::CRefPtr<EdoNode>(new EdoNode(composite));
        node->Tag().SetObjID(1000);
        node->AddChild(testscene::boxNode({0, 0, 0}, {1, 1, 1}));
        // Entered under floor 10 and the element id, the same two numbers that addEdo got. The
        // children go into the same floor's map below.
        viewer->getAllEdoNode()[10][1000] = node.get();
        for (int i = 0; i < children.size(); ++i) {
            const quint64 id = 1001 + quint64(i);
            Edo *child = project.addEdo(id, 10, 7, QStringLiteral("child%1").arg(i + 1), children[i]);
            composite->addChild(child);
            vgx::CRefPtr<EdoNode> n(new EdoNode(child));
            n->Tag().SetObjID(id);
            // A child has two boxes, so a highlight that reached just the first visual node of the
            // group would be noticed in colours().
            n->AddChild(testscene::boxNode({float(i), 2, 0}, {float(i) + 0.5f, 3, 1}, kRed));
            n->AddChild(testscene::boxNode({float(i), 4, 0}, {float(i) + 0.5f, 5, 1}, kRed));
            node->AddChild(n.get());
            viewer->getAllEdoNode()[10][id] = n.get();
            nodes.push_back(n);
        }
    }
    vgx::CRefPtr<vgx::CSceneNode> child(int i) const { return vgx::CRefPtr<vgx::CSceneNode>(nodes.at(size_t(i)).get()); }
    // Collects the diffuse colours of one child's boxes, with i counted from 0. The casts hold
    // because the constructor put nothing but box nodes under the child.
    std::vector<vgx::CColor> colours(int i) const
    {
        std::vector<vgx::CColor> out;
        auto *g = static_cast<vgx::CGroupNode *>(nodes.at(size_t(i)).get());
        for (int c = 0; c < g->NumChildren(); ++c) {
            auto *v = static_cast<vgx::CVisualNode *>(g->GetChild(c));
            for (int r = 0; r < v->GetRenderableCount(); ++r)
                out.push_back(v->GetRenderable(r)->GetStateSet()->GetDiffuse());
        }
        return out;
    }
    Edo *composite = nullptr;
    vgx::CRefPtr<EdoNode> node;
    std::vector<vgx::CRefPtr<EdoNode>> nodes;
};

// The project is declared before the window, so the window is destroyed first and the elements
// outlive it. The project id 7 is the number that Composite passes to addEdo.
struct WindowCase : ::testing::Test
{
    WindowCase()
    {
        Singleton<Global>::instance()->projectId = 7;
        project.addStandard();
    }
    // Runs before the members are destroyed, so the node map is emptied while the window and its
    // viewer still exist.
    ~WindowCase() override { wnd.modelViewer()->getAllEdoNode().clear(); }
    propertytest::Project project;
    TestWnd wnd;
};

// A row that was not painted gives the colour of a default brush here, so a test for unpainted
// rows must ask for BackgroundRole instead.
QColor rowColour(const ComponentDetailWnd &w, int row)
{
    return w.childModel()->item(row)->background().color();
}

// Turns the exported sheet into text with the external program ssconvert and splits it into cells.
// If the program is absent or fails, no text file appears and the result is empty, which the
// caller's row count then reports. Quotes are dropped and lines are cut at each comma, so a cell
// that itself holds a comma would come out as two.
QList<QStringList> readSheet(const QString &xls)
{
    const QString csv = xls + QStringLiteral(".csv");
    QProcess p;
    p.start(QStringLiteral("ssconvert"), {QStringLiteral("--export-type=Gnumeric_stf:stf_csv"), xls, csv});
    p.waitForFinished(60000);
    QList<QStringList> rows;
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QStringList cells;
        for (QString c : QString::fromUtf8(line).trimmed().split(QLatin1Char(',')))
            cells << c.remove(QLatin1Char('"'));
        rows << cells;
    }
    return rows;
}

} // namespace

TEST_F(WindowCase, FormAndTheCommandItRuns)
{
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("组合构件明细"));
    EXPECT_EQ(wnd.size(), QSize(1047, 700));
    EXPECT_FALSE(wnd.exportButton()->isEnabled());
    EXPECT_EQ(wnd.childModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("构件名称"));
    auto *cmd = dynamic_cast<ChildEdoSelectCmd *>(wnd.modelViewer()->commandManager()->GetActiveCommand());
    ASSERT_NE(cmd, nullptr);
    // The command stores its owner as a ChildHighlightTarget, so the window's pointer is cast to
    // that base for the comparison.
    EXPECT_EQ(cmd->owner(), static_cast<ChildHighlightTarget *>(&wnd));
    EXPECT_EQ(wnd.highlightStateSet()->GetDiffuse(), vgx::CColor(0, 0, 255, 255));
}

// Exports five children, reads the file back and checks how parts are grouped and what stands in
// for missing values.
TEST_F(WindowCase, ChildListExportReadsBackGroupedParts)
{
    // Children 1 and 2 agree in name, section and weight and become one row: 2 x 12.5 = 25. Child
    // 3 weighs 12.501 and gets its own row. Child 4 has a name entry flagged false, so its element
    // name is used, and its weight "x" is no number and counts as 0. Child 5 has neither name nor
    // weight: the element name is used again, and the weight is 1.
    const QList<QList<Prop>> children = {
        {{"", "名称", "P1", 0, 1}, {"", "截面型材", "H200", 0, 2}, {"", "重量[kg]", "12.5", 0, 3}},
        {{"", "名称", "P1", 0, 1}, {"", "截面型材", "H200", 0, 2}, {"", "重量[kg]", "12.5", 0, 3}},
        {{"", "名称", "P1", 0, 1}, {"", "截面型材", "H200", 0, 2}, {"", "重量[kg]", "12.501", 0, 3}},
        {{"", "名称", "hidden", 0, 1, "", false}, {"", "截面型材", "L50", 0, 2}, {"", "重量[kg]", "x", 0, 3}},
        {{"", "截面型材", "PL8", 0, 2}},
    };
    Composite c(project, wnd.modelViewer(), children);
    wnd.showComponentById(1000);
    wnd.refreshChildList(1000);
    EXPECT_EQ(wnd.currentNode(), c.node.get());
    ASSERT_EQ(wnd.childModel()->rowCount(), 5);
    EXPECT_TRUE(wnd.exportButton()->isEnabled());
    // Rows keep the order of the children, and ids start at 1001, so row 3 carries 1004.
    EXPECT_EQ(wnd.childModel()->item(3)->data(ComponentDetailWnd::kIdRole).toULongLong(), 1004u);
    EXPECT_EQ(wnd.childModel()->item(3)->checkState(), Qt::Checked);

    testsupport::TempDir dir;
    wnd.file = dir.path() + QStringLiteral("/组合图元明细.xls");
    wnd.slotExportExcel();
    EXPECT_EQ(wnd.messages, QStringList{QStringLiteral("导出成功！")});
    const QList<QStringList> rows = readSheet(wnd.file);
    const QList<QStringList> expected = {
        {"", "零件号", "截面型材", "数量", "单重", "总重"},
        {"1", "P1", "H200", "2", "12.500", "25.000"},
        {"2", "P1", "H200", "1", "12.501", "12.501"},
        {"3", "child4", "L50", "1", "0.000", "0.000"},
        {"4", "child5", "PL8", "1", "1.000", "1.000"},
    };
    // The spreadsheet holds the numbers as numbers: compared as such.
    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_EQ(rows[0], expected[0]);
    for (int r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), expected[r].size()) << r;
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(rows[r][col], expected[r][col]) << r << "/" << col;
        for (int col = 3; col < 6; ++col)
            EXPECT_DOUBLE_EQ(rows[r][col].toDouble(), expected[r][col].toDouble()) << r << "/" << col;
    }

    // cancelled, then a file that cannot be written
    wnd.messages.clear();
    // Cancelling ends without a message, whereas the path in a folder that does not exist must
    // report a failure.
    wnd.file.clear();
    wnd.slotExportExcel();
    EXPECT_TRUE(wnd.messages.isEmpty());
    wnd.file = dir.path() + QStringLiteral("/no/such/folder/x.xls");
    wnd.slotExportExcel();
    EXPECT_EQ(wnd.messages, QStringList{QStringLiteral("导出失败")});
}

// The window has to remember the colours from before the first highlight. If the second call saved
// the colours it found, removal would bring back blue instead of red.
TEST_F(WindowCase, HighlightTwiceThenRemovedRestoresTheFirstColours)
{
    Composite c(project, wnd.modelViewer(), {{}, {}});
    wnd.showComponentById(1000);
    wnd.refreshChildList(1000);
    wnd.highlightChild(1001, c.child(0), false);
    wnd.highlightChild(1001, c.child(0), false); // again, without removing
    for (const vgx::CColor &col : c.colours(0))
        EXPECT_EQ(col, vgx::CColor(0, 0, 255, 255));
    wnd.unhighlightChild(1001, c.child(0));
    for (const vgx::CColor &col : c.colours(0))
        EXPECT_EQ(col, kRed);
    EXPECT_TRUE(wnd.highlightedIds().isEmpty());
    // removing what is not highlighted changes nothing
    wnd.unhighlightChild(1002, c.child(1));
    for (const vgx::CColor &col : c.colours(1))
        EXPECT_EQ(col, kRed);
    wnd.highlightChild(1002, c.child(1), false);
    // Clearing goes by the window's own record of highlighted children and must restore the
    // colours just as a single removal does.
    wnd.clearHighlight();
    for (const vgx::CColor &col : c.colours(1))
        EXPECT_EQ(col, kRed);
    // a node that is no group is ignored
    wnd.highlightChild(1003, vgx::CRefPtr<vgx::CSceneNode>(testscene::boxNode({0, 0, 0}, {1, 1, 1})), false);
    EXPECT_TRUE(wnd.highlightedIds().isEmpty());
}

// With true as the last argument a highlight also paints the rows, and a child highlighted alone
// is shown in the property panel.
TEST_F(WindowCase, PicksFromTheViewMarkRowsAndFillThePanel)
{
    Composite c(project, wnd.modelViewer(), {{{"", "名称", "P1", 0, 1}}, {}, {}});
    wnd.showComponentById(1000);
    wnd.refreshChildList(1000);
    wnd.highlightChild(1002, c.child(1), true);
    EXPECT_EQ(rowColour(wnd, 1), QColor(0, 255, 0));
    EXPECT_EQ(wnd.propertyPanel()->currentEdoId(), 1002u);
    wnd.highlightChild(1001, c.child(0), true); // Ctrl: two highlighted
    // The test does not count on an order of the two ids. The last one in the list has the green
    // row and the other the white one: if 1001 is last, row 0 is green and row 1 white.
    const QList<quint64> ids = wnd.highlightedIds();
    ASSERT_EQ(ids.size(), 2);
    const int green = ids.last() == 1001 ? 0 : 1, white = 1 - green;
    EXPECT_EQ(rowColour(wnd, green), QColor(0, 255, 0));
    EXPECT_EQ(rowColour(wnd, white), QColor(255, 255, 255));
    // With two children highlighted there is no single element to show, so the panel is empty and
    // its id is 0.
    EXPECT_EQ(wnd.propertyPanel()->currentEdoId(), 0u);
    // the repaint of rows changed no visibility
    for (const auto &n : c.nodes)
        EXPECT_FALSE(n->isHide());
}

TEST_F(WindowCase, PictureWithOneChildHighlighted)
{
    Composite c(project, wnd.modelViewer(), {{}, {{"", "名称", "P1", 0, 1, "基本"}, {"", "重量[kg]", "12.5", 3, 2, "基本"}}, {}});
    // The other tests need just the viewer's node map. For a picture the node must also be in the
    // scene, and it is taken out again at the end, while the composite still exists.
    wnd.modelViewer()->viewer()->Scene()->GetRootNode()->AddChild(c.node.get());
    wnd.showComponentById(1000);
    wnd.refreshChildList(1000);
    wnd.highlightChild(1002, c.child(1), true);
    wnd.show();
    // Comes after show, so that the view is fitted at the size it is drawn with; the short wait
    // lets the pending events run.
    wnd.modelViewer()->zoomAllToScene();
    QTest::qWait(50);
    EXPECT_EQ(rowColour(wnd, 1), QColor(0, 255, 0));
    EXPECT_TRUE(wnd.childList()->visualRect(wnd.childModel()->index(2, 0)).isValid());
    EXPECT_EQ(wnd.propertyPanel()->currentEdoId(), 1002u);
    saveControlShot(&wnd, QStringLiteral("zyvviewer_component_window.png"));
    wnd.modelViewer()->viewer()->Scene()->GetRootNode()->RemoveChild(c.node.get());
}

TEST_F(WindowCase, SelectingARowHighlightsItsChildAlone)
{
    Composite c(project, wnd.modelViewer(), {{}, {}, {}});
    wnd.showComponentById(1000);
    wnd.refreshChildList(1000);
    wnd.highlightChild(1003, c.child(2), false);
    // Selecting a row drops the other highlights. Child 1003 was lit directly and not through the
    // list, and has to go red again too.
    wnd.childList()->selectRow(0);
    EXPECT_EQ(wnd.highlightedIds(), QList<quint64>{1001});
    for (const vgx::CColor &col : c.colours(2))
        EXPECT_EQ(col, kRed);
    // The later child was still highlighted when the first was: no panel.
    EXPECT_EQ(wnd.propertyPanel()->currentEdoId(), 0u);
    // This time the child to be switched off, 1001, stands before the selected one. It is already
    // off when 1002 is lit, so 1002 is alone and the panel shows it.
    wnd.childList()->selectRow(1);
    EXPECT_EQ(wnd.highlightedIds(), QList<quint64>{1002});
    EXPECT_EQ(wnd.propertyPanel()->currentEdoId(), 1002u);
    EXPECT_FALSE(wnd.childModel()->item(1)->data(Qt::BackgroundRole).isValid()); // rows not repainted
}

TEST_F(WindowCase, CheckBoxesHideAndShowTheirChild)
{
    Composite c(project, wnd.modelViewer(), {{}, {}});
    c.nodes[0]->setHide(true); // hidden before: shown with the element
    wnd.showComponentById(1000);
    wnd.refreshChildList(1000);
    for (const auto &n : c.nodes)
        EXPECT_FALSE(n->isHide());
    EXPECT_FALSE(c.node->isHide());
    // The check state drives the visibility of that row's child alone; its neighbour stays
    // visible.
    wnd.childModel()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(c.nodes[0]->isHide());
    EXPECT_TRUE(c.nodes[1]->isHide());
    wnd.childModel()->item(1)->setCheckState(Qt::Checked);
    EXPECT_FALSE(c.nodes[1]->isHide());
}

// The refresh slot acts when the refresh flag is on and the set holds exactly one id. In the other
// cases the list keeps its rows.
TEST_F(WindowCase, RefreshSlotsActForOneIdOnly)
{
    Composite c(project, wnd.modelViewer(), {{}, {}});
    Edo *other = project.addEdo(2000, 10, 7, QStringLiteral("other"));
    other->addChild(project.addEdo(2001, 10, 7, QStringLiteral("o1")));
    wnd.showComponentById(1000);
    wnd.refreshChildList(1000);
    const auto names = [this] {
        QStringList out;
        for (int r = 0; r < wnd.childModel()->rowCount(); ++r)
            out << wnd.childModel()->item(r)->text();
        return out;
    };
    wnd.slotRefreshComponentByIds({2000}); // flag off
    EXPECT_EQ(names(), (QStringList{"child1", "child2"}));
    wnd.slotSetRefreshFlag(true);
    EXPECT_TRUE(wnd.needRefresh());
    wnd.slotRefreshComponentByIds({2000, 1000}); // two ids
    EXPECT_EQ(names(), (QStringList{"child1", "child2"}));
    // Element 2000 has no node in the view, yet its child is listed: the rows come from the
    // element data, while the view keeps showing 1000.
    wnd.slotRefreshComponentByIds({2000});
    EXPECT_EQ(names(), QStringList{"o1"});
    EXPECT_EQ(wnd.currentNode(), c.node.get()); // the view stays
    wnd.refreshChildList(999); // unknown: empty list
    EXPECT_EQ(wnd.childModel()->rowCount(), 0);
}

// ---- the pick command ----

namespace {

// Writes each call down as text, in order. A call without row marking gets " nomark" appended, so
// a plain "add 11" in the cases below also states that the command asked for marked rows.
struct Recorder : ChildHighlightTarget
{
    QStringList calls;
    void highlightChild(quint64 id, vgx::CRefPtr<vgx::CSceneNode>, bool markRows) override
    {
        calls << QStringLiteral("add %1%2").arg(id).arg(markRows ? "" : " nomark");
    }
    void unhighlightChild(quint64 id, vgx::CRefPtr<vgx::CSceneNode>) override { calls << QStringLiteral("remove %1").arg(id); }
    void clearHighlight() override { calls << QStringLiteral("clear"); }
};

// Answers picks from its fields: hit for a click and band for a dragged rectangle. Redraws are
// counted instead of done, which lets the command run without a viewer.
struct FakeCmd : ChildEdoSelectCmd
{
    vgx::CSceneNode *hit = nullptr;
    std::vector<vgx::CSceneNode *> band;
    int redraws = 0;
    vgx::CSceneNode *pickAt(const vgx::CVec2<int> &) override { return hit; }
    std::vector<vgx::CSceneNode *> pickIn(const vgx::CVec2<int> &, const vgx::CVec2<int> &) override { return band; }
    void redraw() override { ++redraws; }
};

void mouse(FakeCmd &cmd, vgx::CEventArgs::EventType type, int x, int y, bool ctrl, bool shift)
{
    // A move has no button that caused it and passes 0 there; the held left button in the next
    // argument is what makes it a drag.
    vgx::CMouseEventArgs e(type, x, y, type == vgx::CEventArgs::EVT_MOUSE_MOVE ? 0 : vgx::CMouseEventArgs::BTN_LEFT,
                           vgx::CMouseEventArgs::BTN_LEFT);
    e.SetModifiers(ctrl, shift, false);
    cmd.OnMouseEvent(e);
}

// Press and release at the same point, which the command takes as a single pick through pickAt.
void click(FakeCmd &cmd, bool ctrl, bool shift)
{
    mouse(cmd, vgx::CEventArgs::EVT_MOUSE_DOWN, 10, 10, ctrl, shift);
    mouse(cmd, vgx::CEventArgs::EVT_MOUSE_UP, 10, 10, ctrl, shift);
}

// The pointer moves 30 pixels both ways between press and release, so the command asks pickIn for
// the whole rectangle.
void drag(FakeCmd &cmd, bool ctrl, bool shift)
{
    mouse(cmd, vgx::CEventArgs::EVT_MOUSE_DOWN, 10, 10, ctrl, shift);
    mouse(cmd, vgx::CEventArgs::EVT_MOUSE_MOVE, 40, 40, ctrl, shift);
    mouse(cmd, vgx::CEventArgs::EVT_MOUSE_UP, 40, 40, ctrl, shift);
}

} // namespace

TEST(ChildSelect, KeysAndPicksTurnIntoHighlightCalls)
{
    // Two child groups with a visual node each, and one group with id 0.
    vgx::CRefPtr<vgx::CGroupNode> a(new vgx::CGroupNode), b(new vgx::CGroupNode), zero(new vgx::CGroupNode);
    // A pick returns the visual node, and the id is read from the group above it, so the ids are
    // set on the groups.
    a->Tag().SetObjID(11);
    b->Tag().SetObjID(12);
    vgx::CVisualNode *va = testscene::boxNode({0, 0, 0}, {1, 1, 1});
    vgx::CVisualNode *vb = testscene::boxNode({0, 0, 0}, {1, 1, 1});
    vgx::CVisualNode *vz = testscene::boxNode({0, 0, 0}, {1, 1, 1});
    a->AddChild(va);
    b->AddChild(vb);
    zero->AddChild(vz);
    // Has no parent group to take an id from. Nothing else in the scene holds it, so it needs a
    // reference of its own.
    vgx::CRefPtr<vgx::CVisualNode> orphan(testscene::boxNode({0, 0, 0}, {1, 1, 1}));

    enum Pick { Hit, Nothing, Band, EmptyBand, ZeroId, Orphan };
    // Without keys the old highlight is cleared before the picked nodes are added; Ctrl adds to it
    // and Shift removes from it. A click on nothing clears unless Ctrl is held, whereas an empty
    // rectangle changes nothing. A redraw follows whenever a node was hit, even if it has no
    // usable id and so causes no add.
    const struct {
        bool ctrl, shift;
        Pick pick;
        QStringList calls;
        int redraws;
    } cases[] = {
        {false, false, Hit, {"clear", "add 11"}, 1},
        {true, false, Hit, {"add 11"}, 1},
        {false, true, Hit, {"remove 11"}, 1},
        {true, true, Hit, {"add 11"}, 1}, // Ctrl wins
        {false, false, Nothing, {"clear"}, 0},
        {true, false, Nothing, {}, 0},
        {false, true, Nothing, {"clear"}, 0},
        {true, true, Nothing, {}, 0},
        {false, false, Band, {"clear", "add 11", "add 12"}, 1},
        {true, false, Band, {"add 11", "add 12"}, 1},
        {false, true, Band, {"remove 11", "remove 12"}, 1},
        {true, true, Band, {"add 11", "add 12"}, 1},
        {false, false, EmptyBand, {}, 0},
        {true, false, EmptyBand, {}, 0},
        {false, true, EmptyBand, {}, 0},
        {true, true, EmptyBand, {}, 0},
        {false, false, ZeroId, {"clear"}, 1},
        {true, false, Orphan, {}, 1},
    };
    for (const auto &c : cases) {
        // A fresh owner and command per case keep calls and button state of one case out of the
        // next.
        Recorder owner;
        FakeCmd cmd;
        ASSERT_TRUE(cmd.Initial(0, static_cast<ChildHighlightTarget *>(&owner)));
        // Nothing, Band and EmptyBand leave hit null, and EmptyBand also leaves band empty.
        cmd.hit = c.pick == Hit ? va : c.pick == ZeroId ? vz : c.pick == Orphan ? orphan.get() : nullptr;
        if (c.pick == Band)
            cmd.band = {va, vb};
        if (c.pick == Band || c.pick == EmptyBand)
            drag(cmd, c.ctrl, c.shift);
        else
            click(cmd, c.ctrl, c.shift);
        const QString label = QStringLiteral("ctrl %1 shift %2 pick %3").arg(c.ctrl).arg(c.shift).arg(int(c.pick));
        EXPECT_EQ(owner.calls, c.calls) << label.toStdString();
        EXPECT_EQ(cmd.redraws, c.redraws) << label.toStdString();
    }
}

// Esc on key down clears the highlight, and its return value 0 leaves the command active. The
// release of the same key and another key add no call, so the list still holds one "clear".
TEST(ChildSelect, EscClearsAndKeepsTheCommandOtherKeysDoNot)
{
    Recorder owner;
    FakeCmd cmd;
    cmd.Initial(0, static_cast<ChildHighlightTarget *>(&owner));
    EXPECT_EQ(cmd.OnKeyEvent(vgx::CKeyEventArgs(vgx::CEventArgs::EVT_KEY_DOWN, 27)), 0);
    EXPECT_EQ(owner.calls, QStringList{"clear"});
    cmd.OnKeyEvent(vgx::CKeyEventArgs(vgx::CEventArgs::EVT_KEY_DOWN, 65));
    cmd.OnKeyEvent(vgx::CKeyEventArgs(vgx::CEventArgs::EVT_KEY_UP, 27));
    EXPECT_EQ(owner.calls, QStringList{"clear"});
}

TEST(ChildSelect, TheFactoryMakesTheCommandUnderItsName)
{
    vgx::CCommand *cmd = vgx::CCommand::GetFactory().Create<vgx::CCommand>(L"ChildSelect");
    ASSERT_NE(cmd, nullptr);
    // Checked with EXPECT and not ASSERT, so that the delete below runs even if the type is wrong;
    // the object belongs to the caller.
    EXPECT_NE(dynamic_cast<ChildEdoSelectCmd *>(cmd), nullptr);
    delete cmd;
}

// ---- the opener's side (the tracking-detail page stands in here) ----

namespace {

// Owns the window and makes it on the first openFor. It has a signal of its own and so needs
// Q_OBJECT, and since the class lives in a .cpp file, the generated .moc is included at the end.
class DetailPageStandIn : public QObject
{
    Q_OBJECT
public:
    // What the page does on its component-detail action.
    void openFor(quint64 edoId)
    {
        // Flags, modality and the connection are set once, when the window is made. Connecting on
        // each opening would run the refresh slot several times per signal. Modality must be set
        // before show, as it has no effect on a visible window.
        if (!window) {
            window = std::make_unique<ComponentDetailWnd>();
            window->setWindowFlag(Qt::Window);
            window->setWindowModality(Qt::ApplicationModal);
            window->setGeometry(300, 300, 1000, 530);
            connect(this, &DetailPageStandIn::sigRefreshComponentDetailWnd, window.get(),
                    &ComponentDetailWnd::slotRefreshComponentByIds);
        }
        window->showComponentById(edoId);
        window->refreshChildList(edoId);
        window->show();
    }
    void selectionChanged(const QSet<quint64> &ids)
    {
        // A window that was not made yet or is hidden gets no refresh; the next openFor fills it
        // anew.
        if (window && window->isVisible())
            emit sigRefreshComponentDetailWnd(ids);
    }
    std::unique_ptr<ComponentDetailWnd> window;

signals:
    void sigRefreshComponentDetailWnd(QSet<quint64> ids);
};

} // namespace

// Follows one window through opening, reopening, refreshing by signal and hiding.
TEST(ComponentDetailOpener, OneWindowIsMadeAndRefreshedThroughTheSignal)
{
    propertytest::Project project;
    project.addStandard();
    DetailPageStandIn page;
    // The window has to exist before the composite, which puts its nodes into that window's
    // viewer. Opening for an unknown id is the way to get it.
    page.openFor(1); // unknown element: an empty list
    ASSERT_TRUE(page.window);
    ComponentDetailWnd *first = page.window.get();
    EXPECT_EQ(first->childModel()->rowCount(), 0);
    EXPECT_TRUE(first->isModal());
    Composite c(project, first->modelViewer(), {{}, {}});
    Edo *other = project.addEdo(2000, 10, 7, QStringLiteral("other"));
    other->addChild(project.addEdo(2001, 10, 7, QStringLiteral("o1")));
    page.openFor(1000);
    EXPECT_EQ(page.window.get(), first);
    EXPECT_EQ(first->childModel()->rowCount(), 2);
    EXPECT_EQ(first->currentNode(), c.node.get());
    page.selectionChanged({2000}); // the refresh flag is off
    EXPECT_EQ(first->childModel()->rowCount(), 2);
    // The signal reaches the slot either way; the window itself decides by its flag whether to
    // act.
    first->slotSetRefreshFlag(true);
    page.selectionChanged({2000});
    EXPECT_EQ(first->childModel()->item(0)->text(), QStringLiteral("o1"));
    first->hide();
    page.selectionChanged({1000}); // hidden: no signal
    EXPECT_EQ(first->childModel()->item(0)->text(), QStringLiteral("o1"));
    // The composite is destroyed before the page, so the map is emptied here, while its nodes
    // still exist.
    first->modelViewer()->getAllEdoNode().clear();
}

#include "ComponentDetailTest.moc"
