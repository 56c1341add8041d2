/*
 * Keeps a flat working table with a row per detail record of the current plan and carries cell
 * edits back to the project tables. reset gathers the procedures and expand columns, builds the
 * fields from them and loads the rows. A row has the id of its detail record, which is how a
 * write-back finds its target, and a field name holds the rest: U__ or P__ plus a procedure id,
 * E__ plus an expand column id. The handlers detach themselves around their own writes where a
 * second run would do harm. applyRelations turns chosen elements into new details and working
 * rows.
 */
#include "TrackDetailTable.h"

#include "TrackTables.h"

#include <Edo.h>
#include <EdoManager.h>
#include <KRVCommon.h>
#include <RelationSets.h>
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QVarLengthArray>
#include <QVector>
#include <QVTDatabase.h>
#include <QVTEngine.h>
#include <QVTField.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTNewRecords.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <QVTTypes.h>

#include <algorithm>
#include <vector>

namespace {

const QString kTmpName = QStringLiteral("matter_track_detail_tmp");
const QString kPlanFinishTime = QStringLiteral("plan_finish_time");

QVTTable projectTable(const char *name)
{
    return TrackTables::table(QLatin1String(name));
}

// Takes a full date-time or a text that starts with a date: the time is dropped, and if the first
// reading fails the first ten characters are tried alone. Text that fits neither gives an invalid
// date, which callers that need a real day have to test.
QDate isoDate(const QString &text)
{
    const QString t = text.trimmed();
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt.date();
    return QDate::fromString(t.left(10), Qt::ISODate);
}

// "U__12" -> ("U", 12); anything else gives an empty kind.
struct FieldKey {
    QString kind;
    quint64 id = 0;
    // Set together with valid for a plain name such as floor_name, whose single underscore does
    // not split it.
    bool fixed = false;
    bool valid = false;
};

// "code" gives fixed, and "E__7" gives kind E with id 7. "E__x" keeps its kind but has valid
// false, and a name with three parts is invalid too, so callers must look at valid before they use
// the id.
FieldKey splitName(const QString &name)
{
    FieldKey key;
    const QStringList parts = name.split(QStringLiteral("__"));
    if (parts.size() == 1) {
        key.fixed = true;
        key.valid = true;
        return key;
    }
    if (parts.size() != 2)
        return key;
    key.kind = parts[0];
    key.id = parts[1].toULongLong(&key.valid);
    return key;
}

// Runs the re-attach step however the write between ends.
class Reattach
{
public:
    explicit Reattach(std::function<void()> f) : m_f(std::move(f)) {}
    // The callback may refer to locals of the caller, so the object is declared after them and is
    // destroyed first. It must not be empty: calling an empty std::function throws, and a throw
    // out of a destructor ends the program.
    ~Reattach() { m_f(); }
    // A copy would run the step twice and attach the handler twice.
    Reattach(const Reattach &) = delete;
    Reattach &operator=(const Reattach &) = delete;

private:
    std::function<void()> m_f;
};

// Field positions of a table, looked up once by name (-1 when absent: a
// write there is refused as a write by that name is).
class Columns
{
public:
    // Results are kept in the order of the names given, so the enums used as indexes in
    // applyRelations must list their entries in that same order.
    Columns(const QVTTable &table, std::initializer_list<const char *> names)
    {
        const QVTFieldSchemas fields = table.tableSchema().fieldSchemas();
        for (const char *name : names)
            m_index.append(fields.indexOf(QLatin1String(name)));
    }
    // Takes a place in the name list, not a field position, and returns the field position.
    int operator[](int i) const { return m_index[i]; }

private:
    QVarLengthArray<int, 8> m_index;
};

// The same-named fields of two tables, paired once by name as
// QVTRecord::assign pairs them; copy() writes their values by position.
class FieldCopy
{
public:
    // Walks the target's fields and keeps those the source has as well. The pairs hold positions,
    // so they are good only while neither table's schema changes.
    FieldCopy(const QVTTable &from, const QVTTable &to)
    {
        const QVTFieldSchemas source = from.tableSchema().fieldSchemas(), target = to.tableSchema().fieldSchemas();
        for (int i = 0; i < target.count(); ++i) {
            const QVTFieldSchema f = target.items(i);
            const int at = source.indexOf(f.fieldName());
            if (at >= 0)
                m_pairs.append({at, i, source.items(at).dataType() == f.dataType() ? f.dataType() : -1});
        }
    }
    // Every pair but those written to the skipped positions.
    void copy(const QVTRecord &from, QVTRecord &to, std::initializer_list<int> skip) const
    {
        for (const Pair &p : m_pairs) {
            // The skip list holds target positions. A -1 in it matches nothing, which lets a
            // caller switch off an entry without a second call.
            if (std::find(skip.begin(), skip.end(), p.to) != skip.end())
                continue;
            // A null source also clears the target, but a target that is already null is not
            // written.
            if (from.dataIsNull(p.from)) {
                if (!to.dataIsNull(p.to))
                    to.setDataIsNull(p.to);
                continue;
            }
            // Matching types use the typed calls and avoid a QVariant. Differing types, marked -1,
            // and types without a case, such as dates, take the default branch.
            switch (p.sameType) {
            case qdtInteger: to.setAsInteger(p.to, from.asInteger(p.from)); break;
            case qdtInt64: to.setAsInt64(p.to, from.asInt64(p.from)); break;
            case qdtUInt64: to.setAsUInt64(p.to, from.asUInt64(p.from)); break;
            case qdtString:
            case qdtMemo:
            case qdtWideString:
            case qdtWideMemo: to.setAsString(p.to, from.asString(p.from)); break;
            default: to.setAsVariant(p.to, from.asVariant(p.from));
            }
        }
    }

private:
    struct Pair {
        int from, to;
        int sameType; // the data type both share, or -1
    };
    QVector<Pair> m_pairs;
};

// The procedure rows of new components, made in one step: per component,
// one row per procedure, with the cells in the order newRecord and the
// setters wrote them (members, component, procedure).
class ProcedureRows
{
public:
    // The three numbers are field positions in the procedure table, not record ids.
    ProcedureRows(int user, int detail, int procedure) : m_user(user), m_detail(detail), m_procedure(procedure) {}
    void addProcedure(quint64 id, const QString &members)
    {
        // toLatin1 loses characters it cannot hold, so the text is turned back and compared: only
        // a lossless result takes the packed path. A null text is sent the other way, because it
        // would compare equal to an empty one.
        Procedure p{id, members, members.toLatin1()};
        // Non-null Latin-1 texts are packed as newRecord packs them; the
        // rest go through setAsString.
        p.latin1 = !members.isNull() && QString::fromLatin1(p.bytes) == members;
        m_procedures.push_back(std::move(p));
    }
    void addDetail(quint64 id) { m_details.push_back(id); }
    void append(const QVTTable &table)
    {
        // The row count is a product: 2 details and 3 procedures make 6 rows. If either list is
        // empty nothing is appended, so fill never divides by zero.
        const size_t count = m_details.size() * m_procedures.size();
        if (count > 0)
            qvt::appendNewRecords(table, 3, int(count), &ProcedureRows::fill, this);
    }

private:
    struct Procedure {
        quint64 id;
        QString members;
        QByteArray bytes;
        bool latin1 = false;
    };
    // Called with a running row number, which it splits into a detail and a procedure. The text
    // cells point into m_procedures and hold no copy, so the list must not change while append is
    // running.
    static void fill(void *context, int record, qvt::NewCell *cells)
    {
        const auto *self = static_cast<const ProcedureRows *>(context);
        const size_t perDetail = self->m_procedures.size();
        // With 3 procedures, row 7 takes procedure 7 % 3 = 1 and, further down, detail 7 / 3 = 2,
        // both counted from 0.
        const Procedure &p = self->m_procedures[size_t(record) % perDetail];
        cells[0].index = self->m_user;
        if (p.latin1) {
            cells[0].kind = qvt::NewCell::Latin1;
            cells[0].chars = p.bytes.constData();
            cells[0].size = p.bytes.size();
        } else {
            cells[0].kind = qvt::NewCell::Text;
            cells[0].text = &p.members;
        }
        cells[1].index = self->m_detail;
        cells[1].kind = qvt::NewCell::UInt64;
        cells[1].number = self->m_details[size_t(record) / perDetail];
        cells[2].index = self->m_procedure;
        cells[2].kind = qvt::NewCell::UInt64;
        cells[2].number = p.id;
    }
    int m_user, m_detail, m_procedure;
    std::vector<Procedure> m_procedures;
    std::vector<quint64> m_details;
};

} // namespace

