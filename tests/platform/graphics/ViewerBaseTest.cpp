/*
 * Drives a shown ViewerBase with synthetic mouse, key and wheel events and checks the selection,
 * the active command, the camera and the tool bars. The fixture looks at two boxes from the front;
 * its helpers turn world points into widget positions and send press, move and release in the
 * order a user would. Events are handled before the sending call returns, so results can be read
 * at once. Navigation tools are started by name, and Esc, a right click or stopCurrentCommand
 * brings the Select command back. The last test ties a separate page tool bar to a viewer and
 * breaks the tie from both ends.
 */
#include "BoxNodes.h"
#include "EdoNode.h"
#include "SelectCommand.h"
#include "SelectionSet.h"
#include "ViewerBase.h"
#include "ViewerMenuLock.h"
#include "ViewerToolBar.h"

#include <vgx/CCamera.h>
#include <vgx/CImage.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CScene.h>
#include <vgx/CVisualNode.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTest>
#include <QImage>
#include <QHash>
#include <QToolBar>
#include <QLayout>
#include <QSet>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using testscene::boxNode;

// Builds an element without an Edo; the id in the tag is the key under which the selection reports
// it. The caller has to take the new node into a reference pointer.
EdoNode *element(quint64 id, vgx::CVec3f lo, vgx::CVec3f hi)
{
    auto *e = new EdoNode;
    e->Tag().SetObjID(id);
    e->AddChild(boxNode(lo, hi));
    return e;
}

// Element 1 spans x -3 to -1 and element 2 x 1 to 3, so a click can meet one alone. Their front
// faces lie at y = -1, 14 units from the camera. The view is 200 by 200 because tests use fixed
// positions such as (198, 198).
class ViewerBaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The lock is static and outlives a test, so a value left by an earlier one could swallow
        // a right click here.
        ViewerMenuLock::m_lock = 0;
        view.resize(200, 200);
        a = element(1, {-3, -1, -1}, {-1, 1, 1});
        b = element(2, {1, -1, -1}, {3, 1, 1});
        view.viewer()->Scene()->GetRootNode()->AddChild(a.get());
        view.viewer()->Scene()->GetRootNode()->AddChild(b.get());
        camera()->LookAt({0, -15, 0}, {0, 0, 0}, {0, 0, 1});
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(50);
    }
    vgx::CCamera *camera() { return view.viewer()->GetCamera(); }
    // Widget position of a world point.
    QPoint at(vgx::CVec3f p)
    {
        // WorldToScreen works in device pixels and mouse events in widget units: at a ratio of 2,
        // x 150 becomes 75. The cut to int loses up to a pixel, hence the tolerance of 1 where
        // tests compare positions.
        const vgx::CVec3f s = view.viewer()->WorldToScreen(p);
        const qreal r = view.devicePixelRatioF();
        return QPoint(int(s.x / r), int(s.y / r));
    }
    // button is the one that changed and held those down after the event, as in Qt: a press names
    // its button in both, a move only in held, a release only in button.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(pos), view.mapToGlobal(pos), button, held, mods);
        QApplication::sendEvent(&view, &e);
    }
    void click(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, pos, button, button, mods);
        mouse(QEvent::MouseButtonRelease, pos, button, Qt::NoButton, mods);
    }
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, from, button, button, mods);
        // Four equal moves, the last one at the end point: a drag of 40 to the right reports 10,
        // 20, 30 and 40.
        for (int i = 1; i <= 4; ++i)
            mouse(QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton, button, mods);
        mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton, mods);
    }
    QList<quint64> selected()
    {
        QList<quint64> ids = view.getSelectionSet()->GetAllSelectedNodes().keys();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    ViewerBase view;
    vgx::CRefPtr<EdoNode> a, b;
};

TEST_F(ViewerBaseTest, DefaultSelectCommandRunsAtStart)
{
    EXPECT_TRUE(view.commandManager()->IsCommandActive(L"Select"));
    EXPECT_EQ(view.viewer()->CommandManager(), view.commandManager());
}

