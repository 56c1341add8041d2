// The layout of the tracking details grid: columns, title rows and their
// merges, rules, cell formats and widths.
#include "ProjectFixture.h"

#include <TrackDetailLayout.h>
#include <TrackDetailTable.h>
#include <TrackingData.h>

#include <KRVCellFormat.h>
#include <KRVGridRule.h>
#include <MirelProject.h>
#include <QApplication>
#include <QFontDatabase>
#include <QSet>
#include <QVTGridSetting.h>

#include <memory>

// Checks the grid setting built from a loaded working table: which columns appear, how the two
// title rows merge, what the cells display and which rules govern editing. The tests fill the
// project, reset a TrackDetailTable to a plan or to a null record and pass it to createGridSetting
// with font metrics for the widths. Columns run from seven fixed ones over the expand columns to a
// pair per procedure, and the tests address them by these positions. The width formula is tested
// apart, without a project.
class TrackDetailLayoutTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("layout"));
    }
    // buildStandardSet has to run first, as it fills data.planId.
    QVTRecord plan() { return project()->table("matter_track").findByID64(data.planId); }
    QFontMetrics metrics() const { return QFontMetrics(QApplication::font()); }
    testsupport::TrackingData data;
};

// The half is an integer division: 121 / 2 + 30 is 90 and 122 / 2 + 30 is 91, so 122 pixels is the
// first caption above the lower bound, and 200 and 201 both give 130.
TEST(TrackDetailWidth, HalfTheCaptionPlusThirtyButAtLeastNinety)
{
    struct Case { int pixels, width; };
    for (const Case &c : {Case{0, 90}, Case{100, 90}, Case{119, 90}, Case{120, 90}, Case{121, 90}, Case{122, 91},
                          Case{200, 130}, Case{201, 130}})
        EXPECT_EQ(TrackDetailLayout::widthForCaptionPixels(c.pixels), c.width) << c.pixels;
}

TEST_F(TrackDetailLayoutTest, WithoutAPlanOnlyTheFixedColumns)
{
    data.buildStandardSet();
    TrackDetailTable t;
    t.reset(QVTRecord());
    // The caller owns the returned setting, hence the unique_ptr.
    std::unique_ptr<QVTGridSetting> s(TrackDetailLayout::createGridSetting(t, metrics()));
    ASSERT_EQ(s->colCount(), 7);
    EXPECT_EQ(s->titleRowCount(), 2);
    EXPECT_EQ(s->tableSettings(0)->fieldSettings(0)->displayExpr(), "=@RowNo");
    EXPECT_EQ(s->colSettings(0)->displayWidth(), 30);
    // The empty first entry stands for the row-number column, so that list index and column index
    // agree; the loop starts at 1.
    const QStringList fields = {"", "code", "name", "position", "real_no", "floor_name", "segment_name"};
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(s->tableSettings(0)->fieldSettings(i)->editFieldName(), fields[i]);
        EXPECT_EQ(s->tableSettings(0)->fieldSettings(i)->displayExpr(), "=" + fields[i]);
    }
}

