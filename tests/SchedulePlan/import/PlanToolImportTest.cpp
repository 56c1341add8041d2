// Plans written by tj3 in the project XML form, with what tj3 does not write
// (link lags, calendar exceptions, the project's summary task) added as the
// project editor writes it, imported through the project-file importer and
// set against tj3's own CSV report of the same plan.
#include "ImportFixture.h"

#include <MSProjectImporter.h>
#include <QVTRecordList.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

using Report = QMap<QString, QMap<QString, QString>>; // task id -> column -> text

// tj3's CSV report "plan.csv" of the plan's folder, by task id.
Report csvReport(const QString &folder)
{
    QFile f(folder + QStringLiteral("/plan.csv"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "no CSV report";
    auto cells = [](const QByteArray &line) {
        QStringList out;
        for (QString c : QString::fromUtf8(line.trimmed()).split(QLatin1Char(';'))) {
            if (c.startsWith(QLatin1Char('"')) && c.endsWith(QLatin1Char('"')))
                c = c.mid(1, c.size() - 2);
            out << c.trimmed();
        }
        return out;
    };
    const QStringList head = cells(f.readLine());
    Report report;
    while (!f.atEnd()) {
        const QStringList row = cells(f.readLine());
        QMap<QString, QString> values;
        for (int i = 0; i < head.size() && i < row.size(); ++i)
            values.insert(head.at(i), row.at(i));
        report.insert(values.value(QStringLiteral("Id")), values);
    }
    return report;
}

QDateTime reportTime(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    t.setTimeSpec(Qt::UTC);
    return t;
}

// The plans' working time: Monday to Friday, 9:00 to 17:00.
bool working(const QDateTime &t)
{
    const int minute = t.time().hour() * 60 + t.time().minute();
    return t.date().dayOfWeek() <= 5 && minute >= 9 * 60 && minute < 17 * 60;
}

QDateTime afterWorkingMinutes(QDateTime t, double minutes)
{
    for (; minutes > 0; t = t.addSecs(60))
        if (working(t))
            minutes -= 1;
    return t;
}

// Where tj3 starts a successor after its predecessor's finish and the
// imported lag ("+2D", "+2 ED", "+4H", "+90 MINS", "+1 EWKS" ...): an
// elapsed lag ends that much later, a working lag after that much working
// time.
QDateTime startAfterLag(const QDateTime &finish, const QString &lag)
{
    static const QRegularExpression form(QStringLiteral("^\\+([0-9.]+) ?(E?)(D|H|MINS|WKS)$"));
    const QRegularExpressionMatch m = form.match(lag);
    EXPECT_TRUE(m.hasMatch()) << lag.toStdString();
    const bool elapsed = !m.captured(2).isEmpty();
    const QString unit = m.captured(3);
    const double perUnit = unit == QLatin1String("MINS") ? 1
                           : unit == QLatin1String("H")  ? 60
                           : unit == QLatin1String("D")  ? (elapsed ? 1440 : 480)
                                                         : (elapsed ? 10080 : 2400);
    const double minutes = m.captured(1).toDouble() * perUnit;
    return elapsed ? finish.addSecs(qint64(minutes * 60)) : afterWorkingMinutes(finish, minutes);
}

// The text inserted into the XML right before the end of the named task's
// first element of the given kind.
void insertInTask(QByteArray &xml, const QByteArray &task, const QByteArray &endTag, const QByteArray &text)
{
    const int at = xml.indexOf("<Name>" + task + "</Name>");
    ASSERT_GE(at, 0) << task.constData();
    const int end = xml.indexOf(endTag, at);
    ASSERT_GE(end, 0) << task.constData();
    xml.insert(end, text);
}

const QByteArray kProjectHead = "  timezone \"UTC\"\n  timeformat \"%Y-%m-%d %H:%M\"\n  timingresolution 15min\n"
                                "  workinghours mon - fri 9:00 - 17:00\n  dailyworkinghours 8\n}\n";

} // namespace

class PlanToolImportTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        installBridge();
    }
    void import(const QByteArray &xml)
    {
        MSProjectImporter importer;
        importer.setModel(model());
        importer.setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
        ASSERT_TRUE(importer.readProject(write(QStringLiteral("plan.xml"), xml), 0, false, false));
    }
    // The schedule's rows by name.
    QMap<QString, QVTRecord> rows()
    {
        QMap<QString, QVTRecord> out;
        const QVTRecordList list = table(QStringLiteral("schedule")).createRecordList(QStringLiteral("schedule_type=0"));
        for (int i = 0; i < list.count(); ++i)
            out.insert(list.items(i).asString(QStringLiteral("name")), list.items(i));
        return out;
    }
};

