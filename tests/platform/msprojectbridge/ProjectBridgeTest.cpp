// The project-file bridge: the XML reader behind GetProject, the binding's
// answers for missing libraries and exports, and the release of the blocks.
#include <MSProjectLibrary.h>
#include <ProjectTaskStorage.h>
#include <TempDir.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct Task
{
    int id;
    int uid;
    QByteArray parent;
    QByteArray name;
    QByteArray start;
    QByteArray finish;
    double duration;
    QByteArray actualStart;
    QByteArray actualFinish;
    double actualDuration;
    QByteArray predecessors;
    bool milestone;
    bool critical;
};

class BridgeFolder
{
public:
    // A folder holding the library file under the bridge's name (none for an empty source).
    explicit BridgeFolder(const QString &library)
    {
        if (!library.isEmpty())
            QFile::copy(library, m_dir.path() + QLatin1Char('/') + MSProjectLibrary::fileName());
    }
    QString path() const { return m_dir.path(); }
    QString write(const QString &name, const QByteArray &content) const
    {
        const QString file = m_dir.path() + QLatin1Char('/') + name;
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return file;
    }

private:
    testsupport::TempDir m_dir;
};

QVector<Task> read(MSProjectLibrary &lib, const QString &file, int *code)
{
    ProjectTaskData data{};
    *code = lib.GetProject(file.toLocal8Bit(), 0, &data);
    QVector<Task> out;
    for (ProjectTaskRecord *r = data.first; r && r != data.last; ++r) {
        using projectbridge::text;
        out.append({r->id, r->uniqueId, text(r->parentId), text(r->name), text(r->start), text(r->finish), r->duration,
                    text(r->actualStart), text(r->actualFinish), r->actualDuration, text(r->predecessors),
                    r->isMilestone != 0, r->isCritical != 0});
    }
    MSProjectLibrary::releaseTaskData(&data);
    EXPECT_EQ(data.first, nullptr);
    return out;
}

const char kPlan[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Project xmlns="http://schemas.microsoft.com/project">
  <Name>Plan</Name>
  <MinutesPerDay>600</MinutesPerDay>
  <Calendars><Calendar><UID>1</UID><Name>Standard</Name></Calendar></Calendars>
  <Tasks>
    <Task><UID>0</UID><ID>0</ID><Name>Plan</Name><OutlineNumber>0</OutlineNumber><OutlineLevel>0</OutlineLevel>
      <Start>2024-03-01T08:00:00</Start><Finish>2024-03-10T17:00:00</Finish></Task>
    <Task><UID>10</UID><ID>1</ID><Name>基础</Name><OutlineNumber>1</OutlineNumber><OutlineLevel>1</OutlineLevel>
      <Start>2024-03-01T08:00:00</Start><Finish>2024-03-05T00:00:00</Finish><Duration>PT30H0M0S</Duration><Critical>1</Critical></Task>
    <Task><UID>11</UID><ID>2</ID><Name>开挖</Name><OutlineNumber>1.1</OutlineNumber><OutlineLevel>2</OutlineLevel>
      <Start>2024-03-01T08:00:00</Start><Finish>2024-03-02T17:00:00</Finish><Duration>PT20H0M0S</Duration>
      <ActualStart>2024-03-01T09:00:00</ActualStart><ActualFinish>2024-03-03T00:00:00</ActualFinish>
      <ActualDuration>PT15H0M0S</ActualDuration>
      <Baseline><Number>0</Number><Start>2023-01-01T08:00:00</Start><Finish>2023-01-02T08:00:00</Finish></Baseline>
    </Task>
    <Task><UID>12</UID><ID>3</ID><Name>垫层</Name><OutlineNumber>1.2</OutlineNumber><OutlineLevel>2</OutlineLevel>
      <Start>2024-03-03T08:00:00</Start><Finish>2024-03-04T17:00:00</Finish>
      <PredecessorLink><PredecessorUID>11</PredecessorUID><Type>1</Type><LinkLag>12000</LinkLag><LagFormat>7</LagFormat></PredecessorLink>
    </Task>
    <Task><UID>13</UID><ID>4</ID><Name>验收</Name><OutlineNumber>2</OutlineNumber><OutlineLevel>1</OutlineLevel>
      <Start>2024-03-05T08:00:00</Start><Finish>2024-03-05T08:00:00</Finish><Duration>PT0H0M0S</Duration><Milestone>1</Milestone>
      <PredecessorLink><PredecessorUID>12</PredecessorUID><Type>0</Type><LinkLag>0</LinkLag></PredecessorLink>
      <PredecessorLink><PredecessorUID>11</PredecessorUID><Type>3</Type><LinkLag>2400</LinkLag><LagFormat>5</LagFormat></PredecessorLink>
      <PredecessorLink><PredecessorUID>10</PredecessorUID><Type>2</Type><LinkLag>-6000</LinkLag><LagFormat>7</LagFormat></PredecessorLink>
      <PredecessorLink><PredecessorUID>99</PredecessorUID><Type>1</Type></PredecessorLink>
    </Task>
    <Task><UID>14</UID><ID>5</ID><IsNull>1</IsNull></Task>
  </Tasks>
</Project>
)";

} // namespace

