// The item-tracking page built directly under Xvfb: the form and its kept
// hidden buttons, the enable relays, the check-box cascade, the tab switch,
// the recolouring after the settings and the cloud update of the
// tracking-item menu.
#include "BarPictures.h"
#include "BoxNodes.h"
#include "ProjectFixture.h"
#include "Sim4DFixture.h"

#include <DisplayModelWidget.h>
#include <Edo.h>
#include <EdoNode.h>
#include <MaterialLibrary.h>
#include <MirelProject.h>
#include <MatterTrack.h>
#include <MatterTrackSetting.h>
#include <ModelViewer.h>
#include <QVTGridDataSource.h>
#include <QVTTableView.h>
#include <QVTView.h>
#include <QVTViewNode.h>
#include <QueryTrackDetail.h>
#include <QueryTrackPlan.h>
#include <SelectionSet.h>
#include <SyncServer.h>
#include <TestPaths.h>
#include <WindowShots.h>
#include <TrackPlan.h>
#include <TrackingData.h>

#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

constexpr quint64 kFloor = 7;
// The same id goes into the element's record, the Edo and the viewer's node hash. That is how a
// signal carrying this id, or the colour of a finished procedure, finds the node.
constexpr quint64 kEdo = 100;

QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << a->text();
    return texts;
}

} // namespace

// The data is the smallest set with something to show: two items, and under the first a coloured
// procedure and a plan whose one component has one element and one finished procedure. Each test
// builds the page itself, so it can change the tables beforehand.
class MatterTrackTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("trackpage"));
        trackSettingChanged = false;
        // The last argument is the order, which decides the order of the menu entries: 桩基跟踪 before
        // 钢筋跟踪.
        item = data.addCraft("桩基跟踪", "TrackItem", 0, 1).id64();
        other = data.addCraft("钢筋跟踪", "TrackItem", 0, 2).id64();
        procedure = data.addCraft("P1", "Procedure", item, 1);
        // The packed form of the colour that green() builds from 0x20, 0xa0, 0x20. The two must be
        // changed together.
        procedure.setAsVariant("finish_color", qint64(0x20a020));
        plan = data.addPlan("计划", item, 1).id64();
        const quint64 c = data.addComponent(plan, "c").id64();
        data.addElement(c, kEdo).setAsUInt64("floor_id", kFloor);
        // The real finish time is what makes the procedure finished, so that the element can take
        // its finish colour.
        data.addProcedureRow(c, procedure.id64()).setAsString("real_finish_time", "2024-05-01");
    }
    void TearDown() override
    {
        // A flag left set would make the first switch to the query in a later test recolour the
        // model.
        trackSettingChanged = false;
        ProjectFixture::TearDown();
    }
    template <class T>
    static T *child(MatterTrack &w, const char *name)
    {
        // Finds the widget by its object name in the form, so a rename there fails here with the
        // name in the message. The check is not fatal and the pointer is returned as found.
        T *found = w.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The page stack and the tool bar stack are separate widgets, so tests that switch have to
    // check the index of both.
    static QStackedWidget *pages(MatterTrack &w) { return child<QStackedWidget>(w, "m_pStackWgtTrackOrPlan"); }
    static QStackedWidget *bars(MatterTrack &w) { return child<QStackedWidget>(w, "m_pStackWgtTrackOrPlanToolBar"); }
    // Looks through the menu as it stands now. After a rename in the table, the old text still
    // matches until the menu is rebuilt. Gives null when no entry fits.
    static QAction *craftAction(MatterTrack &w, const QString &text)
    {
        for (QAction *a : w.craftMenu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // One box node for the tracked element in the page's model view.
    EdoNode *loadNode(MatterTrack &w)
    {
        // Kept in the fixture because the node holds only a plain pointer to it. The page is a
        // local of the test and is destroyed first, so the Edo outlives the viewer that shows the
        // node.
        edo = std::make_unique<Edo>(kEdo, kFloor);
        auto *node = new EdoNode(edo.get());
        node->AddChild(testscene::boxNode({-1, -1, -1}, {1, 1, 1}, vgx::CColor(128, 128, 128, 255)));
        QHash<QString, ViewerBase::EdoNodeHash> nodes;
        // The outer key names the group of nodes, the inner one is the Edo's id.
        nodes[QStringLiteral("chunk")].insert(kEdo, node);
        w.modelDisplayWidget()->viewer()->loadNode(nodes);
        return node;
    }
    // Tests compare this by pointer. That works because the library hands out the same state set
    // for the same colour.
    static vgx::CStateSet *green() { return MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(0x20, 0xa0, 0x20, 255)); }

    testsupport::TrackingData data;
    quint64 item = 0, other = 0, plan = 0;
    QVTRecord procedure;
    std::unique_ptr<Edo> edo;
};

TEST_F(MatterTrackTest, TheFormStartsInPlanModeWithTheKeptButtonsHidden)
{
    MatterTrack w;
    EXPECT_EQ(w.objectName(), "MatterTrack");
    EXPECT_EQ(w.windowTitle(), "MatterTrack");
    EXPECT_EQ(pages(w)->currentIndex(), 0);
    EXPECT_EQ(bars(w)->currentIndex(), 0);
    EXPECT_TRUE(child<QToolButton>(w, "m_pBtnTrackPlan")->isChecked());
    EXPECT_FALSE(child<QToolButton>(w, "m_pBtnQueryStatics")->isChecked());
    // isHidden() reports an explicit hide. The page itself is never shown here, so isVisible()
    // would be false for each of its widgets and prove nothing.
    for (const char *name : {"m_btnExportTrackPlanDwg", "m_pBtnComponentDetail", "m_pBtnReportManage", "m_pBtnPrintReport"})
        EXPECT_TRUE(child<QWidget>(w, name)->isHidden()) << name;
    EXPECT_TRUE(w.modelDisplayWidget()->isHidden());
    for (const char *name : {"m_btnBatchWriteData", "m_checkBoxModelSel", "m_pConnModelCBx", "m_pCkBoxLucencyEdo",
                             "m_chkShowEdoByProcedureColor"})
        EXPECT_FALSE(child<QWidget>(w, name)->isEnabled()) << name;
    EXPECT_EQ(w.createElementMenu()->title(), "新建构件");
    EXPECT_EQ(actionTexts(w.createElementMenu()), (QStringList{"新建构件", "新建构件组", "新建自定义构件"}));
    // The button must open the very menu that the page hands out, not a second one with the same
    // entries.
    EXPECT_EQ(child<QToolButton>(w, "m_pBtnCreateElement")->menu(), w.createElementMenu());
    EXPECT_EQ(w.craftMenu()->title(), "跟踪事项");
    EXPECT_EQ(actionTexts(w.craftMenu()), (QStringList{"桩基跟踪", "钢筋跟踪"}));
    // Each action carries its item's id as data, so choosing an item does not depend on its text.
    EXPECT_EQ(craftAction(w, "钢筋跟踪")->data().toULongLong(), other);

    // Without a current component "报表管理" says so; "打印报表" is not connected.
    const struct {
        const char *button;
        QStringList boxes;
    } clicks[] = {{"m_pBtnReportManage", {"没有选中任何构件跟踪明细！"}}, {"m_pBtnPrintReport", {}}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.button);
        ModalAnswers answers;
        answers.yes();
        // click() works on a hidden button as long as it is enabled, so the wiring of the hidden
        // buttons can be tested without showing them.
        child<QToolButton>(w, c.button)->click();
        EXPECT_EQ(answers.texts, c.boxes);
    }
}

