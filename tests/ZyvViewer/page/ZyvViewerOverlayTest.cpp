// The viewer overlay: its state after construction and destruction, the
// counters, the light pulse, the side panels and the filter page, following
// the viewer, the detail area and a marker pick; pictures of both pages.
#include "BuildFloorTreeWidget.h"
#include "CommentsDescription.h"
#include "CommentsManagerWgt.h"
#include "ElementQuantityWgt.h"
#include "NodeModelManagerWgt.h"
#include "PictureMatch.h"
#include "ProductScheduleWgt.h"
#include "ProjectFileManagerWgt.h"
#include "ControlShot.h"
#include "CustomStyleComboBox.h"
#include "DisclosureManagerWgt.h"
#include "ElementTypeTreeWidget.h"
#include "FormManagerWgt.h"
#include "Global.h"
#include "ImageMarkerNode.h"
#include "IntegrationTables.h"
#include "KorvanHeaderView.h"
#include "LightPoint.h"
#include "MessageBoxes.h"
#include "ModelViewer.h"
#include "QualitySafetyManagerWgt.h"
#include "SchemeManagerWgt.h"
#include "SyncServer.h"
#include "TableFixture.h"
#include "TestPaths.h"
#include "TransBackgroundTableView.h"
#include "ViewerBase.h"
#include "ViewerToolBar.h"
#include "ZyvViewerOverlay.h"
#include "ZyvViewerOverlayForm.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVTCustomRowNode.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives an overlay seven integration tables of its own, served by name through the global table
// source. SetUp creates no overlay: a test calls make() when its rows are in place, or builds one
// over a page of its own as the marker test does. Everything a test reads afterwards comes from
// the overlay, its form f or a tool button found by object name.
class ZyvViewerOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::instance()->appDir = testsupport::programDir() + "/";
        setMessageBoxesUnattended(true);
        qs = m.addTable("quality_safety",
                        {{"type", qdtInteger}, {"status", qdtInteger}, {"update_time", qdtString},
                         {"region_name", qdtString}, {"danger_type_full_name", qdtString},
                         {"danger_item_content", qdtString}, {"danger_desc", qdtString}, {"change_name", qdtString},
                         {"change_limit_time", qdtString}, {"change_time", qdtString}, {"team_name", qdtString},
                         {"remark", qdtString}, {"edo_id", qdtString}, {"model_points", qdtString}});
        files = m.addTable("virtual_project_file", {{"file_name", qdtString}});
        forms = m.addTable("virtual_zyv_integrate", {{"sign_status", qdtInteger}});
        disclosure = m.addTable("virtual_disclosure_integration",
                                {{"code", qdtString}, {"status", qdtInteger}, {"category_id", qdtInteger},
                                 {"category_name", qdtString}, {"name", qdtString}, {"sys_create_time", qdtString},
                                 {"plan_time", qdtString}, {"real_time", qdtString}, {"remark", qdtString},
                                 {"sys_creator_name", qdtString}, {"edo_name", qdtString}, {"target_id", qdtInteger},
                                 {"edo_id", qdtMemo}, {"floor_id", qdtMemo}, {"position", qdtMemo}});
        nodes = m.addTable("virtual_node_model_integration", {{"file_name", qdtString}});
        marks = m.addTable("virtual_zyv_integration_mark", {{"edo_name", qdtString}});
        schemes = m.addTable("virtual_scheme_integration", {{"status", qdtString}});
        m.ready();
        // The lambda captures this and reads the table members on each call, so it must not
        // outlive the fixture. A name outside the seven gets a default-constructed table.
        setIntegrationTableSource([this](const QString &name) {
            for (const QVTTable &t : {qs, files, forms, disclosure, nodes, marks, schemes})
                if (t.name() == name)
                    return t;
            return QVTTable();
        });
    }
    // The overlay is destroyed while its tables are still served. The source is replaced
    // afterwards because its lambda points at this fixture.
    void TearDown() override
    {
        overlay.reset();
        setIntegrationTableSource({});
    }
    // Builds the overlay without a parent. f belongs to this overlay and is stale as soon as
    // overlay is reset or made anew.
    void make()
    {
        overlay = std::make_unique<ZyvViewerOverlay>();
        f = overlay->form();
    }
    // Calling by name reaches slots that are not public, and an unknown name makes invokeMethod
    // return false. The ASSERT ends only this helper, so the test itself goes on.
    void invoke(const char *slot) { ASSERT_TRUE(QMetaObject::invokeMethod(overlay.get(), slot)); }
    QString text(const char *name) const
    {
        auto *b = overlay->findChild<QToolButton *>(QLatin1String(name));
        return b ? b->text() : QStringLiteral("<none>");
    }

    tabletest::Model m;
    QVTTable qs, files, forms, disclosure, nodes, marks, schemes;
    std::unique_ptr<ZyvViewerOverlay> overlay;
    ZyvViewerOverlayForm *f = nullptr;
};