// Only binds the two handlers to their methods. They are attached in buildTable, once there is a
// table to attach them to.
TrackDetailTable::TrackDetailTable()
    : m_after(std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &TrackDetailTable::afterFieldUpdated)),
      m_before(std::make_unique<QVTBeforeUpdateFieldEventHandler>(this, &TrackDetailTable::beforeFieldUpdated))
{
}

// The handlers are members and die with this object, so the working table must let go of them
// first.
TrackDetailTable::~TrackDetailTable()
{
    if (!m_tmpTable.isNull()) {
        detachAfterUpdateFieldEvent(m_tmpTable, QStringLiteral("*"), m_after->handle(), true);
        detachBeforeUpdateFieldEvent(m_tmpTable, QStringLiteral("*"), m_before->handle(), true);
    }
}

void TrackDetailTable::detachAfter()
{
    if (!m_tmpTable.isNull())
        detachAfterUpdateFieldEvent(m_tmpTable, QStringLiteral("*"), m_after->handle(), true);
}

void TrackDetailTable::attachAfter()
{
    if (!m_tmpTable.isNull())
        attachAfterUpdateFieldEvent(m_tmpTable, QStringLiteral("*"), m_after->handle(), true, true);
}

void TrackDetailTable::inform(const QString &text) const
{
    if (m_notify)
        m_notify(text);
}

// Sorts procedures by the order_no of their group. A procedure whose parent exists and is not a
// TrackItem joins that parent's group; any other is a group of its own. If A stands alone with
// order 2, and B and C sit under a parent with order 1, the result is B, C, A.
QList<QVTRecord> TrackDetailTable::orderedProcedures(quint64 itemId)
{
    const QVTTable craft = projectTable("craft_library");
    QList<QVTRecord> out;
    if (craft.isNull())
        return out;
    const QVTRecordList found = craft.createRecordList(TrackTables::procedureFilter(itemId));
    struct Group {
        QVTRecord head;
        int firstMet = 0;
        QList<QVTRecord> members;
    };
    QList<Group> groups;
    // Maps a parent's id to an index in groups. An index stays right when the list grows, where a
    // pointer to an element might not.
    QHash<quint64, int> stageGroup;
    for (int i = 0; i < found.count(); ++i) {
        const QVTRecord p = found.records(i);
        const QVTRecord parent = craft.findByID64(p.asUInt64(QStringLiteral("parent_id")));
        if (!parent.isNull() && parent.asString(QStringLiteral("craft_type")) != QLatin1String("TrackItem")) {
            auto it = stageGroup.constFind(parent.id64());
            if (it == stageGroup.constEnd()) {
                it = stageGroup.insert(parent.id64(), groups.size());
                groups.append(Group{parent, i, {}});
            }
            groups[*it].members.append(p);
        } else {
            groups.append(Group{p, i, {p}});
        }
    }
    // Groups with equal order_no go in reverse order of meeting: of two with order 5, first met at
    // 0 and 3, the one met at 3 comes first. Members inside a group keep the order in which the
    // query returned them.
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
        const int oa = a.head.asInteger(QStringLiteral("order_no"));
        const int ob = b.head.asInteger(QStringLiteral("order_no"));
        if (oa != ob)
            return oa < ob;
        return a.firstMet > b.firstMet;
    });
    for (const Group &g : groups)
        out.append(g.members);
    return out;
}

// The parent is looked up in the procedure's own table. A procedure "Pour" under a Stage "Frame"
// gives "Frame-Pour"; with no parent, or one of another type, the plain name is used.
QString TrackDetailTable::procedureCaption(const QVTRecord &procedure)
{
    const QString name = procedure.asString(QStringLiteral("name"));
    const QVTTable craft = procedure.table();
    if (craft.isNull())
        return name;
    const QVTRecord parent = craft.findByID64(procedure.asUInt64(QStringLiteral("parent_id")));
    if (!parent.isNull() && parent.asString(QStringLiteral("craft_type")) == QLatin1String("Stage"))
        return parent.asString(QStringLiteral("name")) + QLatin1Char('-') + name;
    return name;
}

// Ids that match no member are dropped, so "1,9,2" with 9 unknown gives two names. The result is
// for display and cannot be turned back into the full id list.
QString TrackDetailTable::memberNames(const QString &ids) const
{
    if (ids.isEmpty())
        return QString();
    QStringList names;
    for (const QString &id : ids.split(QLatin1Char(','))) {
        const QVTRecord member = TrackTables::memberByCloudId(id);
        if (!member.isNull())
            names.append(member.asString(QStringLiteral("name")));
    }
    return names.join(QLatin1Char(','));
}

