/*
 * Turns the task records that the project-file bridge returns into ImportTask and ImportLink lists
 * and hands them to writeTasks of the base class. A user's import goes from import through the
 * options dialog in importWithOptions to readProject. syncWithSource instead opens the file in the
 * editor, waits until the watcher reports that it has ended, reads the file again and passes the
 * records to applyEditedProject. Both ways share buildRowsAndLinks, so records are converted
 * alike. They also share m_filePath and timeColumn, which readProject sets and a later sync uses
 * again.
 */
#include "MSProjectImporter.h"

#include "ChooseTimeColumnDlg.h"

#include <KRVMessages.h>
#include <MSProjectLibrary.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <PXMRestDay.h>
#include <ProgressBar.h>
#include <ProjectEditorWatcher.h>
#include <ProjectTaskStorage.h>
#include <QVTRecordList.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRadioButton>
#include <QCheckBox>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <cstdlib>

namespace {
// Bridge strings are bytes in the local 8-bit encoding. A null pointer gives a null QString, so an
// absent field reads as empty.
QString text(const char *p)
{
    return p ? QString::fromLocal8Bit(p) : QString();
}

// Six significant digits without trailing zeros: 2.5 gives "2.5" and 10.0 gives "10". From a
// million upwards the 'g' format changes to exponent form, so 1234567 gives "1.23457e+06".
QString number6(double v)
{
    return QString::number(v, 'g', 6);
}

// Frees the bridge's block however the read ends.
struct TaskDataGuard
{
    // Value-initialised so that the destructor passes on a cleared block even when GetProject
    // fails or throws before filling it.
    ProjectTaskData data{};
    ~TaskDataGuard() { MSProjectLibrary::releaseTaskData(&data); }
};
} // namespace

MSProjectImporter::MSProjectImporter()
    : MSProjectImporter(MirelProject::programFolder())
{
}

MSProjectImporter::MSProjectImporter(const QString &bridgeFolder)
    : m_library(std::make_unique<MSProjectLibrary>(bridgeFolder))
{
}

// Defined here because the header only forward-declares MSProjectLibrary, and unique_ptr needs the
// complete type to delete it.
MSProjectImporter::~MSProjectImporter() = default;

void MSProjectImporter::setModel(const QVTModel &model)
{
    ScheduleImporterBase::setModel(model);
    readStoredFile(SourceNone);
}

// Field names for WriteOptions.matchedFields. readProject uses the list as it is;
// applyEditedProject extends it.
QStringList MSProjectImporter::matchedFields()
{
    return {QStringLiteral("name"), QStringLiteral("start_date_plan"), QStringLiteral("end_date_plan"),
            QStringLiteral("duration_plan"), QStringLiteral("start_date_expect"), QStringLiteral("end_date_expect"),
            QStringLiteral("duration_expect"), QStringLiteral("start_date_real"), QStringLiteral("end_date_real"),
            QStringLiteral("duration_real"), QStringLiteral("pre_task"), QStringLiteral("is_milestone"),
            QStringLiteral("is_critical_path"), QStringLiteral("gantt_row")};
}

bool MSProjectImporter::import(const QString &path)
{
    // Without a path or a schedule the import ends before any dialog appears.
    if (path.isEmpty() || m_schedule.isNull())
        return false;
    return importWithOptions(path, nullptr);
}

