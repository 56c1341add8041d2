/*
 * Turns the tasks and links that a concrete importer has read into records of the schedule and
 * relation tables, and keeps track of the plan file behind them. writeTasks does the main work in
 * two phases: it checks the input and builds rows, links and removal lists in memory, then applies
 * them in one model transaction. setModel and setTables must have supplied non-null objects first,
 * otherwise it returns false. The stored file name sits in the first schedule_option record:
 * readStoredFile loads it into m_fileName and m_filePath, and saveScheduleFileName writes
 * m_fileName back.
 */
#include "ScheduleImporterBase.h"

#include "ScheduleHelpers.h"

#include <Global.h>
#include <KRVException.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ProductionPlanDeriver.h>
#include <QVTRecordList.h>

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {
// Empty or unreadable text gives an invalid QDateTime, which computeTaskStatus tests with isValid.
QDateTime isoDateTime(const QString &text)
{
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODate);
}

void setTextOrNull(QVTRecord &r, const QString &field, const QString &value)
{
    if (value.isEmpty())
        r.setDataIsNull(field, true);
    else
        r.setAsString(field, value);
}

// Longer than any building's plan by far: a duration or lag past it comes
// from a broken file (a day of a few minutes, an overflowed number).
const double kLongestPlanDays = 100000;

// False for a number of days (hours with the unit "h") that is not finite
// or lies beyond kLongestPlanDays; a text that holds no number passes.
bool soundPlanDays(const QString &text)
{
    // Matches a number, inf or nan at the start of the text with an optional h after it. The end
    // is not anchored, so "5d" reads as 5 and "48h" as the number 48 with the unit h.
    static const QRegularExpression kNumber(
        QStringLiteral("^\\s*([+-]?(?:inf(?:inity)?|nan|(?:\\d+\\.?\\d*|\\.\\d+)(?:e[+-]?\\d+)?))\\s*(h?)"),
        QRegularExpression::CaseInsensitiveOption);
    if (text.isEmpty())
        return true;
    bool plain = false;
    const double value = text.toDouble(&plain);
    if (plain)
        return std::isfinite(value) && std::fabs(value) <= kLongestPlanDays;
    const QRegularExpressionMatch m = kNumber.match(text);
    if (!m.hasMatch())
        return true;
    const QString number = m.captured(1).toLower();
    if (number.contains(QLatin1String("inf")) || number.contains(QLatin1String("nan")))
        return false;
    // An overflowing number such as "1e999" fails the conversion above and again here, so ok is
    // false and the text is refused.
    bool ok = false;
    double days = number.toDouble(&ok);
    // Hours are turned into days before the limit is applied: "48h" is 2 days, and "2400000h" is
    // exactly 100000 days and still passes.
    if (!m.captured(2).isEmpty())
        days /= 24;
    return ok && std::isfinite(days) && std::fabs(days) <= kLongestPlanDays;
}

// Identity of a link while writeTasks removes duplicates. The two ends are row indexes, not source
// ids, and the delay is compared as text, so "1" and "1.0" make two different links.
struct LinkKey
{
    int predecessor;
    int successor;
    int type;
    QString delay;
    bool operator==(const LinkKey &o) const
    {
        return predecessor == o.predecessor && successor == o.successor && type == o.type && delay == o.delay;
    }
};

// QSet finds this overload by argument lookup. It may use only fields that operator== compares, so
// that equal keys hash equally. The two indexes share one 64-bit number, predecessor in the upper
// half: 1 and 2 give 0x100000002. The :: is needed because this function hides the global
// overloads.
uint qHash(const LinkKey &k, uint seed = 0)
{
    return ::qHash(k.delay, seed) ^ ::qHash(qint64(k.predecessor) << 32 | quint32(k.successor), seed) ^ uint(k.type);
}

void setFloatOrNull(QVTRecord &r, const QString &field, const QString &value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (ok)
        r.setAsFloat(field, v);
    else
        r.setDataIsNull(field, true);
}
} // namespace

ScheduleImporterBase::ScheduleImporterBase() = default;