TEST(ProjectBridgeTest, ReadsTheTasksOfAnXmlPlan)
{
    BridgeFolder folder(QStringLiteral(QUILLON_BRIDGE_FILE));
    MSProjectLibrary lib(folder.path());
    ASSERT_TRUE(lib.isLoaded());
    int code = -1;
    const QVector<Task> tasks = read(lib, folder.write(QStringLiteral("plan.xml"), kPlan), &code);
    ASSERT_EQ(code, 0);
    // The project's summary task is no line of the plan; the empty line
    // keeps its place with a negative id.
    ASSERT_EQ(tasks.size(), 5);
    EXPECT_EQ(tasks[0].uid, 10);
    EXPECT_LT(tasks[4].id, 0);

    const Task &base = tasks[0];
    EXPECT_EQ(base.id, 1);
    EXPECT_EQ(base.uid, 10);
    EXPECT_EQ(base.parent, "-1");
    EXPECT_EQ(base.name, QStringLiteral("基础").toUtf8());
    EXPECT_EQ(base.start, "2024-03-01T08:00:00");
    EXPECT_EQ(base.finish, "2024-03-04T23:59:59"); // finish at midnight: end of the day before
    EXPECT_DOUBLE_EQ(base.duration, 3.0);          // 30 h of 600-minute days
    EXPECT_TRUE(base.critical);
    EXPECT_TRUE(base.predecessors.isEmpty());

    const Task &dig = tasks[1];
    EXPECT_EQ(dig.parent, "1");
    EXPECT_EQ(dig.start, "2024-03-01T08:00:00"); // the baseline's dates are not the task's
    EXPECT_EQ(dig.finish, "2024-03-02T17:00:00");
    EXPECT_DOUBLE_EQ(dig.duration, 2.0);
    EXPECT_EQ(dig.actualStart, "2024-03-01T09:00:00");
    EXPECT_EQ(dig.actualFinish, "2024-03-02T23:59:59");
    EXPECT_DOUBLE_EQ(dig.actualDuration, 1.5);

    const Task &bed = tasks[2];
    EXPECT_EQ(bed.parent, "1");
    EXPECT_LT(bed.duration, 0.0); // no Duration, a calendar without a week: the importer counts
    EXPECT_EQ(bed.predecessors, "2FS+2 days");
    EXPECT_TRUE(bed.actualStart.isEmpty());
    EXPECT_DOUBLE_EQ(bed.actualDuration, 0.0);

    const Task &done = tasks[3];
    EXPECT_EQ(done.parent, "-1");
    EXPECT_TRUE(done.milestone);
    EXPECT_DOUBLE_EQ(done.duration, 0.0);
    EXPECT_EQ(done.finish, "2024-03-05T08:00:00");
    // Types FF, SS, SF; hour lags stay hours; a link to an unknown task is dropped.
    EXPECT_EQ(done.predecessors, "3FF,2SS+4h,1SF-1 days");
}