TEST_F(ViewerBaseTest, ClickSelectsCtrlAddsShiftRemovesEmptySpaceKeeps)
{
    int emitted = 0;
    QObject::connect(&view, &ViewerBase::sigSelectNodes, [&](QHash<quint64, EdoNode *> &) { ++emitted; });
    const QPoint pa = at({-2, -1, 0}), pb = at({2, -1, 0});

    struct Step
    {
        QPoint pos;
        Qt::KeyboardModifiers mods;
        QList<quint64> expected;
    };
    // The steps build on one another, since the selection carries over: 1, then 2 alone, then
    // both, then 1 without 2. The last click, near the corner, hits nothing and leaves 1 selected.
    const Step steps[] = {{pa, Qt::NoModifier, {1}},
                          {pb, Qt::NoModifier, {2}},
                          {pa, Qt::ControlModifier, {1, 2}},
                          {pb, Qt::ShiftModifier, {1}},
                          {QPoint(3, 3), Qt::NoModifier, {1}}};
    for (const Step &s : steps) {
        click(s.pos, s.mods);
        EXPECT_EQ(selected(), s.expected) << "click at " << s.pos.x() << "," << s.pos.y();
    }
    EXPECT_EQ(emitted, 4); // the click into empty space picks nothing

    // The selection look is laid over the element and taken off again.
    ASSERT_NE(a->GetNodeStateSet(), nullptr);
    EXPECT_EQ(a->GetNodeStateSet()->GetDiffuse(), vgx::CColor(0, 0, 255, 100));
    EXPECT_EQ(b->GetNodeStateSet(), nullptr);
}

TEST_F(ViewerBaseTest, RectangleDragSelectsWhatIsInsideAndEscClears)
{
    drag(QPoint(2, 2), QPoint(198, 198));
    EXPECT_EQ(selected(), (QList<quint64>{1, 2}));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(a->GetNodeStateSet(), nullptr);
}

