/*
 * Imports network plans through an INetworkPlanServer and sends actual dates back to it. import
 * asks for the options, readPlan opens the file and fetches the holiday and job texts, and
 * writeSchedule parses the jobs and passes them to writeTasks. syncWithSource first sends the
 * schedule's actual dates to the server and then reads the plan again as an update. The texts, the
 * update mode and the date choice are members, so they must be set before writeSchedule runs.
 */
#include "OstivaImporter.h"

#include "ChooseTimeColumnDlgEx.h"

#include <INetworkPlanServer.h>
#include <KRVCommon.h>
#include <KRVMessages.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ProgressBar.h>
#include <QVTRecordList.h>

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QRadioButton>

namespace {
QString installText()
{
    return OstivaImporter::tr("请检测是否安装了Tessik·Ravuno网络计划，或关闭杀毒软件以管理员身份尝试重新安装!");
}

// Zero stands for no date. Times up to the start of 1970, and those too large for 32 bits (from
// 2106 on), also give 0 instead of wrapping round.
quint32 toSeconds(const QDateTime &dt)
{
    const qint64 s = dt.toSecsSinceEpoch();
    return s <= 0 || s > qint64(0xFFFFFFFFu) ? 0u : quint32(s);
}
} // namespace

OstivaImporter::OstivaImporter() = default;

OstivaImporter::~OstivaImporter() = default;

// Creates the server on first use and keeps it. While m_server is empty each call tries again;
// once it exists, the last creation result must still be 0.
bool OstivaImporter::ensureServer()
{
    if (!m_server)
        m_creationResult = netplan::createServer(m_server);
    return m_creationResult == 0 && m_server;
}

void OstivaImporter::setModel(const QVTModel &model)
{
    ScheduleImporterBase::setModel(model);
    readStoredFile(SourceNetworkPlan);
    // The option holds dateKind plus one, as import stores it, so a stored 3 is read back as 2.
    if (!m_fileName.isEmpty()) {
        const QVTRecord option = scheduleOption();
        dateKind = option.asInteger(QStringLiteral("import_date_type")) - 1;
    }
}

