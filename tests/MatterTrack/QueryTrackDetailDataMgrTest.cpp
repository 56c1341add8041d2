// The data side of the detail query, without widgets: the procedure cells
// the display flags give, column counts, member names, the detail page
// address and the label lines.
#include "ProjectFixture.h"

#include <Global.h>
#include <MirelProject.h>
#include <QueryTrackDetailDataMgr.h>
#include <QVTGridSetting.h>
#include <QvtFields.h>
#include <TestPaths.h>
#include <TrackingData.h>

#include <QUrlQuery>

// Each test runs in a freshly opened project named "query", and `data` puts the rows it needs into
// it. The `data` member is constructed together with the fixture, before SetUp has opened the
// project, so rows are added in the test bodies and not earlier.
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
        // The opener is static and outlives a test. A lambda that captured a test's locals by
        // reference would dangle after it, so an empty one replaces it before the project is torn
        // down.
        QueryTrackDetailDataMgr::setUrlOpener({});
        ProjectFixture::TearDown();
    }
    testsupport::TrackingData data;
};

TEST_F(QueryTrackDetailDataMgrTest, ProcedureCellsFollowTheFlags)
{
    QueryTrackDetailDataMgr mgr;
    const QVTRecord p = data.addCraft(QStringLiteral("放样"), QStringLiteral("Procedure"));
    const QString id = QString::number(p.id64());
    // Both %1 take the procedure id, which gives the field names of the temporary table, such as
    // _7_plan_end_date for id 7. The doubled backslash leaves a backslash and an n in the text, so
    // the line break is left to the expression and is not a real one here.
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
    // The parts keep the order plan, real, tracker, and a '+' stands between two parts only, so
    // switching the first off leaves no leading '+'. With all three off the result is the literal
    // '' and not an empty string, because the grid puts '=' in front of it.
    const QList<Case> cases = {
        {true, true, true, plan + QLatin1Char('+') + real + QLatin1Char('+') + tracker},
        {false, true, true, real + QLatin1Char('+') + tracker},
        {true, false, false, plan},
        {false, false, true, tracker},
        {false, false, false, QStringLiteral("''")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr.left(20).toStdString());
        // The flags are plain public members read at the call, so one manager can serve all the
        // cases in turn.
        mgr.showPlanFinish = c.plan;
        mgr.showRealFinish = c.real;
        mgr.showTracker = c.tracker;
        EXPECT_EQ(mgr.procedureDisplayExpr(p), c.expr);
    }
}

TEST_F(QueryTrackDetailDataMgrTest, ColumnWidthsComeFromTheGivenCaptionMeasure)
{
    const QVTRecord item = data.addCraft(QStringLiteral("桩基跟踪"), QStringLiteral("TrackItem"));
    data.addCraft(QStringLiteral("放样"), QStringLiteral("Procedure"), item.id64(), 1);
    QVTRecordList plans = QVTRecordList::create();
    plans.add(data.addPlan(QStringLiteral("plan"), item.id64()));
    QueryTrackDetailDataMgr mgr;
    // The schema comes first because this call is the one that picks the current item from the
    // plans.
    mgr.buildTableSchema(plans);
    // caption pixels plus 25, at least 80
    mgr.buildGridSetting(plans, [](const QString &caption) { return caption == QStringLiteral("跟踪编号") ? 200 : 10; });
    ASSERT_NE(mgr.gridSetting(), nullptr);
    EXPECT_EQ(mgr.gridSetting()->titleRows(0)->cells(1)->caption(), QStringLiteral("跟踪编号"));
    // Column 0 is the row number, so the captions start at column 1. Its caption measures 200, and
    // 200 + 25 = 225; the next measures 10, and 10 + 25 = 35 is raised to 80.
    EXPECT_EQ(mgr.gridSetting()->colSettings(1)->displayWidth(), 225);
    EXPECT_EQ(mgr.gridSetting()->colSettings(2)->displayWidth(), 80);
    // without a measure every caption gets the least width
    mgr.buildGridSetting(plans);
    EXPECT_EQ(mgr.gridSetting()->colSettings(1)->displayWidth(), 80);
}