// Both tool bars show a picture on every button and for the menu arrow.
TEST_F(MatterTrackTest, EveryToolButtonOfBothBarsShowsItsPicture)
{
    MatterTrack w;
    // `bar` is the object name of the stack page that holds the buttons, `buttons` the names that
    // must turn up on it.
    const struct {
        const char *bar;
        QStringList buttons;
    } bars[] = {
        {"page",
         {"m_btnCratePlan", "m_btnDeletePlan", "m_btnUp", "m_btnDown", "m_btnTrackSetting", "m_btnExportTrackPlanDwg",
          "m_pBtnCreateElement", "m_btnDeleteDetail", "m_btnUpDetail", "m_btnDownDetail", "m_btnBatchWriteData"}},
        {"page_2",
         {"m_pBtnCraft", "m_pBtnViewSetting", "m_pBtnConditionFilter", "m_pBtnExportExl", "m_pBtnExportQRCode",
          "m_pBtnComponentDetail", "m_pBtnReportManage", "m_pBtnPrintReport"}},
    };
    for (const auto &b : bars) {
        SCOPED_TRACE(b.bar);
        const testsupport::BarPictures pictures = testsupport::barPictures(child<QWidget>(w, b.bar));
        // An empty list of missing pictures says something only if the expected buttons were
        // found, so their names are checked first.
        for (const QString &name : b.buttons)
            EXPECT_TRUE(pictures.buttons.contains(name)) << name.toStdString();
        // The menu arrow is drawn by the style sheet, so it is checked by its text there and not
        // with the button icons.
        EXPECT_TRUE(w.findChild<QWidget *>(QLatin1String(b.bar))->styleSheet().contains(QLatin1String("ArrowDown.png")));
        EXPECT_TRUE(pictures.missing.isEmpty()) << pictures.missing.join(QStringLiteral(", ")).toStdString();
    }
}