ScheduleImporterBase::~ScheduleImporterBase() = default;

void ScheduleImporterBase::setModel(const QVTModel &model)
{
    m_model = model;
}

QString ScheduleImporterBase::scheduleFilePath() const
{
    return m_filePath;
}

bool ScheduleImporterBase::openFile(const QString &path)
{
    Q_UNUSED(path);
    return false;
}

void ScheduleImporterBase::sendFilePath(const QString &path)
{
    Q_UNUSED(path);
}

void ScheduleImporterBase::setTables(const QVTTable &schedule, const QVTTable &relations)
{
    m_schedule = schedule;
    m_relations = relations;
}

// Yields a null record when there is no model, no such table or no row, so callers test isNull
// before using it.
QVTRecord ScheduleImporterBase::scheduleOption() const
{
    if (m_model.isNull())
        return QVTRecord();
    const QVTTable option = m_model.tableByName(QStringLiteral("schedule_option"), QStringLiteral("DB"));
    if (option.isNull() || option.recordCount() == 0)
        return QVTRecord();
    return option.records(0);
}

// Compares the last three characters without regard to case: "plan.mpp" gives SourceProject and
// "plan.PET" gives SourceNetworkPlan. A name of three characters or fewer has nothing before the
// ending and gives SourceNone.
int ScheduleImporterBase::sourceKindOfName(const QString &fileName)
{
    if (fileName.size() <= 3)
        return SourceNone;
    const QString end = fileName.right(3).toUpper();
    if (end == QLatin1String("MPP") || end == QLatin1String("XML"))
        return SourceProject;
    if (end == QLatin1String("PET"))
        return SourceNetworkPlan;
    return SourceNone;
}

int ScheduleImporterBase::scheduleSourceKind() const
{
    const QVTRecord option = scheduleOption();
    if (option.isNull())
        return SourceNone;
    return sourceKindOfName(option.asString(QStringLiteral("schedule_file_name")));
}

// The first date that is present decides, in the order real end, real start, expected start. With
// a plan from the 1st to the 10th, a real end on the 10th gives 5 and on the 11th gives 6. Without
// a real end, a real start on the 1st gives 2 and on the 2nd gives 3. Without real dates, an
// expected start on the 2nd gives 4, otherwise the result is 1.
int ScheduleImporterBase::computeTaskStatus(const QString &planStart, const QString &planEnd,
                                            const QString &realStart, const QString &realEnd,
                                            const QString &expectStart)
{
    const QDateTime ps = isoDateTime(planStart);
    const QDateTime pe = isoDateTime(planEnd);
    const QDateTime rs = isoDateTime(realStart);
    const QDateTime re = isoDateTime(realEnd);
    const QDateTime es = isoDateTime(expectStart);
    if (re.isValid())
        return re <= pe ? 5 : 6;
    if (rs.isValid())
        return rs <= ps ? 2 : 3;
    if (es.isValid() && es > ps)
        return 4;
    return 1;
}

void ScheduleImporterBase::saveScheduleFileName()
{
    QVTRecord option = scheduleOption();
    if (!option.isNull())
        option.setAsString(QStringLiteral("schedule_file_name"), m_fileName);
}