TEST(ProjectBridgeTest, ParentsFromLevelsAndDefaultDayLength)
{
    BridgeFolder folder(QStringLiteral(QUILLON_BRIDGE_FILE));
    MSProjectLibrary lib(folder.path());
    QByteArray xml = "<Project xmlns=\"http://schemas.microsoft.com/project\"><Tasks>";
    const int levels[] = {1, 2, 3, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        xml += "<Task><UID>" + QByteArray::number(i + 1) + "</UID><ID>" + QByteArray::number(i + 1) + "</ID><OutlineLevel>"
               + QByteArray::number(levels[i]) + "</OutlineLevel><Duration>PT16H0M0S</Duration></Task>";
    }
    xml += "</Tasks></Project>";
    int code = -1;
    const QVector<Task> tasks = read(lib, folder.write(QStringLiteral("levels.xml"), xml), &code);
    ASSERT_EQ(code, 0);
    QList<QByteArray> parents;
    for (const Task &t : tasks) {
        parents << t.parent;
        EXPECT_DOUBLE_EQ(t.duration, 2.0); // 16 h of 480-minute days
    }
    // The last task's level 3 has no level-2 task since the level-1 task
    // before it, so the nearest level-2 task before it counts.
    EXPECT_EQ(parents, (QList<QByteArray>{"-1", "1", "2", "1", "-1", "4"}));
}

TEST(ProjectBridgeTest, TextsInPiecesSparseIdsAndOddForms)
{
    BridgeFolder folder(QStringLiteral(QUILLON_BRIDGE_FILE));
    MSProjectLibrary lib(folder.path());
    // Unique ids far apart; texts the reader gets in several pieces; white
    // space around numbers and dates; a finish at midnight written with
    // a fraction of a second; a lag that is no whole number of days.
    const char plan[] = R"(<Project xmlns="http://schemas.microsoft.com/project"><MinutesPerDay> 600 </MinutesPerDay><Tasks>
      <Task><UID> 70000 </UID><ID>+1</ID><Name> A &amp; B <!-- note --> 段</Name><OutlineNumber> 1 </OutlineNumber>
        <Start> 2024-03-01T08:00:00 </Start><Finish>2024-03-03T00:00:00.000</Finish><Milestone>TRUE</Milestone></Task>
      <Task><UID>900000</UID><ID>2</ID><Name><![CDATA[<x>]]></Name><OutlineNumber>1.1</OutlineNumber>
        <Start>2024-03-01T08:00:00</Start><Finish>2024-03-01T00:00:00</Finish><Duration>P1DT2.5H</Duration>
        <PredecessorLink><PredecessorUID> 70000 </PredecessorUID><Type>3</Type><LinkLag>1234</LinkLag></PredecessorLink>
        <PredecessorLink><PredecessorUID>70000</PredecessorUID><Type>1</Type><LinkLag>-90</LinkLag><LagFormat>6</LagFormat></PredecessorLink>
        <PredecessorLink><PredecessorUID>70000</PredecessorUID><Type>2</Type><LinkLag>60000000000</LinkLag></PredecessorLink>
        <PredecessorLink><PredecessorUID>x</PredecessorUID></PredecessorLink>
      </Task>
      <Task><UID>5</UID><ID>3</ID><Name></Name><OutlineNumber>1.1.1</OutlineNumber><Start>2024-03-01T08:00:00</Start>
        <Finish>2024-03-02T00:00:00</Finish><Duration>PT1H1Q</Duration></Task>
    </Tasks></Project>)";
    int code = -1;
    const QVector<Task> tasks = read(lib, folder.write(QStringLiteral("pieces.xml"), plan), &code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(tasks.size(), 3);
    EXPECT_EQ(tasks[0].id, 1);
    EXPECT_EQ(tasks[0].uid, 70000);
    EXPECT_EQ(tasks[0].name, QStringLiteral(" A & B  段").toUtf8()); // the comment drops out, the spaces stay
    EXPECT_EQ(tasks[0].start, "2024-03-01T08:00:00");
    EXPECT_EQ(tasks[0].finish, "2024-03-02T23:59:59");
    EXPECT_LT(tasks[0].duration, 0.0); // no Duration and no calendar: the importer counts
    EXPECT_TRUE(tasks[0].milestone);
    EXPECT_EQ(tasks[1].name, "<x>");
    EXPECT_EQ(tasks[1].parent, "1");
    EXPECT_EQ(tasks[1].finish, "2024-03-01T00:00:00"); // before its start: kept
    EXPECT_DOUBLE_EQ(tasks[1].duration, (1440 + 150) / 600.0);
    EXPECT_EQ(tasks[1].predecessors, "1SS+0.205667 days,1FS-0.15eh,1SF+1e+07 days");
    EXPECT_TRUE(tasks[2].name.isEmpty());
    EXPECT_EQ(tasks[2].parent, "2");
    EXPECT_EQ(tasks[2].finish, "2024-03-01T23:59:59");
    EXPECT_LT(tasks[2].duration, 0.0); // not a duration: the dates count, by the importer's calendar

    // An element inside a text is a malformed file.
    read(lib, folder.write(QStringLiteral("nested.xml"),
                           "<Project xmlns=\"http://schemas.microsoft.com/project\"><Tasks><Task><UID>1</UID>"
                           "<Name>a<b/>c</Name></Task></Tasks></Project>"),
         &code);
    EXPECT_EQ(code, 4);
}

