// Evaluation of compiled expressions on records and tables: the evaluator,
// its built-in functions and the fast paths of comparisons and patterns,
// which share the file's static helpers.
#include "KRVException.h"
#include "QVTDates.h"
#include "QVTExpr_p.h"
#include "QVTFormatFloat_p.h"
#include "QVTRecord.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using namespace qvtd;
using namespace qvt;

namespace qvtexpr {

void fail(const Ctx &c, const Node &n, const QString &what, int code)
{
    const QString text = c.expr ? c.expr->text : QString();
    throw KRVException(QStringLiteral("%1 in \"%2\" at position %3").arg(what, text).arg(n.pos + 1), code);
}

namespace {

TableData *tableOf(RecordData *r, TableData *fallback)
{
    if (r) {
        if (auto t = r->table())
            return t.get();
    }
    return fallback;
}

const TableSchemaData *schemaOf(RecordData *r, TableData *t)
{
    if (r)
        return r->schema.get();
    return t ? t->schema.get() : nullptr;
}

int resolveField(const Node &n, size_t step, const TableSchemaData *s)
{
    if (!s)
        return -1;
    if (step == 0) {
        if (n.cacheSchema == s && n.cacheVersion == s->version)
            return n.cacheIndex;
        n.cacheSchema = s;
        n.cacheVersion = s->version;
        n.cacheIndex = s->findField(n.path[0].name);
        return n.cacheIndex;
    }
    const Step &p = n.path[step];
    if (p.schema == s && p.version == s->version)
        return p.index;
    p.schema = s;
    p.version = s->version;
    p.index = s->findField(p.name);
    return p.index;
}

TableData *findTableNear(TableData *t, const QString &name)
{
    if (!t)
        return nullptr;
    if (sameName(t->schema->name, name))
        return t;
    if (auto db = t->db.lock()) {
        if (auto found = db->findTable(name))
            return found.get();
    }
    // tables of SQL results reach the model's tables
    if (ModelData *m = t->model())
        for (const auto &db : m->dbs)
            if (auto found = db->findTable(name))
                return found.get();
    return nullptr;
}

// The key a link field's cell holds (0: none).
quint64 linkKey(const RecordData *r, const FieldSchemaData *f)
{
    const CellStore &cells = r->values;
    switch (cells.tag(f->slot)) {
    case CellStore::Null:
        return 0;
    case CellStore::Int:
    case CellStore::UInt:
        return quint64(cells.intAt(f->slot));
    default:
        return r->value(f->slot).toULongLong();
    }
}

// The master record of r's link field f, and the table it is in. memo
// keeps the last answer of a walk.
RecordData *masterOf(RecordData *r, TableData *t, const FieldSchemaData *f, const Step *step = nullptr, Ctx::Link *memo = nullptr,
                     TableData **masterTable = nullptr)
{
    if (!r)
        return nullptr;
    const quint64 key = linkKey(r, f);
    if (key == 0)
        return nullptr;
    if (memo && memo->field == f && memo->key == key && memo->fallback == t && memo->places == tablePlacesVersion()) {
        if (masterTable)
            *masterTable = memo->masterTable;
        return memo->master;
    }
    TableData *own = tableOf(r, t);
    TableData *master = nullptr;
    if (f->masterTableName.isEmpty()) {
        master = own;
    } else if (step && step->linkFrom == own && step->linkField == f) {
        // The table the link led to last time, while no table was made,
        // renamed, dropped or moved since.
        if (step->linkPlaces == tablePlacesVersion())
            if (const std::shared_ptr<TableData> cached = step->linkTo.lock())
                master = cached.get();
    }
    if (!master) {
        master = findTableNear(own, f->masterTableName);
        if (step && master && master != own) {
            if (std::shared_ptr<TableData> shared = master->schema->table.lock()) {
                step->linkFrom = own;
                step->linkField = f;
                step->linkTo = shared;
                step->linkPlaces = tablePlacesVersion();
            }
        }
    }
    RecordData *found = master ? findByKey(master, key) : nullptr;
    if (memo) {
        memo->field = f;
        memo->key = key;
        memo->fallback = t;
        memo->places = tablePlacesVersion();
        memo->master = found;
        memo->masterTable = master;
    }
    if (masterTable)
        *masterTable = master;
    return found;
}

// Walks a path. Returns the record and field schema of the last step, or
// no field when a link on the way is null.
struct PathEnd {
    RecordData *rec = nullptr;
    TableData *table = nullptr;
    const FieldSchemaData *field = nullptr;
    bool broken = false;
};

PathEnd walk(const Node &n, Ctx &c)
{
    PathEnd e;
    RecordData *r = c.rec;
    TableData *t = c.table;
    size_t i = 0;
    const TableSchemaData *s = schemaOf(r, t);
    if (n.path.size() > 1 && !n.path[0].tilde && s && resolveField(n, 0, s) < 0 && sameName(s->name, n.path[0].name))
        i = 1;
    for (; i < n.path.size(); ++i) {
        s = schemaOf(r, t);
        const int idx = resolveField(n, i, s);
        if (idx < 0) {
            if (i == 0 && n.path.size() == 1 && c.hooks && c.hooks->resolve)
                return e; // resolved by caller hooks
            fail(c, n, QStringLiteral("Unknown field '%1'").arg(n.path[i].name), KRVException::UnknownName);
        }
        const FieldSchemaData *f = s->fields[size_t(idx)].get();
        if (i + 1 == n.path.size()) {
            e.rec = r;
            e.table = t;
            e.field = f;
            return e;
        }
        TableData *mt = nullptr;
        RecordData *m = masterOf(r, t, f, &n.path[i], &c.link, &mt);
        if (!m) {
            e.broken = true;
            return e;
        }
        t = mt;
        r = m;
    }
    e.broken = true;
    return e;
}

EVLData fieldValue(const Node &n, Ctx &c)
{
    PathEnd e = walk(n, c);
    if (e.broken)
        return EVLData();
    if (!e.field) {
        EVLData out;
        if (c.hooks && c.hooks->resolve && c.hooks->resolve(QChar(), n.path[0].name, &out))
            return out;
        fail(c, n, QStringLiteral("Unknown field '%1'").arg(n.path[0].name), KRVException::UnknownName);
    }
    if (!e.rec)
        return EVLData();
    return readValue(e.rec, e.field);
}

bool isIntegral(const EVLData &d)
{
    return d.kind() == EVLData::Integer || d.kind() == EVLData::Boolean;
}

EVLData emptyLike(const EVLData &other)
{
    switch (other.kind()) {
    case EVLData::Text:
        return EVLData::fromText(QString());
    case EVLData::Boolean:
        return EVLData::fromBool(false);
    case EVLData::Float:
        return EVLData::fromFloat(0);
    case EVLData::DateTime:
        return EVLData::fromDateTime(0);
    case EVLData::Binary:
        return EVLData::fromBinary(QByteArray());
    default:
        return EVLData::fromInt(0);
    }
}

bool numericText(const QString &s, double *v)
{
    bool ok = false;
    *v = s.trimmed().toDouble(&ok);
    return ok;
}

__int128 wide(const EVLData &d)
{
    return d.isUnsigned() ? __int128(quint64(d.rawInt())) : __int128(d.rawInt());
}

template <class T>
int cmp3(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

double roundTo(double v, int places)
{
    if (places < 0)
        places = 0;
    if (places > 15)
        return v;
    const double f = std::pow(10.0, places);
    const double r = std::round(v * f) / f;
    return std::isfinite(r) ? r : v;
}

EVLData evalCall(const Node &n, Ctx &c);

} // namespace

int compare(const EVLData &a, const EVLData &b)
{
    // a column compares as its first value
    if (a.kind() == EVLData::Column)
        return compare(a.column().isEmpty() ? EVLData() : a.column().first(), b);
    if (b.kind() == EVLData::Column)
        return compare(a, b.column().isEmpty() ? EVLData() : b.column().first());
    if (isIntegral(a) && isIntegral(b))
        return cmp3(wide(a), wide(b));
    if (a.isNull() && b.isNull())
        return 0;
    if (a.isNull())
        return compare(emptyLike(b), b);
    if (b.isNull())
        return compare(a, emptyLike(a));
    const EVLData::Kind ka = a.kind(), kb = b.kind();
    if (ka == EVLData::Text && kb == EVLData::Text)
        return cmp3(QString::compare(a.asString(), b.asString(), Qt::CaseSensitive), 0);
    if (ka == EVLData::DateTime || kb == EVLData::DateTime) {
        const EVLData &date = ka == EVLData::DateTime ? a : b;
        const EVLData &other = ka == EVLData::DateTime ? b : a;
        double o = 0;
        if (other.kind() == EVLData::Text) {
            if (!textToDayNumber(other.asString(), &o)) {
                if (!numericText(other.asString(), &o)) {
                    const int r = QString::compare(date.asString(), other.asString());
                    return ka == EVLData::DateTime ? cmp3(r, 0) : -cmp3(r, 0);
                }
            }
        } else {
            o = other.asFloat();
        }
        const int r = cmp3(date.asFloat(), o);
        return ka == EVLData::DateTime ? r : -r;
    }
    if (ka == EVLData::Binary || kb == EVLData::Binary)
        return cmp3(a.asBinary(), b.asBinary());
    if (ka == EVLData::Text || kb == EVLData::Text) {
        const EVLData &txt = ka == EVLData::Text ? a : b;
        const EVLData &num = ka == EVLData::Text ? b : a;
        int r;
        if (num.kind() == EVLData::Boolean) {
            const QString t = txt.asString().trimmed();
            double v = 0;
            const bool tb = t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (numericText(t, &v) && v != 0);
            r = cmp3(int(num.asBoolean()), int(tb));
        } else {
            double v = 0;
            if (numericText(txt.asString(), &v)) {
                if (isIntegral(num) && v == std::trunc(v) && std::fabs(v) < 9e18)
                    r = cmp3(wide(num), __int128(qint64(v)));
                else
                    r = cmp3(num.asFloat(), v);
            } else {
                r = QString::compare(num.asString(), txt.asString()) < 0 ? -1 : (num.asString() == txt.asString() ? 0 : 1);
            }
        }
        return ka == EVLData::Text ? -r : r;
    }
    if (isIntegral(a) && isIntegral(b))
        return cmp3(wide(a), wide(b));
    return cmp3(static_cast<long double>(a.asFloat()), static_cast<long double>(b.asFloat()));
}

bool likeMatch(const QString &value, const QString &pattern)
{
    // iterative wildcard match, case-insensitive; "\" escapes the next char
    const int n = value.size();
    const int m = pattern.size();
    int i = 0, j = 0, starJ = -1, starI = 0;
    auto eq = [](QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); };
    while (i < n) {
        if (j < m) {
            const QChar p = pattern.at(j);
            if (p == QLatin1Char('%')) {
                starJ = j++;
                starI = i;
                continue;
            }
            if (p == QLatin1Char('\\') && j + 1 < m) {
                if (eq(pattern.at(j + 1), value.at(i))) {
                    j += 2;
                    ++i;
                    continue;
                }
            } else if (p == QLatin1Char('_') || eq(p, value.at(i))) {
                ++j;
                ++i;
                continue;
            }
        }
        if (starJ < 0)
            return false;
        j = starJ + 1;
        i = ++starI;
    }
    while (j < m && pattern.at(j) == QLatin1Char('%'))
        ++j;
    return j == m;
}

bool isNullOperand(const Node &n, Ctx &c)
{
    if (n.op == Op::Field) {
        PathEnd e = walk(n, c);
        if (e.broken)
            return true;
        if (!e.field)
            return fieldValue(n, c).isNull();
        if (!e.rec)
            return true;
        if (e.field->kind == qfkCalculated && !e.field->defaultExpr.isEmpty())
            return readValue(e.rec, e.field).isNull();
        return !e.rec->value(e.field->slot).isValid();
    }
    return eval(n, c).isNull();
}

// The table and field of a column query "table.field[...]".
static TableData *bracketTable(const Node &n, Ctx &c, const FieldSchemaData **field)
{
    TableData *t = n.path[0].name.isEmpty() ? tableOf(c.rec, c.table) : findTableNear(tableOf(c.rec, c.table), n.path[0].name);
    if (!t)
        fail(c, n, QStringLiteral("Unknown table '%1'").arg(n.path[0].name), KRVException::UnknownName);
    const int idx = t->schema->findField(n.path[1].name);
    if (idx < 0)
        fail(c, n, QStringLiteral("Unknown field '%1'").arg(n.path[1].name), KRVException::UnknownName);
    *field = t->schema->fields[size_t(idx)].get();
    return t;
}

EVLData eval(const Node &n, Ctx &c)
{
    switch (n.op) {
    case Op::Literal:
        return n.value;
    case Op::Field:
        return fieldValue(n, c);
    case Op::Outer: {
        if (!c.outer)
            fail(c, n, QStringLiteral("'?%1' outside a column query").arg(n.path[0].name), KRVException::Syntax);
        const int idx = c.outer->schema->findField(n.path[0].name);
        if (idx < 0)
            fail(c, n, QStringLiteral("Unknown field '%1'").arg(n.path[0].name), KRVException::UnknownName);
        return readValue(c.outer, c.outer->schema->fields[size_t(idx)].get());
    }
    case Op::At:
    case Op::Amp: {
        EVLData out;
        const QChar prefix = n.op == Op::At ? QLatin1Char('@') : QLatin1Char('&');
        if (c.hooks && c.hooks->resolve && c.hooks->resolve(prefix, n.path[0].name, &out))
            return out;
        if (n.op == Op::Amp) {
            Node f;
            f.op = Op::Field;
            f.pos = n.pos;
            f.path = n.path;
            PathEnd e = walk(f, c);
            if (!e.field || !e.rec)
                return EVLData();
            const EVLData v = readValue(e.rec, e.field);
            if (e.field->kind == qfkEnum && !v.isNull())
                return EVLData::fromText(enumCaptionOf(*e.field, v.asInt64()));
            return v;
        }
        if (n.path[0].name.compare(QLatin1String("RowNo"), Qt::CaseInsensitive) == 0 && c.rec)
            return EVLData::fromInt(c.rec->pos + 1);
        if (n.path[0].name.compare(QLatin1String("IsLeaf"), Qt::CaseInsensitive) == 0 && c.rec)
            return EVLData::fromBool(QVTRecord(c.rec->shared_from_this()).isLeaf());
        fail(c, n, QStringLiteral("Unknown name '@%1'").arg(n.path[0].name), KRVException::UnknownName);
    }
    case Op::Star:
        return EVLData::fromInt(1);
    case Op::Neg: {
        const EVLData v = eval(*n.args[0], c);
        if (v.isNull())
            return v;
        if (isIntegral(v))
            return EVLData::fromInt(qint64(0ULL - quint64(v.rawInt())));
        return EVLData::fromFloat(-v.asFloat());
    }
    case Op::Not:
        return EVLData::fromBool(!eval(*n.args[0], c).asBoolean());
    case Op::Or:
    case Op::And:
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
        return EVLData::fromBool(truth(n, c));
    case Op::Like:
    case Op::NotLike: {
        const QString v = eval(*n.args[0], c).asString();
        bool r;
        switch (n.likeKind) {
        case 1:
            r = v.contains(n.likeText, Qt::CaseInsensitive);
            break;
        case 2:
            r = v.startsWith(n.likeText, Qt::CaseInsensitive);
            break;
        case 3:
            r = v.endsWith(n.likeText, Qt::CaseInsensitive);
            break;
        case 4:
            r = v.compare(n.likeText, Qt::CaseInsensitive) == 0;
            break;
        case 0:
            r = likeMatch(v, n.likeText);
            break;
        default:
            r = likeMatch(v, eval(*n.args[1], c).asString());
        }
        return EVLData::fromBool(n.op == Op::Like ? r : !r);
    }
    case Op::IsNull:
        return EVLData::fromBool(isNullOperand(*n.args[0], c));
    case Op::IsNotNull:
        return EVLData::fromBool(!isNullOperand(*n.args[0], c));
    case Op::In:
    case Op::NotIn: {
        const EVLData v = eval(*n.args[0], c);
        bool found = false;
        for (size_t i = 1; i < n.args.size() && !found; ++i) {
            const EVLData item = eval(*n.args[i], c);
            if (item.kind() == EVLData::Column) {
                for (const EVLData &x : item.column())
                    if (compare(v, x) == 0) {
                        found = true;
                        break;
                    }
            } else if (compare(v, item) == 0) {
                found = true;
            }
        }
        return EVLData::fromBool(n.op == Op::In ? found : !found);
    }
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div: {
        const EVLData a = eval(*n.args[0], c);
        const EVLData b = eval(*n.args[1], c);
        if (n.op == Op::Add && (a.kind() == EVLData::Text || b.kind() == EVLData::Text))
            return EVLData::fromText(a.asString() + b.asString());
        if (a.isNull() && b.isNull())
            return EVLData();
        if (n.op == Op::Div) {
            const double d = b.asFloat();
            if (d == 0)
                return EVLData();
            return EVLData::fromFloat(a.asFloat() / d);
        }
        const bool dateA = a.kind() == EVLData::DateTime, dateB = b.kind() == EVLData::DateTime;
        if (isIntegral(a) && isIntegral(b) && !a.isNull() && !b.isNull()) {
            const quint64 x = quint64(a.rawInt()), y = quint64(b.rawInt());
            const quint64 r = n.op == Op::Add ? x + y : n.op == Op::Sub ? x - y : x * y;
            return (a.isUnsigned() || b.isUnsigned()) && n.op != Op::Sub ? EVLData::fromUInt(r) : EVLData::fromInt(qint64(r));
        }
        const double x = a.asFloat(), y = b.asFloat();
        const double r = n.op == Op::Add ? x + y : n.op == Op::Sub ? x - y : x * y;
        if (n.op == Op::Sub && dateA && dateB)
            return EVLData::fromFloat(r);
        if ((dateA || dateB) && n.op != Op::Mul)
            return EVLData::fromDateTime(r);
        return EVLData::fromFloat(r);
    }
    case Op::Call:
        return evalCall(n, c);
    case Op::Bracket: {
        const FieldSchemaData *f = nullptr;
        TableData *t = bracketTable(n, c, &f);
        QVector<EVLData> col;
        if (n.args.empty()) {
            col.reserve(int(t->recs.size()));
            for (const auto &r : t->recs)
                col.push_back(readValue(r.get(), f));
        } else {
            // evaluate the condition with the outer record as "?"
            Ctx inner;
            inner.table = t;
            inner.outer = c.rec;
            inner.hooks = c.hooks;
            inner.expr = c.expr;
            inner.depth = c.depth + 1;
            if (inner.depth > 32)
                fail(c, n, QStringLiteral("Column queries nested too deeply"), KRVException::Recursion);
            const std::vector<RecordData *> hits = selectNode(*n.args[0], t, inner);
            col.reserve(int(hits.size()));
            for (RecordData *r : hits)
                col.push_back(readValue(r, f));
        }
        return EVLData::fromColumn(std::move(col));
    }
    }
    return EVLData();
}

namespace {

QVector<EVLData> columnOf(const Node &arg, Ctx &c)
{
    const EVLData v = eval(arg, c);
    if (v.kind() == EVLData::Column)
        return v.column();
    if (c.group) {
        // SQL aggregate over the rows of the group
        QVector<EVLData> out;
        out.reserve(int(c.group->size()));
        RecordData *saved = c.rec;
        for (RecordData *r : *c.group) {
            c.rec = r;
            out.push_back(eval(arg, c));
        }
        c.rec = saved;
        return out;
    }
    return QVector<EVLData>{v};
}

// A field's value made from its cell read in place, without the walk and
// read of eval; false where eval has to make it (texts, other forms).
bool plainFieldValue(const Node &n, Ctx &c, EVLData *out);

// Calls fn with each value of the aggregate's argument, as columnOf gives
// them; a whole column is read from the records without a copy.

template <class F>
void forEachInColumn(const Node &arg, Ctx &c, F &&fn)
{
    if (arg.op == Op::Bracket && arg.args.empty()) {
        const FieldSchemaData *f = nullptr;
        TableData *t = bracketTable(arg, c, &f);
        for (const auto &r : t->recs)
            fn(readValue(r.get(), f));
        return;
    }
    EVLData plain;
    if (c.group && arg.op == Op::Field && plainFieldValue(arg, c, &plain)) {
        // a field that resolves is no column: its rows one by one
        RecordData *saved = c.rec;
        for (RecordData *r : *c.group) {
            c.rec = r;
            if (!plainFieldValue(arg, c, &plain))
                plain = eval(arg, c);
            fn(plain);
        }
        c.rec = saved;
        return;
    }
    if (c.group) {
        // the rows of the group one by one, the first value reused when it
        // is the current row's
        const EVLData v = eval(arg, c);
        if (v.kind() != EVLData::Column) {
            RecordData *saved = c.rec;
            auto r = c.group->begin();
            if (r != c.group->end() && *r == saved) {
                fn(v);
                ++r;
            }
            for (; r != c.group->end(); ++r) {
                c.rec = *r;
                fn(eval(arg, c));
            }
            c.rec = saved;
            return;
        }
        for (const EVLData &x : v.column())
            fn(x);
        return;
    }
    for (const EVLData &v : columnOf(arg, c))
        fn(v);
}

QDateTime toDateTime(const EVLData &v)
{
    double day = 0;
    if (v.kind() == EVLData::Text) {
        if (!textToDayNumber(v.asString(), &day))
            return QDateTime();
    } else {
        day = v.asFloat();
    }
    return dayNumberToDateTime(day);
}

int levelOf(RecordData *r, TableData *t);

enum class Fn {
    None, IIF, IsNull, AsString, IntToStr, FloatToStr, FormatFloat, CastFloat, FormatDateTime, Trunc, DaysBetween,
    Exist, Max, Min, Sum, Avg, Count, GetRecord, GetRecordLevel
};

// The built-in function a call names (case-insensitive), found once per node.
Fn functionOf(const Node &n)
{
    if (n.function >= 0)
        return Fn(n.function);
    static const struct {
        const char *name;
        Fn fn;
    } names[] = {{"IIF", Fn::IIF},           {"IsNull", Fn::IsNull},         {"DataIsNull", Fn::IsNull},
                 {"AsString", Fn::AsString}, {"String", Fn::AsString},       {"IntToStr", Fn::IntToStr},
                 {"FloatToStr", Fn::FloatToStr}, {"FormatFloat", Fn::FormatFloat}, {"CastFloat", Fn::CastFloat},
                 {"FRound", Fn::CastFloat},  {"FormatDateTime", Fn::FormatDateTime}, {"Trunc", Fn::Trunc},
                 {"DaysBetween", Fn::DaysBetween}, {"EXIST", Fn::Exist}, {"Max", Fn::Max},
                 {"Min", Fn::Min},           {"Sum", Fn::Sum},               {"Avg", Fn::Avg},
                 {"Count", Fn::Count},       {"getRecord", Fn::GetRecord},   {"GetRecordLevel", Fn::GetRecordLevel}};
    Fn found = Fn::None;
    const QString &name = n.path[0].name;
    bool ascii = true; // no Unicode case folding into a built-in name
    for (QChar ch : name)
        ascii = ascii && ch.unicode() > 0 && ch.unicode() < 0x80;
    for (const auto &entry : names)
        if (ascii && name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            found = entry.fn;
            break;
        }
    n.function = int(found);
    return found;
}

bool isNullCall(const Node &n)
{
    return n.op == Op::Call && n.args.size() == 1 && functionOf(n) == Fn::IsNull;
}

EVLData evalCall(const Node &n, Ctx &c)
{
    const QString &name = n.path[0].name;
    const Fn fn = functionOf(n);
    const size_t argc = n.args.size();
    auto need = [&](size_t k) {
        if (argc != k)
            fail(c, n, QStringLiteral("%1 takes %2 argument(s)").arg(name).arg(k), KRVException::Syntax);
    };
    auto arg = [&](size_t i) { return eval(*n.args[i], c); };

    if (fn == Fn::IIF) {
        need(3);
        return arg(0).asBoolean() ? arg(1) : arg(2);
    }
    if (fn == Fn::IsNull) {
        need(1);
        return EVLData::fromBool(isNullOperand(*n.args[0], c));
    }
    if (fn == Fn::AsString) {
        need(1);
        return EVLData::fromText(arg(0).asString());
    }
    if (fn == Fn::IntToStr) {
        need(1);
        return EVLData::fromText(QString::number(arg(0).asInt64()));
    }
    if (fn == Fn::FloatToStr) {
        need(1);
        return EVLData::fromText(floatToText(arg(0).asFloat()));
    }
    if (fn == Fn::FormatFloat) {
        need(2);
        return EVLData::fromText(qvt_detail::formatFloat(arg(0).asString(), arg(1).asFloat()));
    }
    if (fn == Fn::CastFloat) {
        if (argc != 1 && argc != 2)
            need(2);
        const EVLData v = arg(0);
        if (v.isNull())
            return v;
        return EVLData::fromFloat(roundTo(v.asFloat(), argc == 2 ? arg(1).asInteger() : 0));
    }
    if (fn == Fn::FormatDateTime) {
        need(2);
        const EVLData v = arg(1);
        if (v.isNull())
            return v;
        double day = v.kind() == EVLData::Text ? 0 : v.asFloat();
        if (v.kind() == EVLData::Text && !textToDayNumber(v.asString(), &day))
            return EVLData();
        QDate date;
        QTime time;
        if (!dayNumberToParts(day, &date, &time))
            return EVLData();
        return EVLData::fromText(formatDateAndTime(date, time, arg(0).asString()));
    }
    if (fn == Fn::Trunc) {
        need(1);
        const EVLData v = arg(0);
        if (v.isNull())
            return v;
        const double d = v.kind() == EVLData::Text ? toDateTime(v).isValid() ? dateTimeToDayNumber(toDateTime(v)) : v.asFloat()
                                                   : v.asFloat();
        if (!std::isfinite(d) || std::fabs(d) > 9e18)
            return EVLData::fromInt(0);
        return EVLData::fromInt(qint64(std::trunc(d)));
    }
    if (fn == Fn::DaysBetween) {
        need(2);
        const EVLData a = arg(0), b = arg(1);
        auto day = [](const EVLData &v) {
            double d = 0;
            if (v.kind() == EVLData::Text && textToDayNumber(v.asString(), &d))
                return d;
            return v.asFloat();
        };
        const double span = std::fabs(day(b) - day(a));
        return EVLData::fromInt(std::isfinite(span) && span < 9e18 ? qint64(std::floor(span + 1e-9)) : 0);
    }
    if (fn == Fn::Exist) {
        need(1);
        const EVLData v = arg(0);
        return EVLData::fromBool(v.kind() == EVLData::Column ? !v.column().isEmpty() : !v.isNull());
    }
    if (fn == Fn::Max || fn == Fn::Min || fn == Fn::Sum || fn == Fn::Avg || fn == Fn::Count) {
        if (fn == Fn::Count && (argc == 0 || (argc == 1 && n.args[0]->op == Op::Star)))
            return EVLData::fromInt(c.group ? qint64(c.group->size()) : 1);
        need(1);
        const Node &column = *n.args[0];
        if (fn == Fn::Count) {
            qint64 k = 0;
            forEachInColumn(column, c, [&](const EVLData &v) { k += v.isNull() ? 0 : 1; });
            return EVLData::fromInt(k);
        }
        if (fn == Fn::Sum || fn == Fn::Avg) {
            SumOfValues total;
            forEachInColumn(column, c, [&](const EVLData &v) { total.add(v); });
            return fn == Fn::Avg ? total.average() : total.sum();
        }
        const bool isMax = fn == Fn::Max;
        if (column.op == Op::Bracket && column.args.empty()) {
            const FieldSchemaData *f = nullptr;
            TableData *t = bracketTable(column, c, &f);
            if (f->kind != qfkCalculated) {
                const ColumnExtremes &x = columnExtremes(t, f);
                return isMax ? x.max : x.min;
            }
        }
        EVLData best;
        forEachInColumn(column, c, [&](const EVLData &v) {
            if (v.isNull())
                return;
            if (best.isNull() || (isMax ? compare(v, best) > 0 : compare(v, best) < 0))
                best = v;
        });
        return best;
    }
    if (fn == Fn::GetRecord) {
        need(1);
        return arg(0);
    }
    if (fn == Fn::GetRecordLevel) {
        need(1);
        const Node &a = *n.args[0];
        if (a.op == Op::Call && functionOf(a) == Fn::GetRecord && a.args.size() == 1 && a.args[0]->op == Op::Field) {
            PathEnd e = walk(*a.args[0], c);
            if (e.broken || !e.field || !e.rec)
                return EVLData::fromInt(-1);
            RecordData *m = masterOf(e.rec, e.table, e.field);
            return EVLData::fromInt(m ? levelOf(m, tableOf(m, nullptr)) : -1);
        }
        TableData *t = tableOf(c.rec, c.table);
        RecordData *m = t ? findByKey(t, arg(0).asUInt64()) : nullptr;
        return EVLData::fromInt(m ? levelOf(m, t) : -1);
    }
    EVLData out;
    if (c.hooks && c.hooks->resolve && c.hooks->resolve(QLatin1Char('('), name, &out))
        return out;
    fail(c, n, QStringLiteral("Unknown function '%1'").arg(name), KRVException::UnknownName);
}

int levelOf(RecordData *r, TableData *t)
{
    if (!r)
        return -1;
    QVTRecord rec(r->shared_from_this());
    (void)t;
    return rec.level();
}

} // namespace

namespace {

// A plain field of the current record, for fast paths.
__attribute__((always_inline)) inline const FieldSchemaData *directField(const Node &n, Ctx &c)
{
    if (n.op != Op::Field || n.path.size() != 1 || n.path[0].tilde || !c.rec)
        return nullptr;
    const int idx = resolveField(n, 0, c.rec->schema.get());
    if (idx < 0)
        return nullptr;
    const FieldSchemaData *f = c.rec->schema->fields[size_t(idx)].get();
    return f->kind == qfkCalculated ? nullptr : f;
}

// An operand of a comparison read in place: no value is built for plain
// cells and literals. Slow means the general path has to answer.
struct Operand {
    enum Kind : quint8 { Slow, Null, Int, UInt, Bool, Float, Date, Text16, Text8 };
    Kind kind = Slow;
    int len = 0; // texts: units
    union {
        qint64 i = 0;
        double d;
        const void *text;
    };
    const Node *literal = nullptr; // a text literal, for its number
};

bool isIntegral(const Operand &o)
{
    return o.kind == Operand::Int || o.kind == Operand::UInt || o.kind == Operand::Bool;
}

bool isText(const Operand &o)
{
    return o.kind == Operand::Text16 || o.kind == Operand::Text8;
}

__int128 wide(const Operand &o)
{
    return o.kind == Operand::UInt ? __int128(quint64(o.i)) : __int128(o.i);
}

double asFloat(const Operand &o)
{
    switch (o.kind) {
    case Operand::Int:
    case Operand::Bool:
        return double(o.i);
    case Operand::UInt:
        return double(quint64(o.i));
    default:
        return o.d;
    }
}

// The cell of a field as its value would read, or Slow where reading
// converts (calculated fields, cells of another form).
__attribute__((always_inline)) inline Operand cellOperand(const RecordData *rec, const FieldSchemaData *f)
{
    Operand o;
    if (f->kind == qfkCalculated && !f->defaultExpr.isEmpty())
        return o;
    const CellStore &cells = rec->values;
    const int slot = f->slot;
    const CellStore::Tag tag = cells.tag(slot);
    const int dt = f->dataType;
    if (tag == CellStore::Null) {
        o.kind = Operand::Null;
    } else if (qvt::isTextType(dt)) {
        if (tag == CellStore::Text || tag == CellStore::Wide) {
            const QStringView v = tag == CellStore::Text ? QStringView(cells.qstringAt(slot)) : cells.wideAt(slot);
            o.kind = Operand::Text16;
            o.text = v.data();
            o.len = int(v.size());
        } else if (CellStore::isLatin1Tag(tag)) {
            const QLatin1String v = cells.latin1At(slot);
            o.kind = Operand::Text8;
            o.text = v.data();
            o.len = v.size();
        }
    } else {
        switch (dt) {
        case qdtBoolean:
            if (tag == CellStore::Bool) {
                o.kind = Operand::Bool;
                o.i = cells.intAt(slot) != 0 ? 1 : 0;
            }
            break;
        case qdtFloat:
        case qdtDecimal:
        case qdtDateTime:
            if (tag == CellStore::Double) {
                o.kind = dt == qdtDateTime ? Operand::Date : Operand::Float;
                o.d = cells.doubleAt(slot);
            }
            break;
        case qdtBlob:
            break;
        case qdtUInt64:
            if (tag == CellStore::UInt) {
                o.kind = Operand::UInt;
                o.i = cells.intAt(slot);
            }
            break;
        default:
            if (tag == CellStore::Int) {
                o.kind = Operand::Int;
                o.i = cells.intAt(slot);
            }
        }
    }
    return o;
}

Operand literalOperand(const Node &n)
{
    Operand o;
    const EVLData &v = n.value;
    switch (v.kind()) {
    case EVLData::Null:
        o.kind = Operand::Null;
        break;
    case EVLData::Boolean:
        o.kind = Operand::Bool;
        o.i = v.rawInt();
        break;
    case EVLData::Integer:
        o.kind = v.isUnsigned() ? Operand::UInt : Operand::Int;
        o.i = v.rawInt();
        break;
    case EVLData::Float:
        o.kind = Operand::Float;
        o.d = v.asFloat();
        break;
    case EVLData::DateTime:
        o.kind = Operand::Date;
        o.d = v.asFloat();
        break;
    case EVLData::Text: {
        if (n.latinState == 0) {
            const QString &t = v.textRef();
            bool fits = true;
            for (QChar ch : t)
                fits = fits && ch.unicode() < 0x100;
            if (fits)
                n.latinText = t.toLatin1();
            n.latinState = fits ? 1 : 2;
        }
        if (n.latinState == 1) {
            o.kind = Operand::Text8;
            o.text = n.latinText.constData();
            o.len = n.latinText.size();
        } else {
            o.kind = Operand::Text16;
            o.text = v.textRef().constData();
            o.len = v.textRef().size();
        }
        o.literal = &n;
        break;
    }
    default:
        break;
    }
    return o;
}

Operand operandOf(const Node &n, Ctx &c)
{
    switch (n.op) {
    case Op::Literal:
        return literalOperand(n);
    case Op::Field: {
        if (const FieldSchemaData *f = directField(n, c))
            return cellOperand(c.rec, f);
        const PathEnd e = walk(n, c);
        Operand o;
        if (e.broken || (e.field && !e.rec))
            o.kind = Operand::Null;
        else if (e.field)
            o = cellOperand(e.rec, e.field);
        return o;
    }
    case Op::Call:
        if (isNullCall(n)) {
            Operand o;
            o.kind = Operand::Bool;
            o.i = isNullOperand(*n.args[0], c) ? 1 : 0;
            return o;
        }
        return Operand();
    default:
        return Operand();
    }
}

QStringView units(const Operand &o)
{
    return QStringView(static_cast<const QChar *>(o.text), qsizetype(o.len));
}

QLatin1String latin1(const Operand &o)
{
    return QLatin1String(static_cast<const char *>(o.text), o.len);
}

bool plainFieldValue(const Node &n, Ctx &c, EVLData *out)
{
    const Operand o = operandOf(n, c);
    switch (o.kind) {
    case Operand::Null:
        *out = EVLData();
        return true;
    case Operand::Int:
        *out = EVLData::fromInt(o.i);
        return true;
    case Operand::UInt:
        *out = EVLData::fromUInt(quint64(o.i));
        return true;
    case Operand::Bool:
        *out = EVLData::fromBool(o.i != 0);
        return true;
    case Operand::Float:
        *out = EVLData::fromFloat(o.d);
        return true;
    case Operand::Date:
        *out = EVLData::fromDateTime(o.d);
        return true;
    default:
        return false;
    }
}

// Texts compare by UTF-16 units; Latin-1 characters are their own units.
int compareText(const Operand &a, const Operand &b)
{
    int r;
    if (a.kind == Operand::Text8 && b.kind == Operand::Text8) {
        const int n = std::min(a.len, b.len);
        r = n ? std::memcmp(a.text, b.text, size_t(n)) : 0;
        if (r == 0)
            r = a.len - b.len;
    } else if (a.kind == Operand::Text16) {
        r = b.kind == Operand::Text16 ? QtPrivate::compareStrings(units(a), units(b)) : QtPrivate::compareStrings(units(a), latin1(b));
    } else {
        r = QtPrivate::compareStrings(latin1(a), units(b));
    }
    return cmp3(r, 0);
}

// The number a text literal stands for beside a date: a day, else a plain
// number; false when it is neither (the texts are then compared).
bool literalNumber(const Node &n, double *out)
{
    if (n.textNumberState == 0) {
        const QString &t = n.value.textRef();
        double v = 0;
        const bool ok = textToDayNumber(t, &v) || numericText(t, &v);
        n.textNumber = v;
        n.textNumberState = ok ? 1 : 2;
    }
    *out = n.textNumber;
    return n.textNumberState == 1;
}

Operand emptyLike(const Operand &other)
{
    Operand o;
    switch (other.kind) {
    case Operand::Text16:
    case Operand::Text8:
        o.kind = Operand::Text8;
        o.text = "";
        break;
    case Operand::Bool:
        o.kind = Operand::Bool;
        break;
    case Operand::Float:
    case Operand::Date:
        o.kind = other.kind;
        o.d = 0;
        break;
    default:
        o.kind = Operand::Int;
    }
    return o;
}

// compare() on operands; false when its answer needs the values built.
bool compareOperands(const Operand &x, const Operand &y, int *result)
{
    if (x.kind == Operand::Slow || y.kind == Operand::Slow)
        return false;
    if (isIntegral(x) && isIntegral(y)) {
        *result = cmp3(wide(x), wide(y));
        return true;
    }
    if (x.kind == Operand::Null && y.kind == Operand::Null) {
        *result = 0;
        return true;
    }
    if (x.kind == Operand::Null)
        return compareOperands(emptyLike(y), y, result);
    if (y.kind == Operand::Null)
        return compareOperands(x, emptyLike(x), result);
    if (isText(x) && isText(y)) {
        *result = compareText(x, y);
        return true;
    }
    if (x.kind == Operand::Date || y.kind == Operand::Date) {
        const bool dateFirst = x.kind == Operand::Date;
        const Operand &date = dateFirst ? x : y;
        const Operand &other = dateFirst ? y : x;
        double o = 0;
        if (isText(other)) {
            if (!other.literal || !literalNumber(*other.literal, &o))
                return false;
        } else {
            o = asFloat(other);
        }
        const int r = cmp3(date.d, o);
        *result = dateFirst ? r : -r;
        return true;
    }
    if (isText(x) || isText(y))
        return false;
    *result = cmp3(static_cast<long double>(asFloat(x)), static_cast<long double>(asFloat(y)));
    return true;
}

// A plain integer field against a signed integer literal, the commonest
// comparison of filters: read without making operands.
bool integerFieldAgainstLiteral(const Node &n, Ctx &c, int *result)
{
    const Node &lit = *n.args[1];
    if (lit.op != Op::Literal || lit.value.kind() != EVLData::Integer || lit.value.isUnsigned())
        return false;
    const FieldSchemaData *f = directField(*n.args[0], c);
    if (!f || !qvt::isIntegerType(f->dataType) || f->dataType == qdtUInt64)
        return false;
    const CellStore &cells = c.rec->values;
    if (cells.tag(f->slot) != CellStore::Int)
        return false;
    *result = cmp3(cells.intAt(f->slot), lit.value.rawInt());
    return true;
}

bool fastCompare(const Node &n, Ctx &c, int *result)
{
    if (integerFieldAgainstLiteral(n, c, result))
        return true;
    const Operand a = operandOf(*n.args[0], c);
    if (a.kind == Operand::Slow)
        return false;
    return compareOperands(a, operandOf(*n.args[1], c), result);
}

// The truth of a field's value read in place; false when it needs the value.
bool fastTruth(const Node &n, Ctx &c, bool *result)
{
    const Operand o = operandOf(n, c);
    switch (o.kind) {
    case Operand::Null:
        *result = false;
        return true;
    case Operand::Int:
    case Operand::UInt:
    case Operand::Bool:
        *result = o.i != 0;
        return true;
    case Operand::Float:
    case Operand::Date:
        *result = o.d != 0;
        return true;
    default:
        return false;
    }
}

// Case-folded Latin-1 characters, as QString's case-insensitive compares see them.
const ushort *latin1Folded()
{
    static const auto table = [] {
        std::array<ushort, 256> t{};
        for (uint i = 0; i < 256; ++i)
            t[i] = ushort(QChar::toCaseFolded(i));
        return t;
    }();
    return table.data();
}

bool plainLike(const Node &n, QLatin1String s)
{
    const ushort *fold = latin1Folded();
    const int m = n.likeFolded.size();
    const ushort *needle = n.likeFolded.utf16();
    const uchar *h = reinterpret_cast<const uchar *>(s.data());
    const int len = s.size();
    auto matchAt = [&](int from) {
        for (int k = 0; k < m; ++k)
            if (fold[h[from + k]] != needle[k])
                return false;
        return true;
    };
    switch (n.likeKind) {
    case 1: {
        if (m == 0)
            return true;
        const ushort first = needle[0];
        for (int i = 0, last = len - m; i <= last; ++i) {
            if (fold[h[i]] != first)
                continue;
            int k = 1;
            while (k < m && fold[h[i + k]] == needle[k])
                ++k;
            if (k == m)
                return true;
        }
        return false;
    }
    case 2:
        return m <= len && matchAt(0);
    case 3:
        return m <= len && matchAt(len - m);
    default:
        return m == len && matchAt(0);
    }
}

bool plainLike(const Node &n, QStringView s)
{
    switch (n.likeKind) {
    case 1:
        return s.contains(n.likeText, Qt::CaseInsensitive);
    case 2:
        return s.startsWith(n.likeText, Qt::CaseInsensitive);
    case 3:
        return s.endsWith(n.likeText, Qt::CaseInsensitive);
    default:
        return s.compare(n.likeText, Qt::CaseInsensitive) == 0;
    }
}

bool fastLike(const Node &n, Ctx &c, bool *result)
{
    if (n.likeKind < 1)
        return false;
    const FieldSchemaData *f = directField(*n.args[0], c);
    if (!f || !qvt::isTextType(f->dataType))
        return false;
    const CellStore &cells = c.rec->values;
    const CellStore::Tag tag = cells.tag(f->slot);
    if (tag == CellStore::Text)
        *result = plainLike(n, QStringView(cells.qstringAt(f->slot)));
    else if (tag == CellStore::Wide)
        *result = plainLike(n, cells.wideAt(f->slot));
    else if (CellStore::isLatin1Tag(tag))
        *result = plainLike(n, cells.latin1At(f->slot));
    else
        *result = plainLike(n, QLatin1String(""));
    if (n.op == Op::NotLike)
        *result = !*result;
    return true;
}

} // namespace

namespace {

// A text goes into a group key by its kind, length and characters: in one
// byte each when all are Latin-1, else in UTF-16 units. Equal texts give
// equal bytes whatever form their cells keep them in.
void appendText(GroupKey &key, char kind, const char *latin, int size)
{
    const qint32 n = size;
    char *out = key.room(2 + sizeof n + size_t(n));
    out[0] = kind;
    out[1] = 'L';
    std::memcpy(out + 2, &n, sizeof n);
    if (n)
        std::memcpy(out + 2 + sizeof n, latin, size_t(n));
}

void appendText(GroupKey &key, char kind, QStringView text)
{
    bool latin = true;
    for (QChar ch : text)
        latin = latin && ch.unicode() < 0x100;
    const qint32 n = qint32(text.size());
    const size_t bytes = latin ? size_t(n) : size_t(n) * sizeof(ushort);
    char *out = key.room(2 + sizeof n + bytes);
    out[0] = kind;
    out[1] = latin ? 'L' : 'W';
    std::memcpy(out + 2, &n, sizeof n);
    out += 2 + sizeof n;
    if (!latin) {
        std::memcpy(out, text.utf16(), bytes);
        return;
    }
    for (qint32 k = 0; k < n; ++k)
        out[k] = char(text[k].unicode());
}

void appendInteger(GroupKey &key, qint64 raw, bool isUnsigned)
{
    char *out = key.room(2 + sizeof raw);
    out[0] = 'I';
    std::memcpy(out + 1, &raw, sizeof raw);
    out[1 + sizeof raw] = char(raw < 0 && isUnsigned ? 1 : 0);
}

char kindByte(EVLData::Kind kind)
{
    return char('0' + int(kind == EVLData::Boolean ? EVLData::Integer : kind));
}

bool holds(Op op, int r)
{
    switch (op) {
    case Op::Eq: return r == 0;
    case Op::Ne: return r != 0;
    case Op::Lt: return r < 0;
    case Op::Le: return r <= 0;
    case Op::Gt: return r > 0;
    default: return r >= 0;
    }
}

} // namespace

bool truth(const Node &n, Ctx &c)
{
    switch (n.op) {
    case Op::Like:
    case Op::NotLike: {
        bool b = false;
        if (fastLike(n, c, &b))
            return b;
        return eval(n, c).asBoolean();
    }
    case Op::Or:
        for (const auto &a : n.args)
            if (truth(*a, c))
                return true;
        return false;
    case Op::And:
        for (const auto &a : n.args)
            if (!truth(*a, c))
                return false;
        return true;
    case Op::Not:
        return !truth(*n.args[0], c);
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
        int r = 0;
        if (!fastCompare(n, c, &r))
            r = compare(eval(*n.args[0], c), eval(*n.args[1], c));
        return holds(n.op, r);
    }
    case Op::Literal:
        return n.value.asBoolean();
    case Op::Field:
    case Op::Call: {
        bool b = false;
        if (fastTruth(n, c, &b))
            return b;
        return eval(n, c).asBoolean();
    }
    default:
        return eval(n, c).asBoolean();
    }
}

