// The schedule panel on a plan of the sample building: a tj3 plan of its
// storeys imported, each storey's structure related to the storey's
// elements; the panel shows the plan, filters it at simulated dates and
// counts the tasks by state.
#include "ImportFixture.h"
#include "SampleBuildingFixture.h"

#include <ContextMenuTableView.h>
#include <CurrentSchedulePlan.h>
#include <EdoManager.h>
#include <MSProjectImporter.h>
#include <MirelEdoManager.h>
#include <QVTCustomRowNode.h>
#include <QVTGridDataSource.h>
#include <QVTRecordList.h>
#include <RelationSets.h>
#include <SchedulePlan.h>
#include <ScheduleRollUp.h>
#include <TaskRelationWriter.h>
#include <TaskStatus.h>
#include <TestPaths.h>
#include <WindowShots.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class SamplePanelTest : public SampleBuildingFixture
{
protected:
    void SetUp() override
    {
        SampleBuildingFixture::SetUp();
        installProjectBridge(programFolder());
    }
    void TearDown() override
    {
        CurrentSchedulePlan::destory();
        SampleBuildingFixture::TearDown();
    }
    QVTRecord named(const QString &name, const QString &parent = QString())
    {
        const QVTTable schedule = table(QStringLiteral("schedule"));
        if (parent.isEmpty())
            return schedule.locateEx(QStringLiteral("(schedule_type=0) and (name='%1')").arg(name));
        const QVTRecord p = named(parent);
        return schedule.locateEx(QStringLiteral("(parent_id=%1) and (name='%2')").arg(p.id64()).arg(name));
    }
    // "storey/task" of the rows the panel's grid shows.
    QStringList shown(SchedulePlan &panel)
    {
        QCoreApplication::processEvents();
        const QVTTable schedule = table(QStringLiteral("schedule"));
        QStringList out;
        for (QVTCustomRowNode *n : panel.m_tvSchedulePlan->gridSource()->rowNodes()) {
            const QVTRecord r = n->record();
            const QVTRecord parent = schedule.findByID64(r.asUInt64(QStringLiteral("parent_id")));
            out << (parent.isNull() ? QString() : parent.asString(QStringLiteral("name")) + QLatin1Char('/'))
                       + r.asString(QStringLiteral("name"));
        }
        return out;
    }
    // tj3 writes actual dates for every task, with the progress beside
    // them; a plan kept in the editor has them only once the work started
    // or finished. The file is brought to that form.
    static void reportProgressOnly(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(file.readAll());
        file.close();
        static const QRegularExpression task(QStringLiteral("<Task>.*?</Task>"),
                                             QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression percent(QStringLiteral("<PercentComplete>(\\d+)</PercentComplete>"));
        static const QRegularExpression start(QStringLiteral("<ActualStart>[^<]*</ActualStart>"));
        static const QRegularExpression finish(QStringLiteral("<ActualFinish>[^<]*</ActualFinish>"));
        QString out;
        int at = 0;
        int changed = 0;
        for (auto it = task.globalMatch(xml); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString t = m.captured(0);
            // Leaves only; a milestone carries no progress of its own.
            if (t.contains(QLatin1String("<Summary>0</Summary>"))) {
                const QRegularExpressionMatch p = percent.match(t);
                const int done = p.hasMatch() ? p.captured(1).toInt() : 0;
                if (done < 100)
                    t.remove(finish);
                if (done == 0)
                    t.remove(start);
                changed += done < 100 ? 1 : 0;
            }
            out += xml.mid(at, m.capturedStart(0) - at) + t;
            at = m.capturedEnd(0);
        }
        out += xml.mid(at);
        EXPECT_GT(changed, 0);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(out.toUtf8());
    }
    static QDate planStart(const QVTRecord &task)
    {
        return QDateTime::fromString(task.asString(QStringLiteral("start_date_plan")), Qt::ISODate).date();
    }
};

TEST_F(SamplePanelTest, ShowsFiltersAndCountsThePlanOfTheStoreys)
{
    const quint64 tower = building(QStringLiteral("样例楼"), 1);
    for (int s = 1; s <= 11; ++s)
        m_floors.push_back(floor(tower, QStringLiteral("%1层").arg(s), s));
    const std::map<int, std::vector<quint64>> byFloor = loadSampleElements();
    ASSERT_EQ(byFloor.size(), 11u);
    addElementType(11, 1, QStringLiteral("结构构件"), 1001);

    // Reported on the second day of the third storey's structure.
    const QString xml = runTj3(floorsPlan(false, "2024-03-14"), m_dir.file(QStringLiteral("tj3")));
    reportProgressOnly(xml);
    {
        MSProjectImporter importer;
        importer.setModel(model());
        importer.setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
        ASSERT_TRUE(importer.readProject(xml, 0, false, false));
    }
    // As the import command does, on the day of the report.
    GlobalUtils::rollUpScheduleDates(table(QStringLiteral("schedule")), QDate(2024, 3, 14));

    // Each storey's structure takes the elements of its storey.
    EdoManager *manager = MirelEdoManager::instance();
    int relatedElements = 0;
    for (int s = 1; s <= 10; ++s) {
        QVTRecord frame = named(QStringLiteral("结构"), QStringLiteral("%1F").arg(s));
        ASSERT_FALSE(frame.isNull()) << s;
        RelationSets sets;
        for (quint64 id : byFloor.at(s))
            sets.m_newEdos.insert(id, manager->getEdo(id));
        const TaskRelationWriter::Result written = TaskRelationWriter::saveTaskRelations(frame, sets, 2, false);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        EXPECT_EQ(frame.detailRecords(QStringLiteral("schedule_edo")).count(), int(byFloor.at(s).size())) << s;
        relatedElements += int(byFloor.at(s).size());
    }
    EXPECT_EQ(count(QStringLiteral("schedule_edo")), relatedElements);

    testsupport::useChineseUi();
    SchedulePlan panel;
    panel.resize(900, 700);
    panel.show();
    const QStringList all = shown(panel);
    for (int s = 1; s <= 10; ++s) {
        EXPECT_TRUE(all.contains(QStringLiteral("%1F/结构").arg(s))) << s;
        EXPECT_TRUE(all.contains(QStringLiteral("%1F/砌体").arg(s))) << s;
    }
    EXPECT_TRUE(all.contains(QStringLiteral("主体/封顶")));
    EXPECT_TRUE(panel.grab().save(testsupport::artifactPath(QStringLiteral("schedule-panel-sample.png"))));

    // At a simulated date only the related task under way shows.
    panel.saveTaskFilter();
    panel.setSimulating(true);
    const QDate third = planStart(named(QStringLiteral("结构"), QStringLiteral("3F")));
    ASSERT_TRUE(third.isValid());
    panel.filterTasksAtDate(third.addDays(1));
    EXPECT_EQ(shown(panel), QStringList{QStringLiteral("3F/结构")});
    const QDate tenth = planStart(named(QStringLiteral("结构"), QStringLiteral("10F")));
    panel.filterTasksAtDate(tenth.addDays(1));
    EXPECT_EQ(shown(panel), QStringList{QStringLiteral("10F/结构")});
    // Before the plan starts nothing is under way.
    panel.filterTasksAtDate(QDate(2024, 2, 1));
    EXPECT_TRUE(shown(panel).isEmpty());
    panel.restoreTaskFilter();
    panel.setSimulating(false);
    EXPECT_EQ(shown(panel).size(), all.size());

    // Leaves only (10 structures, 10 masonries and the milestone): the first
    // two storeys done, the third storey's structure begun on time.
    Sim4DModule::TaskStatus status;
    QStringList counts;
    const QVTTable t = status.statusTable();
    for (int i = 0; i < t.recordCount(); ++i) {
        const QVTRecord r = t.records(i);
        counts << QStringLiteral("%1=%2").arg(r.asString(QStringLiteral("schedule_status_dict_id"))).arg(r.asInteger(QStringLiteral("number")));
    }
    EXPECT_EQ(counts, (QStringList{QStringLiteral("未开始=16"), QStringLiteral("正常完成=4"), QStringLiteral("正常开始=1")}));
    testsupport::shootAtScreenSizes(panel, QStringLiteral("schedule-panel-sample"));
}

} // namespace