TEST_F(MatterTrackTest, AProjectWithoutTrackingItemsGivesAnEmptyMenu)
{
    // The fixture has already added two items. Turning each craft into a stage leaves none of them
    // as a tracking item, and it has to happen before the page is built.
    QVTTable crafts = project()->table("craft_library");
    for (int i = 0; i < crafts.recordCount(); ++i)
        crafts.records(i).setAsString("craft_type", "Stage");
    MatterTrack w;
    // With nothing to list, the menu must still exist and hang on its button; it is only empty.
    ASSERT_NE(w.craftMenu(), nullptr);
    EXPECT_TRUE(w.craftMenu()->actions().isEmpty());
    EXPECT_EQ(child<QToolButton>(w, "m_pBtnCraft")->menu(), w.craftMenu());
}

TEST_F(MatterTrackTest, ThePagesEnableSignalsReachTheirButtons)
{
    MatterTrack w;
    TrackPlan *plans = w.trackPlan();
    QueryTrackDetail *query = w.queryTrackDetail();
    // Each row emits the signal from outside, so only the connection to the button is tested, not
    // when the pages would send it.
    const struct {
        const char *button;
        std::function<void(bool)> send;
    } relays[] = {
        {"m_btnCratePlan", [&](bool on) { emit plans->sigSetBtnCreatePlanEnabled(on); }},
        {"m_btnDeletePlan", [&](bool on) { emit plans->sigSetBtnDeletePlanEnabled(on); }},
        {"m_btnDeleteDetail", [&](bool on) { emit plans->sigSetBtnDeleteDetailEnabled(on); }},
        {"m_btnBatchWriteData", [&](bool on) { emit plans->sigSetBtnBatchWriteDataEnabled(on); }},
        {"m_pBtnCreateElement", [&](bool on) { emit plans->sigSetBtnCreateElementEnabled(on); }},
        {"m_btnUp", [&](bool on) { emit plans->sigCanMoveUp(on); }},
        {"m_btnDown", [&](bool on) { emit plans->sigCanMoveDown(on); }},
        {"m_btnUpDetail", [&](bool on) { emit plans->sigCanMoveUpDetail(on); }},
        {"m_btnDownDetail", [&](bool on) { emit plans->sigCanMoveDownDetail(on); }},
        {"m_pBtnExportExl", [&](bool on) { emit query->sigSetBtnExportExlEnabled(on); }},
        {"m_pBtnConditionFilter", [&](bool on) { emit query->sigSetBtnConditionFilterEnabled(on); }},
        {"m_pBtnComponentDetail", [&](bool on) { emit query->sigSetBtnComponentDetailEnabled(on); }},
        {"m_pBtnViewSetting", [&](bool on) { emit query->sigSetBtnViewSettiingEnabled(on); }},
        {"m_pBtnExportQRCode", [&](bool on) { emit query->sigSetBtnExportQRCodeEnabled(on); }},
    };
    for (const auto &r : relays) {
        SCOPED_TRACE(r.button);
        QWidget *button = child<QWidget>(w, r.button);
        // Both values are sent because the buttons do not all start in the same state.
        // m_btnBatchWriteData starts disabled, so for it only the step to true proves that the
        // signal arrives.
        r.send(false);
        EXPECT_FALSE(button->isEnabled());
        r.send(true);
        EXPECT_TRUE(button->isEnabled());
    }
}