// Integers go in by their bits (no text conversion per row); other values
// by kind and text, as equal texts of one kind group together.
void appendGroupKey(GroupKey &key, const EVLData &v)
{
    if (v.kind() == EVLData::Integer)
        appendInteger(key, v.rawInt(), v.isUnsigned());
    else
        appendText(key, kindByte(v.kind()), QStringView(v.asString()));
}

namespace {

void appendOperandKey(GroupKey &key, const Operand &o, const Node &n, Ctx &c)
{
    switch (o.kind) {
    case Operand::Int:
    case Operand::UInt:
        appendInteger(key, o.i, o.kind == Operand::UInt);
        return;
    case Operand::Null:
        appendText(key, kindByte(EVLData::Null), "", 0);
        return;
    case Operand::Text8:
        appendText(key, kindByte(EVLData::Text), static_cast<const char *>(o.text), o.len);
        return;
    case Operand::Text16:
        appendText(key, kindByte(EVLData::Text), units(o));
        return;
    case Operand::Bool:
        appendText(key, kindByte(EVLData::Boolean), o.i ? "true" : "false", o.i ? 4 : 5);
        return;
    default:
        appendGroupKey(key, eval(n, c));
    }
}

} // namespace

void appendGroupKey(GroupKey &key, const Node &n, Ctx &c)
{
    appendOperandKey(key, operandOf(n, c), n, c);
}

