// The special-programme query window: its query page, refused runs, the
// result tree by query, floor and type, the host's filters, going back and
// the model view's transparency; pictures of both pages.
#include "SpanFrame.h"

#include <ControlShot.h>
#include <EdoNode.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <ModelViewer.h>
#include <ProjectFixture.h>
#include <QvtFields.h>
#include <SpecialProgramQueryWnd.h>
#include <TreeWidget.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QValidator>

#include <gtest/gtest.h>

using namespace spanframe;
using testsupport::addField;

namespace {

// Each test starts from a project with one building, three floors and five beams on columns, plus
// two host trees and a viewer that the window gets by pointer. The tests act through the window's
// own widgets and read the answer from its result model.
class QueryWindowTest : public ProjectFixture
{
protected:
    // The order matters: the tables come first, then the elements, then the trees and the view
    // nodes made from those elements. The window is built last, because its constructor takes the
    // addresses of both trees and the viewer.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen();
        QVTModel model = project()->mainModel();
        // Puts the 64-bit primary key id into every table before calling the given function, so
        // the calls below add only their data columns.
        const auto table = [&](const char *name, const std::function<void(QVTTable)> &fields) {
            return testsupport::addTable(model, QString::fromLatin1(name), [&](QVTTable t) {
                addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
                fields(t);
            });
        };
        QVTTable buildings = table("building", [](QVTTable t) { addField(t, qfkData, "name", qdtString); });
        QVTTable floors = table("floor", [](QVTTable t) {
            addField(t, qfkData, "name", qdtString);
            addField(t, qfkData, "building_id", qdtUInt64);
            addField(t, qfkData, "order_no", qdtInteger);
        });
        QVTTable specialties = table("specialty", [](QVTTable t) { addField(t, qfkData, "name", qdtString); });
        QVTTable types = table("element_type", [](QVTTable t) {
            addField(t, qfkData, "element_type_id", qdtInteger);
            addField(t, qfkData, "name", qdtString);
            addField(t, qfkData, "specialty_id", qdtUInt64);
        });
        row(buildings, 1, {{"name", "1号楼"}});
        // Floor 2 comes first in its building.
        row(floors, 1, {{"name", "F1"}, {"building_id", 1}, {"order_no", 2}});
        row(floors, 2, {{"name", "F2"}, {"building_id", 1}, {"order_no", 1}});
        row(floors, 3, {{"name", "F3"}, {"building_id", 1}, {"order_no", 3}});
        row(specialties, 1, {{"name", "土建"}});
        // The row carries the same kBeam constant as the elements and the type tree, and
        // specialty_id leads to row 1 of specialty. Together they give the result text 土建-梁.
        row(types, 1, {{"element_type_id", kBeam}, {"name", "梁"}, {"specialty_id", 1}});
        row(types, 2, {{"element_type_id", kColumn}, {"name", "柱"}, {"specialty_id", 1}});

        // Beams spanning 8000 between two columns: two on floor 1, one on
        // floor 2, one on floor 3; and a short one on floor 1.
        clearElements();
        quint64 id = 1;
        // Uses three ids a call with the beam first, so the beams get 1, 4, 7, 10 and 13. For a
        // gap of 8000 the beam runs from -400 to 8400 and the column centres stand at -200 and
        // 8200. The y value keeps the three spans on floor 1 3000 apart.
        const auto span = [&](quint64 floor, double y, double gap, const QString &name) {
            addElement(id++, floor, kBeam, beamBox(-400, gap + 400, y), section(300, 500), {}, name);
            addElement(id++, floor, kColumn, columnBox(-200, y), concrete());
            addElement(id++, floor, kColumn, columnBox(gap + 200, y), concrete());
        };
        span(1, 0, 8000, QStringLiteral("KL-1"));
        span(1, 3000, 8000, QStringLiteral("KL-2"));
        span(1, 6000, 4000, QStringLiteral("KL-short"));
        span(2, 0, 8000, QStringLiteral("KL-3"));
        span(3, 0, 8000, QStringLiteral("KL-4"));

        // The id must match what the elements carry: a floor id in the floor tree, kBeam or
        // kColumn in the type tree. The text is only for show.
        const auto leaf = [](qint64 id, const char *text) {
            TreeNodeData n;
            n.id = id;
            n.text = QString::fromUtf8(text);
            return n;
        };
        floorTree.buildTree({leaf(1, "F1"), leaf(2, "F2"), leaf(3, "F3")}, Qt::Checked);
        typeTree.buildTree({leaf(kBeam, "梁"), leaf(kColumn, "柱")}, Qt::Checked);
        // Floor 3 is not checked.
        check(floorTree, 3, Qt::Unchecked);