bool OstivaImporter::import(const QString &path)
{
    const int kind = scheduleSourceKind();
    // Only a schedule that came from SourceProject brings up the question, and a refusal ends the
    // import before the server is created.
    if (kind == SourceProject
        && askQuestion(tr("进度计划来自不同的软件，是否清空当前计划再进行导入？"), QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    if (!ensureServer()) {
        showPrompt(installText(), true, nullptr);
        return false;
    }
    ChooseTimeColumnDlgEx dlg;
    if (m_schedule.isNull() || m_schedule.recordCount() == 0 || kind != SourceNetworkPlan) {
        dlg.m_overwrite->setChecked(true);
        dlg.slotStateChanged(true);
        dlg.m_overwrite->setEnabled(false);
        dlg.m_update->setEnabled(false);
    }
    dlg.m_overwrite->setChecked(true);
    dlg.slotStateChanged(true);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // readPlan and writeSchedule take these choices from the members, so they have to be set
    // before the call.
    updateMode = dlg.m_overwrite->isChecked() ? 0 : 1;
    keepRealDates = dlg.m_keepReal->isChecked();
    dateKind = dlg.dateKind();
    const bool result = readPlan(path, false);
    if (updateMode)
        emit signalRefreshSchedule();
    // Stored only on success, so setModel later restores the date choice that belongs to the
    // imported data.
    if (result) {
        setScheduleFileName(QFileInfo(path).fileName());
        saveScheduleFileName();
        QVTRecord option = scheduleOption();
        if (!option.isNull())
            option.setAsInteger(QStringLiteral("import_date_type"), dateKind + 1);
    }
    return result;
}

// Fetches both texts from the opened plan, then writes the schedule. With reimport true the write
// is an update whatever updateMode says.
bool OstivaImporter::readPlan(const QString &path, bool reimport)
{
    ensureServer();
    ProgressBar progress(nullptr, 0, 100);
    progress.SetMaxRange(3);
    progress.UpdatePrompt(tr("从Tessik·Ravuno网络计划加载数据..."));
    progress.UpdateProgress(0);
    progress.ShowImmediately();
    if (!openFile(path)) {
        progress.hide();
        return false;
    }
    progress.UpdateProgress(1);
    // Cleared first so that text from an earlier plan cannot remain if the server leaves the
    // output untouched.
    holidayText.clear();
    m_server->holidays(&holidayText);
    progress.UpdateProgress(2);
    jobText.clear();
    m_server->jobs(&jobText);
    progress.UpdateProgress(3);
    progress.hide();
    bool result = false;
    // The server gets afterImport(0) whether the write returns or throws; an exception then goes
    // on to the caller.
    try {
        result = writeSchedule(path, reimport);
    } catch (...) {
        m_server->afterImport(0);
        throw;
    }
    m_server->afterImport(0);
    return result;
}

// If the first attempt to open the plan fails, a server is created anew and the plan is tried once
// more. The installation hint appears only when creation fails because the class is not
// registered; other failures just return false.
bool OstivaImporter::openFile(const QString &path)
{
    if (!ensureServer())
        return false;
    if (m_server->openPlan(path) == 0)
        return true;
    m_creationResult = netplan::createServer(m_server);
    if (m_creationResult == 0 && m_server)
        return m_server->openPlan(path) == 0;
    if (m_creationResult == netplan::kClassNotRegistered)
        showInformation(installText());
    return false;
}

void OstivaImporter::sendFilePath(const QString &path)
{
    if (ensureServer())
        m_server->sendFilePath(path);
}

// Sends the actual dates of the type-0 tasks to the server and commits them in one call at the
// end. Both callers make sure of the server and the schedule first, because neither is checked
// here.
void OstivaImporter::writeRealDates()
{
    const QVTRecordList tasks = m_schedule.createRecordList(QStringLiteral("schedule_type=0"));
    ProgressBar progress(nullptr, 0, 100);
    progress.UpdatePrompt(tr("正在提取信息..."));
    progress.SetMaxRange(tasks.count());
    progress.ShowImmediately();
    for (int i = 0; i < tasks.count(); ++i) {
        const QVTRecord t = tasks.items(i);
        // taskFromJobRow stores the job id as an unsigned 32-bit value; this cast turns it back
        // into the signed id.
        const int jobId = int(quint32(t.asUInt64(QStringLiteral("unique_id"))));
        quint32 start = 0;
        quint32 finish = 0;
        if (!t.dataIsNull(QStringLiteral("start_date_real"))) {
            QDateTime s = QDateTime::fromString(t.asString(QStringLiteral("start_date_real")), Qt::ISODate);
            s.setTime(QTime(0, 0));
            start = toSeconds(s);
        }
        if (!t.dataIsNull(QStringLiteral("end_date_real"))) {
            QDateTime e = QDateTime::fromString(t.asString(QStringLiteral("end_date_real")), Qt::ISODate);
            e.setTime(QTime(0, 0));
            // The schedule's finish is the last day itself, the server's is the midnight after it:
            // 10 May is sent as 11 May 00:00. taskFromJobRow takes that day off again when
            // reading. A task without a finish sends 0.
            finish = toSeconds(e.addDays(1));
        }
        long out = 0;
        m_server->setRealStart(jobId, start, &out);
        m_server->setRealFinish(jobId, finish, &out);
        progress.UpdateProgress(i + 1);
    }
    progress.hide();
    m_server->commitRealDates(true, 0, 0, false);
}

bool OstivaImporter::syncWithSource()
{
    if (!ensureServer()) {
        showPrompt(installText(), true, nullptr);
        return false;
    }
    if (m_schedule.isNull() || !openFile(m_filePath))
        return false;
    // The plan has to be open before dates are sent by job id, and they are sent before readPlan
    // so that the plan has received them when it is read again.
    writeRealDates();
    updateMode = 1;
    return readPlan(m_filePath, true);
}

bool OstivaImporter::writeBackRealDates()
{
    if (!ensureServer()) {
        showPrompt(installText(), true, nullptr);
        return false;
    }
    // Without a schedule there is nothing to send, and the call still returns true.
    if (!m_schedule.isNull())
        writeRealDates();
    return true;
}

void OstivaImporter::writeCalendar()
{
    const QVTTable calendar = MirelProject::instance()->table(QStringLiteral("schedule_calendar"));
    if (calendar.isNull() || calendar.recordCount() == 0)
        return;
    QVTRecord r = calendar.records(0);
    // The old rest and work rules are cleared before the plan's days go in, so the two do not mix.
    // A plan without holidays leaves one_day_rest null.
    for (const char *f : {"one_day_work", "one_day_rest", "weekly_rest", "weekly_work", "week_rest_base"})
        r.setDataIsNull(QLatin1String(f), true);
    const QString days = readHolidays(holidayText);
    if (!days.isEmpty())
        r.setAsString(QStringLiteral("one_day_rest"), days);
    r.setAsFloat(QStringLiteral("day_start_time"), timeToDouble(QTime(8, 0)));
    r.setAsFloat(QStringLiteral("day_end_time"), timeToDouble(QTime(17, 0)));
}

bool OstivaImporter::writeSchedule(const QString &path, bool reimport)
{
    Q_UNUSED(path);
    ProgressBar progress(nullptr, 0, 100);
    progress.UpdatePrompt(tr("写入数据到QVT文件"));
    progress.SetMaxRange(1);
    progress.UpdateProgress(1);
    progress.ShowImmediately();

    // Nothing is written before the whole job text was read.
    JobRows rows;
    if (!parseJobs(jobText, rows)) {
        progress.hide();
        showInformation(tr("网络计划的任务数据无法读取，未导入任何数据！"));
        return false;
    }
    QVector<ImportTask> tasks;
    QVector<ImportLink> links;
    tasks.reserve(rows.size());
    int done = 0;
    for (const JobRow &row : rows) {
        ImportTask t = taskFromJobRow(row, rows, links);
        ++done;
        if (row.id <= 0)
            continue;
        tasks.append(t);
        progress.UpdateProgress(done * 1 / std::max(1, int(rows.size())));
    }

    WriteOptions options;
    options.update = reimport || updateMode != 0;
    options.matchedFields << QStringLiteral("name");
    const QStringList plan{QStringLiteral("start_date_plan"), QStringLiteral("end_date_plan"), QStringLiteral("duration_plan")};
    const QStringList expect{QStringLiteral("start_date_expect"), QStringLiteral("end_date_expect"),
                             QStringLiteral("duration_expect")};
    // DatesPlanAndExpected passes both tests and matches both sets of columns; DatesPlan and
    // DatesExpected pass one each.
    if (dateKind == DatesPlanAndExpected || dateKind == DatesPlan)
        options.matchedFields << plan;
    if (dateKind == DatesPlanAndExpected || dateKind == DatesExpected)
        options.matchedFields << expect;
    if (keepRealDates)
        options.matchedFields << QStringLiteral("start_date_real") << QStringLiteral("end_date_real")
                              << QStringLiteral("duration_real");
    options.matchedFields << QStringLiteral("pre_task") << QStringLiteral("is_milestone")
                          << QStringLiteral("is_critical_path");
    // The calendar goes in as a callback, so writeTasks decides when it is written relative to the
    // tasks.
    const bool written = writeTasks(tasks, links, options, [this] { writeCalendar(); });
    progress.hide();
    if (!written)
        return false;
    // import saves the name itself after a successful read, so only the reimport path has to do it
    // here.
    if (reimport)
        saveScheduleFileName();
    return true;
}