// Every time lag form tj3 can schedule, written with its LagFormat: the
// lag comes in with the unit and length the plan meant, and the successor
// starts where tj3 put it.
TEST_F(PlanToolImportTest, LagsOfEveryFormatAgreeWithTheToolsDates)
{
    struct Gap
    {
        const char *task, *tj3, *lagFormat, *linkLag, *delay, *preTask;
    };
    const Gap gaps[] = {
        {"B", "gaplength 2d", "7", "9600", "+2D", "1FS+2 days"},
        {"C", "gapduration 2d", "8", "28800", "+2 ED", "1FS+2 edays"},
        {"D", "gaplength 4h", "5", "2400", "+4H", "1FS+4h"},
        {"E", "gapduration 12h", "6", "7200", "+12EH", "1FS+12eh"},
        {"F", "gaplength 1w", "9", "24000", "+1 WKS", "1FS+1 wks"},
        {"G", "gapduration 1w", "10", "100800", "+1 EWKS", "1FS+1 ewks"},
        {"H", "gaplength 90min", "3", "900", "+90 MINS", "1FS+90 mins"},
        {"I", "gapduration 4320min", "4", "43200", "+4320 EMINS", "1FS+4320 emins"},
    };
    QByteArray tjp = "project lags \"Lags\" 2024-03-04 +2m {\n" + kProjectHead + "task a \"A\" { length 5d }\n";
    for (const Gap &g : gaps)
        tjp += "task " + QByteArray(g.task).toLower() + " \"" + g.task + "\" { depends a { " + g.tj3 + " } length 1d }\n";
    tjp += "taskreport \"plan\" { formats csv columns id, name, start, end }\nexport \"floors\" { formats mspxml }\n";
    const QString folder = m_dir.file(QStringLiteral("lags"));
    QByteArray xml = readFile(runTj3(tjp, folder));
    for (const Gap &g : gaps)
        insertInTask(xml, g.task, "</PredecessorLink>",
                     QByteArray("<LinkLag>") + g.linkLag + "</LinkLag><LagFormat>" + g.lagFormat + "</LagFormat>");
    import(xml);

    const Report report = csvReport(folder);
    const QDateTime finishOfA = reportTime(report.value("a").value("End"));
    ASSERT_TRUE(finishOfA.isValid());
    const QMap<QString, QVTRecord> byName = rows();
    for (const Gap &g : gaps) {
        SCOPED_TRACE(g.tj3);
        const QVTRecord row = byName.value(QString::fromLatin1(g.task));
        ASSERT_FALSE(row.isNull());
        EXPECT_EQ(row.asString(QStringLiteral("pre_task")), QLatin1String(g.preTask));
        const QVTRecordList links = table(QStringLiteral("schedule_relation"))
                                        .createRecordList(QStringLiteral("target_work_id=%1").arg(row.id64()));
        ASSERT_EQ(links.count(), 1);
        const QString delay = links.items(0).asString(QStringLiteral("delay"));
        EXPECT_EQ(delay, QLatin1String(g.delay));
        EXPECT_EQ(links.items(0).asInteger(QStringLiteral("connect_type")), 1);
        EXPECT_EQ(startAfterLag(finishOfA, delay),
                  reportTime(report.value(QByteArray(g.task).toLower()).value("Start")));
    }
}

