#include "ViewTestSupport.h"

#include <CCustomNavigateCmd.h>

#include <vgx/CCommandManager.h>
#include <vgx/CScene.h>

namespace {

class CustomNavigateTest : public ViewTest
{
protected:
    CCustomNavigateCmd *start()
    {
        EXPECT_TRUE(view->executeCommand(QStringLiteral("customNavigate"), view, 0));
        return dynamic_cast<CCustomNavigateCmd *>(view->commandManager()->GetActiveCommand());
    }
};

} // namespace

TEST(PlaneRayParameter, Cases)
{
    struct Case
    {
        vgx::CVec3f p, n, o, d;
        bool ok;
        float t;
    };
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, true, 5},       // straight on
        {{0, 0, 5}, {0, 0, 1}, {0, 0, 0}, {0, 0, 2}, true, 2.5f},    // in units of d
        {{0, 0, 0}, {0, 0, 1}, {1, 2, 0}, {1, 0, 0}, true, 0},       // the origin on the plane
        {{0, 0, 5}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, false, 0},      // parallel
    };
    for (const Case &c : cases) {
        float t = -1;
        EXPECT_EQ(CCustomNavigateCmd::planeRayParameter(c.p, c.n, c.o, c.d, t), c.ok);
        if (c.ok) {
            EXPECT_FLOAT_EQ(t, c.t);
        }
    }
}

TEST_F(CustomNavigateTest, HomePivotIsTheSceneCentreAndEscPutsItBack)
{
    addElement(1, {2, -1, -1}, {4, 1, 1});
    view->sceneViewer()->Options().SetAutoPickPivotPoint(false);
    view->sceneViewer()->Options().SetAutoAjustingRotateCenter(true);
    CCustomNavigateCmd *nav = start();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->homePivot(), vgx::CVec3f(3, 0, 0));

    // A press on the model moves the home pivot to the picked point.
    const vgx::CVec3f picked(2.5f, -1, 0.5f);
    const QPoint p = at(picked);
    const float distance = (camera()->Position() - picked).Length();
    drag(p, p + QPoint(30, 0));
    EXPECT_NEAR(nav->homePivot().y, -1, 1e-3);
    EXPECT_NEAR((camera()->Position() - picked).Length(), distance, distance * 1e-3f);
    EXPECT_EQ(activeName(), L"customNavigate"); // navigation never ends the command
    key(Qt::Key_Escape);
    EXPECT_EQ(nav->homePivot(), vgx::CVec3f(3, 0, 0));
}

TEST_F(CustomNavigateTest, RightButtonNeverDragsAndEmptySceneDoesNotZoom)
{
    CCustomNavigateCmd *nav = start();
    ASSERT_NE(nav, nullptr);
    const vgx::CVec3f eye = camera()->Position(), dir = camera()->Direction();
    drag(QPoint(50, 50), QPoint(120, 90), Qt::RightButton);
    wheel(QPoint(100, 100), 360);
    EXPECT_EQ(camera()->Position(), eye);
    EXPECT_EQ(camera()->Direction(), dir);
    // Orbiting still works without a scene box.
    drag(QPoint(50, 50), QPoint(120, 50));
    EXPECT_NE(camera()->Direction(), dir);
}

TEST_F(CustomNavigateTest, HorizontalAndTiedDragsTurnAboutTheirAxes)
{
    addElement(1, {-1, -1, -1}, {1, 1, 1});
    view->sceneViewer()->Options().SetFreeRotatingInNav(true);
    view->sceneViewer()->Options().SetAutoPickPivotPoint(false);
    view->sceneViewer()->Options().SetAutoAjustingRotateCenter(false);
    start();
    // The camera looks along +Y at the origin; a turn about (0,1,0) keeps
    // the view direction, one about (1,0,0) tilts it.
    const vgx::CVec3f dir = camera()->Direction();
    drag(QPoint(100, 100), QPoint(140, 100));
    EXPECT_NEAR(camera()->Direction().y, dir.y, 1e-4);
    drag(QPoint(100, 100), QPoint(120, 120)); // |dx| = |dy| counts as vertical
    EXPECT_GT(std::fabs(camera()->Direction().z - dir.z), 0.01f);
}

TEST_F(CustomNavigateTest, PanWithNothingUnderTheCursorMovesAlongTheThreeQuarterPlane)
{
    start();
    // Shift + left pans.
    const vgx::CVec3f eye = camera()->Position();
    drag(QPoint(100, 100), QPoint(140, 100), Qt::LeftButton, Qt::ShiftModifier);
    const vgx::CVec3f moved = camera()->Position() - eye;
    EXPECT_LT(moved.x, 0); // the scene follows the cursor to the right
    EXPECT_NEAR(moved.y, 0, 1e-3);
    EXPECT_NEAR(moved.z, 0, 1e-3);
}