// Switches to another plan and rebuilds everything that depends on it. A null plan is allowed: the
// table then has just its fixed fields and no rows.
void TrackDetailTable::reset(const QVTRecord &plan)
{
    m_plan = plan;
    m_procedures.clear();
    m_expandColumns.clear();
    if (!m_plan.isNull()) {
        m_procedures = orderedProcedures(m_plan.asUInt64(QStringLiteral("craft_id")));
        const QVTTable columns = projectTable("matter_track_expand_column");
        if (!columns.isNull()) {
            const quint64 item = m_plan.asUInt64(QStringLiteral("craft_id"));
            for (int i = 0; i < columns.recordCount(); ++i) {
                const QVTRecord c = columns.records(i);
                // Columns with the same order_no are all kept here, whereas the grid layout shows
                // one per order_no, so the table can have E__ fields that no grid column shows.
                if (c.asUInt64(QStringLiteral("craft_id")) == item)
                    m_expandColumns.append(c);
            }
        }
    }
    // The fields must exist before the rows are loaded, since loadDetails writes to the U__, P__
    // and E__ fields by name.
    buildTable();
    loadDetails();
    m_tmpTable.sort(QStringLiteral("order_no"));
}

void TrackDetailTable::buildTable()
{
    // Both handlers leave the old table before it is dropped, and are attached to its replacement
    // at the end.
    if (!m_tmpTable.isNull()) {
        detachAfterUpdateFieldEvent(m_tmpTable, QStringLiteral("*"), m_after->handle(), true);
        detachBeforeUpdateFieldEvent(m_tmpTable, QStringLiteral("*"), m_before->handle(), true);
    }
    // The private model is created on the first call and kept; later calls replace just the table
    // inside it.
    if (m_model.isNull()) {
        m_model = qvtEngine().createModel(false, EVLEngine());
        m_model.setMode(0);
        m_model.add(m_model.New(QStringLiteral("DB")));
    }
    m_model.setMode(0);
    QVTTables tables = m_model.databases(0).tables();
    // The field list depends on the plan's procedures and expand columns, so the table is built
    // anew each time. Records taken from the earlier table no longer belong to the current one.
    const QVTTable old = tables.find(kTmpName);
    if (!old.isNull())
        tables.remove(old);
    QVTTable t = tables.New(qtkNormal);
    t.setName(kTmpName);
    QVTFieldSchemas fields = t.tableSchema().fieldSchemas();
    auto add = [&fields](int kind, const QString &name, int type) {
        QVTFieldSchema f = fields.add(kind);
        f.setFieldName(name);
        f.setDataType(type);
        return f;
    };
    add(qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    add(qfkData, QStringLiteral("matter_track_id"), qdtUInt64);
    add(qfkData, QStringLiteral("code"), qdtString);
    add(qfkData, QStringLiteral("name"), qdtString);
    add(qfkData, QStringLiteral("position"), qdtString);
    add(qfkData, QStringLiteral("floor_id"), qdtUInt64);
    add(qfkData, QStringLiteral("floor_name"), qdtString);
    add(qfkData, QStringLiteral("segment_name"), qdtString);
    add(qfkData, QStringLiteral("order_no"), qdtInteger);
    add(qfkData, QStringLiteral("real_no"), qdtInteger);
    for (const QVTRecord &p : m_procedures) {
        add(qfkData, QStringLiteral("U__%1").arg(p.id64()), qdtMemo);
        // The extra data marks a planned date: both handlers recognise date fields by this mark
        // and not by the P__ prefix.
        add(qfkData, QStringLiteral("P__%1").arg(p.id64()), qdtDateTime).setExtraData(kPlanFinishTime);
    }
    if (!m_plan.isNull()) {
        for (const QVTRecord &c : m_expandColumns)
            add(qfkData, QStringLiteral("E__%1").arg(c.id64()), qdtMemo);
    }
    tables.add(t);
    // Fetched again by name, so that m_tmpTable is the table the model holds after the add.
    m_tmpTable = tables.find(kTmpName);
    m_model.setMode(2);
    attachAfterUpdateFieldEvent(m_tmpTable, QStringLiteral("*"), m_after->handle(), true, true);
    attachBeforeUpdateFieldEvent(m_tmpTable, QStringLiteral("*"), m_before->handle(), true, true);
}

void TrackDetailTable::loadDetails()
{
    if (m_plan.isNull())
        return;
    const QVTRecordList details = m_plan.detailRecords(QStringLiteral("matter_track_detail"));
    if (details.isEmpty())
        return;
    // Both early returns stand above this line, so the mode is changed only on the path that sets
    // it back to 2 below.
    m_model.setMode(1);
    // Used to tell the recorded procedures that still belong to the item from those to be removed.
    QSet<quint64> procedureIds;
    for (const QVTRecord &p : m_procedures)
        procedureIds.insert(p.id64());
    QVTRecordList rows = QVTRecordList::create();
    QVTRecordList orphans = QVTRecordList::create();
    const int total = details.count();
    const QVTTable segments = projectTable("segment");
    for (int i = 0; i < total; ++i) {
        if (m_progress)
            m_progress(i + 1, total);
        const QVTRecord detail = details.records(i);
        QVTRecord row = m_tmpTable.newRecord();
        row.assign(detail);
        const quint64 floorId = detail.asUInt64(QStringLiteral("floor_id"));
        if (floorId != 0)
            row.setAsString(QStringLiteral("floor_name"), floorName(floorId));
        const QString type = detail.asString(QStringLiteral("type"));
        const QVTRecordList edos = detail.detailRecords(QStringLiteral("matter_track_detail_edo"));
        // A Single detail gets a segment name only when it has exactly one element; otherwise the
        // cell is left as it was.
        if (type == QLatin1String("Single") && edos.count() == 1) {
            row.setAsString(QStringLiteral("segment_name"),
                            segmentNames(segments, floorId, edos.records(0).asUInt64(QStringLiteral("edo_id"))));
        } else if (type == QLatin1String("Multi") && !edos.isEmpty()) {
            QString text = segmentNames(segments, floorId, edos.records(0).asUInt64(QStringLiteral("edo_id")));
            // The text survives only if all elements agree: A, A, B ends with an empty text. The
            // loop stops as soon as the text is empty.
            for (int e = 1; e < edos.count() && !text.isEmpty(); ++e)
                if (segmentNames(segments, floorId, edos.records(e).asUInt64(QStringLiteral("edo_id"))) != text)
                    text.clear();
            row.setAsString(QStringLiteral("segment_name"), text);
        }
        const QVTRecordList procs = detail.detailRecords(QStringLiteral("matter_track_detail_procedure"));
        for (const QVTRecord &pr : procs) {
            const quint64 pid = pr.asUInt64(QStringLiteral("craft_procedure_id"));
            if (procedureIds.contains(pid)) {
                // The project record keeps member ids while the working row shows names, so this
                // cell is a translation and not a copy.
                row.setAsString(QStringLiteral("U__%1").arg(pid), memberNames(pr.asString(QStringLiteral("track_user"))));
                if (!pr.dataIsNull(kPlanFinishTime))
                    row.setAsVariant(QStringLiteral("P__%1").arg(pid), pr.asVariant(kPlanFinishTime));
            } else if (!procedureIds.isEmpty()) {
                // Without any procedure (craft library not yet synchronised)
                // nothing is deleted, so the recorded dates survive.
                orphans.add(pr);
            }
        }
        const QVTRecordList values = detail.detailRecords(QStringLiteral("matter_track_detail_expand_data"));
        for (const QVTRecord &v : values) {
            const QString name = QStringLiteral("E__%1").arg(v.asUInt64(QStringLiteral("expand_column_id")));
            // Values of an expand column that the current item does not have are passed over and
            // stay in the project table.
            if (m_tmpTable.tableSchema().fieldSchemas().indexOf(name) >= 0)
                row.setAsString(name, v.asString(QStringLiteral("value")));
        }
        rows.add(row);
    }
    // The finished rows are added in a single step, after all their cells are set.
    m_tmpTable.append(rows);
    m_model.setMode(2);
    // Removal waits until the details have been read, because inside the loop it would take away
    // records from the list being walked.
    if (!orphans.isEmpty())
        projectTable("matter_track_detail_procedure").model().batchRemoveRecord(orphans);
}

// Gives a null record when the table is missing or the pair has no entry yet. afterFieldUpdated
// then creates one, while the date check passes over it.
QVTRecord TrackDetailTable::procedureRow(quint64 detailId, quint64 procedureId) const
{
    const QVTTable t = projectTable("matter_track_detail_procedure");
    if (t.isNull())
        return QVTRecord();
    return t.locate(QStringLiteral("matter_track_detail_id;craft_procedure_id"),
                    QVariantList{QVariant(detailId), QVariant(procedureId)});
}

// With a null plan the arguments stay untouched, so callers set them to 0 first. Otherwise they
// return the highest numbers in use, at least 0; a highest order of 7 means the next detail gets
// 8.
void TrackDetailTable::maxPlanAndOrderNo(int &planNo, int &orderNo) const
{
    if (m_plan.isNull())
        return;
    planNo = 0;
    orderNo = 0;
    const QVTRecordList details = m_plan.detailRecords(QStringLiteral("matter_track_detail"));
    for (const QVTRecord &d : details) {
        planNo = std::max(planNo, d.asInteger(QStringLiteral("plan_no")));
        orderNo = std::max(orderNo, d.asInteger(QStringLiteral("order_no")));
    }
}

// Adds an empty detail of type None at the end of the plan, with its working row and one procedure
// record per procedure. Returns the working row, or a null record when there is no plan or table.
QVTRecord TrackDetailTable::createDetail()
{
    if (m_plan.isNull() || m_tmpTable.isNull())
        return QVTRecord();
    QVTTable details = projectTable("matter_track_detail");
    int planNo = 0, orderNo = 0;
    maxPlanAndOrderNo(planNo, orderNo);
    QVTRecord detail = details.newRecord();
    detail.setAsUInt64(QStringLiteral("matter_track_id"), m_plan.id64());
    detail.setAsString(QStringLiteral("type"), QStringLiteral("None"));
    detail.setAsInteger(QStringLiteral("order_no"), orderNo + 1);
    details.append(detail);

    QVTRecord row = m_tmpTable.newRecord();
    // Copied after the detail has its plan and order number, so the row starts with the same
    // values.
    row.assign(detail);
    for (const QVTRecord &p : m_procedures) {
        const QString ids = p.asString(QStringLiteral("responsible_ids"));
        if (!ids.isEmpty())
            row.setAsString(QStringLiteral("U__%1").arg(p.id64()), memberNames(ids));
    }
    m_tmpTable.append(row);

    QVTTable procs = projectTable("matter_track_detail_procedure");
    // A record is made even for a procedure without responsible members. It stores the raw ids,
    // where the row above shows the names.
    for (const QVTRecord &p : m_procedures) {
        QVTRecord pr = procs.newRecord();
        pr.setAsUInt64(QStringLiteral("matter_track_detail_id"), detail.id64());
        pr.setAsUInt64(QStringLiteral("craft_procedure_id"), p.id64());
        pr.setAsString(QStringLiteral("track_user"), p.asString(QStringLiteral("responsible_ids")));
        procs.append(pr);
    }
    return row;
}

// Removes the details behind the given working rows and then the rows themselves. A row whose
// detail is already gone is still removed from the working table.
void TrackDetailTable::removeRows(const QVTRecordList &rows, const Progress &progress)
{
    if (rows.isEmpty() || m_tmpTable.isNull())
        return;
    const QVTTable details = projectTable("matter_track_detail");
    QVTRecordList gone = QVTRecordList::create();
    for (int i = 0; i < rows.count(); ++i) {
        if (progress)
            progress(i + 1, rows.count());
        const QVTRecord d = details.findByID64(rows.records(i).id64());
        if (!d.isNull())
            gone.add(d);
    }
    if (!gone.isEmpty())
        details.model().batchRemoveRecord(gone);
    // Comes last because the ids of the details are read from these rows.
    m_model.batchRemoveRecord(rows);
}

// Finds the rows that the given elements belong to. Ids of 0, elements without a relation and
// details without a working row are passed over.
QList<QVTRecord> TrackDetailTable::rowsOfElements(const QList<quint64> &edoIds) const
{
    QList<QVTRecord> out;
    const QVTTable edos = projectTable("matter_track_detail_edo");
    if (m_tmpTable.isNull() || edos.isNull())
        return out;
    // Keyed by detail id, so two elements of the same detail give one row. The result is in
    // ascending detail id and not in the order of edoIds.
    QMap<quint64, QVTRecord> found;
    for (quint64 edo : edoIds) {
        if (edo == 0)
            continue;
        const QVTRecord rel = edos.locate(QStringLiteral("edo_id"), QVariant(edo));
        if (rel.isNull())
            continue;
        const quint64 detailId = rel.asUInt64(QStringLiteral("matter_track_detail_id"));
        const QVTRecord row = m_tmpTable.findByID64(detailId);
        if (!row.isNull())
            found.insert(detailId, row);
    }
    for (const QVTRecord &r : found)
        out.append(r);
    return out;
}

// Accepts cloud ids and names mixed in one comma separated text. An entry is tried as an id first,
// then as the name of a member not marked deleted, and is dropped if neither fits. The ids go to
// the procedure record and the names go back into the cell.
void TrackDetailTable::writeTrackers(QVTField field, QVTRecord procedureRow, const QString &text)
{
    const QVTTable members = projectTable("project_member");
    QStringList names, ids;
    for (const QString &entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QVTRecord m = TrackTables::memberByCloudId(entry);
        if (m.isNull() && !members.isNull())
            m = members.locate(QStringLiteral("name;is_delete"), QVariantList{QVariant(entry), QVariant(false)});
        if (m.isNull())
            continue;
        names.append(m.asString(QStringLiteral("name")));
        ids.append(m.asString(QStringLiteral("user_cloud_id")));
    }
    const QVTFieldSchema schema = field.fieldSchema();
    // The write to the cell below would otherwise start afterFieldUpdated again for this same
    // field.
    detachAfterUpdateFieldEventFromField(schema, m_after->handle(), true);
    Reattach again([&] { attachAfterUpdateFieldEventToField(schema, m_after->handle(), true, true); });
    procedureRow.setAsString(QStringLiteral("track_user"), ids.join(QLatin1Char(',')));
    field.setAsString(names.join(QLatin1Char(',')));
}

// Rewrites the cell as a bare ISO date without a time. Text that is no date, including an empty
// cell, is left alone.
void TrackDetailTable::normaliseDate(QVTField field)
{
    // Without this the rewrite would go through beforeFieldUpdated and could show the user the
    // same warning twice.
    detachBeforeUpdateFieldEvent(m_tmpTable, QStringLiteral("*"), m_before->handle(), true);
    Reattach again([this] { attachBeforeUpdateFieldEvent(m_tmpTable, QStringLiteral("*"), m_before->handle(), true, true); });
    const QDate date = isoDate(field.asString());
    if (date.isValid())
        field.setAsString(date.toString(Qt::ISODate));
}

// Carries an edited cell to the project table its field name points to. A row without a detail
// record is ignored.
void TrackDetailTable::afterFieldUpdated(IQVTField *f, bool)
{
    QVTField field(f);
    if (field.isNull())
        return;
    QVTRecord detail = projectTable("matter_track_detail").findByID64(field.record().id64());
    if (detail.isNull())
        return;
    const QString name = field.name();
    const FieldKey key = splitName(name);
    if (key.fixed) {
        // Some fixed fields may exist only in the working table; those find no target and are not
        // stored. The second test also demands the exact same spelling of the name.
        const QVTFieldSchema target = detail.tableSchema().fieldSchemas().find(name);
        if (!target.isNull() && target.fieldName() == name)
            detail.setAsVariant(name, field.asVariant());
    } else if (key.valid && key.kind == QLatin1String("E")) {
        QVTTable values = projectTable("matter_track_detail_expand_data");
        QVTRecord v = values.locate(QStringLiteral("matter_track_detail_id;expand_column_id"),
                                    QVariantList{QVariant(detail.id64()), QVariant(key.id)});
        const QString text = field.asString().trimmed();
        // The record is created on the first edit of this cell, with both its keys set before it
        // is appended. Its value is written afterwards, on the same path as for an existing
        // record.
        if (v.isNull()) {
            v = values.newRecord();
            v.setAsUInt64(QStringLiteral("matter_track_detail_id"), detail.id64());
            v.setAsUInt64(QStringLiteral("expand_column_id"), key.id);
            values.append(v);
        }
        v.setAsString(QStringLiteral("value"), text);
    } else if (key.valid && (key.kind == QLatin1String("U") || key.kind == QLatin1String("P"))) {
        QVTRecord pr = procedureRow(detail.id64(), key.id);
        const QString text = field.asString().trimmed();
        // A detail can lack a record for a procedure, so one is made here and the edit is not
        // lost.
        if (pr.isNull()) {
            QVTTable procs = projectTable("matter_track_detail_procedure");
            pr = procs.newRecord();
            pr.setAsUInt64(QStringLiteral("matter_track_detail_id"), detail.id64());
            pr.setAsUInt64(QStringLiteral("craft_procedure_id"), key.id);
            procs.append(pr);
        }
        if (key.kind == QLatin1String("U")) {
            writeTrackers(field, pr, text);
        } else if (text.isEmpty()) {
            // A cleared date is stored as null and not as an empty text, which the dataIsNull
            // tests in loadDetails and beforeFieldUpdated depend on.
            pr.setDataIsNull(kPlanFinishTime);
        } else {
            pr.setAsString(kPlanFinishTime, text);
        }
    }
    // Runs after the value was stored, so the text typed goes to the project record first and the
    // cell is tidied afterwards.
    if (field.fieldSchema().extraData() == kPlanFinishTime)
        normaliseDate(field);
}

// Warns about a planned date that leaves the plan's period or breaks the order of the procedures.
// The last parameter is unnamed and never set, so the edit is not stopped here. At most one
// message is shown per edit.
void TrackDetailTable::beforeFieldUpdated(IQVTField *f, const QVariant &newValue, bool, bool *)
{
    QVTField field(f);
    if (field.isNull() || field.fieldSchema().extraData() != kPlanFinishTime)
        return;
    const quint64 detailId = field.record().id64();
    bool ok = false;
    // The new value is expected as a day number whose fraction is dropped. A value that is not a
    // number ends the check without a message.
    const double day = newValue.toDouble(&ok);
    if (!newValue.isValid() || !ok)
        return;
    const QDate date = intToDate(int(day));
    if (!date.isValid())
        return;
    if (!m_plan.isNull()) {
        const QString start = m_plan.asString(QStringLiteral("plan_start_date"));
        const QString finish = m_plan.asString(QStringLiteral("plan_finish_date"));
        if (!start.isEmpty() && !finish.isEmpty()) {
            // Both ends belong to the period, so the start and finish days themselves pass. The
            // check is left out unless the plan has both dates.
            if (date < isoDate(start) || date > isoDate(finish)) {
                inform(QStringLiteral("填写的时间不在当前跟踪计划时间内!"));
                return;
            }
        }
    }
    const FieldKey key = splitName(field.name());
    if (!key.valid || key.fixed)
        return;
    // True until the walk reaches the edited procedure. With dates on day 5 before it and day 12
    // after it, day 3 brings the first warning, day 13 the second, and 5 to 12 pass. This relies
    // on m_procedures being in working order.
    bool before = true;
    for (const QVTRecord &p : m_procedures) {
        if (p.id64() == key.id) {
            before = false;
            continue;
        }
        // Procedures without a record or without a date put no limit on the edited one.
        const QVTRecord pr = procedureRow(detailId, p.id64());
        if (pr.isNull() || pr.dataIsNull(kPlanFinishTime))
            continue;
        const QDate other = isoDate(pr.asString(kPlanFinishTime));
        if (!other.isValid())
            continue;
        if (before && date < other) {
            inform(QStringLiteral("注意，当前工序的时间小于前面工序的时间!"));
            return;
        }
        if (!before && date > other) {
            inform(QStringLiteral("注意，当前工序的时间大于后面工序的时间!"));
            return;
        }
    }
}

// Joins building and floor, so building "B2" and floor "F3" give "B2-F3". An unknown floor gives
// an empty text.
QString TrackDetailTable::floorName(quint64 floorId) const
{
    const QVTTable floors = projectTable("floor");
    const QVTRecord floor = floors.isNull() ? QVTRecord() : floors.findByID64(floorId);
    if (floor.isNull())
        return QString();
    const QVTTable buildings = projectTable("building");
    const QVTRecord building = buildings.isNull() ? QVTRecord() : buildings.findByID64(floor.asUInt64(QStringLiteral("building_id")));
    return building.asString(QStringLiteral("name")) + QLatin1Char('-') + floor.asString(QStringLiteral("name"));
}

QString TrackDetailTable::segmentNames(quint64 floorId, quint64 edoId)
{
    return segmentNames(projectTable("segment"), floorId, edoId);
}

// Takes the segment table from the caller so that loops look it up just once. Returns an empty
// text when there is no manager or the element is not found.
QString TrackDetailTable::segmentNames(const QVTTable &segments, quint64 floorId, quint64 edoId)
{
    const EdoManager *manager = EdoManager::instance();
    if (!manager)
        return QString();
    // Floor 0 means that the floor is not known; the element is then looked up by its id alone.
    const Edo *edo = floorId != 0 ? manager->getEdo(floorId, edoId) : manager->getEdo(edoId);
    if (!edo)
        return QString();
    auto nameOf = [&segments](quint64 id) {
        const QVTRecord r = segments.isNull() ? QVTRecord() : segments.findByID64(id);
        return r;
    };
    // A segment on the element itself wins, and its slices are then not looked at.
    if (edo->segmentID() != 0)
        return nameOf(edo->segmentID()).asString(QStringLiteral("name"));
    QStringList names;
    if (!edo->hasSlice()) // getSliced builds a sorted list on every call
        return names.join(QLatin1Char(','));
    // Slices without a segment or with an unknown one are left out, and repeated names are listed
    // once: N1, N2, N1 gives "N1,N2".
    for (const Edo *slice : edo->getSliced()) {
        if (!slice || slice->segmentID() == 0)
            continue;
        const QVTRecord r = nameOf(slice->segmentID());
        if (r.isNull())
            continue;
        const QString name = r.asString(QStringLiteral("name"));
        if (!names.contains(name))
            names.append(name);
    }
    return names.join(QLatin1Char(','));
}

// A batch write needs a selection within one column, and that column must be the code or an expand
// column. In other cases the result is empty. As the column is shared, the first cell's field
// stands for them all.
QString TrackDetailTable::batchFieldOf(const QList<Cell> &selection)
{
    if (selection.isEmpty())
        return QString();
    for (const Cell &c : selection)
        if (c.column != selection.first().column)
            return QString();
    const QString field = selection.first().field;
    if (field.contains(QLatin1String("E__")) || field == QLatin1String("code"))
        return field;
    return QString();
}

int TrackDetailTable::rangeFillingStyle(const QList<Cell> &selection)
{
    // These are the four fields that createGridSetting gives a read-only rule; a change to one
    // list calls for the same change in the other. One such cell in the selection is enough for 0,
    // and an empty selection gives 2.
    static const QStringList readOnly = {QStringLiteral("position"), QStringLiteral("floor_name"),
                                         QStringLiteral("segment_name"), QStringLiteral("real_no")};
    for (const Cell &c : selection)
        if (readOnly.contains(c.field))
            return 0;
    return 2;
}

// Collects the loaded elements of the Single rows. anySingle, which may be null, also becomes true
// when such a row has no loaded element, so a caller can tell an empty result of that kind from a
// selection without Single rows.
QList<Edo *> TrackDetailTable::batchElements(const QVTRecordList &rows, bool *anySingle) const
{
    QList<Edo *> out;
    bool single = false;
    const QVTTable details = projectTable("matter_track_detail");
    const EdoManager *manager = EdoManager::instance();
    for (const QVTRecord &row : rows) {
        const QVTRecord d = details.findByID64(row.id64());
        if (d.isNull() || d.asString(QStringLiteral("type")) != QLatin1String("Single"))
            continue;
        single = true;
        for (const QVTRecord &e : d.detailRecords(QStringLiteral("matter_track_detail_edo"))) {
            const quint64 id = e.asUInt64(QStringLiteral("edo_id"));
            Edo *edo = id != 0 && manager ? manager->getEdo(id) : nullptr;
            if (edo)
                out.append(edo);
        }
    }
    if (anySingle)
        *anySingle = single;
    return out;
}

// Goes through the properties in the order given, so when two of them fit the same row the later
// value stays. An id of 0 is skipped. An unknown property ends the work with false, and values
// written before it remain.
bool TrackDetailTable::batchWrite(const QVTRecordList &rows, const QString &batchField, const QList<quint64> &propertyIds)
{
    const QVTTable properties = projectTable("element_type_property");
    const QVTTable details = projectTable("matter_track_detail");
    const EdoManager *manager = EdoManager::instance();
    for (quint64 id : propertyIds) {
        if (id == 0)
            continue;
        const QVTRecord property = properties.isNull() ? QVTRecord() : properties.findByID64(id);
        if (property.isNull())
            return false;
        const QString code = property.asString(QStringLiteral("code"));
        for (const QVTRecord &row : rows) {
            const QVTRecord d = details.findByID64(row.id64());
            if (d.isNull() || d.asString(QStringLiteral("type")) != QLatin1String("Single"))
                continue;
            const QVTRecordList edos = d.detailRecords(QStringLiteral("matter_track_detail_edo"));
            if (edos.isEmpty() || !manager)
                continue;
            const Edo *edo = manager->getEdo(edos.records(0).asUInt64(QStringLiteral("edo_id")));
            // A property belongs to one element type, so rows whose first element has another type
            // are left for the other ids in the list.
            if (!edo || edo->typeId() != property.asInteger(QStringLiteral("element_type_id")))
                continue;
            const auto it = edo->getProperty().constFind(code);
            if (it == edo->getProperty().constEnd() || !it->flag)
                continue;
            // The code is written to the row alone; for a working row it is afterFieldUpdated that
            // passes it on to the detail. Expand values take the other path, which writes both
            // places itself.
            if (batchField == QLatin1String("code")) {
                QVTRecord(row).setAsString(QStringLiteral("code"), it->value);
            } else {
                writeExpandValue(row, batchField, it->value);
            }
        }
    }
    return true;
}

void TrackDetailTable::writeExpandValue(QVTRecord row, const QString &batchField, const QString &text)
{
    // Drops the three characters of the prefix, so "E__45" gives column 45. The caller must pass
    // an expand field here.
    const quint64 column = batchField.mid(3).toULongLong();
    QVTTable values = projectTable("matter_track_detail_expand_data");
    QVTRecord v = values.locate(QStringLiteral("matter_track_detail_id;expand_column_id"),
                                QVariantList{QVariant(row.id64()), QVariant(column)});
    const bool created = v.isNull();
    if (created) {
        v = values.newRecord();
        v.setAsUInt64(QStringLiteral("matter_track_detail_id"), row.id64());
        v.setAsUInt64(QStringLiteral("expand_column_id"), column);
    }
    QVTRecord working = m_tmpTable.findByID64(row.id64());
    {
        // A new record is not in its table until the end of this method. If the handler ran on the
        // cell write, it would find no record for the pair and append a second one.
        detachAfter();
        Reattach again([this] { attachAfter(); });
        v.setAsString(QStringLiteral("value"), text);
        if (!working.isNull())
            working.setAsString(batchField, text);
    }
    if (created)
        values.append(v);
}

// Cuts the name at the first "<": "Beam<2/A>" gives "Beam". With no "<", or with one at the very
// start, the whole name is kept, so the result is not empty unless the name is.
QString TrackDetailTable::edoBaseName(const QString &name)
{
    const int at = name.indexOf(QLatin1Char('<'));
    return at > 0 ? name.left(at) : name;
}

// The counterpart of edoBaseName: "Beam<2/A>" gives "<2/A>", bracket included. Put together, the
// two parts give the name again.
QString TrackDetailTable::edoPositionText(const QString &name)
{
    const int at = name.indexOf(QLatin1Char('<'));
    return at > 0 ? name.mid(at) : QString();
}

// The flags are both input and output. They must be true on entry, since a false one skips its
// check, and they are only ever turned to false.
void TrackDetailTable::checkSameFloorAndSegment(const QList<QVTRecord> &takenOver, const QList<Edo *> &edos,
                                                bool &sameFloor, bool &sameSegment) const
{
    quint64 floor = 0;
    for (int i = 0; i < edos.size() && sameFloor; ++i) {
        if (i > 0 && floor != 0 && floor != edos[i]->floor())
            sameFloor = false;
        floor = edos[i]->floor();
    }
    // Goes on with the floor left by the elements, so the taken-over records are compared with
    // them and not just with each other. If no floor is known yet, the first record supplies it.
    for (int i = 0; i < takenOver.size() && sameFloor; ++i) {
        const quint64 f = takenOver[i].asUInt64(QStringLiteral("floor_id"));
        if (floor == 0)
            floor = f;
        else if (f != floor)
            sameFloor = false;
    }
    QList<quint64> ids;
    for (const Edo *e : edos)
        ids.append(e->id());
    for (const QVTRecord &r : takenOver)
        ids.append(r.asUInt64(QStringLiteral("edo_id")));
    QString reference;
    const QVTTable segments = projectTable("segment");
    for (int i = 0; i < ids.size() && sameSegment; ++i) {
        const QString text = segmentNames(segments, 0, ids[i]);
        if (reference.isEmpty())
            reference = text;
        else if (text != reference)
            sameSegment = false;
    }
}

namespace {

template <class T>
QList<T> byKey(const QHash<quint64, T> &hash)
{
    // QHash has no fixed order. Sorting the keys makes the numbering of new details the same for
    // the same input.
    QList<quint64> keys = hash.keys();
    std::sort(keys.begin(), keys.end());
    QList<T> out;
    for (quint64 k : keys)
        out.append(hash.value(k));
    return out;
}

} // namespace

// Creates details for the chosen elements, one per element or a single one when group is set, and
// then clears away the relations they replace. New records are appended before old ones are
// removed. Returns the new working rows, or an empty list without a plan or table.
QList<QVTRecord> TrackDetailTable::applyRelations(const RelationSets &sets, int relateType, bool group,
                                                  const Progress &progress)
{
    QList<QVTRecord> newRows;
    if (m_plan.isNull() || m_tmpTable.isNull())
        return newRows;
    int step = 0;
    auto advance = [&] {
        if (progress)
            progress(++step, 10);
    };
    m_plan.setAsInteger(QStringLiteral("relate_type"), relateType);
    QVTTable details = projectTable("matter_track_detail");
    QVTTable edoTable = projectTable("matter_track_detail_edo");
    QVTTable procTable = projectTable("matter_track_detail_procedure");
    const QVTTable floors = projectTable("floor");
    const QVTTable buildings = projectTable("building");
    const QVTTable segments = projectTable("segment");
    const EdoManager *manager = EdoManager::instance();

    int planNo = 0, orderNo = 0;
    // The counters continue from the highest numbers in the plan and are raised just before each
    // use.
    maxPlanAndOrderNo(planNo, orderNo);
    // Keyed sets have no order of their own: elements go by ascending id.
    QList<Edo *> edos = byKey(sets.m_newEdos);
    const QList<QVTRecord> taken = byKey(sets.m_takenRelates);
    bool sameFloor = true, sameSegment = true;
    if (group)
        checkSameFloorAndSegment(taken, edos, sameFloor, sameSegment);
    advance();

    const QList<QVTRecord> cancelled = byKey(sets.m_removedRelates);
    // Taken-over elements join the new ones only after the check above, which receives the two
    // lists separately. An element that is not loaded is not added, and its relation therefore
    // stays.
    for (const QVTRecord &r : taken) {
        Edo *e = manager ? manager->getEdo(r.asUInt64(QStringLiteral("edo_id"))) : nullptr;
        if (e && !edos.contains(e))
            edos.append(e);
    }
    advance();

    QVTRecordList newDetails = QVTRecordList::create();
    QVTRecordList rows = QVTRecordList::create();
    QVTRecordList relations = QVTRecordList::create();
    newDetails.reserve(group ? 1 : edos.size());
    rows.reserve(group ? 1 : edos.size());
    relations.reserve(edos.size());
    // Ids of the elements that really received a new relation; the removal step at the end depends
    // on it.
    QSet<quint64> related;
    // Lives outside the loop because in group mode the detail made for the first usable element
    // serves all later ones.
    QVTRecord detail;
    // The names and the enum below are matched by position, so an entry added to one must go into
    // the other at the same place.
    const Columns dc(details, {"matter_track_id", "order_no", "name", "type", "position", "real_no", "plan_no", "floor_id"});
    enum { dPlan, dOrder, dName, dType, dPosition, dRealNo, dPlanNo, dFloor };
    const Columns rc(edoTable, {"matter_track_detail_id", "edo_id", "floor_id", "edo_name", "pxm_key"});
    enum { rDetail, rEdo, rFloor, rName, rKey };
    const Columns wc(m_tmpTable, {"name", "position", "floor_name", "segment_name"});
    enum { wName, wPosition, wFloorName, wSegmentName };
    const FieldCopy fromDetail(details, m_tmpTable);
    // Each procedure's tracker column and names, the same for every new row.
    struct Trackers {
        QString field;
        int column;
        QString names;
    };
    // Worked out once before the loop, so the members are not looked up again for each element.
    // Procedures without responsible ids are left out and their cells stay unset.
    QVector<Trackers> trackers;
    const QVTFieldSchemas workingFields = m_tmpTable.tableSchema().fieldSchemas();
    for (const QVTRecord &p : m_procedures) {
        const QString ids = p.asString(QStringLiteral("responsible_ids"));
        if (ids.isEmpty())
            continue;
        const QString field = QStringLiteral("U__%1").arg(p.id64());
        trackers.append({field, workingFields.indexOf(field), memberNames(ids)});
    }
    QStringList planNames;
    if (group)
        for (const QVTRecord &d : m_plan.detailRecords(QStringLiteral("matter_track_detail")))
            planNames.append(d.asString(QStringLiteral("name")));
    const QString typeText = group ? QStringLiteral("Multi") : QStringLiteral("Single");
    // Elements come floor by floor: the last floor's text is kept.
    quint64 lastFloor = 0;
    bool floorKnown = false;
    QString floorText;
    for (Edo *edo : edos) {
        // Looks up again only when the floor differs from the previous element's: floors 3, 3, 4,
        // 3 take three lookups. After an unknown floor, floorKnown is false and the next element
        // is looked up in any case.
        if (!floorKnown || edo->floor() != lastFloor) {
            lastFloor = edo->floor();
            const QVTRecord floor = floors.isNull() ? QVTRecord() : floors.findByID64(lastFloor);
            floorKnown = !floor.isNull();
            if (floorKnown) {
                const QVTRecord building = buildings.isNull() ? QVTRecord() : buildings.findByID64(floor.asUInt64(QStringLiteral("building_id")));
                floorText = building.asString(QStringLiteral("name")) + QLatin1Char('-') + floor.asString(QStringLiteral("name"));
            }
        }
        // An element on an unknown floor gets neither a detail nor a relation. As it is missing
        // from related too, a taken-over relation of such an element is kept.
        if (!floorKnown)
            continue;
        const QString segmentText = segmentNames(segments, edo->floor(), edo->id());
        // In group mode this block runs once, for the first element with a known floor. If no
        // element has one, no group is created.
        if (!group || detail.isNull()) {
            QVTRecord row;
            if (group) {
                const QString name = TrackTables::nextFreeName(planNames, QStringLiteral("图元组合"));
                detail = details.newRecord({{dc[dName], name}, {dc[dType], typeText}});
                // A group that spans floors gets no floor and no numbers, and planNo is not used
                // up.
                if (sameFloor) {
                    ++planNo;
                    detail.setAsInteger(dc[dRealNo], planNo);
                    detail.setAsInteger(dc[dPlanNo], planNo);
                    detail.setAsUInt64(dc[dFloor], edo->floor());
                }
                row = m_tmpTable.newRecord({{wc[wName], name}});
            } else {
                ++planNo;
                const QString name = edoBaseName(edo->name()), position = edoPositionText(edo->name());
                detail = details.newRecord({{dc[dName], name}, {dc[dType], typeText}, {dc[dPosition], position}});
                detail.setAsInteger(dc[dRealNo], planNo);
                detail.setAsInteger(dc[dPlanNo], planNo);
                detail.setAsUInt64(dc[dFloor], edo->floor());
                row = m_tmpTable.newRecord({{wc[wName], name}, {wc[wPosition], position}});
            }
            // Plan and order number have to be on the detail before the copy below, which takes
            // the row's remaining values from it.
            detail.setAsUInt64(dc[dPlan], m_plan.id64());
            detail.setAsInteger(dc[dOrder], ++orderNo);
            newDetails.add(detail);
            // The rest of the component's fields as assign would copy them;
            // the texts just written are its own.
            fromDetail.copy(detail, row, {wc[wName], group ? -1 : wc[wPosition]});
            // Floor and segment texts come from the element at hand. For a group they are shown
            // only if they hold for all its elements.
            if (!group || sameFloor)
                row.setAsString(wc[wFloorName], floorText);
            if (!group || sameSegment)
                row.setAsString(wc[wSegmentName], segmentText);
            for (const Trackers &t : trackers) {
                if (t.column >= 0)
                    row.setAsString(t.column, t.names);
                else
                    row.setAsString(t.field, t.names); // refused as before: no such column
            }
            rows.add(row);
            newRows.append(row);
        }
        // One relation per element in both modes: three elements in a group make one detail and
        // three relations.
        QVTRecord rel = edoTable.newRecord({{rc[rName], edo->name()}, {rc[rKey], edo->uniqueKey()}});
        rel.setAsUInt64(rc[rDetail], detail.id64());
        rel.setAsUInt64(rc[rEdo], edo->id());
        rel.setAsUInt64(rc[rFloor], edo->floor());
        relations.add(rel);
        related.insert(edo->id());
    }
    advance();

    // Details are appended first, as the relations and procedure rows that follow refer to them by
    // id.
    if (!newDetails.isEmpty())
        details.append(newDetails);
    advance();
    if (!rows.isEmpty())
        m_tmpTable.append(rows);
    advance();
    if (!relations.isEmpty())
        edoTable.append(relations);
    advance();

    const Columns pc(procTable, {"matter_track_detail_id", "craft_procedure_id", "track_user"});
    enum { pDetail, pProcedure, pUser };
    ProcedureRows procs(pc[pUser], pc[pDetail], pc[pProcedure]);
    for (const QVTRecord &p : m_procedures)
        procs.addProcedure(p.id64(), p.asString(QStringLiteral("responsible_ids")));
    // Only the details made in this call get procedure rows: 4 new details and 3 procedures make
    // 12.
    for (const QVTRecord &d : newDetails)
        procs.addDetail(d.id64());
    advance();
    procs.append(procTable);
    advance();

    // A taken-over record whose element found no new home stays where it is.
    QList<QVTRecord> removals = cancelled;
    for (const QVTRecord &r : taken)
        if (related.contains(r.asUInt64(QStringLiteral("edo_id"))))
            removals.append(r);
    for (const QVTRecord &r : removals) {
        // A record may already have left its table, for example with an owner removed earlier in
        // this loop.
        if (!r.isInTable())
            continue;
        const QVTRecord owner = details.findByID64(r.asUInt64(QStringLiteral("matter_track_detail_id")));
        if (owner.isNull())
            continue;
        edoTable.remove(r);
        // Asked after the relation is removed, so an empty list means that the owner lost its last
        // element. The owner then goes together with its working row, while a detail that still
        // has elements stays.
        if (owner.detailRecords(QStringLiteral("matter_track_detail_edo")).isEmpty()) {
            // Read before the removal, since the id is needed afterwards to find the working row.
            const quint64 ownerId = owner.id64();
            details.remove(owner);
            const QVTRecord row = m_tmpTable.findByID64(ownerId);
            if (!row.isNull())
                m_tmpTable.remove(row);
        }
    }
    advance();
    // Only the project table is sorted here. The new working rows were appended with order numbers
    // above those already in the plan.
    details.sort(QStringLiteral("order_no"));
    return newRows;
}