TEST_F(TrackDetailLayoutTest, ColumnsMergesRulesAndFormatsOfAPlan)
{
    data.buildStandardSet();
    // Same order_no as 名称2: only the later one gets a column.
    const quint64 twin = data.addExpandColumn(data.itemId, "双", 1, 2).id64();
    TrackDetailTable t;
    t.reset(plan());
    std::unique_ptr<QVTGridSetting> s(TrackDetailLayout::createGridSetting(t, metrics()));
    const int procedures = data.procedureIds.size();
    // With the three procedures of the standard set this is 7 + 3 + 6 = 16 columns.
    ASSERT_EQ(s->colCount(), 7 + 3 + 2 * procedures);
    KRVTableSetting *ts = s->tableSettings(0);
    EXPECT_EQ(ts->refTableName(), "matter_track_detail_tmp");
    EXPECT_EQ(ts->refDatabaseName(), "DB");
    EXPECT_TRUE(ts->isTreeWithMasterView());
    EXPECT_TRUE(s->cellFilling());
    // The twin's field exists in the working table, 名称2's column does not show.
    EXPECT_GE(t.table().tableSchema().fieldSchemas().indexOf(QStringLiteral("E__%1").arg(data.columnIds[1])), 0);
    EXPECT_EQ(ts->fieldSettings(8)->editFieldName(), QStringLiteral("E__%1").arg(twin));
    EXPECT_EQ(ts->fieldSettings(7)->editFieldName(), QStringLiteral("E__%1").arg(data.columnIds[0]));
    EXPECT_EQ(ts->fieldSettings(9)->editFieldName(), QStringLiteral("E__%1").arg(data.columnIds[2]));

    QSet<int> ids;
    for (int c = 1; c < 10; ++c) { // fixed and expand: one cell over both rows
        // Equal ids in both title rows make one tall cell. An id has to lie above the last column
        // index and belong to one column, or neighbouring captions would be joined.
        const int id = s->titleRows(0)->cells(c)->mergeId();
        EXPECT_EQ(s->titleRows(1)->cells(c)->mergeId(), id) << c;
        EXPECT_GT(id, s->colCount() - 1) << c;
        EXPECT_FALSE(ids.contains(id)) << c;
        ids.insert(id);
    }
    EXPECT_EQ(s->titleRows(0)->cells(4)->caption(), "位置编号");
    EXPECT_EQ(ts->fieldSettings(4)->cellFormat()->horzAlignment(), 1);
    EXPECT_EQ(ts->fieldSettings(7)->cellFormat()->horzAlignment(), 1);
    EXPECT_EQ(ts->fieldSettings(1)->cellFormat(), nullptr);

    const QStringList labels = {"放样", "施工-钻孔", "施工-灌注"};
    for (int i = 0; i < procedures; ++i) {
        // The pairs start behind the seven fixed and three expand columns: i = 1 gives column 12
        // for the date and 13 for the trackers.
        const int c = 10 + 2 * i;
        const QString date = QStringLiteral("P__%1").arg(data.procedureIds[i]);
        EXPECT_EQ(s->titleRows(0)->cells(c)->caption(), labels[i]);
        EXPECT_EQ(s->titleRows(0)->cells(c + 1)->caption(), labels[i]);
        EXPECT_EQ(s->titleRows(1)->cells(c)->caption(), "计划完成时间");
        EXPECT_EQ(s->titleRows(1)->cells(c + 1)->caption(), "跟踪人");
        // One id across c and c + 1 puts the pair under a single procedure caption.
        const int id = s->titleRows(0)->cells(c)->mergeId();
        EXPECT_EQ(s->titleRows(0)->cells(c + 1)->mergeId(), id);
        // Second-row cells stand alone (no merge id).
        EXPECT_LT(s->titleRows(1)->cells(c)->mergeId(), 0);
        EXPECT_LT(s->titleRows(1)->cells(c + 1)->mergeId(), 0);
        EXPECT_FALSE(ids.contains(id));
        ids.insert(id);
        // The expression tests for null before it formats, so an unset date stays null. As it is
        // no longer a plain field name, extraData carries that name.
        EXPECT_EQ(ts->fieldSettings(c)->displayExpr(),
                  QStringLiteral("=IIF((%1 is NULL), NULL, FormatDatetime('yyyy-MM-dd', %1))").arg(date));
        EXPECT_EQ(ts->fieldSettings(c)->extraData(), date);
        EXPECT_EQ(ts->fieldSettings(c + 1)->extraData(), QStringLiteral("U__%1").arg(data.procedureIds[i]));
        EXPECT_EQ(s->colSettings(c)->displayWidth(), TrackDetailLayout::columnWidth(labels[i], metrics()));
    }

    // Rules at the front, newest first: the edit forms of the expand columns, then the read-only ones.
    QStringList rules;
    for (int i = 0; i < ts->ruleCount(); ++i) {
        EXPECT_TRUE(ts->rules(i)->enabled());
        rules.append(ts->rules(i)->name() + ":" + QString::number(ts->rules(i)->ruleType()) + ":" + ts->rules(i)->fieldCondition());
    }
    const QString cond = "EditFieldName = '%1'";
    // Adding at the front turns the order round: the edit forms go from column 9 back to 7, the
    // read-only rules from segment_name back to position.
    EXPECT_EQ(rules, (QStringList{"通用编辑方式:18:" + cond.arg(QStringLiteral("E__%1").arg(data.columnIds[2])),
                                  "通用编辑方式:18:" + cond.arg(QStringLiteral("E__%1").arg(twin)),
                                  "通用编辑方式:18:" + cond.arg(QStringLiteral("E__%1").arg(data.columnIds[0])),
                                  "只读:6:" + cond.arg("segment_name"), "只读:6:" + cond.arg("floor_name"),
                                  "只读:6:" + cond.arg("real_no"), "只读:6:" + cond.arg("position")}));
}