        // One view node per element, for the transparency.
        QHash<QString, ViewerBase::EdoNodeHash> nodes;
        // The nodes are built from the manager's elements, so this has to follow the span calls
        // above.
        for (const auto &floor : MirelEdoManager::instance()->getAllEdo())
            for (Edo *edo : floor)
                nodes[QStringLiteral("chunk")].insert(edo->ID(), new EdoNode(edo));
        viewer.loadNode(nodes);
        wnd = std::make_unique<SpecialProgramQueryWnd>(nullptr, &floorTree, &typeTree, &viewer);
        wnd->resize(520, 420);
    }
    void TearDown() override
    {
        // Takes things down in the reverse of their making: the window first, as it was given the
        // viewer and the trees, then the view nodes, and only then the elements those nodes were
        // built from.
        wnd.reset();
        viewer.clearEdoNodes();
        clearElements();
        ProjectFixture::TearDown();
    }

    // Appends one record, setting each value by its field name. A literal such as 1号楼 arrives as a
    // string variant, which QVariant decodes from UTF-8, so the Chinese names come through whole.
    static void row(QVTTable t, quint64 id, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        QVTRecord r = t.newRecord();
        r.setID64(id);
        for (const auto &[k, v] : values)
            r.setAsVariant(QString::fromLatin1(k), v.type() == QVariant::String ? QVariant(v.toString()) : v);
        t.append(r);
    }
    // Finds a top-level item by the id in its user role and sets its check state; an id that is
    // not in the tree changes nothing.
    static void check(TreeWidget &tree, quint64 id, Qt::CheckState state)
    {
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            if (tree.topLevelItem(i)->data(0, Qt::UserRole).toULongLong() == id)
                tree.topLevelItem(i)->setCheckState(0, state);
    }

    // Looks the box up by type alone, so a second check box in the window would need a name here,
    // as the edit and the buttons have.
    QCheckBox *enableBox() const { return wnd->findChild<QCheckBox *>(); }
    QLineEdit *conditionEdit() const { return wnd->findChild<QLineEdit *>(QStringLiteral("condition0")); }
    // The click runs the query before it returns, so a test can read the result model on the next
    // line. A modal message box would hold the call here until it is closed.
    void run() { wnd->findChild<QPushButton *>(QStringLiteral("queryButton"))->click(); }
    // Gives the display texts of the direct children only, in model order. The default parent is
    // the invalid index, which stands for the root, so texts() lists the queries.
    QStringList texts(const QModelIndex &parent = {}) const
    {
        QStringList out;
        const QAbstractItemModel *m = wnd->resultModel();
        for (int r = 0; r < m->rowCount(parent); ++r)
            out << m->index(r, 0, parent).data().toString();
        return out;
    }
    // Follows row numbers down from the root: {0, 1, 0} is the first query, its second floor and
    // that floor's first type. An empty path gives the root.
    QModelIndex at(std::initializer_list<int> path) const
    {
        QModelIndex i;
        for (int r : path)
            i = wnd->resultModel()->index(r, 0, i);
        return i;
    }

    TreeWidget floorTree, typeTree;
    ModelViewer viewer;
    std::unique_ptr<SpecialProgramQueryWnd> wnd;
};

// Runs the window's query while a message box is expected; its text (empty
// when none came) and the box is closed by its one button.
QString runExpectingMessage(const std::function<void()> &run)
{
    QString text;
    // The timer must be set before the run, because the run blocks while the box is open. With a
    // delay of zero it fires from the box's own event loop, reads the box and clicks its button,
    // which lets the run return.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->windowTitle() + QStringLiteral("|") + box->text();
            if (!box->buttons().isEmpty())
                text += QStringLiteral("|") + box->buttons().first()->text();
            box->buttons().first()->click();
        }
    });
    run();
    return text;
}

} // namespace