// A plan without durations on a calendar with a holiday: the durations are
// the working days tj3 planned (each task's own resource, so its effort is
// its working days), by the file's calendar and, without one, by the
// project's work calendar.
TEST_F(PlanToolImportTest, DurationsFromDatesAreTheWorkingDaysOfTheCalendar)
{
    const QByteArray tjp = "project hol \"Holiday\" 2024-03-25 +2m {\n" + kProjectHead
        + "leaves holiday \"清明\" 2024-04-04\n"
          "resource r1 \"R1\"\nresource r2 \"R2\"\nresource r3 \"R3\"\n"
          "task a \"A\" { effort 10d allocate r1 }\n"
          "task b \"B\" { depends a effort 4d allocate r2 }\n"
          "task c \"C\" { start 2024-04-03 effort 7d allocate r3 }\n"
          "task m \"M\" { depends b milestone }\n"
          "taskreport \"plan\" { formats csv columns id, name, start, end, effort }\n"
          "export \"floors\" { formats mspxml }\n";
    const QString folder = m_dir.file(QStringLiteral("holiday"));
    const QByteArray written = readFile(runTj3(tjp, folder));
    ASSERT_EQ(written.indexOf("<Duration>"), -1);
    const Report report = csvReport(folder);

    // The holiday as the project editor writes it into the project's calendar.
    QByteArray withHoliday = written;
    const QRegularExpression projectCalendar(QStringLiteral("<CalendarUID>(\\d+)</CalendarUID>"));
    const QString uid = projectCalendar.match(QString::fromUtf8(written)).captured(1);
    ASSERT_FALSE(uid.isEmpty());
    const int calendar = withHoliday.indexOf("<Calendar>\n   <UID>" + uid.toLatin1() + "</UID>");
    ASSERT_GE(calendar, 0);
    withHoliday.insert(withHoliday.indexOf("</Calendar>", calendar),
                       "<Exceptions><Exception><EnteredByOccurrences>0</EnteredByOccurrences><TimePeriod>"
                       "<FromDate>2024-04-04T00:00:00</FromDate><ToDate>2024-04-04T23:59:00</ToDate></TimePeriod>"
                       "<Occurrences>1</Occurrences><Name>清明</Name><Type>1</Type><DayWorking>0</DayWorking>"
                       "</Exception></Exceptions>");
    // Without calendars the project's: Saturdays, Sundays and the holiday.
    QByteArray withoutCalendar = written;
    const int from = withoutCalendar.indexOf("<Calendars>"), to = withoutCalendar.indexOf("</Calendars>");
    ASSERT_TRUE(from >= 0 && to > from);
    withoutCalendar.remove(from, to + int(strlen("</Calendars>")) - from);
    QVTRecord own = table(QStringLiteral("schedule_calendar")).records(0);
    own.setAsString(QStringLiteral("week_rest_base"), QStringLiteral("6;7"));
    own.setAsString(QStringLiteral("one_day_rest"), QStringLiteral("2024-04-04"));
    own.setAsFloat(QStringLiteral("day_start_time"), 9.0 / 24);
    own.setAsFloat(QStringLiteral("day_end_time"), 17.0 / 24);

    for (const QByteArray &xml : {withHoliday, withoutCalendar}) {
        SCOPED_TRACE(xml == withHoliday ? "the file's calendar" : "the project's calendar");
        import(xml);
        const QMap<QString, QVTRecord> byName = rows();
        for (const char *id : {"a", "b", "c"}) {
            SCOPED_TRACE(id);
            const QVTRecord row = byName.value(QString::fromLatin1(id).toUpper());
            ASSERT_FALSE(row.isNull());
            const double effort = report.value(id).value("Effort").toDouble();
            EXPECT_GT(effort, 0.0);
            EXPECT_DOUBLE_EQ(row.asFloat(QStringLiteral("duration_plan")), effort);
            EXPECT_DOUBLE_EQ(row.asFloat(QStringLiteral("duration_expect")), effort);
            // tj3 writes its dates as the actual ones too.
            EXPECT_DOUBLE_EQ(row.asFloat(QStringLiteral("duration_real")), effort);
        }
        EXPECT_DOUBLE_EQ(byName.value(QStringLiteral("M")).asFloat(QStringLiteral("duration_plan")), 0.0);
    }
}