// Besides the first look of the form, this checks the two static registers, s_pInstance and
// s_mapWidgets: the overlay fills them when it is built and has to leave them empty when it is
// destroyed, or the next overlay would find dead pointers there.
TEST_F(ZyvViewerOverlayTest, StateAfterConstructionAndDestruction)
{
    make();
    EXPECT_EQ(ZyvViewerOverlay::s_pInstance, overlay.get());
    EXPECT_TRUE(overlay->isVisible()) << "shown at once";
    // The window flags matter only when the overlay is a window of its own; as a child of the
    // viewer it is not checked for them.
    if (!ZyvViewerOverlay::isChildOverlay()) {
        EXPECT_TRUE(overlay->windowFlags() & Qt::Tool);
        EXPECT_TRUE(overlay->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(overlay->testAttribute(Qt::WA_TranslucentBackground));
    }
    // isHidden() is asked here and in the tests below because it tells a widget's own state,
    // whereas isVisible() is also false when a parent is not shown.
    EXPECT_TRUE(f->m_leftLight->isHidden());
    EXPECT_TRUE(f->m_rightLight->isHidden());
    EXPECT_TRUE(f->elementDisplaySetting->isHidden());
    EXPECT_FALSE(f->m_btnShowFilterWidget->isHidden());
    EXPECT_EQ(f->m_leftRegion->currentIndex(), 0);
    EXPECT_FALSE(overlay->isFilterPageShown());
    // One stack page for each of the eleven titles looked up in s_mapWidgets below.
    EXPECT_EQ(f->m_stackedWidget->count(), 11);
    for (const char *title : {"构件工程量", "批注管理", "节点模型", "交底管理", "变更表单", "质量管理", "安全管理",
                              "图纸问题", "项目资料", "进度计划", "方案管理"})
        EXPECT_TRUE(ComponentWidgetBase::s_mapWidgets.contains(QString::fromUtf8(title))) << title;
    // The fragments are compared as plain text, spaces and semicolons included, so reformatting
    // the style sheet is enough to change the result.
    const QString style = f->m_viewerToolbar->styleSheet();
    EXPECT_FALSE(style.contains(QLatin1String("border:1px;")));
    EXPECT_FALSE(style.contains(QLatin1String("rgba(0, 0, 0, 190);")));
    EXPECT_TRUE(style.contains(QLatin1String("background-color: rgba(0, 0, 0, 100);")));
    // The counters take the family the font file brings.
    EXPECT_EQ(f->m_btnComments->font().family(), overlay->ledFamily());
    EXPECT_FALSE(overlay->ledFamily().isEmpty());

    // Reset here rather than left to TearDown so that the registers can be examined afterwards;
    // the reset in TearDown then finds a null pointer and does nothing.
    overlay.reset();
    EXPECT_EQ(ZyvViewerOverlay::s_pInstance, nullptr);
    EXPECT_TRUE(ComponentWidgetBase::s_mapWidgets.isEmpty());
}

// Follows the counters from empty tables to new rows. The rows alone change no caption; the
// captions move when SyncServer sends its update signal.
TEST_F(ZyvViewerOverlayTest, CountersRecountOnNewIntegrationData)
{
    make();
    for (const char *name : {"m_qualityWaitChange", "m_safetyWaitVerify", "m_projectFile", "m_formSigned",
                             "m_discloureExcuted", "m_btnNodeModel", "m_btnComments", "m_schemeEnded"})
        EXPECT_EQ(text(name), QStringLiteral("0")) << name;
    // Type 0 goes to the quality counters and type 1 to the safety ones. Row 1 makes
    // m_qualityWaitChange 1 and row 2 makes m_safetyWaitVerify 1, while row 3 has the status of
    // row 2 but the type of row 1 and must not be added to either.
    m.add(qs, 1, {{"type", 0}, {"status", 1}});
    m.add(qs, 2, {{"type", 1}, {"status", 3}});
    m.add(qs, 3, {{"type", 0}, {"status", 3}});
    m.add(forms, 1, {{"sign_status", 2}});
    m.add(schemes, 1, {{"status", "ENDED"}});
    // A status other than ENDED keeps m_schemeEnded at 1 although the table has two rows.
    m.add(schemes, 2, {{"status", "OTHER"}});
    m.add(marks, 1, {{"edo_name", "x"}});
    m.add(marks, 2, {{"edo_name", "y"}});
    EXPECT_EQ(text("m_qualityWaitChange"), QStringLiteral("0")) << "kept until the next recount";
    // The captions are read on the very next line with no event loop in between, so the recount
    // has to finish inside this emit. A queued connection would leave the old numbers in place.
    emit SyncServer::instance()->sigUpdateZyvViewerData();
    EXPECT_EQ(text("m_qualityWaitChange"), QStringLiteral("1"));
    EXPECT_EQ(text("m_qualityWaitVerify"), QStringLiteral("0")) << "quality status 3 is no quality counter's";
    EXPECT_EQ(text("m_safetyWaitVerify"), QStringLiteral("1"));
    EXPECT_EQ(text("m_formSigned"), QStringLiteral("1"));
    EXPECT_EQ(text("m_schemeEnded"), QStringLiteral("1"));
    EXPECT_EQ(text("m_schemeUnstarted"), QStringLiteral("0"));
    // The comments counter takes the plain number of rows, here 2, with no status to filter by.
    EXPECT_EQ(text("m_btnComments"), QStringLiteral("2"));
}

// Drives the pulse by calling its slot directly, so the offsets follow from the number of calls
// and not from a timer.
TEST_F(ZyvViewerOverlayTest, LightsPulseOnlyWhileTheRightLightShows)
{
    make();
    // A tick while the right light is hidden leaves the offset at its starting value.
    invoke("slotLightUpdate");
    EXPECT_EQ(overlay->lightOffset(), -200) << "right light hidden";
    f->m_rightLight->show();
    QList<int> offsets;
    for (int i = 0; i < 30; ++i) {
        invoke("slotLightUpdate");
        offsets << overlay->lightOffset();
    }
    // Each tick moves the offset by 15. From -200 the first gives -185, and the fourteenth, at
    // index 13, gives -200 + 14 * 15 = 10, where the direction turns.
    EXPECT_EQ(offsets.mid(0, 2), (QList<int>{-185, -170}));
    EXPECT_EQ(offsets.mid(13, 3), (QList<int>{10, -5, -20}));
    // Fourteen more ticks lead back down, 10 - 14 * 15 = -200, and the next one climbs again.
    EXPECT_EQ(offsets.at(27), -200);
    EXPECT_EQ(offsets.at(28), -185) << "one swing is 28 ticks";
}

// Walks the side panels through folding, the filter page and the way back, comparing one line of
// text that describes the whole state after each slot. A wrong side effect on a widget the slot
// should leave alone thus fails as well.
TEST_F(ZyvViewerOverlayTest, SidePanelsAndFilterPage)
{
    make();
    // Which of the two arrow pictures a light shows. Its pixmap comes back
    // from Qt's premultiplied form a unit or two off in semi-transparent
    // pixels: each channel may move 3 units, no pixel further.
    const auto arrowOf = [](const QAbstractButton *light) {
        // "collapse" is tried first, so if the two pictures were within the tolerance of each
        // other this would name every arrow "collapse". NamedPicturesAreCompiledIn checks that
        // they are not.
        for (const char *name : {"collapse", "expand"})
            if (testsupport::iconShows(light->icon(), QSize(24, 24),
                                       QStringLiteral(":/Res/Pic/%1.png").arg(QLatin1String(name)), 3, 0))
                return QString::fromLatin1(name);
        return QStringLiteral("?");
    };
    // Captures by reference and is evaluated anew on each call. The left part also gives the page
    // index, 0 for the counters and 1 for the filter page.
    const auto state = [&] {
        return QStringLiteral("left:%1/%2 right:%3 lightL:%4 lightR:%5 filterBtn:%6 display:%7 arrows:%8/%9")
            .arg(f->m_leftRegion->isHidden() ? "hidden" : "shown")
            .arg(f->m_leftRegion->currentIndex())
            .arg(f->m_rightRegion->isHidden() ? "hidden" : "shown")
            .arg(f->m_leftLight->isHidden() ? "off" : "on")
            .arg(f->m_rightLight->isHidden() ? "off" : "on")
            .arg(f->m_btnShowFilterWidget->isHidden() ? "off" : "on")
            .arg(f->elementDisplaySetting->isHidden() ? "off" : "on")
            .arg(arrowOf(f->m_leftLight), arrowOf(f->m_rightLight));
    };
    // A collapsed right side shows the arrow that brings it back, the left
    // light the one that folds it away again.
    EXPECT_EQ(state(), QStringLiteral("left:shown/0 right:shown lightL:off lightR:off filterBtn:on display:off "
                                      "arrows:collapse/expand"));
    // The steps form one sequence: each starts from the state the one before it left, so none can
    // be moved or dropped alone. The same slot may therefore expect different results. slotExpand
    // folds both sides on the counters page but only the right one on the filter page, and
    // slotHideFilterWidget turns on both lights when the right side is open but only the left one
    // when it is folded.
    const struct {
        const char *slot;
        const char *after;
    } steps[] = {
        {"slotExpand", "left:hidden/0 right:hidden lightL:off lightR:off filterBtn:on display:off arrows:expand/collapse"},
        {"slotExpand", "left:shown/0 right:shown lightL:off lightR:off filterBtn:on display:off arrows:collapse/expand"},
        {"slotShowFilterWidget",
         "left:shown/1 right:shown lightL:off lightR:off filterBtn:off display:on arrows:collapse/expand"},
        {"slotShowFilterWidget",
         "left:shown/1 right:shown lightL:off lightR:off filterBtn:off display:on arrows:collapse/expand"},
        // With the filter page shown only the right side collapses.
        {"slotExpand", "left:shown/1 right:hidden lightL:off lightR:off filterBtn:off display:on arrows:expand/collapse"},
        // Back to the counters while the right side is collapsed: the left stays collapsed.
        {"slotHideFilterWidget",
         "left:hidden/0 right:hidden lightL:on lightR:off filterBtn:on display:off arrows:expand/collapse"},
        {"slotExpand", "left:shown/0 right:shown lightL:on lightR:off filterBtn:on display:off arrows:collapse/expand"},
        {"slotShowFilterWidget",
         "left:shown/1 right:shown lightL:off lightR:off filterBtn:off display:on arrows:collapse/expand"},
        {"slotHideFilterWidget",
         "left:shown/0 right:shown lightL:on lightR:on filterBtn:on display:off arrows:collapse/expand"},
    };
    int gapBefore = -1;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.slot);
        if (QLatin1String(s.slot) == QLatin1String("slotHideFilterWidget"))
            gapBefore = f->leftGap->sizeHint().width();
        // The slot runs directly, and the state is read straight after it without waiting for
        // events, so the hidden flags and icons must already be final when the slot returns.
        invoke(s.slot);
        EXPECT_EQ(state(), QString::fromLatin1(s.after));
    }
    Q_UNUSED(gapBefore);
    // The last return to the counters with both sides open widened them.
    EXPECT_EQ(f->leftGap->sizeHint().width(), 0);
    // An equal minimum and maximum pins the left widget to a width of 280.
    EXPECT_EQ(f->m_leftWidget->maximumWidth(), 280);
    EXPECT_EQ(f->m_leftWidget->minimumWidth(), 280);
    EXPECT_EQ(f->m_rightWidget->maximumWidth(), 280);
}