TEST_F(QueryWindowTest, QueryPageShowsTheCaptionAndAcceptsOneDecimal)
{
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("专项方案查询"));
    EXPECT_FALSE(wnd->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(wnd->stackedLayout()->currentIndex(), 0);
    EXPECT_EQ(enableBox()->text(), QStringLiteral("启用"));
    EXPECT_FALSE(enableBox()->isChecked());
    bool captionShown = false;
    // The caption label is not looked up by name, so it is enough that one of the window's labels
    // has this text.
    for (QLabel *l : wnd->findChildren<QLabel *>())
        captionShown |= l->text() == QStringLiteral("梁单跨跨度≥ (m): ");
    EXPECT_TRUE(captionShown);
    QLineEdit *edit = conditionEdit();
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->isEnabled());
    enableBox()->setChecked(true);
    EXPECT_TRUE(edit->isEnabled());
    const QValidator *v = edit->validator();
    ASSERT_TRUE(v);
    // One decimal is the limit: 8.5 passes and 8.55 is Invalid, not merely Intermediate. A
    // negative number such as -0.1 is accepted too.
    struct Case {
        const char *text;
        QValidator::State state;
    } cases[] = {{"8", QValidator::Acceptable}, {"8.5", QValidator::Acceptable}, {"-0.1", QValidator::Acceptable},
                 {"8.55", QValidator::Invalid},  {"abc", QValidator::Invalid}};
    for (const auto &c : cases) {
        QString s = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(v->validate(s, pos), c.state) << c.text;
    }
    // The edit box writes the query's condition; emptied, the null text.
    edit->setText(QStringLiteral("6.5"));
    EXPECT_EQ(wnd->queries().first()->condition(), QStringLiteral("6.5"));
    edit->clear();
    // isNull asks for more than isEmpty: an empty but non-null string would fail here.
    EXPECT_TRUE(wnd->queries().first()->condition().isNull());
}

// The box is ticked but no condition is typed. The run has to end with the message, stay on page 0
// and leave the result model empty.
TEST_F(QueryWindowTest, AnEmptyConditionRefusesTheRun)
{
    enableBox()->setChecked(true);
    const QString message = runExpectingMessage([&] { run(); });
    // The match is exact: title, text and button label joined by bars, with the quotation mark
    // that follows the caption.
    EXPECT_EQ(message, QStringLiteral("提示|必须输入查询条件: 梁单跨跨度≥ (m): \"|确定"));
    EXPECT_EQ(wnd->stackedLayout()->currentIndex(), 0);
    EXPECT_EQ(wnd->resultModel()->rowCount(), 0);
}

// A valid condition alone does not start a query while its box is off. The plain run() also counts
// on no message box coming up, since nothing here would close it.
TEST_F(QueryWindowTest, NoEnabledQueryStaysOnTheQueryPage)
{
    conditionEdit()->setText(QStringLiteral("8"));
    run();
    EXPECT_EQ(wnd->stackedLayout()->currentIndex(), 0);
    EXPECT_EQ(wnd->resultModel()->rowCount(), 0);
    EXPECT_FALSE(wnd->progressBar().isVisible());
}

// Of the five beams KL-short drops out with 4000 against 8 m, and KL-4 because floor 3 is
// unchecked. KL-1, KL-2 and KL-3 remain, so the limit itself counts as a hit.
TEST_F(QueryWindowTest, ResultsByFloorAndTypeWithinTheHostsChecks)
{
    enableBox()->setChecked(true);
    conditionEdit()->setText(QStringLiteral("8"));
    run();
    ASSERT_EQ(wnd->stackedLayout()->currentIndex(), 1);
    EXPECT_FALSE(wnd->progressBar().isVisible());
    // Floor 3's beam is found but not checked: three hits.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("梁单跨跨度≥ 8(m): (3)")});
    // Floors by building and order number; floor 1's two beams share a
    // floor item and a type item.
    EXPECT_EQ(texts(at({0})), (QStringList{QStringLiteral("1号楼-F2"), QStringLiteral("1号楼-F1")}));
    EXPECT_EQ(texts(at({0, 1})), QStringList{QStringLiteral("土建-梁")});
    // The order of elements under one type is left open, so the names are sorted before they are
    // compared.
    QStringList floor1 = texts(at({0, 1, 0}));
    floor1.sort();
    EXPECT_EQ(floor1, (QStringList{QStringLiteral("KL-1"), QStringLiteral("KL-2")}));
    EXPECT_EQ(texts(at({0, 0, 0})), QStringList{QStringLiteral("KL-3")});
    // An element's leaf holds its id in the user role, which leads back to the element in the
    // manager.
    const QModelIndex leaf = at({0, 0, 0, 0});
    const Edo *edo = MirelEdoManager::instance()->getEdo(leaf.data(Qt::UserRole).toULongLong());
    ASSERT_TRUE(edo);
    EXPECT_EQ(edo->name(), QStringLiteral("KL-3"));
    EXPECT_FALSE(wnd->resultModel()->itemFromIndex(leaf)->isEditable());
    EXPECT_FALSE(wnd->resultModel()->itemFromIndex(at({0}))->isEditable());

    // With the beams' type unchecked nothing is shown or counted.
    wnd->goBack();
    // The host's trees are read again on each run, so a change made between two runs shows in the
    // second. The query keeps its own row even with a count of 0.
    check(typeTree, kBeam, Qt::Unchecked);
    run();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("梁单跨跨度≥ 8(m): (0)")});
}