// With the project's summary task (UID 0) first, as the project editor
// writes it, the row numbers are the plan's line numbers and every
// predecessor text names, by row number, the tasks tj3 reports as the
// task's precursors.
TEST_F(PlanToolImportTest, RowNumbersAndPredecessorTextsAgreeWithTheSummaryTask)
{
    const QByteArray tjp = "project sum \"Summary\" 2024-03-04 +2m {\n" + kProjectHead
        + "task g \"G\" {\n  task a \"A\" { length 2d }\n  task b \"B\" { depends !a length 1d }\n}\n"
          "task c \"C\" { depends g.b { gaplength 1d } length 1d }\n"
          "task d \"D\" { depends g.a, c length 2d }\n"
          "task m \"M\" { depends d milestone }\n"
          "taskreport \"plan\" { formats csv columns no, id, name, precursors }\n"
          "export \"floors\" { formats mspxml }\n";
    const QString folder = m_dir.file(QStringLiteral("summary"));
    QByteArray xml = readFile(runTj3(tjp, folder));
    ASSERT_EQ(xml.indexOf("<UID>0</UID>\n   <ID>0</ID>"), -1);
    xml.insert(xml.indexOf("<Task>"), "<Task><UID>0</UID><ID>0</ID><Name>Summary</Name><Type>1</Type><IsNull>0</IsNull>"
                                      "<OutlineNumber>0</OutlineNumber><OutlineLevel>0</OutlineLevel>"
                                      "<Start>2024-03-04T09:00:00</Start><Finish>2024-03-15T17:00:00</Finish>"
                                      "<Duration>PT80H0M0S</Duration><Summary>1</Summary><Milestone>0</Milestone></Task>");
    insertInTask(xml, "C", "</PredecessorLink>", "<LinkLag>4800</LinkLag><LagFormat>7</LagFormat>");
    import(xml);

    const Report report = csvReport(folder);
    const QMap<QString, QVTRecord> byName = rows();
    ASSERT_EQ(byName.size(), report.size());
    QMap<int, QString> idOfRow;
    for (auto it = report.cbegin(); it != report.cend(); ++it) {
        const QVTRecord row = byName.value(it.value().value("Name"));
        ASSERT_FALSE(row.isNull()) << it.key().toStdString();
        EXPECT_EQ(row.asInteger(QStringLiteral("gantt_row")), it.value().value("No.").toInt()) << it.key().toStdString();
        idOfRow.insert(row.asInteger(QStringLiteral("gantt_row")), it.key());
    }
    static const QRegularExpression rowOf(QStringLiteral("^(\\d+)"));
    static const QRegularExpression precursorId(QStringLiteral("\\(([^)]+)\\)"));
    int linked = 0;
    for (auto it = report.cbegin(); it != report.cend(); ++it) {
        QSet<QString> expected;
        for (auto m = precursorId.globalMatch(it.value().value("Precursors")); m.hasNext();)
            expected.insert(m.next().captured(1));
        QSet<QString> named;
        const QString preTask = byName.value(it.value().value("Name")).asString(QStringLiteral("pre_task"));
        for (const QString &item : preTask.split(QLatin1Char(','), Qt::SkipEmptyParts))
            named.insert(idOfRow.value(rowOf.match(item).captured(1).toInt(), QStringLiteral("?")));
        EXPECT_EQ(named, expected) << it.key().toStdString() << ": " << preTask.toStdString();
        linked += expected.size();
    }
    EXPECT_EQ(linked, 5);
    EXPECT_EQ(table(QStringLiteral("schedule_relation")).recordCount(), linked);
}
