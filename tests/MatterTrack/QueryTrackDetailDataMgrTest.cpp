// The data side of the detail query: the view settings and the procedure
// cells they give, column counts, member names and the detail page address.
#include "ProjectFixture.h"

#include <Global.h>
#include <MatterViewSetting.h>
#include <MirelProject.h>
#include <QueryTrackDetailDataMgr.h>
#include <TestPaths.h>
#include <TrackingData.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QUrlQuery>

class QueryTrackDetailDataMgrTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("query"));
    }
    void TearDown() override
    {
        QueryTrackDetailDataMgr::setUrlOpener({});
        ProjectFixture::TearDown();
    }
    // Runs the dialog and lets the action end it once it is shown.
    static bool run(QueryTrackDetailDataMgr &mgr, MatterViewSetting &dlg, const std::function<void()> &action)
    {
        QTimer::singleShot(0, &dlg, action);
        return mgr.runViewSetting(dlg);
    }
    testsupport::TrackingData data;
};

TEST_F(QueryTrackDetailDataMgrTest, ProcedureCellsFollowTheFlags)
{
    QueryTrackDetailDataMgr mgr;
    const QVTRecord p = data.addCraft(QStringLiteral("放样"), QStringLiteral("Procedure"));
    const QString id = QString::number(p.id64());
    const QString plan = QStringLiteral("'计划完成时间:\\n' + IIF(DataIsNull(_%1_plan_end_date), '', "
                                        "FormatDatetime('yyyy-MM-dd', _%1_plan_end_date)+'\\n')").arg(id);
    const QString real = QStringLiteral("'实际完成时间:\\n' + IIF(DataIsNull(_%1_real_end_date), '', "
                                        "FormatDatetime('yyyy-MM-dd', _%1_real_end_date)+'\\n')").arg(id);
    const QString tracker = QStringLiteral("'跟踪人:\\n'+ _%1_tracker").arg(id);
    struct Case
    {
        bool plan, real, tracker;
        QString expr;
    };
    const QList<Case> cases = {
        {true, true, true, plan + QLatin1Char('+') + real + QLatin1Char('+') + tracker},
        {false, true, true, real + QLatin1Char('+') + tracker},
        {true, false, false, plan},
        {false, false, true, tracker},
        {false, false, false, QStringLiteral("''")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr.left(20).toStdString());
        mgr.showPlanFinish = c.plan;
        mgr.showRealFinish = c.real;
        mgr.showTracker = c.tracker;
        EXPECT_EQ(mgr.procedureDisplayExpr(p), c.expr);
    }
}

TEST_F(QueryTrackDetailDataMgrTest, ViewSettingsChangeTheFlagsOnlyOnOk)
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

TEST_F(QueryTrackDetailDataMgrTest, ColumnCountWalksStagesAndExpandColumns)
{
    const QVTRecord item = data.addCraft(QStringLiteral("桩基跟踪"), QStringLiteral("TrackItem"));
    EXPECT_EQ(QueryTrackDetailDataMgr::craftColumnCount(item), 6);
    data.addCraft(QStringLiteral("放样"), QStringLiteral("Procedure"), item.id64(), 1);
    const quint64 stage = data.addCraft(QStringLiteral("施工"), QStringLiteral("Stage"), item.id64(), 2).id64();
    const quint64 p = data.addCraft(QStringLiteral("钻孔"), QStringLiteral("Procedure"), stage, 1).id64();
    data.addCraft(QStringLiteral("灌注"), QStringLiteral("Procedure"), stage, 2);
    data.addCraft(QStringLiteral("空阶段"), QStringLiteral("Stage"), item.id64(), 3);
    data.addCraft(QStringLiteral("子项"), QStringLiteral("Procedure"), p, 1); // not walked
    data.addExpandColumn(item.id64(), QStringLiteral("名称1"), 1);
    data.addExpandColumn(item.id64(), QStringLiteral("名称2"), 2);
    EXPECT_EQ(QueryTrackDetailDataMgr::craftColumnCount(item), 6 + 2 + 3);
    EXPECT_EQ(QueryTrackDetailDataMgr::craftColumnCount(QVTRecord()), 0);
}