TEST_F(QueryTrackDetailDataMgrTest, ColumnCountWalksStagesAndExpandColumns)
{
    const QVTRecord item = data.addCraft(QStringLiteral("桩基跟踪"), QStringLiteral("TrackItem"));
    // An item with nothing under it still has its six fixed columns.
    EXPECT_EQ(QueryTrackDetailDataMgr::craftColumnCount(item), 6);
    data.addCraft(QStringLiteral("放样"), QStringLiteral("Procedure"), item.id64(), 1);
    const quint64 stage = data.addCraft(QStringLiteral("施工"), QStringLiteral("Stage"), item.id64(), 2).id64();
    const quint64 p = data.addCraft(QStringLiteral("钻孔"), QStringLiteral("Procedure"), stage, 1).id64();
    data.addCraft(QStringLiteral("灌注"), QStringLiteral("Procedure"), stage, 2);
    data.addCraft(QStringLiteral("空阶段"), QStringLiteral("Stage"), item.id64(), 3);
    data.addCraft(QStringLiteral("子项"), QStringLiteral("Procedure"), p, 1); // not walked
    data.addExpandColumn(item.id64(), QStringLiteral("名称1"), 1);
    data.addExpandColumn(item.id64(), QStringLiteral("名称2"), 2);
    // Six fixed columns, two expand columns and three procedures: 放样 directly under the item, 钻孔
    // and 灌注 in the stage. A stage adds no column of its own, so the empty one counts for nothing,
    // and the walk stops at a procedure, which leaves out 子项.
    EXPECT_EQ(QueryTrackDetailDataMgr::craftColumnCount(item), 6 + 2 + 3);
    // A null item gives 0, without even the fixed six.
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
    // Names come out in the order of the ids, not in the order the members were added, so "u2,u1"
    // gives 李四 first. Dropped parts leave no stray comma behind. The part with the quotes has to
    // count as a single unknown id; spliced into a quoted filter as it stands, it would read as a
    // condition that holds for every member.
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
        // The list form must skip the same parts as the text form; an empty list joins to an empty
        // string.
        EXPECT_EQ(QueryTrackDetailDataMgr::memberNameList(c.ids).join(QLatin1Char(',')), c.names);
    }
}

TEST_F(QueryTrackDetailDataMgrTest, DetailPageAddressEncodesItsValues)
{
    // Scheme and host are taken from the service address, while its path is replaced by that of
    // the detail page. The token and tenant hold characters with a meaning in a query: left raw,
    // '&' would start a new item x=1, and '#' would start the fragment and cut off what follows.
    const QUrl url = QueryTrackDetailDataMgr::detailPageUrl(
        QStringLiteral("https://cloud.example.test/api/mirel-collaboration-service/v4/"), QStringLiteral("42"), 7,
        QStringLiteral("Bearer a+b/c=&x=1 #"), QStringLiteral("t&1"));
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), QStringLiteral("cloud.example.test"));
    EXPECT_EQ(url.path(), QStringLiteral("/mirel/embed-page/task_track_detail/index.html"));
    const QUrlQuery query(url);
    // Full decoding is asked for so that the values compare equal to the plain texts passed in,
    // whatever was percent-encoded in the address.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("projectId"), QUrl::FullyDecoded), QStringLiteral("42"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("detailId"), QUrl::FullyDecoded), QStringLiteral("7"));
    // the token is one value, without its prefix, and adds no item of its own
    EXPECT_EQ(query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded), QStringLiteral("a+b/c=&x=1 #"));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("x")));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("tenantId"), QUrl::FullyDecoded), QStringLiteral("t&1"));

    // Other schemes, an empty address and an https address without a host all give an empty URL,
    // which a caller can test with isEmpty().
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
    // Program and arguments go into one flat list, so its size shows both how often the opener ran
    // and how many arguments it got.
    QueryTrackDetailDataMgr::setUrlOpener([&](const QString &program, const QStringList &args) {
        calls.append(program);
        calls.append(args);
        return true;
    });
    QStringList logged;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything;
    // this static pointer is its way to the local list.
    static QStringList *sink = nullptr;
    sink = &logged;
    const QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        sink->append(m);
    });
    QueryTrackDetailDataMgr mgr;
    EXPECT_TRUE(mgr.showDetail(12, QStringLiteral("https://cloud.example.test/api/mirel-collaboration-service/v4/")));
    EXPECT_FALSE(mgr.showDetail(12, QStringLiteral("file:///tmp/x")));
    // The former handler goes back before the first ASSERT, which may leave the test early.
    // Otherwise later messages would be written through `sink` into a list that no longer exists.
    qInstallMessageHandler(old);
    // One program plus one argument makes two entries. The refused file address added none, so the
    // opener was not called for it.
    ASSERT_EQ(calls.size(), 2);
    const QUrl url(calls[1]);
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("access_token")), QStringLiteral("secret-token"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("detailId")), QStringLiteral("12"));
    // The prefix is stripped for the address only; the stored token keeps it.
    EXPECT_EQ(Global::instance()->token, QStringLiteral("Bearer secret-token"));
    for (const QString &m : logged)
        EXPECT_FALSE(m.contains(QStringLiteral("secret-token"))) << m.toStdString();
}