TEST_F(ViewerBaseTest, RectangleIsDrawnWhileDraggingOnly)
{
    auto *select = dynamic_cast<SelectCommand *>(view.commandManager()->GetActiveCommand());
    ASSERT_TRUE(select);
    const QPoint from(20, 30), to(150, 120);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The band may not exist before the first drag, so null counts as not drawn.
    EXPECT_TRUE(!select->rubberBand() || !select->rubberBand()->isVisible()) << "a press alone draws nothing";
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(select->rubberBand());
    EXPECT_TRUE(select->rubberBand()->isVisible());
    // A QRect built from two points includes both corners: 20 to 150 and 30 to 120 give 131 by 91.
    EXPECT_EQ(select->rubberBand()->geometry(), QRect(from, to));
    // Dragged back up and left: the rectangle still spans both corners.
    mouse(QEvent::MouseMove, QPoint(5, 10), Qt::NoButton, Qt::LeftButton);
    // The corners change roles: the cursor is now top left and the start point bottom right, which
    // gives 16 by 21 rather than a negative size.
    EXPECT_EQ(select->rubberBand()->geometry(), QRect(QPoint(5, 10), from));
    mouse(QEvent::MouseButtonRelease, QPoint(5, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(select->rubberBand()->isVisible());
    // Esc during a drag takes it away too.
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(select->rubberBand()->isVisible());
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(select->rubberBand()->isVisible());
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

namespace {

// Colour of a picture: the commonest pixel; its text: the pixel (seen at
// least three times) that differs most from it in grey.
void backgroundAndContrast(const QImage &img, QRgb &background, int &contrast)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++counts[img.pixel(x, y)];
    background = 0;
    // value() gives 0 for a colour that was not counted and, unlike the index operator, adds
    // nothing, so the hash can be read while it is walked. The start value 0 need not occur in the
    // picture; the first colour met then replaces it.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    contrast = 0;
    // The sign is dropped, so light on dark and dark on light count alike: grey 230 on 40 gives
    // 190.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= 3)
            contrast = std::max(contrast, std::abs(qGray(it.key()) - qGray(background)));
}

} // namespace

TEST_F(ViewerBaseTest, TheViewBarsTextStandsOutFromItsBar)
{
    view.initToobar(0);
    QToolBar *bar = view.toolBar();
    ASSERT_TRUE(bar);
    bar->show();
    QApplication::processEvents();
    QRgb background = 0;
    int contrast = 0;
    backgroundAndContrast(bar->grab().toImage(), background, contrast);
    EXPECT_GE(contrast, 120);
    EXPECT_LT(qGray(background), 110) << "a dark bar over the picture";

    // Each button under the pointer stays dark with light text.
    for (QAction *action : bar->actions()) {
        QWidget *button = bar->widgetForAction(action);
        ASSERT_TRUE(button) << action->text().toStdString();
        SCOPED_TRACE(action->text().toStdString());
        // No real pointer is over the button, so the attribute and the Enter event are both
        // supplied by hand. They are taken back at the end of the round, so that the next button
        // is judged alone.
        button->setAttribute(Qt::WA_UnderMouse, true);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(button, &enter);
        button->update();
        QApplication::processEvents();
        backgroundAndContrast(button->grab().toImage(), background, contrast);
        EXPECT_GE(contrast, 120);
        EXPECT_LT(qGray(background), 140);
        QEvent leave(QEvent::Leave);
        button->setAttribute(Qt::WA_UnderMouse, false);
        QApplication::sendEvent(button, &leave);
    }
}

TEST_F(ViewerBaseTest, RightClickOpensTheMenuUnlessLocked)
{
    auto *action = new QAction(QStringLiteral("属性"), &view);
    view.addAction(action);

    // A lock of 2 swallows one right click and falls to 0 by itself. A lock of 1 swallows it as
    // well, and the test sets 0 by hand before the click that has to open the menu.
    ViewerMenuLock::m_lock = 2;
    click(QPoint(100, 100), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(ViewerMenuLock::m_lock, 0); // shut once only

    ViewerMenuLock::m_lock = 1;
    click(QPoint(100, 100), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ViewerMenuLock::m_lock = 0;

    click(QPoint(100, 100), Qt::NoModifier, Qt::RightButton);
    // The click has already returned while the menu is open, so the menu must not run a loop that
    // waits for a choice. It is closed below because an open popup takes the mouse and key input.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().contains(action));
    menu->close();
}

TEST_F(ViewerBaseTest, RotateToolOrbitsAboutThePickedPointAndEscReturnsToSelect)
{
    ASSERT_TRUE(view.executeCommand("Mirel_Rotate"));
    const vgx::CVec3f pivot(-2, -1, 0); // front face of element 1
    // An orbit keeps the distance to the pivot: from (0, -15, 0) to (-2, -1, 0) it is the root of
    // 200, about 14.14, and may differ by 0.014. The direction is checked too, as a camera
    // standing still would also keep its distance.
    const float before = (camera()->Position() - pivot).Length();
    const vgx::CVec3f dirBefore = camera()->Direction();
    drag(at(pivot), at(pivot) + QPoint(40, 0));
    EXPECT_NEAR((camera()->Position() - pivot).Length(), before, 1e-3f * before);
    EXPECT_GT((camera()->Direction() - dirBefore).Length(), 0.05f);
    EXPECT_TRUE(selected().isEmpty()); // navigation selects nothing
    EXPECT_TRUE(view.commandManager()->IsCommandActive(L"Mirel_Rotate"));

    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(view.commandManager()->IsCommandActive(L"Select"));
}

TEST_F(ViewerBaseTest, PivotMarkerShowsOnlyWhileOrbiting)
{
    const struct {
        const char *tool;
        bool shownWhileDragging;
    } cases[] = {{"Mirel_Rotate", true}, {"Mirel_Pan", false}};
    const vgx::CViewerOptions &options = view.viewer()->Options();
    for (const auto &c : cases) {
        ASSERT_TRUE(view.executeCommand(c.tool));
        // Worked out anew for each tool, as the rotation before has moved the camera and with it
        // the place of the point on screen.
        const QPoint from = at({-2, -1, 0});
        EXPECT_FALSE(options.IsAnchorSphereShown()) << c.tool;
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, from + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(options.IsAnchorSphereShown(), c.shownWhileDragging) << c.tool;
        if (c.shownWhileDragging) {
            EXPECT_LT((options.GetAnchorSpherePosition() - vgx::CVec3f(-2, -1, 0)).Length(), 0.05f);
        }
        mouse(QEvent::MouseButtonRelease, from + QPoint(10, 0), Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(options.IsAnchorSphereShown()) << c.tool;
        QTest::keyClick(&view, Qt::Key_Escape);
    }
}

TEST_F(ViewerBaseTest, PanToolKeepsThePointUnderTheCursor)
{
    ASSERT_TRUE(view.executeCommand("Mirel_Pan"));
    const vgx::CVec3f grabbed(2, -1, 0);
    const vgx::CVec3f dirBefore = camera()->Direction();
    const QPoint from = at(grabbed), to = from + QPoint(-30, 20);
    drag(from, to);
    EXPECT_LT((camera()->Direction() - dirBefore).Length(), 1e-5f);
    // Projected with the moved camera, the grabbed point should lie where the cursor let go. The
    // unchanged direction above shows that the camera was shifted, not turned.
    const QPoint now = at(grabbed);
    EXPECT_LE(std::abs(now.x() - to.x()), 1);
    EXPECT_LE(std::abs(now.y() - to.y()), 1);
    // A right click finishes the tool.
    click(QPoint(100, 100), Qt::NoModifier, Qt::RightButton);
    EXPECT_TRUE(view.commandManager()->IsCommandActive(L"Select"));
}

TEST_F(ViewerBaseTest, WheelZoomsTowardsThePointUnderTheCursor)
{
    ASSERT_TRUE(view.executeCommand("Mirel_Rotate"));
    const vgx::CVec3f target(-2, -1, 0);
    const float before = (camera()->Position() - target).Length();
    const QPoint p = at(target);
    // 120 is one notch of a common wheel in Qt's units. It cuts the distance to the point to nine
    // tenths, here from 14.14 to about 12.73.
    QWheelEvent e(QPointF(p), QPointF(view.mapToGlobal(p)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &e);
    EXPECT_NEAR((camera()->Position() - target).Length(), before * 0.9f, 0.02f * before);
    const QPoint still = at(target);
    EXPECT_LE(std::abs(still.x() - p.x()), 1);
    EXPECT_LE(std::abs(still.y() - p.y()), 1);
}

TEST_F(ViewerBaseTest, WheelInAnOrthographicViewScalesTheHeightKeepingThePoint)
{
    // Without perspective, moving closer changes no sizes, so the zoom has to act on the view
    // height: 10 / 0.9 is about 11.11. The target lies off the centre, where a zoom about the
    // middle would shift it.
    camera()->SetType(vgx::CCamera::ORTHOGRAPHIC);
    camera()->SetOrthoHeight(10);
    ASSERT_TRUE(view.executeCommand("Mirel_Rotate"));
    const vgx::CVec3f target(2, -1, 0.5f);
    const QPoint p = at(target);
    QWheelEvent e(QPointF(p), QPointF(view.mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &e);
    EXPECT_NEAR(camera()->GetOrthoHeight(), 10 / 0.9f, 1e-3f); // a notch towards the user zooms out
    const QPoint still = at(target);
    EXPECT_LE(std::abs(still.x() - p.x()), 1);
    EXPECT_LE(std::abs(still.y() - p.y()), 1);
}

TEST_F(ViewerBaseTest, StopCurrentCommandGoesBackToSelect)
{
    view.stopCurrentCommand(2); // Select itself keeps running
    EXPECT_TRUE(view.commandManager()->IsCommandActive(L"Select"));
    ASSERT_TRUE(view.executeCommand("Mirel_Pan"));
    view.stopCurrentCommand(2);
    EXPECT_TRUE(view.commandManager()->IsCommandActive(L"Select"));
}

TEST_F(ViewerBaseTest, OffscreenBufferHasTheAskedSize)
{
    vgx::CRefPtr<vgx::CImage> image(view.createOffscreenBuffer(64, 48));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 64);
    EXPECT_EQ(image->Height(), 48);
    // Three bytes a pixel and no padding at the row ends, 9216 bytes in all.
    EXPECT_EQ(image->ByteCount(), size_t(64 * 48 * 3));
}

} // namespace

namespace {

// Finds a button by its label and gives null when there is none, so a label should be asserted
// before its button is clicked.
QToolButton *toolButton(ViewerToolBar &bar, const QString &text)
{
    for (QToolButton *b : bar.buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

TEST_F(ViewerBaseTest, PageToolBarDrivesTheActiveViewerOnly)
{
    ViewerToolBar bar;
    ASSERT_TRUE(toolButton(bar, QStringLiteral("俯视")));
    view.initToobar();
    ASSERT_TRUE(view.toolBar());
    EXPECT_EQ(bar.buttons().size(), view.toolBar()->actions().size()) << "the same tools as the viewer's own bar";
    // No viewer: a click does nothing.
    const vgx::CVec3f before = camera()->Direction();
    toolButton(bar, QStringLiteral("俯视"))->click();
    EXPECT_LT((camera()->Direction() - before).Length(), 1e-5f);

    bar.setActiveViewer(&view);
    // The link has two directions, each set on its own: the bar learns which viewer to drive, and
    // the viewer which bar it has.
    view.setToobar(&bar);
    EXPECT_EQ(view.pageToolBar(), &bar);
    toolButton(bar, QStringLiteral("俯视"))->click();
    // From the front the direction is (0, 1, 0) and from above (0, 0, -1), a difference of about
    // 1.41.
    EXPECT_GT((camera()->Direction() - before).Length(), 0.5f) << "looks down now";

    // A viewer that is gone is not reached.
    {
        auto *other = new ViewerBase;
        bar.setActiveViewer(other);
        // The bar has to notice the deletion by itself, since nothing resets its viewer before the
        // next click.
        delete other;
    }
    EXPECT_EQ(bar.activeViewer(), nullptr);
    toolButton(bar, QStringLiteral("前视"))->click();

    // The overlay edits this style sheet: both texts are there to replace.
    EXPECT_TRUE(bar.styleSheet().contains(QStringLiteral("border:1px;")));
    EXPECT_TRUE(bar.styleSheet().contains(QStringLiteral("background-color: rgba(0, 0, 0, 190);")));
    // The buttons one under another, then side by side, then in two lines
    // where one is too wide for the bar; in a shown window, where a resize
    // reaches the bar at once.
    {
        QWidget window;
        bar.setParent(&window);
        window.show();
        // Counts distinct x and y positions: one column of n buttons gives (1, n), one row (n, 1).
        // activate() applies the layout at once instead of waiting for an event.
        const auto laidOut = [&bar](const QSize &size) {
            bar.resize(size);
            bar.layout()->activate();
            QSet<int> xs, ys;
            for (QToolButton *b : bar.buttons()) {
                xs << b->x();
                ys << b->y();
            }
            return std::make_pair(xs.size(), ys.size());
        };
        const int count = int(bar.buttons().size());
        bar.setDirection(Qt::Vertical);
        EXPECT_EQ(bar.direction(), Qt::Vertical);
        EXPECT_EQ(laidOut(bar.sizeHint()), std::make_pair(1, count));
        bar.setDirection(Qt::Horizontal);
        EXPECT_EQ(laidOut(bar.sizeHint()), std::make_pair(count, 1));
        // In two lines the longer one sets the number of columns: 7 buttons give 4. The full width
        // afterwards has to bring the single row back.
        EXPECT_EQ(laidOut(bar.minimumSizeHint()), std::make_pair((count + 1) / 2, 2));
        EXPECT_EQ(laidOut(bar.sizeHint()), std::make_pair(count, 1));
        // The bar is a local object that the window would delete as its child, so it is taken out
        // before the window is destroyed.
        bar.setParent(nullptr);
    }
    {
        // The same from the other end: the bar goes first and the viewer has to forget it.
        ViewerToolBar gone;
        view.setToobar(&gone);
    }
    EXPECT_EQ(view.pageToolBar(), nullptr);
}

} // namespace