TEST_F(QueryTrackDetailDataMgrTest, MemberNamesSkipUnknownAndEmptyParts)
{
    data.addMember(QStringLiteral("张三"), QStringLiteral("u1"));
    data.addMember(QStringLiteral("李四"), QStringLiteral("u2"));
    struct Case
    {
        QString ids, names;
    };
    const QList<Case> cases = {
        {QString(), QString()},
        {QStringLiteral("u2,u1"), QStringLiteral("李四,张三")},
        {QStringLiteral("u1,,x,u2,"), QStringLiteral("张三,李四")},
        {QStringLiteral("x' or '1'='1"), QString()},
        {QStringLiteral(","), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ids.toStdString());
        EXPECT_EQ(QueryTrackDetailDataMgr::memberNames(c.ids), c.names);
        EXPECT_EQ(QueryTrackDetailDataMgr::memberNameList(c.ids).join(QLatin1Char(',')), c.names);
    }
}

TEST_F(QueryTrackDetailDataMgrTest, DetailPageAddressEncodesItsValues)
{
    const QUrl url = QueryTrackDetailDataMgr::detailPageUrl(
        QStringLiteral("https://cloud.example.test/api/mirel-collaboration-service/v4/"), QStringLiteral("42"), 7,
        QStringLiteral("Bearer a+b/c=&x=1 #"), QStringLiteral("t&1"));
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), QStringLiteral("cloud.example.test"));
    EXPECT_EQ(url.path(), QStringLiteral("/mirel/embed-page/task_track_detail/index.html"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("projectId"), QUrl::FullyDecoded), QStringLiteral("42"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("detailId"), QUrl::FullyDecoded), QStringLiteral("7"));
    // the token is one value, without its prefix, and adds no item of its own
    EXPECT_EQ(query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded), QStringLiteral("a+b/c=&x=1 #"));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("x")));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("tenantId"), QUrl::FullyDecoded), QStringLiteral("t&1"));

    for (const char *bad : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "https://"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(QueryTrackDetailDataMgr::detailPageUrl(QLatin1String(bad), QStringLiteral("1"), 1,
                                                           QStringLiteral("t"), QStringLiteral("1"))
                        .isEmpty());
    }
}

TEST_F(QueryTrackDetailDataMgrTest, TheOpenerGetsOneHttpsArgumentAndTheTokenIsNotLogged)
{
    Global::instance()->token = QStringLiteral("Bearer secret-token");
    Global::instance()->tenantID = QStringLiteral("9");
    QStringList calls;
    QueryTrackDetailDataMgr::setUrlOpener([&](const QString &program, const QStringList &args) {
        calls.append(program);
        calls.append(args);
        return true;
    });
    QStringList logged;
    static QStringList *sink = nullptr;
    sink = &logged;
    const QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        sink->append(m);
    });
    QueryTrackDetailDataMgr mgr;
    QPushButton button;
    button.setProperty("ID", QVariant::fromValue<quint64>(12));
    EXPECT_TRUE(mgr.showDetail(12, QStringLiteral("https://cloud.example.test/api/mirel-collaboration-service/v4/")));
    EXPECT_FALSE(mgr.showDetail(12, QStringLiteral("file:///tmp/x")));
    qInstallMessageHandler(old);
    ASSERT_EQ(calls.size(), 2);
    const QUrl url(calls[1]);
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("access_token")), QStringLiteral("secret-token"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("detailId")), QStringLiteral("12"));
    EXPECT_EQ(Global::instance()->token, QStringLiteral("Bearer secret-token"));
    for (const QString &m : logged)
        EXPECT_FALSE(m.contains(QStringLiteral("secret-token"))) << m.toStdString();
}

TEST_F(QueryTrackDetailDataMgrTest, Screenshot)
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