TEST_F(QueryTrackDetailDataMgrTest, LabelLinesOfADetail)
{
    QVTTable buildings = testsupport::addTable(MirelProject::instance()->mainModel(), QStringLiteral("building"), [](QVTTable t) {
        testsupport::addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        testsupport::addField(t, qfkData, QStringLiteral("name"), qdtString);
    });
    QVTTable floors = testsupport::addTable(MirelProject::instance()->mainModel(), QStringLiteral("floor"), [](QVTTable t) {
        testsupport::addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        testsupport::addField(t, qfkData, QStringLiteral("building_id"), qdtUInt64);
        testsupport::addField(t, qfkData, QStringLiteral("name"), qdtString);
    });
    QVTRecord b = buildings.newRecord();
    b.setID64(3);
    b.setAsString(QStringLiteral("name"), QStringLiteral("1#楼"));
    buildings.append(b);
    QVTRecord f = floors.newRecord();
    f.setID64(4);
    // The floor line is found in two steps: the detail's floor_id 4 leads to F1, whose building_id
    // 3 leads to 1#楼, which together give "1#楼-F1".
    f.setAsUInt64(QStringLiteral("building_id"), 3);
    f.setAsString(QStringLiteral("name"), QStringLiteral("F1"));
    floors.append(f);

    data.addMember(QStringLiteral("张三"), QStringLiteral("u1"));
    data.addMember(QStringLiteral("李四"), QStringLiteral("u2"));
    const quint64 item = data.addCraft(QStringLiteral("桩基跟踪"), QStringLiteral("TrackItem")).id64();
    const quint64 p1 = data.addCraft(QStringLiteral("放样"), QStringLiteral("Procedure"), item, 1).id64();
    const quint64 p2 = data.addCraft(QStringLiteral("钻孔"), QStringLiteral("Procedure"), item, 2).id64();
    const quint64 column = data.addExpandColumn(item, QStringLiteral("备注"), 1).id64();
    const quint64 plan = data.addPlan(QStringLiteral("跟踪计划1"), item).id64();
    QVTRecord d = data.addComponent(plan, QStringLiteral("桩1"));
    d.setAsString(QStringLiteral("code"), QStringLiteral("ZJ-1"));
    d.setAsString(QStringLiteral("position"), QStringLiteral("A-3"));
    d.setAsUInt64(QStringLiteral("floor_id"), 4);
    d.setAsInteger(QStringLiteral("real_no"), 2);
    // "x" belongs to no member, so the label shows 张三 alone.
    QVTRecord q1 = data.addProcedureRow(d.id64(), p1, QStringLiteral("u1,x"));
    q1.setAsVariant(QStringLiteral("plan_finish_time"), QDateTime(QDate(2020, 3, 1), QTime(9, 0)));
    QVTRecord q2 = data.addProcedureRow(d.id64(), p2, QStringLiteral("u1"));
    q2.setAsVariant(QStringLiteral("real_finish_time"), QDateTime(QDate(2020, 3, 5), QTime(16, 0)));
    // This row has both a planned user, u1, and a real one, u2. As it is finished, its label line
    // changes to 实际跟踪人 and names u2.
    q2.setAsString(QStringLiteral("real_track_user"), QStringLiteral("u2"));
    data.addExpandValue(d.id64(), column, QStringLiteral("急"));

    QVector<QPair<QString, QString>> lines;
    ASSERT_TRUE(QueryTrackDetailDataMgr::labelLines(d.id64(), lines));
    // The order counts: the fixed lines, three lines for each procedure in craft order, then the
    // expand columns, which in the grid stand before the procedures. Times are cut to the date,
    // and a missing time keeps its line with an empty value.
    const QVector<QPair<QString, QString>> expected = {
        {QStringLiteral("楼层"), QStringLiteral("1#楼-F1")},
        {QStringLiteral("跟踪名称"), QStringLiteral("桩1")},
        {QStringLiteral("跟踪编号"), QStringLiteral("ZJ-1")},
        {QStringLiteral("位置"), QStringLiteral("A-3")},
        {QStringLiteral("位置编号"), QStringLiteral("2")},
        {QStringLiteral("放样-跟踪人"), QStringLiteral("张三")},
        {QStringLiteral("放样-计划完成时间"), QStringLiteral("2020-03-01")},
        {QStringLiteral("放样-实际完成时间"), QString()},
        {QStringLiteral("钻孔-实际跟踪人"), QStringLiteral("李四")},
        {QStringLiteral("钻孔-计划完成时间"), QString()},
        {QStringLiteral("钻孔-实际完成时间"), QStringLiteral("2020-03-05")},
        {QStringLiteral("备注"), QStringLiteral("急")},
    };
    EXPECT_EQ(lines, expected);

    // without a floor there is no floor line; a detail gone from the project gives false
    d.setAsUInt64(QStringLiteral("floor_id"), 99);
    // Floor 99 has no row, so the line is left out instead of being shown empty, and the name
    // moves to the front. Clearing first makes sure that first() comes from this call.
    lines.clear();
    ASSERT_TRUE(QueryTrackDetailDataMgr::labelLines(d.id64(), lines));
    EXPECT_EQ(lines.first().first, QStringLiteral("跟踪名称"));
    lines.clear();
    // The shifted id matches no detail; the call must fail without leaving half-built lines in the
    // list.
    EXPECT_FALSE(QueryTrackDetailDataMgr::labelLines(d.id64() + 1000, lines));
    EXPECT_TRUE(lines.isEmpty());
}