// A wrong resource path raises no error in Qt; the picture is just empty. Each path is therefore
// loaded by its full name and its pixels are looked at.
TEST_F(ZyvViewerOverlayTest, NamedPicturesAreCompiledIn)
{
    make();
    const char *paths[] = {":/Res/Pic/collapse.png",
                           ":/Res/Pic/expand.png",
                           ":/Res/Pic/clear.png",
                           ":/ZyvViewer/Res/Pic/ZyvViewer/filter-widget_24x24.png",
                           ":/ZyvViewer/Res/Pic/ZyvViewer/branch-closed.png",
                           ":/ZyvViewer/Res/Pic/ZyvViewer/branch-open.png",
                           ":/ZyvViewer/Res/Pic/ZyvViewer/uncheck_radio_24x24.png",
                           ":/ZyvViewer/Res/Pic/ZyvViewer/checked_radio_24x24.png"};
    for (const char *path : paths) {
        // One format with an alpha channel for all pictures, so that qAlpha means the same for
        // each of them.
        const QImage img = QImage(QLatin1String(path)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(img.isNull()) << path;
        // Counts the pixels that are more than half opaque. For a 24 by 24 picture the limits are
        // 576 / 20 = 28 and 576, so at least 29 pixels must be drawn and at least one must stay
        // see-through. A blank picture fails the first check, a solid block the second.
        int drawn = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                drawn += qAlpha(img.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(drawn, img.width() * img.height() / 20) << path << ": something is drawn";
        EXPECT_LT(drawn, img.width() * img.height()) << path << ": on a clear ground";
    }
    // The two arrows of each pair are told apart by the tolerance that
    // matches a shown arrow with its file.
    EXPECT_FALSE(testsupport::picturesMatch(QImage(QStringLiteral(":/Res/Pic/collapse.png")),
                                            QImage(QStringLiteral(":/Res/Pic/expand.png")), 3, 0));
    // The same limits as in arrowOf: up to 3 units per channel and no pixel beyond that.
    EXPECT_FALSE(testsupport::picturesMatch(QImage(QStringLiteral(":/ZyvViewer/Res/Pic/ZyvViewer/branch-closed.png")),
                                            QImage(QStringLiteral(":/ZyvViewer/Res/Pic/ZyvViewer/branch-open.png")), 3, 0));
    EXPECT_FALSE(f->m_btnShowFilterWidget->icon().isNull());
    EXPECT_EQ(f->m_btnShowFilterWidget->iconSize(), QSize(24, 24));
}

// Both lists are held to the same rules, since they offer the same kind of choice for two groups
// of elements.
TEST_F(ZyvViewerOverlayTest, TranslucencyListsHaveTheirOneLookAndNoClearButton)
{
    make();
    for (CustomStyleComboBox *box : {f->m_cbxNoStart, f->m_cbxNoRelate}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_FALSE(box->isClearEnabled());
        box->setItems({QStringLiteral("a"), QStringLiteral("b")});
        // An item is chosen before the pointer enters, because a clear button has something to
        // clear only when there is a choice.
        box->choose(1);
        EXPECT_EQ(box->styleSheet(), CustomStyleComboBox::uniformStyleSheet());
        QEvent enter(QEvent::Enter);
        // sendEvent delivers the event at once, so the hover is simulated without moving the real
        // pointer and the result can be read on the next line.
        QCoreApplication::sendEvent(box, &enter);
        EXPECT_FALSE(box->clearButton()->isVisible()) << "a mode is always chosen";
    }
}

// The counterpart to the end of SidePanelsAndFilterPage, where the return with both sides open
// sets the gap to 0 and the width to 280.
TEST_F(ZyvViewerOverlayTest, ReturnToCountersWithTheRightSideCollapsedLeavesTheGaps)
{
    make();
    // 30 and 250 differ from the values that widening sets, so finding them again at the end shows
    // that widening did not take place.
    f->leftGap->changeSize(30, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    f->m_leftWidget->setMaximumWidth(250);
    invoke("slotShowFilterWidget");
    // On the filter page this folds only the right side, which is the condition the return below
    // depends on; before slotShowFilterWidget it would fold both.
    invoke("slotExpand");
    invoke("slotHideFilterWidget");
    EXPECT_EQ(f->leftGap->sizeHint().width(), 30);
    EXPECT_EQ(f->m_leftWidget->maximumWidth(), 250);
    EXPECT_TRUE(f->m_rightLight->isHidden());
}

// The overlay takes over the size and screen position of the widget it follows, and only when
// syncGeometry is called. The test also makes sure that a repeated call causes no further move or
// resize events.
TEST_F(ZyvViewerOverlayTest, FollowsTheViewerOnce)
{
    make();
    const QRect before = overlay->geometry();
    // No widget to follow has been set yet, so the call has to leave the geometry as it is.
    overlay->syncGeometry();
    EXPECT_EQ(overlay->geometry(), before) << "nothing to follow";

    QWidget viewer;
    viewer.setGeometry(120, 80, 1400, 900);
    viewer.show();
    overlay->setFollowWidget(&viewer);
    overlay->syncGeometry();
    EXPECT_EQ(overlay->size(), viewer.size());
    // Compared in screen coordinates, which holds both for an overlay that is a window of its own
    // and for one that is a child.
    EXPECT_EQ(overlay->mapToGlobal(QPoint(0, 0)), viewer.mapToGlobal(QPoint(0, 0)));

    // Counts move and resize events on the overlay. Returning false lets each event go on to the
    // overlay, so watching does not alter its behaviour.
    struct Counter : QObject
    {
        int n = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Move || e->type() == QEvent::Resize)
                ++n;
            return false;
        }
    } counter;
    // Installed after the first sync, so that the moves made by that sync are not counted.
    overlay->installEventFilter(&counter);
    overlay->syncGeometry();
    // Gives events that arrive late from the window system the chance to be counted before the
    // check.
    QApplication::processEvents();
    EXPECT_EQ(counter.n, 0) << "a second call with nothing moved changes nothing";
    viewer.resize(1300, 850);
    overlay->syncGeometry();
    EXPECT_EQ(overlay->size(), QSize(1300, 850));
    // The counter is a local object, while the overlay lives on until TearDown.
    overlay->removeEventFilter(&counter);
}

// Each button has to bring up the bottom region with its own panel and title. The second half
// covers the buttons that fold the two trees and the display modes that show or hide the
// translucency lists.
TEST_F(ZyvViewerOverlayTest, ButtonsOpenTheirPanelsAndFoldTheirWidgets)
{
    make();
    // Several buttons may lead to one panel, so a single one stands for its group, such as
    // m_formSigned for the forms. The panel pointers are read from the form, so the table can be
    // built only after make().
    const struct {
        const char *button;
        QWidget *panel;
        const char *title;
    } cases[] = {
        {"m_formSigned", f->m_formManager, "变更表单"},
        {"m_discloureWait", f->m_disclosureManager, "交底管理"},
        {"m_qualityWaitReview", f->m_qualityManager, "质量管理"},
        {"m_safetyWaitChange", f->m_safetyManager, "安全管理"},
        {"m_schemeProcessing", f->m_schemeManager, "方案管理"},
        {"m_btnComments", f->m_commentsManager, "批注管理"},
        {"m_btnNodeModel", f->m_nodeModelManager, "节点模型"},
        {"m_projectFile", f->m_projectFileManager, "项目资料"},
        {"m_btnProductSchedule", f->m_productSchedule, "进度计划"},
        {"toolButton", f->m_elementQuantity, "构件工程量"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // Hidden before each click; otherwise the region opened by the previous case would satisfy
        // the check.
        f->m_bottomRegion->hide();
        overlay->findChild<QToolButton *>(QLatin1String(c.button))->click();
        EXPECT_FALSE(f->m_bottomRegion->isHidden());
        EXPECT_EQ(f->m_titleText->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(f->m_stackedWidget->currentWidget(), c.panel);
    }
    f->m_btnClose->click();
    EXPECT_TRUE(f->m_bottomRegion->isHidden());

    f->toolButton_19->setChecked(false);
    EXPECT_TRUE(f->m_buildFloorTree->isHidden());
    // The other tree must stay open: each of the two buttons folds its own tree only.
    EXPECT_FALSE(f->m_elementTypeTree->isHidden());
    f->toolButton_19->setChecked(true);
    EXPECT_FALSE(f->m_buildFloorTree->isHidden());
    f->toolButton_20->setChecked(false);
    EXPECT_TRUE(f->m_elementTypeTree->isHidden());
    // The two lists set how elements that are not started or not linked are shown, which has a
    // meaning only in the schedule display. Showing everything hides both, and the schedule
    // display brings them back.
    f->m_btnDisplayAll->setChecked(true);
    EXPECT_TRUE(f->m_cbxNoStart->isHidden());
    EXPECT_TRUE(f->m_cbxNoRelate->isHidden());
    f->m_btnDisplaySchedule->setChecked(true);
    EXPECT_FALSE(f->m_cbxNoStart->isHidden());
    EXPECT_FALSE(f->m_cbxNoRelate->isHidden());
}

// The bottom panel's grids lie on the dark, see-through panel over the
// model: their headers show their captions in a light colour.
TEST_F(ZyvViewerOverlayTest, BottomPanelHeadersShowTheirCaptionsReadably)
{
    // Opens the panels one after another and looks at each grid that is really visible. For these,
    // every header section must have a caption, and the header palette must give a light text that
    // stands out from its background.
    make();
    // A fixed size gives the grids room, and the overlay must be shown, since grids that are not
    // visible are skipped below.
    overlay->resize(1280, 800);
    overlay->show();
    const char *buttons[] = {"m_formSigned", "m_discloureWait", "m_qualityWaitReview", "m_safetyWaitChange",
                             "m_schemeProcessing", "m_btnComments", "m_projectFile", "m_btnProductSchedule"};
    int grids = 0;
    for (const char *button : buttons) {
        SCOPED_TRACE(button);
        overlay->findChild<QToolButton *>(QLatin1String(button))->click();
        // Lets pending layout and paint work finish before section sizes are read.
        QCoreApplication::processEvents();
        for (TransBackgroundTableView *grid : f->m_stackedWidget->currentWidget()->findChildren<TransBackgroundTableView *>()) {
            if (!grid->isVisible())
                continue;
            ++grids;
            QHeaderView *header = grid->horizontalHeader();
            // Makes sure that the style sheet has been applied to the header; before that its
            // palette may still hold the default colours.
            header->ensurePolished();
            QStringList captions;
            int shown = 0;
            for (int c = 0; c < header->count(); ++c) {
                // Sections that are hidden or have no width cannot show a caption and are not
                // counted.
                if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
                    continue;
                ++shown;
                // The model's text is the default. Where the grid places a widget of its own over
                // a section, the label in that widget is what the user sees, so its text replaces
                // the model's.
                QString caption = header->model()->headerData(c, Qt::Horizontal).toString().trimmed();
                if (QWidget *sector = grid->headerWidgets().value(c, nullptr))
                    if (auto *label = sector->findChild<QLabel *>())
                        caption = label->text().trimmed();
                if (!caption.isEmpty())
                    captions << caption;
            }
            // Every shown section but a row number's has its caption.
            EXPECT_GE(captions.size(), shown - 1) << captions.join(',').toStdString();
            const QPalette palette = header->palette();
            const QColor text = palette.color(QPalette::ButtonText);
            const QColor back = palette.color(header->backgroundRole());
            // Lightness runs from 0 to 255, so the text has to be clearly in the light part of the
            // range.
            EXPECT_GT(text.lightness(), 160) << text.name().toStdString();
            // With an alpha of 60 or less the panel behind shows through, and the header's own
            // colour says little about contrast. A more solid background is compared: text of 200
            // passes on 90, a distance of 110, and fails on 120, a distance of 80.
            if (back.alpha() > 60)
                EXPECT_GT(qAbs(text.lightness() - back.lightness()), 100) << back.name(QColor::HexArgb).toStdString();
        }
    }
    // Without this the test would pass even if no grid had been visible and nothing had been
    // checked. At least four are required.
    EXPECT_GT(grids, 3);
}

// The building under its overlay: markers switched on, a marker picked
// through the page's selection target opens its record's panel.
TEST_F(ZyvViewerOverlayTest, MarkerPickOpensItsPanel)
{
    // Builds the position text stored in a record; pos(1) gives {"x":1,"y":0,"z":0}.
    const auto pos = [](float x) { return QStringLiteral("{\"x\":%1,\"y\":0,\"z\":0}").arg(x); };
    m.add(disclosure, 1, {{"code", "JD-1"}, {"edo_id", "12"}, {"floor_id", "1"}, {"position", pos(1)},
                          {"sys_create_time", "2024-05-01"}});
    // The element ids are chosen so that "12" is the beginning of "123". A lookup that searched
    // the stored text for "12" would find both records, and the selection check below would fail.
    m.add(disclosure, 2, {{"code", "JD-2"}, {"edo_id", "123"}, {"floor_id", "1"}, {"position", pos(2)},
                          {"sys_create_time", "2024-05-01"}});
    QWidget page;
    page.resize(900, 700);
    auto *viewer = new ModelViewer(&page);
    viewer->setGeometry(0, 0, 900, 700);
    // Built here and not through make(), because this overlay needs the page as its parent.
    overlay = std::make_unique<ZyvViewerOverlay>(&page);
    f = overlay->form();
    // Two separate links to the same widget: the first gives the geometry to follow, the second
    // the viewer in which the markers are placed.
    overlay->setFollowWidget(viewer);
    overlay->setViewer(viewer);
    page.show();
    overlay->syncGeometry();
    // Both records are on floor 1, so this makes both of them eligible for a marker.
    overlay->setVisibleFloors({1});

    f->toolButton_9->click();
    EXPECT_EQ(f->toolButton_9->property("flag").toInt(), 1);
    // The map is keyed by element id, 12 and 123, and not by the record ids 1 and 2.
    const QMap<quint64, ImageMarkerNode *> placed = overlay->recordMarkers().markers(QStringLiteral("交底管理"));
    // An ASSERT, since the lines below dereference the two entries.
    ASSERT_EQ(placed.size(), 2);
    EXPECT_TRUE(placed.value(12)->IsVisible());

    MarkerPickTarget *target = MarkerPickTarget::findFrom(viewer);
    // The search starts from the viewer, as the page's own pick does, and has to arrive at this
    // overlay.
    ASSERT_EQ(target, overlay.get());
    target->onMarkerPicked(placed.value(12));
    EXPECT_FALSE(f->m_bottomRegion->isHidden());
    EXPECT_EQ(f->m_titleText->text(), QStringLiteral("交底管理"));
    EXPECT_EQ(f->m_stackedWidget->currentWidget(), f->m_disclosureManager);
    QSet<quint64> selected;
    // Collects record ids, so picking the marker of element 12 should give record 1.
    for (const QModelIndex &i : f->m_disclosureManager->tableView()->selectionModel()->selectedRows())
        selected << f->m_disclosureManager->tableView()->rowNode(i)->record().id64();
    EXPECT_EQ(selected, QSet<quint64>{1}) << "element 12 does not select 123";

    // The panel's current record highlights its markers.
    f->m_disclosureManager->selectRecordById(2);
    // The reverse direction: choosing record 2 in the panel selects the marker of element 123 and
    // deselects the one that was picked before.
    EXPECT_TRUE(placed.value(123)->isSelected());
    EXPECT_FALSE(placed.value(12)->isSelected());

    // A null node stands for a pick that was cancelled and clears the selection in the view.
    target->onMarkerPicked(nullptr);
    EXPECT_FALSE(placed.value(123)->isSelected()) << "Escape";
    saveControlShot(overlay.get(), QStringLiteral("zyvviewer_overlay.png"));
    // A second click on the same button hides the markers; the nodes themselves remain, so the
    // pointers in placed can still be asked.
    f->toolButton_9->click();
    EXPECT_FALSE(placed.value(12)->IsVisible());

    // The overlay is a child of page, and a parent deletes the children it still has. It is
    // released here through its own pointer, before page goes out of scope, so that it is not
    // deleted twice.
    overlay.reset();
    EXPECT_EQ(MarkerPickTarget::findFrom(viewer), nullptr) << "no target outlives the overlay";
}

TEST_F(ZyvViewerOverlayTest, Pictures)
{
    // The rows go in before make(), since nothing in this test sends the signal that makes the
    // counters count again.
    for (quint64 i = 1; i <= 3; ++i)
        m.add(qs, i, {{"type", 0}, {"status", 1}});
    make();
    overlay->resize(1280, 800);
    // Shown by hand so that the light appears in the first picture; it is hidden after
    // construction.
    f->m_rightLight->show();
    // Opens the forms panel, so the first picture has the bottom region in it.
    f->m_formWaitSign->click();
    saveControlShot(overlay.get(), QStringLiteral("zyvviewer_overlay_panel.png"));
    // The second picture is taken from the same overlay after it has switched to the filter page,
    // which the last check confirms.
    invoke("slotShowFilterWidget");
    saveControlShot(overlay.get(), QStringLiteral("zyvviewer_overlay_filter_page.png"));
    EXPECT_TRUE(overlay->isFilterPageShown());
}

} // namespace
