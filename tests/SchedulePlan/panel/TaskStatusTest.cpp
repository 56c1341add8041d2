// Task-state statistics: leaf tasks of the construction schedule per state,
// the grid rows and the pie's slices.
#include "Sim4DFixture.h"

#include <Chart.h>
#include <ChartPieSeries.h>
#include <TaskStatus.h>
#include <TestPaths.h>

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QVTRecord.h>
#include <ContextMenuTableView.h>
#include <QVTGridDataSource.h>
#include <QCoreApplication>

using Sim4DModule::TaskStatus;

class TaskStatusTest : public Sim4DFixture
{
protected:
    // A state or parent of 0 leaves its column out of the row rather than storing 0, so a task
    // without a parent is a root.
    QVTRecord task(int type, quint64 state, quint64 parent = 0)
    {
        QVariantMap v{{"schedule_type", type}, {"name", QStringLiteral("t")}};
        if (state)
            v.insert(QStringLiteral("schedule_status_dict_id"), state);
        if (parent)
            v.insert(QStringLiteral("parent_id"), parent);
        return appendRow(table(QStringLiteral("schedule")), v);
    }
    // Flattens the dialog's table to "state=number" strings in row order, so that one list
    // comparison checks the states, their counts and their order. The state column read as text
    // gives the state's name, not its id.
    static QStringList rows(const TaskStatus &dlg)
    {
        QStringList out;
        const QVTTable t = dlg.statusTable();
        for (int i = 0; i < t.recordCount(); ++i) {
            const QVTRecord r = t.records(i);
            out << QStringLiteral("%1=%2").arg(r.asString(QStringLiteral("schedule_status_dict_id"))).arg(r.asInteger(QStringLiteral("number")));
        }
        return out;
    }
};

TEST_F(TaskStatusTest, CountsLeavesOfTheConstructionScheduleOnly)
{
    // The summary is in state 1 as well, but it has children. Only its two leaves in that state
    // count, which gives 2 and not 3.
    const QVTRecord summary = task(0, 1);
    task(0, 1, summary.id64());
    task(0, 1, summary.id64());
    task(0, 5, summary.id64());
    // Production-plan tasks never count, leaves or not.
    task(1, 1);
    task(1, 5);

    TaskStatus dlg;
    EXPECT_EQ(rows(dlg), (QStringList{QStringLiteral("未开始=2"), QStringLiteral("正常完成=1")}));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("任务状态统计"));

    ASSERT_EQ(dlg.chart()->series().size(), 1u);
    auto *pie = dynamic_cast<Qtitan::ChartPieSeries *>(dlg.chart()->series().front());
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->rotation(), 45);
    ASSERT_EQ(pie->count(), 2);
    EXPECT_EQ(pie->point(0)->label(), QStringLiteral("未开始  2"));
    EXPECT_EQ(pie->point(1)->label(), QStringLiteral("正常完成  1"));
    EXPECT_EQ(pie->point(0)->legendText(), QStringLiteral("未开始"));
    EXPECT_DOUBLE_EQ(pie->point(0)->value(), 2.0);
    // Colours from the state dictionary (未开始 12632256, 正常完成 5025616).
    EXPECT_EQ(pie->point(0)->color(), QColor::fromRgb(QRgb(12632256)));
    // QColor::fromRgb ignores the alpha byte, so these plain numbers come out opaque: 5025616 is
    // 0x4CAF50 and 12632256 is 0xC0C0C0.
    EXPECT_EQ(pie->point(1)->color(), QColor::fromRgb(QRgb(5025616)));
    int total = 0;
    for (int i = 0; i < pie->count(); ++i)
        total += int(pie->point(i)->value());
    // The slices add up to the three leaves under the summary, 2 + 1.
    EXPECT_EQ(total, 3);

    dlg.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.grid()->gridSource()->rowNodes().size(), 2u);
    EXPECT_TRUE(dlg.grab().save(testsupport::artifactPath(QStringLiteral("schedule-task-status.png"))));
}

TEST_F(TaskStatusTest, EmptyScheduleGivesNoSlices)
{
    // The only task belongs to the production plan. The table must be empty, yet the chart still
    // holds its one pie series, with no slices.
    task(1, 1);
    TaskStatus dlg;
    EXPECT_EQ(dlg.statusTable().recordCount(), 0);
    ASSERT_EQ(dlg.chart()->series().size(), 1u);
    // The cast to a reference throws std::bad_cast for another kind of series, so no null check is
    // needed here.
    EXPECT_EQ(dynamic_cast<Qtitan::ChartPieSeries &>(*dlg.chart()->series().front()).count(), 0);
}