TEST_F(MatterTrackTest, TheModelCheckBoxesCascade)
{
    MatterTrack w;
    EdoNode *node = loadNode(w);
    auto *show = child<QCheckBox>(w, "m_pShowModelCBx");
    auto *conn = child<QCheckBox>(w, "m_pConnModelCBx");
    auto *lucency = child<QCheckBox>(w, "m_pCkBoxLucencyEdo");
    auto *colour = child<QCheckBox>(w, "m_chkShowEdoByProcedureColor");
    // Asks whether a highlight from the query reaches the model: it sends the signal and looks for
    // a selected node. The selection is emptied first, or a hit from an earlier step would count
    // again.
    auto linked = [&] {
        w.modelDisplayWidget()->viewer()->getSelectionSet()->Clear();
        emit w.queryTrackDetail()->sigHighlightEdos({kEdo});
        return !w.modelDisplayWidget()->viewer()->getSelectionSet()->GetAllSelectedNodes().isEmpty();
    };
    // `box` and `check` are the action; the remaining fields are the full state expected after it.
    struct Step {
        const char *what;
        QCheckBox *box;
        bool check;
        bool viewShown, othersEnabled, connChecked, lucencyChecked, colourChecked, link;
    };
    // The steps build on each other on one page. Showing the model enables the three other boxes
    // without ticking them. Hiding it unticks and disables them, and showing it again does not
    // bring the ticks back.
    const Step steps[] = {
        {"show", show, true, true, true, false, false, false, false},
        {"link", conn, true, true, true, true, false, false, true},
        {"transparency", lucency, true, true, true, true, true, false, true},
        {"colours", colour, true, true, true, true, true, true, true},
        {"hide", show, false, false, false, false, false, false, false},
        {"show again", show, true, true, true, false, false, false, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.box->setChecked(s.check);
        EXPECT_EQ(!w.modelDisplayWidget()->isHidden(), s.viewShown);
        for (QCheckBox *b : {conn, lucency, colour})
            EXPECT_EQ(b->isEnabled(), s.othersEnabled) << b->objectName().toStdString();
        EXPECT_EQ(conn->isChecked(), s.connChecked);
        EXPECT_EQ(lucency->isChecked(), s.lucencyChecked);
        EXPECT_EQ(colour->isChecked(), s.colourChecked);
        // The link must follow its own box alone. In the first and last steps the model is shown,
        // yet the highlight must not reach it.
        EXPECT_EQ(linked(), s.link);
        EXPECT_EQ(w.modelDisplayWidget()->display().procedureColourState(), s.colourChecked ? 2 : 0);
    }
    // Hiding took the colours off the model.
    EXPECT_EQ(node->tempStateSet(), nullptr);

    // Plan mode: "模型互联" follows "显示模型" before the model area goes.
    auto *planShow = child<QCheckBox>(w, "m_checkBoxModelShow");
    auto *planSel = child<QCheckBox>(w, "m_checkBoxModelSel");
    planShow->setChecked(true);
    EXPECT_TRUE(planSel->isEnabled());
    EXPECT_FALSE(w.trackPlan()->modelArea()->isHidden());
    planSel->setChecked(true);
    EXPECT_TRUE(w.trackPlan()->modelInterconnect());
    // A single untick has to undo three things: the link box is disabled, its tick goes, and the
    // plan page's own interconnect flag goes with it. Disabling the box alone would leave that
    // flag on.
    planShow->setChecked(false);
    EXPECT_FALSE(planSel->isEnabled());
    EXPECT_FALSE(planSel->isChecked());
    EXPECT_FALSE(w.trackPlan()->modelInterconnect());
    EXPECT_TRUE(w.trackPlan()->modelArea()->isHidden());
}

TEST_F(MatterTrackTest, TheQueryReloadsOnSwitchingButNotOnARepeatedClick)
{
    testsupport::useChineseUi();
    MatterTrack w;
    auto *planTab = child<QToolButton>(w, "m_pBtnTrackPlan");
    auto *queryTab = child<QToolButton>(w, "m_pBtnQueryStatics");
    // The query sends this signal when it loads, so the test takes it as the sign of a reload.
    QSignalSpy reload(w.queryTrackDetail(), &QueryTrackDetail::sigSetBtnExportExlEnabled);
    // Each click starts from the state the one before it left, so the order matters. Going to the
    // query reloads it, clicking its tab again does not, and neither does going to the plans.
    // Coming back from there reloads again.
    const struct {
        QToolButton *tab;
        int page;
        bool reloads;
    } clicks[] = {{queryTab, 1, true}, {queryTab, 1, false}, {planTab, 0, false}, {planTab, 0, false}, {queryTab, 1, true}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.tab->text().toStdString());
        // Dropped before each click, so that only signals caused by this click are counted.
        reload.clear();
        c.tab->click();
        EXPECT_TRUE(c.tab->isChecked());
        // Exactly one of the two tabs is checked, also after a click on the one already active.
        EXPECT_NE(planTab->isChecked(), queryTab->isChecked());
        EXPECT_EQ(pages(w)->currentIndex(), c.page);
        EXPECT_EQ(bars(w)->currentIndex(), c.page);
        EXPECT_EQ(!reload.isEmpty(), c.reloads);
    }

    // Choosing the item lists its plans and loads the ticked one.
    QAction *choice = craftAction(w, "桩基跟踪");
    ASSERT_NE(choice, nullptr);
    choice->trigger();
    EXPECT_EQ(w.queryTrackPlan()->craftId(), item);
    // The one plan the fixture made for this item.
    EXPECT_EQ(w.queryTrackPlan()->dataSource()->viewNode(0)->view().recordCount(), 1);
    EXPECT_FALSE(w.queryTrackDetail()->tableView()->isHidden());
    testsupport::shootAtScreenSizes(w, QStringLiteral("mattertrack-page-query"));
    planTab->click();
    testsupport::shoot(w, QStringLiteral("mattertrack-page-plans"), w.size());
}