void SumOfValues::add(const EVLData &v)
{
    if (v.isNull())
        return;
    if (isIntegral(v))
        addInteger(v.rawInt(), v.isUnsigned());
    else
        addFloat(v.asFloat());
}

struct GroupPlan::Impl {
    // A condition node: its kind, resolved fields or literal operands.
    struct Cond {
        enum Kind { General, And, Or, Not, FieldTruth, Compare, Literal } kind = General;
        const Node *node = nullptr;
        std::vector<Cond> args;
        const FieldSchemaData *field[2] = {nullptr, nullptr};
        Operand literal[2];
    };
    struct Read {
        const Node *node = nullptr;
        const FieldSchemaData *field = nullptr; // a plain field of the table
    };
    const TableSchemaData *schema = nullptr;
    std::unique_ptr<Cond> where;
    std::vector<Read> keys, sums;

    const FieldSchemaData *plain(const Node &n) const
    {
        if (n.op != Op::Field || n.path.size() != 1 || n.path[0].tilde)
            return nullptr;
        const int idx = schema->findField(n.path[0].name);
        if (idx < 0)
            return nullptr;
        const FieldSchemaData *f = schema->fields[size_t(idx)].get();
        return f->kind == qfkCalculated ? nullptr : f;
    }

    Cond plan(const Node &n) const
    {
        Cond k;
        k.node = &n;
        switch (n.op) {
        case Op::And:
        case Op::Or:
        case Op::Not:
            k.kind = n.op == Op::And ? Cond::And : n.op == Op::Or ? Cond::Or : Cond::Not;
            for (const auto &a : n.args)
                k.args.push_back(plan(*a));
            break;
        case Op::Literal:
            k.kind = Cond::Literal;
            break;
        case Op::Field:
            k.field[0] = plain(n);
            if (k.field[0])
                k.kind = Cond::FieldTruth;
            break;
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
            k.kind = Cond::Compare;
            for (int side = 0; side < 2; ++side) {
                const Node &a = *n.args[size_t(side)];
                k.field[side] = plain(a);
                if (a.op == Op::Literal)
                    k.literal[side] = literalOperand(a);
                else if (!k.field[side])
                    k.kind = Cond::General;
            }
            break;
        default:
            break;
        }
        return k;
    }