// The text is trimmed first. Separators, "." and ".." are refused because storedFilePath simply
// appends the name, and the result has to be a direct entry of the ScheduleFile folder.
QString ScheduleImporterBase::bareFileName(const QString &stored)
{
    const QString name = stored.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QString ScheduleImporterBase::storedFilePath(const QString &name)
{
    return Singleton<Global>::instance()->projectDir + QStringLiteral("/ScheduleFile/") + name;
}

// On an early return m_fileName and m_filePath keep their earlier values; they are set together or
// not at all. The kind SourceNone accepts a name with any ending.
void ScheduleImporterBase::readStoredFile(int kind)
{
    const QVTRecord option = scheduleOption();
    if (option.isNull() || option.dataIsNull(QStringLiteral("schedule_file_name")))
        return;
    const QString name = bareFileName(option.asString(QStringLiteral("schedule_file_name")));
    if (name.isEmpty() || (kind != SourceNone && sourceKindOfName(name) != kind))
        return;
    m_fileName = name;
    m_filePath = storedFilePath(name);
}

// Used for new records only. A matched task takes just the fields in matchedFields from the record
// filled here.
void ScheduleImporterBase::fillRecord(QVTRecord &r, const ImportTask &t)
{
    r.setAsInteger(QStringLiteral("schedule_type"), 0);
    r.setAsInteger(QStringLiteral("gantt_row"), t.ganttRow);
    r.setAsString(QStringLiteral("name"), t.name);
    setTextOrNull(r, QStringLiteral("pre_task"), t.preTask);
    r.setAsBoolean(QStringLiteral("is_milestone"), t.isMilestone);
    setTextOrNull(r, QStringLiteral("start_date_plan"), t.planStart);
    setTextOrNull(r, QStringLiteral("end_date_plan"), t.planEnd);
    setTextOrNull(r, QStringLiteral("start_date_expect"), t.expectStart);
    setTextOrNull(r, QStringLiteral("end_date_expect"), t.expectEnd);
    setFloatOrNull(r, QStringLiteral("duration_expect"), t.expectDuration);
    setFloatOrNull(r, QStringLiteral("duration_plan"), t.planDuration);
    r.setAsString(QStringLiteral("duration_unit"), QStringLiteral("d"));
    setTextOrNull(r, QStringLiteral("start_date_real"), t.realStart);
    setTextOrNull(r, QStringLiteral("end_date_real"), t.realEnd);
    r.setAsFloat(QStringLiteral("duration_real"), t.realDuration.toDouble());
    r.setAsBoolean(QStringLiteral("is_critical_path"), t.isCritical);
    // 0 stands for no status and is stored as null; computeTaskStatus itself returns 1 to 6.
    if (t.statusId == 0)
        r.setDataIsNull(QStringLiteral("schedule_status_dict_id"), true);
    else
        r.setAsInteger(QStringLiteral("schedule_status_dict_id"), t.statusId);
    r.setAsInt64(QStringLiteral("unique_id"), t.uniqueId);
}

// parentSource[i] belongs to rows[i], and 0 means top level. A parent id that is not in
// rowBySource also ends the walk, just as writeTasks gives such a row a null parent_id. If row 0
// has parent 1 and row 1 has parent 0, the walk marks both, meets row 0 again and fails.
bool ScheduleImporterBase::soundTree(const QVector<QVTRecord> &rows, const QHash<quint64, int> &rowBySource,
                                     const QVector<quint64> &parentSource)
{
    // Each row is walked up once: a walk ends at a row already known to
    // reach the top, or fails on a row of its own walk.
    enum : char { Unread, OnWalk, Sound };
    QVector<char> state(rows.size(), Unread);
    QVector<int> walk;
    for (int i = 0; i < rows.size(); ++i) {
        walk.clear();
        for (int at = i; at >= 0 && state[at] != Sound;) {
            if (state[at] == OnWalk) {
                showCritical(tr("任务“%1”是它自己的上级任务（计划的层级有循环），计划未导入！")
                                 .arg(rows[at].asString(QStringLiteral("name"))));
                return false;
            }
            state[at] = OnWalk;
            walk.append(at);
            const auto parent = parentSource[at] == 0 ? rowBySource.constEnd() : rowBySource.constFind(parentSource[at]);
            at = parent == rowBySource.constEnd() ? -1 : parent.value();
        }
        // The marks turn to Sound only once the walk has reached the top. Left at OnWalk, they
        // would make the next walk that meets them report a loop.
        for (const int n : qAsConst(walk))
            state[n] = Sound;
    }
    return true;
}

// Up to beginUpdate this only reads tables and prepares records, so an early return leaves the
// stored plan as it was. alsoInTransaction runs first inside the transaction, and an exception
// from it causes the same rollback as a failing write.
bool ScheduleImporterBase::writeTasks(const QVector<ImportTask> &tasks, const QVector<ImportLink> &links,
                                      const WriteOptions &options, const std::function<void()> &alsoInTransaction)
{
    if (m_schedule.isNull() || m_relations.isNull() || m_model.isNull())
        return false;

    // New records, one per source id (a later task replaces an earlier one).
    QVector<QVTRecord> rows;
    QHash<quint64, int> rowBySource;
    QVector<quint64> parentSource;
    for (const ImportTask &t : tasks) {
        // Checked before a record is made, so an unsound duration stops the whole import even when
        // dropFailedTask is set.
        for (const QString *days : {&t.planDuration, &t.expectDuration, &t.realDuration}) {
            if (!soundPlanDays(*days)) {
                showCritical(tr("任务“%1”的工期“%2”不是合理的数值，计划未导入！").arg(t.name, *days));
                return false;
            }
        }
        QVTRecord r;
        try {
            r = m_schedule.newRecord();
            r.setAsInteger(QStringLiteral("simulation_color"), randomTaskColor());
            fillRecord(r, t);
        } catch (const KRVException &e) {
            showCritical(e.message());
            // A dropped task adds no row. Unless an earlier task had the same source id, its
            // children then become top-level tasks and its links are skipped.
            if (!options.dropFailedTask)
                return false;
            continue;
        }
        bool ok = false;
        // An empty or non-numeric parent id leaves ok false and is stored as 0, the mark for no
        // parent.
        const quint64 parent = t.parentSourceId.toULongLong(&ok);
        const auto found = rowBySource.constFind(t.sourceId);
        // A repeated source id overwrites the row in place, so the indexes in rowBySource stay
        // valid and parentSource stays parallel to rows. Source ids 7, 9, 7 give two rows, with
        // the third task in row 0.
        if (found != rowBySource.constEnd()) {
            rows[found.value()] = r;
            parentSource[found.value()] = ok ? parent : 0;
        } else {
            rowBySource.insert(t.sourceId, rows.size());
            rows.append(r);
            parentSource.append(ok ? parent : 0);
        }
    }

    if (!soundTree(rows, rowBySource, parentSource))
        return false;

    // The record each new row finally is: itself, or the existing task it matched.
    QVector<QVTRecord> target = rows;
    QVector<bool> matched(rows.size(), false);
    QSet<quint64> keptIds;
    // Only rows of type 0, the type fillRecord writes, are open to matching and removal.
    const QVTRecordList existing = m_schedule.createRecordList(QStringLiteral("schedule_type=0"));
    if (options.update) {
        QHash<qint64, QVTRecord> byUnique;
        for (int i = 0; i < existing.count(); ++i) {
            const QVTRecord e = existing.items(i);
            // Both sides are narrowed to 32 bits, so 4294967295 and -1 are the same key. Among
            // existing tasks with one key the last wins, and the others are not kept.
            byUnique.insert(qint64(qint32(e.asInt64(QStringLiteral("unique_id")))), e);
        }
        for (int i = 0; i < rows.size(); ++i) {
            const qint64 key = qint64(qint32(rows[i].asInt64(QStringLiteral("unique_id"))));
            const auto it = byUnique.find(key);
            if (it == byUnique.end())
                continue;
            target[i] = it.value();
            matched[i] = true;
            keptIds.insert(target[i].id64());
            // An existing task can be matched once; a further new row with the same unique_id is
            // added as a new task.
            byUnique.erase(it);
        }
    }

    // Links between rows that exist, each distinct one once; the others are
    // not stored.
    QVTRecordList newLinks = QVTRecordList::create();
    QSet<LinkKey> written;
    for (const ImportLink &l : links) {
        if (l.connectType == 0)
            continue;
        const auto pred = rowBySource.constFind(l.predecessorId);
        const auto succ = rowBySource.constFind(l.successorId);
        if (pred == rowBySource.constEnd() || succ == rowBySource.constEnd())
            continue;
        if (!soundPlanDays(l.delay)) {
            showCritical(tr("任务“%1”的前置任务间隔“%2”不是合理的数值，计划未导入！")
                             .arg(rows[succ.value()].asString(QStringLiteral("name")), l.delay));
            return false;
        }
        if (written.contains({pred.value(), succ.value(), l.connectType, l.delay}))
            continue;
        written.insert({pred.value(), succ.value(), l.connectType, l.delay});
        QVTRecord rel = m_relations.newRecord();
        // The ids come from target, so a link to a matched task points to the existing record. For
        // added tasks this relies on newRecord having given the record its id before it is
        // appended.
        rel.setAsUInt64(QStringLiteral("ref_work_id"), target[pred.value()].id64());
        rel.setAsUInt64(QStringLiteral("target_work_id"), target[succ.value()].id64());
        rel.setAsInteger(QStringLiteral("connect_type"), l.connectType);
        rel.setAsString(QStringLiteral("delay"), l.delay);
        newLinks.add(rel);
    }

    QVTRecordList added = QVTRecordList::create();
    for (int i = 0; i < rows.size(); ++i) {
        if (!matched[i])
            added.add(rows[i]);
    }

    // Removed tasks take their element relations and bills along.
    QVTRecordList doomed = QVTRecordList::create();
    QStringList doomedIds;
    for (int i = 0; i < existing.count(); ++i) {
        const QVTRecord e = existing.items(i);
        if (!keptIds.contains(e.id64())) {
            doomed.add(e);
            doomedIds << QString::number(e.id64());
        }
    }
    MirelProject *project = MirelProject::instance();
    // With nothing to remove the filter would have an empty list. For the ids 4 and 9 it reads
    // "schedule_id in [4,9]".
    if (!doomedIds.isEmpty()) {
        const QString filter = QStringLiteral("schedule_id in [%1]").arg(doomedIds.join(QLatin1Char(',')));
        for (const char *name : {"schedule_edo", "no_model_bill"}) {
            const QVTTable t = project->table(QLatin1String(name));
            if (t.isNull())
                continue;
            const QVTRecordList dependent = t.createRecordList(filter);
            for (int i = 0; i < dependent.count(); ++i)
                doomed.add(dependent.items(i));
        }
    }

    // The three begin calls are closed in reverse order on both the normal and the failing path; a
    // missed one would leave the model locked or in update mode.
    m_model.beginUpdate();
    m_model.beginLockObservers();
    m_model.beginTransaction();
    try {
        if (alsoInTransaction)
            alsoInTransaction();
        if (doomed.count() > 0)
            m_model.batchRemoveRecord(doomed);
        for (int i = 0; i < rows.size(); ++i) {
            if (!matched[i])
                continue;
            // The existing record keeps its id and the fields not listed in matchedFields; only
            // the listed ones take the value from the file.
            QVTRecord e = target[i];
            for (const QString &f : options.matchedFields)
                e.setAsVariant(f, rows[i].asVariant(f));
        }
        if (options.update && options.markNew) {
            for (int i = 0; i < added.count(); ++i)
                added.items(i).setAsInteger(QStringLiteral("is_new"), 1);
        }
        m_schedule.append(added);
        // Parents are set in a pass of their own over old and new tasks, so a child may come
        // before its parent in the file, and the parent may be a matched existing task.
        for (int i = 0; i < rows.size(); ++i) {
            const auto parent = rowBySource.constFind(parentSource[i]);
            QVTRecord child = target[i];
            if (parentSource[i] != 0 && parent != rowBySource.constEnd())
                child.setAsUInt64(QStringLiteral("parent_id"), target[parent.value()].id64());
            else
                child.setDataIsNull(QStringLiteral("parent_id"), true);
        }
        m_schedule.sort(QStringLiteral("gantt_row"));
        // The relation table is emptied even in an update, so links that the file no longer holds
        // disappear.
        m_relations.clear();
        m_relations.append(newLinks);
        m_model.endTransaction();
    } catch (...) {
        m_model.rollback();
        m_model.endLockObservers();
        m_model.endUpdate();
        ProductionPlanDeriver::instance()->forgetLinks();
        throw;
    }
    m_model.endLockObservers();
    m_model.endUpdate();
    ProductionPlanDeriver::instance()->forgetLinks();
    return true;
}