// Each LagFormat of the schema in its own unit: working minutes, hours,
// days, weeks and months by the plan's lengths, their elapsed forms, the
// percent forms, and the estimated forms as the plain ones.
TEST(ProjectBridgeTest, LagsInTheUnitOfTheirFormat)
{
    BridgeFolder folder(QStringLiteral(QUILLON_BRIDGE_FILE));
    MSProjectLibrary lib(folder.path());
    struct Case
    {
        int format;
        qint64 linkLag;
        const char *text;
    };
    const Case cases[] = {
        {3, 300, "+30 mins"},     {4, 300, "+30 emins"},    {5, 1200, "+2h"},         {6, 1200, "+2eh"},
        {7, 9600, "+2 days"},     {8, 28800, "+2 edays"},   {8, -14400, "-1 edays"},  {9, 28800, "+1 wks"},
        {10, 100800, "+1 ewks"},  {11, 120000, "+1 mons"},  {12, 432000, "+1 emons"}, {19, 500, "+50%"},
        {20, 250, "+25e%"},       {35, 300, "+30 mins"},    {37, 1200, "+2h"},        {40, 14400, "+1 edays"},
        {44, 432000, "+1 emons"}, {51, 1000, "+100%"},
    };
    // Six-day weeks of 480 minutes a day, 25 days a month.
    QByteArray xml = "<Project xmlns=\"http://schemas.microsoft.com/project\"><MinutesPerDay>480</MinutesPerDay>"
                     "<MinutesPerWeek>2880</MinutesPerWeek><DaysPerMonth>25</DaysPerMonth><Tasks>"
                     "<Task><UID>1</UID><ID>1</ID><Name>a</Name></Task>";
    for (int i = 0; i < int(std::size(cases)); ++i)
        xml += "<Task><UID>" + QByteArray::number(i + 2) + "</UID><ID>" + QByteArray::number(i + 2)
               + "</ID><PredecessorLink><PredecessorUID>1</PredecessorUID><Type>1</Type><LinkLag>"
               + QByteArray::number(cases[i].linkLag) + "</LinkLag><LagFormat>" + QByteArray::number(cases[i].format)
               + "</LagFormat></PredecessorLink></Task>";
    xml += "</Tasks></Project>";
    int code = -1;
    const QVector<Task> tasks = read(lib, folder.write(QStringLiteral("lags.xml"), xml), &code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(tasks.size(), int(std::size(cases)) + 1);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(tasks[i + 1].predecessors, QByteArray("1FS") + cases[i].text) << "LagFormat " << cases[i].format;
}

// Durations without Duration elements: the working time between the dates
// by the project's calendar, a derived one taking the week days it does not
// name from its base; week days, working times and both forms of
// exceptions (a WeekDay of DayType 0, an Exception) count.
TEST(ProjectBridgeTest, DurationsFromDatesByTheFilesCalendar)
{
    BridgeFolder folder(QStringLiteral(QUILLON_BRIDGE_FILE));
    MSProjectLibrary lib(folder.path());
    auto day = [](int type, const char *times) {
        return QByteArray("<WeekDay><DayType>") + QByteArray::number(type) + "</DayType><DayWorking>" + (*times ? "1" : "0")
               + "</DayWorking>" + (*times ? QByteArray("<WorkingTimes>") + times + "</WorkingTimes>" : QByteArray())
               + "</WeekDay>";
    };
    const char standard[] = "<WorkingTime><FromTime>08:00:00</FromTime><ToTime>12:00:00</ToTime></WorkingTime>"
                            "<WorkingTime><FromTime>13:00:00</FromTime><ToTime>17:00:00</ToTime></WorkingTime>";
    QByteArray base = "<Calendar><UID>1</UID><Name>Standard</Name><IsBaseCalendar>1</IsBaseCalendar>"
                      "<BaseCalendarUID>-1</BaseCalendarUID><WeekDays>" + day(1, "");
    for (int d = 2; d <= 6; ++d)
        base += day(d, standard);
    base += day(7, "") + "<WeekDay><DayType>0</DayType><DayWorking>0</DayWorking><TimePeriod><FromDate>2024-04-04T00:00:00"
                         "</FromDate><ToDate>2024-04-05T23:59:00</ToDate></TimePeriod></WeekDay></WeekDays></Calendar>";
    const QByteArray site = "<Calendar><UID>3</UID><Name>Site</Name><IsBaseCalendar>0</IsBaseCalendar>"
                            "<BaseCalendarUID>1</BaseCalendarUID><WeekDays>"
        + day(7, "<WorkingTime><FromTime>08:00:00</FromTime><ToTime>12:00:00</ToTime></WorkingTime>")
        + "</WeekDays><Exceptions><Exception><EnteredByOccurrences>0</EnteredByOccurrences><TimePeriod>"
          "<FromDate>2024-04-06T00:00:00</FromDate><ToDate>2024-04-06T23:59:00</ToDate></TimePeriod>"
          "<Occurrences>1</Occurrences><Name>加班</Name><Type>1</Type><DayWorking>1</DayWorking><WorkingTimes>"
          "<WorkingTime><FromTime>08:00:00</FromTime><ToTime>17:00:00</ToTime></WorkingTime></WorkingTimes>"
          "</Exception></Exceptions></Calendar>";
    struct Case
    {
        const char *start, *finish;
        double days;
    };
    const Case cases[] = {
        {"2024-04-01T08:00:00", "2024-04-05T17:00:00", 3.0},      // Monday to Friday, Thursday and Friday off
        {"2024-04-03T13:00:00", "2024-04-08T12:00:00", 2.125},    // an afternoon, a long Saturday, a morning
        {"2024-04-13T08:00:00", "2024-04-13T12:00:00", 0.5},      // a Saturday morning of the derived week
        {"2024-04-13T08:00:00", "2024-04-14T00:00:00", 0.5},      // a finish at midnight
        {"2024-01-01T08:00:00", "2024-12-31T17:00:00", 286.625},  // a year: 260 days, 51 half and one long Saturday
        {"2024-04-08T08:00:00", "2024-04-08T08:00:00", 0.0},      // a milestone
    };
    QByteArray xml = "<Project xmlns=\"http://schemas.microsoft.com/project\"><MinutesPerDay>480</MinutesPerDay>"
                     "<CalendarUID>3</CalendarUID><Calendars>" + base + site + "</Calendars><Tasks>";
    for (int i = 0; i < int(std::size(cases)); ++i)
        xml += "<Task><UID>" + QByteArray::number(i + 1) + "</UID><ID>" + QByteArray::number(i + 1) + "</ID><Start>"
               + cases[i].start + "</Start><Finish>" + cases[i].finish + "</Finish><ActualStart>" + cases[i].start
               + "</ActualStart><ActualFinish>" + cases[i].finish + "</ActualFinish></Task>";
    xml += "</Tasks></Project>";
    int code = -1;
    const QVector<Task> tasks = read(lib, folder.write(QStringLiteral("calendar.xml"), xml), &code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(tasks.size(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_DOUBLE_EQ(tasks[i].duration, cases[i].days) << cases[i].start << " " << cases[i].finish;
        EXPECT_DOUBLE_EQ(tasks[i].actualDuration, cases[i].days) << cases[i].start << " " << cases[i].finish;
    }
}

TEST(ProjectBridgeTest, FilesThatAreNotXmlPlans)
{
    BridgeFolder folder(QStringLiteral(QUILLON_BRIDGE_FILE));
    MSProjectLibrary lib(folder.path());
    struct Case { const char *name; QByteArray content; int code; };
    const Case cases[] = {
        {"binary.mpp", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0'), 1},
        {"cut.xml", "<Project xmlns=\"http://schemas.microsoft.com/project\"><Tasks><Task><UID>1</UID>", 4},
        {"other.xml", "<Project xmlns=\"urn:other\"><Tasks/></Project>", 4},
        {"root.xml", "<Plan xmlns=\"http://schemas.microsoft.com/project\"/>", 4},
        {"empty.xml", "", 4},
        {"text.mpp", "not a plan", 4},
    };
    for (const Case &c : cases) {
        int code = -1;
        const QVector<Task> tasks = read(lib, folder.write(QString::fromLatin1(c.name), c.content), &code);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_TRUE(tasks.isEmpty()) << c.name;
    }
    int code = -1;
    read(lib, folder.path() + QStringLiteral("/missing.xml"), &code);
    EXPECT_EQ(code, 4);
    // No editor for plan files on this system.
    EXPECT_EQ(lib.OpenProject("plan.mpp", true), 1);
    EXPECT_EQ(lib.openProject("plan.mpp"), 0);
}

TEST(ProjectBridgeTest, AnswersOfAStandInBridge)
{
    BridgeFolder folder(QStringLiteral(QUILLON_FAKE_BRIDGE_FILE));
    MSProjectLibrary lib(folder.path());
    ASSERT_TRUE(lib.isLoaded());
    for (int c = 1; c <= 3; ++c) {
        int code = -1;
        EXPECT_TRUE(read(lib, QStringLiteral("plan.code%1").arg(c), &code).isEmpty());
        EXPECT_EQ(code, c);
    }
    int code = -1;
    EXPECT_TRUE(read(lib, QStringLiteral("plan.empty"), &code).isEmpty());
    EXPECT_EQ(code, 0);
    // Null texts read as empty and are not released.
    const QVector<Task> tasks = read(lib, QStringLiteral("plan.nulltexts"), &code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_TRUE(tasks[0].name.isEmpty());
    EXPECT_TRUE(tasks[0].parent.isEmpty());
    EXPECT_EQ(tasks[1].name, "  child  ");
    EXPECT_EQ(lib.OpenProject("x", true), 3);
    EXPECT_EQ(lib.openProject("x"), 0x101);
}

TEST(ProjectBridgeTest, MissingLibraryOrExportsGiveTheFixedAnswers)
{
    const QString sources[] = {QString(), QStringLiteral(QUILLON_BARE_BRIDGE_FILE)};
    for (const QString &source : sources) {
        BridgeFolder folder(source);
        MSProjectLibrary lib(folder.path());
        EXPECT_EQ(lib.isLoaded(), !source.isEmpty());
        ProjectTaskData data{};
        EXPECT_EQ(lib.GetProject(folder.write(QStringLiteral("plan.xml"), kPlan).toLocal8Bit(), 0, &data), 4);
        EXPECT_EQ(data.first, nullptr);
        EXPECT_EQ(lib.OpenProject("plan.xml", true), 4);
        EXPECT_EQ(lib.openProject("plan.xml"), 0);
        EXPECT_EQ(lib.getProjectString(0, 0), QByteArray(""));
        EXPECT_EQ(lib.EditProject(0, 0, 0, 0, 0, 0), 4);
        EXPECT_EQ(lib.BatchEditProject(0, 0, {}, 0), 4);
        EXPECT_EQ(lib.unloadResult(), 0);
    }
}

TEST(ProjectBridgeTest, LoadsOnlyFromTheGivenFolder)
{
    // A bare name is never searched for on the library path.
    BridgeFolder empty{QString()};
    MSProjectLibrary lib(empty.path());
    EXPECT_FALSE(lib.isLoaded());
}