    bool test(const Cond &k, Ctx &c) const
    {
        switch (k.kind) {
        case Cond::And:
            for (const Cond &a : k.args)
                if (!test(a, c))
                    return false;
            return true;
        case Cond::Or:
            for (const Cond &a : k.args)
                if (test(a, c))
                    return true;
            return false;
        case Cond::Not:
            return !test(k.args[0], c);
        case Cond::Literal:
            return k.node->value.asBoolean();
        case Cond::FieldTruth: {
            const Operand o = cellOperand(c.rec, k.field[0]);
            switch (o.kind) {
            case Operand::Null:
                return false;
            case Operand::Int:
            case Operand::UInt:
            case Operand::Bool:
                return o.i != 0;
            case Operand::Float:
            case Operand::Date:
                return o.d != 0;
            default:
                return truth(*k.node, c);
            }
        }
        case Cond::Compare: {
            const Operand a = k.field[0] ? cellOperand(c.rec, k.field[0]) : k.literal[0];
            const Operand b = k.field[1] ? cellOperand(c.rec, k.field[1]) : k.literal[1];
            int r = 0;
            if (!compareOperands(a, b, &r))
                return truth(*k.node, c);
            return holds(k.node->op, r);
        }
        default:
            return truth(*k.node, c);
        }
    }
};

