// The date roll-up of the schedule tree: a plan of 20,000 tasks nested
// 10,000 deep (each summary holds the next summary and one task) against
// the same number of tasks in a flat plan of 100 summaries (goal: the deep
// plan at most 2x the flat one, as a roll-up linear in the tasks gives).
// Each side runs several times, alternating, and is judged on its first
// call and warm (the median of the calls after it), with met / not met.
#include <BenchProject.h>
#include <BenchTiming.h>
#include <ChangeLogSuspender.h>
#include <MirelProject.h>
#include <ScheduleRollUp.h>

#include <QApplication>
#include <QDate>
#include <QVTRecord.h>
#include <QVTTable.h>

#include <cstdio>

namespace {

const int kTasks = 20000;
const int kRounds = 3;

QVTRecord addTask(QVTTable &schedule, quint64 parent, int row, bool leaf)
{
    QVTRecord r = schedule.newRecord();
    r.setAsInteger(QStringLiteral("schedule_type"), 0);
    r.setAsInteger(QStringLiteral("gantt_row"), row);
    r.setAsString(QStringLiteral("name"), QStringLiteral("task %1").arg(row));
    if (leaf) {
        const QDate start = QDate(2024, 3, 1).addDays(row % 300);
        r.setAsString(QStringLiteral("start_date_plan"), start.toString(Qt::ISODate));
        r.setAsString(QStringLiteral("end_date_plan"), start.addDays(3).toString(Qt::ISODate));
    }
    schedule.append(r);
    if (parent != 0)
        r.setAsUInt64(QStringLiteral("parent_id"), parent);
    return r;
}

void deepPlan(QVTTable &schedule)
{
    quint64 parent = 0;
    for (int row = 1; row <= kTasks; row += 2) {
        addTask(schedule, parent, row + 1, true);
        parent = addTask(schedule, parent, row, false).id64();
    }
    addTask(schedule, parent, kTasks + 1, true);
}

void flatPlan(QVTTable &schedule)
{
    const int groups = 100;
    int row = 0;
    for (int g = 0; g < groups; ++g) {
        const quint64 parent = addTask(schedule, 0, ++row, false).id64();
        for (int t = 0; t < kTasks / groups - 1; ++t)
            addTask(schedule, parent, ++row, true);
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("rollup"));
    if (!project.isOpen())
        return 1;
    QVTTable schedule = MirelProject::instance()->table(QStringLiteral("schedule"));
    ChangeLogSuspender suspended;
    std::vector<double> deep, flat;
    for (int r = 0; r < kRounds; ++r) {
        schedule.clear();
        deepPlan(schedule);
        deep.push_back(benchtiming::timed([&] { GlobalUtils::rollUpScheduleDates(schedule, QDate(2024, 6, 1)); }));
        schedule.clear();
        flatPlan(schedule);
        flat.push_back(benchtiming::timed([&] { GlobalUtils::rollUpScheduleDates(schedule, QDate(2024, 6, 1)); }));
    }
    std::printf("roll-up of %d tasks:\n", kTasks);
    benchtiming::printRatio("  10,000 deep against flat under 100 summaries", "deep", benchtiming::roundsOf(deep), "flat",
                            benchtiming::roundsOf(flat), 2);
    return 0;
}