bool MSProjectImporter::importWithOptions(const QString &path, QWidget *parent)
{
    ChooseTimeColumnDlg dlg(parent);
    const int kind = scheduleSourceKind();
    // The comparison relies on the numeric order of the source kinds: those above SourceProject
    // need the user's consent, and any answer but Yes ends the import with the schedule unchanged.
    if (kind > SourceProject
        && askQuestion(tr("进度计划来自不同的软件，是否清空当前计划再进行导入？"), QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    // An update needs existing type-0 tasks that came from the same kind of source. Otherwise both
    // mode buttons are locked with overwrite already checked, so the dialog can only return
    // overwrite.
    const bool hasTasks = m_schedule.createRecordList(QStringLiteral("schedule_type=0")).count() > 0;
    dlg.m_overwrite->setChecked(true);
    if (!(hasTasks && kind == SourceProject)) {
        dlg.m_overwrite->setEnabled(false);
        dlg.m_update->setEnabled(false);
    }
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const bool keepActual = dlg.m_keepActual->isChecked();
    const bool update = !dlg.m_overwrite->isChecked();
    const bool ok = readProject(path, dlg.timeColumn, update, keepActual);
    // The refresh is signalled after an update even when readProject returned false, whereas the
    // file name is saved only on success.
    if (update)
        emit signalRefreshSchedule();
    if (ok)
        saveScheduleFileName();
    return ok;
}

// Reads the file through the bridge, puts the schedule's actual dates back into the records if
// asked, then converts and writes them. Returns false on a bridge error code, on an exception
// during the read, or when writeTasks fails.
bool MSProjectImporter::readProject(const QString &path, int column, bool update, bool keepActual)
{
    m_filePath = path;
    ProgressBar progress(nullptr, 0, 100);
    progress.UpdatePrompt(tr("从Project文件加载数据..."));
    progress.SetMaxRange(1);
    progress.UpdateProgress(1);
    progress.ShowImmediately();

    // Declared outside the try block because buildRowsAndLinks still reads the records after it;
    // the guard releases them on each way out.
    TaskDataGuard guard;
    try {
        const int code = m_library->GetProject(path.toLocal8Bit(), column, &guard.data);
        if (code != 0) {
            progress.hide();
            showBridgeError(code);
            return false;
        }
        // Only an update has old rows whose dates can be kept; an overwrite takes the actual dates
        // from the file.
        if (keepActual && update) {
            QHash<qint64, QVTRecord> byUnique;
            QSet<quint64> parents;
            const QVTRecordList rows = m_schedule.createRecordList(QStringLiteral("schedule_type=0"));
            for (int i = 0; i < rows.count(); ++i) {
                const QVTRecord row = rows.items(i);
                // The first row wins when several share a unique id, since a plain insert would
                // replace it with the later one.
                if (!byUnique.contains(row.asInt64(QStringLiteral("unique_id"))))
                    byUnique.insert(row.asInt64(QStringLiteral("unique_id")), row);
                // Collects the ids of rows that have children. The loop below skips those rows, so
                // summary tasks keep the actual dates from the file.
                if (!row.dataIsNull(QStringLiteral("parent_id")))
                    parents.insert(row.asUInt64(QStringLiteral("parent_id")));
            }
            // The range is half open: last points one past the final record, and a null first
            // means there are no records.
            for (ProjectTaskRecord *r = guard.data.first; r && r != guard.data.last; ++r) {
                const QVTRecord row = byUnique.value(r->uniqueId);
                if (row.isNull() || parents.contains(row.id64()))
                    continue;
                const QString start = row.asString(QStringLiteral("start_date_real"));
                const QString finish = row.asString(QStringLiteral("end_date_real"));
                // With neither date in the schedule the file's values stay. With just one, both
                // are replaced, so the other becomes an empty text.
                if (start.isEmpty() && finish.isEmpty())
                    continue;
                // The record owns its texts: the old ones are freed before their pointers are
                // overwritten, and the copies stay in the block that the guard releases later.
                std::free(r->actualStart);
                std::free(r->actualFinish);
                r->actualStart = projectbridge::duplicateText(start.toLocal8Bit());
                r->actualFinish = projectbridge::duplicateText(finish.toLocal8Bit());
            }
        }
    } catch (...) {
        progress.hide();
        showPrompt(tr("导入失败，导入前请确认Project没有进行编辑操作！"), true, nullptr);
        return false;
    }
    // Set only after a successful read, so a failed one leaves the earlier time column in place.
    timeColumn = column;
    setScheduleFileName(QFileInfo(path).fileName());

    QVector<ImportTask> tasks;
    QVector<ImportLink> links;
    buildRowsAndLinks(guard.data, tasks, links);
    WriteOptions options;
    options.update = update;
    options.matchedFields = matchedFields();
    options.dropFailedTask = true;
    const bool written = writeTasks(tasks, links, options);
    progress.hide();
    return written;
}

// Converts the records in file order, leaving out those with a negative id. The gantt row is the
// position in the file plus one, so if record 0 is skipped, record 1 still gets row 2.
void MSProjectImporter::buildRowsAndLinks(const ProjectTaskData &data, QVector<ImportTask> &tasks,
                                          QVector<ImportLink> &links) const
{
    const size_t n = projectbridge::recordCount(data);
    tasks.reserve(int(n));
    // Durations the file gives no way to count (no duration, no calendar)
    // are the working days of the dates by the project's work calendar.
    std::unique_ptr<PXMRestDay> calendar;
    // Loads the calendar on the first call and reuses it, so a file whose records all carry
    // durations never needs the table here. Invalid dates, or a finish that is not after the
    // start, give "0".
    auto workDays = [&](const QString &start, const QString &finish) {
        if (!calendar) {
            calendar = std::make_unique<PXMRestDay>();
            calendar->loadFromTable(MirelProject::instance()->table(QStringLiteral("schedule_calendar")));
        }
        const QDateTime s = QDateTime::fromString(start, Qt::ISODate), f = QDateTime::fromString(finish, Qt::ISODate);
        if (!s.isValid() || !f.isValid() || f <= s)
            return QStringLiteral("0");
        return number6(calendar->workDayCount(s.date(), f.date()));
    };
    for (size_t i = 0; i < n; ++i) {
        const ProjectTaskRecord &r = data.first[i];
        if (r.id < 0)
            continue;
        ImportTask task;
        convertTaskRecord(task, links, r, int(i) + 1, r.uniqueId);
        // A negative duration marks one that could not be counted, and the result replaces the
        // text convertTaskRecord made from the raw number. Plan and expected durations share one
        // value because their dates are the same.
        if (r.duration < 0)
            task.planDuration = task.expectDuration = workDays(task.planStart, task.planEnd);
        if (r.actualDuration < 0)
            task.realDuration = workDays(task.realStart, task.realEnd);
        tasks.append(task);
    }
}

// Splits an item at the first link type found in it. "12FS+3 days" gives predecessor "12", type 1
// and lag "+3D". A plain "12" has no type and becomes type 1 with an empty lag.
void MSProjectImporter::parsePredecessorItem(const QString &item, QString &predecessor, int &type, QString &lag,
                                             QString &typeText)
{
    static const QRegularExpression kType(QStringLiteral("(FS|SS|FF|SF)"));
    const QRegularExpressionMatch m = kType.match(item);
    if (!m.hasMatch()) {
        predecessor = item;
        type = 1;
        lag.clear();
        typeText.clear();
        return;
    }
    const int at = m.capturedStart(1);
    predecessor = item.left(at);
    typeText = m.captured(1);
    static const QHash<QString, int> kTypes{
        {QStringLiteral("FS"), 1}, {QStringLiteral("SF"), 2}, {QStringLiteral("SS"), 3}, {QStringLiteral("FF"), 4}};
    type = kTypes.value(typeText, 1);
    lag = item.mid(at + 2).toUpper();
    // Lags in hours keep their unit, so "+4h" ends as "+4H".
    if (lag.endsWith(QLatin1Char('H')))
        return;
    // Both suffixes are four characters long, so one chop(4) serves either of them. A lag with
    // another ending passes through unchanged.
    if (lag.endsWith(QLatin1String("DAYS")) || lag.endsWith(QStringLiteral("个工作日"))) {
        lag.chop(4);
        while (lag.endsWith(QLatin1Char(' ')))
            lag.chop(1);
        lag += QLatin1Char('D');
    }
}

// Fills one task from one record and appends its links. Start and finish serve as both plan and
// expected dates. Durations are formatted as they come, so the caller has to replace negative
// ones, as buildRowsAndLinks does.
void MSProjectImporter::convertTaskRecord(ImportTask &t, QVector<ImportLink> &links, const ProjectTaskRecord &r,
                                          int ganttRow, qint64 uniqueId)
{
    t.sourceId = quint64(qint64(r.id));
    const QString parent = text(r.parentId);
    // A parent of "-1" marks a task without a parent, which is kept as an empty string.
    t.parentSourceId = parent == QLatin1String("-1") ? QString() : parent;
    t.name = text(r.name).trimmed();
    t.ganttRow = ganttRow;
    t.preTask = text(r.predecessors);
    t.planStart = t.expectStart = text(r.start);
    t.planEnd = t.expectEnd = text(r.finish);
    t.planDuration = t.expectDuration = number6(r.duration);
    t.realStart = text(r.actualStart);
    t.realEnd = text(r.actualFinish);
    t.realDuration = number6(r.actualDuration);
    t.extraText = text(r.extraText);
    t.isMilestone = r.isMilestone != 0;
    t.isCritical = r.isCritical != 0;
    // Computed from the dates, so it has to follow their assignment above.
    t.statusId = computeTaskStatus(t.planStart, t.planEnd, t.realStart, t.realEnd, t.expectStart);
    t.uniqueId = uniqueId;
    t.durationUnit = QStringLiteral("d");
    const QStringList items = t.preTask.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &raw : items) {
        QString pred, lag, typeText;
        int type = 1;
        parsePredecessorItem(raw.trimmed(), pred, type, lag, typeText);
        bool ok = false;
        // An item whose part before the link type is not a non-negative whole number gives no
        // link, but its text remains in preTask.
        const qint64 id = pred.trimmed().toLongLong(&ok);
        if (!ok || id < 0)
            continue;
        ImportLink link;
        link.predecessorId = quint64(id);
        link.successorId = t.sourceId;
        link.connectType = type;
        link.delay = lag;
        links.append(link);
    }
}

// Writes the edited plan back, always as an update. Unlike readProject it sets markNew to false
// and also matches the status and the duration unit.
bool MSProjectImporter::applyEditedProject(const ProjectTaskData &data)
{
    ProgressBar progress(nullptr, 0, 100);
    progress.UpdatePrompt(tr("正在计算，请稍候..."));
    progress.SetMaxRange(1);
    progress.UpdateProgress(1);
    progress.ShowImmediately();
    QVector<ImportTask> tasks;
    QVector<ImportLink> links;
    buildRowsAndLinks(data, tasks, links);
    WriteOptions options;
    options.update = true;
    options.markNew = false;
    options.matchedFields = matchedFields();
    options.matchedFields << QStringLiteral("schedule_status_dict_id") << QStringLiteral("duration_unit");
    options.dropFailedTask = true;
    const bool written = writeTasks(tasks, links, options);
    progress.hide();
    return written;
}

// Opens the stored file in the editor and, unless that fails, returns only after the editor has
// ended and the file was read again.
bool MSProjectImporter::syncWithSource()
{
    const int code = m_library->OpenProject(m_filePath.toLocal8Bit(), true);
    if (code != 0) {
        showBridgeError(code);
        return false;
    }
    ProgressBar progress(nullptr, 0, 100);
    progress.UpdatePrompt(tr("Project已打开，请编辑完之后保存并退出project！"));
    progress.SetMaxRange(2);
    progress.UpdateProgress(1);
    progress.ShowImmediately();
    const std::unique_ptr<IProjectEditorWatcher> watcher = createProjectEditorWatcher();
    while (watcher->running()) {
        // Polls twice a second; handling events after each pause keeps the progress window
        // repainting while this thread waits.
        QThread::msleep(500);
        QCoreApplication::processEvents();
    }
    progress.UpdateProgress(2);
    progress.UpdatePrompt(tr("正在回传数据，请稍候..."));
    TaskDataGuard guard;
    if (m_library->GetProject(m_filePath.toLocal8Bit(), timeColumn, &guard.data) != 0)
        return false;
    progress.hide();
    return applyEditedProject(guard.data);
}

// Codes outside 1 to 4, including 0 for success, show no message.
void MSProjectImporter::showBridgeError(int code)
{
    QString message;
    switch (code) {
    case 1: message = tr("没有安装Project！"); break;
    case 2: message = tr("文件被占用！"); break;
    case 3:
        message = tr("Project已经打开或者未激活，请先关闭或者激活Project！(如果依然解决不了问题，请手动打开Project关闭后再进行此操作)");
        break;
    case 4: message = tr("未知错误，请查看任务管理器确保project进程被结束！"); break;
    default: return;
    }
    showInformation(message);
}

// The automation object of the project editor does not exist here.
bool MSProjectImporter::writeBackActualDates()
{
    showPrompt(tr("MicroSoft Project启动失败！"), true, nullptr);
    return false;
}
