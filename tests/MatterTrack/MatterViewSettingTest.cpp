// The detail view settings dialog over the query's display flags, offscreen,
// with a picture under the test artifacts.
#include "ProjectFixture.h"

#include <MatterViewSetting.h>
#include <QueryTrackDetailActions.h>
#include <QueryTrackDetailDataMgr.h>
#include <TestPaths.h>
#include <TrackingData.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

class MatterViewSettingTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("viewsetting"));
    }
    // Runs the dialog and lets the action end it once it is shown.
    static bool run(QueryTrackDetailDataMgr &mgr, MatterViewSetting &dlg, const std::function<void()> &action)
    {
        QTimer::singleShot(0, &dlg, action);
        return QueryTrackDetailActions(mgr).runViewSetting(dlg);
    }
    testsupport::TrackingData data;
};

TEST_F(MatterViewSettingTest, ViewSettingsChangeTheFlagsOnlyOnOk)
{
    QueryTrackDetailDataMgr mgr;
    MatterViewSetting dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("显示设置"));
    // cancel after unchecking: nothing changes, and the box is on again next time
    EXPECT_FALSE(run(mgr, dlg, [&] {
        dlg.findChild<QCheckBox *>(QStringLiteral("m_pChBoxRealDate"))->setChecked(false);
        dlg.cancelButton()->click();
    }));
    EXPECT_TRUE(mgr.showPlanFinish && mgr.showRealFinish && mgr.showTracker);
    // closing the window acts as cancel
    bool seenOn = false;
    EXPECT_FALSE(run(mgr, dlg, [&] {
        seenOn = dlg.isRealDateShown();
        dlg.setTrackerShown(false);
        dlg.close();
    }));
    EXPECT_TRUE(seenOn);
    EXPECT_TRUE(mgr.showTracker);
    // all three off and OK: the cells show nothing
    EXPECT_TRUE(run(mgr, dlg, [&] {
        dlg.setPlanDateShown(false);
        dlg.setRealDateShown(false);
        dlg.setTrackerShown(false);
        dlg.okButton()->click();
    }));
    EXPECT_FALSE(mgr.showPlanFinish || mgr.showRealFinish || mgr.showTracker);
    EXPECT_EQ(mgr.procedureDisplayExpr(data.addCraft(QStringLiteral("p"), QStringLiteral("Procedure"))),
              QStringLiteral("''"));
}

TEST_F(MatterViewSettingTest, Screenshot)
{
    MatterViewSetting dlg;
    dlg.setPlanDateShown(true);
    dlg.setTrackerShown(true);
    dlg.show();
    QApplication::processEvents();
    const QImage picture = dlg.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(221, 157));
    EXPECT_TRUE(picture.save(testsupport::artifactPath(QStringLiteral("mattertrack-view-setting.png"))));
}