TEST_F(MatterTrackTest, AcceptedSettingsRecolourTheModelOnceOnTheNextSwitch)
{
    MatterTrack w;
    EdoNode *node = loadNode(w);
    craftAction(w, "桩基跟踪")->trigger();
    child<QToolButton>(w, "m_pBtnQueryStatics")->click();
    child<QCheckBox>(w, "m_pShowModelCBx")->setChecked(true);
    child<QCheckBox>(w, "m_chkShowEdoByProcedureColor")->setChecked(true);
    // Fatal, because the rounds below make sense only if the finished procedure has coloured the
    // node to begin with.
    ASSERT_EQ(node->tempStateSet(), green());

    // The first round has the flag set and must recolour. The second makes the same switch without
    // it, to show that switching alone leaves the model as it is.
    const struct {
        bool flag;
        bool recoloured;
    } rounds[] = {{true, true}, {false, false}};
    for (const auto &r : rounds) {
        SCOPED_TRACE(r.flag);
        child<QToolButton>(w, "m_pBtnTrackPlan")->click();
        // The colour is taken off by hand, so green can return only through the switch that
        // follows.
        node->setTempStateSet(nullptr);
        trackSettingChanged = r.flag;
        child<QToolButton>(w, "m_pBtnQueryStatics")->click();
        // The switch uses up the flag, so one accepted dialog causes one recolouring and later
        // switches do not repeat it.
        EXPECT_FALSE(trackSettingChanged);
        EXPECT_EQ(node->tempStateSet(), r.recoloured ? green() : nullptr);
    }
}

TEST_F(MatterTrackTest, ACloudUpdateRebuildsTheItemMenuAndReloadsTheQuery)
{
    MatterTrack w;
    craftAction(w, "钢筋跟踪")->trigger();
    ASSERT_TRUE(craftAction(w, "钢筋跟踪")->isChecked());
    // QPointer turns null when its object is destroyed, which lets the test see that the old menu
    // and group are really gone after the rebuild.
    QPointer<QMenu> oldMenu = w.craftMenu();
    QPointer<QActionGroup> oldGroup = w.craftGroup();

    // Only the table changes here. The menu still has the old text, which is why the action is
    // found as 桩基跟踪 two lines further down.
    project()->table("craft_library").findByID64(item).setAsString("name", "桩基跟踪二");
    data.addCraft("模板跟踪", "TrackItem", 0, 3);
    craftAction(w, "桩基跟踪")->trigger(); // the query takes this item's ticked plan
    // Created after the item was chosen, so the load caused by that choice is not counted.
    QSignalSpy reload(w.queryTrackDetail(), &QueryTrackDetail::sigSetBtnExportExlEnabled);
    emit SyncServer::instance()->sigEndUpdate();

    // Checked right after the emit, without the test running the event loop in between: the
    // rebuild may not leave the old objects for later deletion.
    EXPECT_TRUE(oldMenu.isNull());
    EXPECT_TRUE(oldGroup.isNull());
    ASSERT_NE(w.craftMenu(), nullptr);
    EXPECT_EQ(child<QToolButton>(w, "m_pBtnCraft")->menu(), w.craftMenu());
    // The new menu shows the rename and the added item, sorted by the orders 1, 2, 3.
    EXPECT_EQ(actionTexts(w.craftMenu()), (QStringList{"桩基跟踪二", "钢筋跟踪", "模板跟踪"}));
    for (QAction *a : w.craftMenu()->actions()) {
        // Ticks are not carried over to the new actions, although the query keeps the item that
        // was chosen.
        EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
        EXPECT_EQ(a->actionGroup(), w.craftGroup());
    }
    EXPECT_TRUE(w.craftGroup()->isExclusive());
    // Fatal, because last() must not be called on an empty list.
    ASSERT_FALSE(reload.isEmpty());
    EXPECT_TRUE(reload.last().at(0).toBool()) << "the chosen item's ticked plan is loaded";

    // The rebuilt actions still choose.
    craftAction(w, "钢筋跟踪")->trigger();
    // The new actions must be connected and carry the right ids as well: the other item's id has
    // to arrive in the query's plan list.
    EXPECT_EQ(w.queryTrackPlan()->craftId(), other);
}