TEST_F(QueryWindowTest, GoingBackAndRunningAgainCollapsesTheTree)
{
    enableBox()->setChecked(true);
    conditionEdit()->setText(QStringLiteral("8"));
    wnd->show();
    run();
    ASSERT_EQ(wnd->stackedLayout()->currentIndex(), 1);
    EXPECT_EQ(wnd->expandLevelBox()->currentText(), QStringLiteral("None"));
    // Level i opens the first i levels: queries, floors, element types.
    for (int level : {1, 2, 3, 0}) {
        // The loop starts at 1 because the box already stands at 0, and setting the same index
        // again sends no signal. It ends at 0 to show that everything closes after level 3, the
        // inner items included, since a tree view remembers their state under a closed parent.
        wnd->expandLevelBox()->setCurrentIndex(level);
        EXPECT_EQ(wnd->resultTree()->isExpanded(at({0})), level >= 1) << level;
        EXPECT_EQ(wnd->resultTree()->isExpanded(at({0, 0})), level >= 2) << level;
        EXPECT_EQ(wnd->resultTree()->isExpanded(at({0, 0, 0})), level >= 3) << level;
    }
    wnd->expandLevelBox()->setCurrentIndex(3);
    saveControlShot(wnd.get(), QStringLiteral("special_query_results.png"));

    wnd->findChild<QPushButton *>(QStringLiteral("goBackButton"))->click();
    EXPECT_EQ(wnd->stackedLayout()->currentIndex(), 0);
    saveControlShot(wnd.get(), QStringLiteral("special_query_page.png"));
    // The box was left at level 3, so None and a closed tree after this run show that a new result
    // does not take over the old level.
    run();
    EXPECT_EQ(wnd->stackedLayout()->currentIndex(), 1);
    EXPECT_EQ(wnd->expandLevelBox()->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(wnd->resultTree()->isExpanded(at({0})));
    wnd->hide();
}

TEST_F(QueryWindowTest, TransparencyOnAndOff)
{
    // Collects the distinct transparency values over all view nodes, skipping null entries. A set
    // with one value therefore means that the nodes agree.
    const auto alphas = [&] {
        QSet<int> out;
        for (const auto &floor : viewer.getAllEdoNode())
            for (EdoNode *n : floor)
                if (n)
                    out.insert(n->transparency());
        return out;
    };
    EXPECT_EQ(alphas(), QSet<int>{255});
    wnd->setTransparent(true);
    EXPECT_TRUE(wnd->isTransparent());
    EXPECT_EQ(alphas(), QSet<int>{150});
    wnd->setTransparent(true); // already on: nothing
    EXPECT_EQ(alphas(), QSet<int>{150});
    wnd->onClose(true);
    EXPECT_EQ(alphas(), QSet<int>{150});
    // onClose(true) above left the nodes at 150, while onClose(false) makes them opaque again
    // without clearing the window's flag.
    wnd->onClose(false);
    EXPECT_EQ(alphas(), QSet<int>{255});
    EXPECT_TRUE(wnd->isTransparent()); // closing keeps the flag
    // The flag is still on, and switching on twice does nothing, so it has to go off before
    // setTransparent(true) can reach the nodes again.
    wnd->setTransparent(false);
    EXPECT_FALSE(wnd->isTransparent());
    wnd->setTransparent(true);
    EXPECT_EQ(alphas(), QSet<int>{150});
    // Unlike onClose, going back clears the flag as well as the nodes' transparency.
    wnd->goBack();
    EXPECT_FALSE(wnd->isTransparent());
    EXPECT_EQ(alphas(), QSet<int>{255});
}