GroupPlan::GroupPlan(const Node *where, const std::vector<const Node *> &keys, const std::vector<const Node *> &sums,
                     const TableData *table)
    : d(std::make_unique<Impl>())
{
    d->schema = table->schema.get();
    if (where)
        d->where = std::make_unique<Impl::Cond>(d->plan(*where));
    for (const Node *n : keys)
        d->keys.push_back({n, d->plain(*n)});
    for (const Node *n : sums)
        d->sums.push_back({n, d->plain(*n)});
}

GroupPlan::~GroupPlan() = default;

bool GroupPlan::passes(Ctx &c) const
{
    if (!d->where)
        return true;
    if (c.rec->schema.get() != d->schema)
        return truth(*d->where->node, c);
    return d->test(*d->where, c);
}

void GroupPlan::appendKey(GroupKey &key, Ctx &c) const
{
    const bool own = c.rec->schema.get() == d->schema;
    for (const Impl::Read &k : d->keys) {
        if (own && k.field)
            appendOperandKey(key, cellOperand(c.rec, k.field), *k.node, c);
        else
            appendGroupKey(key, *k.node, c);
    }
}

void GroupPlan::addSums(SumOfValues *sums, Ctx &c) const
{
    const bool own = c.rec->schema.get() == d->schema;
    for (const Impl::Read &s : d->sums) {
        SumOfValues &total = *sums++;
        if (own && s.field) {
            const Operand o = cellOperand(c.rec, s.field);
            switch (o.kind) {
            case Operand::Null:
                continue;
            case Operand::Int:
            case Operand::Bool:
                total.addInteger(o.i, false);
                continue;
            case Operand::UInt:
                total.addInteger(o.i, true);
                continue;
            case Operand::Float:
            case Operand::Date:
                total.addFloat(o.d);
                continue;
            default:
                break;
            }
        }
        EVLData v;
        if (!plainFieldValue(*s.node, c, &v))
            v = eval(*s.node, c);
        total.add(v);
    }
}

EVLData evalExpr(const Expr &e, RecordData *rec, TableData *table, const Hooks *hooks)
{
    Ctx c;
    c.rec = rec;
    c.table = table;
    c.hooks = hooks;
    c.expr = &e;
    return eval(*e.root, c);
}

bool test(const Expr &e, RecordData *rec, TableData *table)
{
    return evalExpr(e, rec, table).asBoolean();
}

bool isConstFalse(const Expr &e)
{
    return e.root->op == Op::Literal && !e.root->value.asBoolean();
}

bool isConstTrue(const Expr &e)
{
    return e.root->op == Op::Literal && e.root->value.kind() == EVLData::Boolean && e.root->value.asBoolean();
}

} // namespace qvtexpr
