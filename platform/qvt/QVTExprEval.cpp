// The evaluator of compiled expressions: the value of a node for a record
// (fields along their links, literals, operators, column queries), the
// comparison of values and the entry points of evaluation.
#include "KRVException.h"
#include "QVTDates.h"
#include "QVTExprEval_p.h"

#include <cmath>

using namespace qvtd;
using namespace qvt;

namespace qvtexpr {


// Throws and so doesn't return: callers use the value they have just tested without another check.
// The position in the message counts from 1.
void fail(const Ctx &c, const Node &n, const QString &what, int code)
{
    const QString text = c.expr ? c.expr->text : QString();
    throw KRVException(QStringLiteral("%1 in \"%2\" at position %3").arg(what, text).arg(n.pos + 1), code);
}

namespace {

// Searches from near to far: the table itself, then its database, then the databases of the model.
// A name used in several databases thus means the nearest table.
TableData *findTableNear(TableData *t, const QString &name)
{
    if (!t)
        return nullptr;
    if (sameName(t->schema->name, name))
        return t;
    // The table doesn't keep its database alive, so the database may be gone by now.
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
    // Cells of another type are converted; text that is no number converts to 0 and so counts as
    // no link.
    default:
        return r->value(f->slot).toULongLong();
    }
}

} // namespace

// The master record of r's link field f, and the table it is in. memo
// keeps the last answer of a walk.
RecordData *masterOf(RecordData *r, TableData *t, const FieldSchemaData *f, const Step *step, Ctx::Link *memo,
                     TableData **masterTable)
{
    if (!r)
        return nullptr;
    const quint64 key = linkKey(r, f);
    if (key == 0)
        return nullptr;
    // The last answer holds only for the same field, key and starting table, and while no table
    // has changed its place. A failed lookup is remembered as well, so a key without a record
    // isn't searched for again.
    if (memo && memo->field == f && memo->key == key && memo->fallback == t && memo->places == tablePlacesVersion()) {
        if (masterTable)
            *masterTable = memo->masterTable;
        return memo->master;
    }
    TableData *own = tableOf(r, t);
    TableData *master = nullptr;
    // A link without a table name points into the record's own table, as in a tree of parents and
    // children.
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
        // The table found is noted in the path step, which saves the search by name for the next
        // record. The step belongs to the compiled expression, so evaluation writes to it although
        // it is passed as const. It doesn't keep the table alive, hence the lock() above.
        if (step && master && master != own) {
            if (std::shared_ptr<TableData> shared = master->schema->table.lock()) {
                step->linkFrom = own;
                step->linkField = f;
                step->linkTo = shared;
                step->linkPlaces = tablePlacesVersion();
            }
        }
    }
    // A null result, for a missing table or a missing key, makes walk report a broken path.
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

// Follows the path link by link to its last field. There are three outcomes: field set, with rec
// null if there was no record to start from; broken set, when a link leads nowhere; or neither,
// for a single unknown name that the caller's hooks may know.
PathEnd walk(const Node &n, Ctx &c)
{
    PathEnd e;
    RecordData *r = c.rec;
    TableData *t = c.table;
    size_t i = 0;
    const TableSchemaData *s = schemaOf(r, t);
    // A leading name may be the table's own: on a table Orders, "Orders.Total" starts at Total. A
    // field of that name takes precedence, so the step is skipped only if there is none.
    if (n.path.size() > 1 && !n.path[0].tilde && s && resolveField(n, 0, s) < 0 && sameName(s->name, n.path[0].name))
        i = 1;
    for (; i < n.path.size(); ++i) {
        s = schemaOf(r, t);
        const int idx = resolveField(n, i, s);
        if (idx < 0) {
            // Only a single name can be left to the hooks; an unknown name in a longer path is an
            // error.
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
        // A step before the last must be a link; its master record and table are the starting
        // point of the next step.
        RecordData *m = masterOf(r, t, f, &n.path[i], &c.link, &mt);
        if (!m) {
            e.broken = true;
            return e;
        }
        t = mt;
        r = m;
    }
    // Reached only with an empty path, since each pass of the loop returns, throws or moves on to
    // a further step.
    e.broken = true;
    return e;
}

namespace {

EVLData fieldValue(const Node &n, Ctx &c)
{
    PathEnd e = walk(n, c);
    // A link that leads nowhere gives null rather than an error, so records without a master can
    // still be evaluated.
    if (e.broken)
        return EVLData();
    if (!e.field) {
        EVLData out;
        // The empty QChar tells the hook that the name was written without "@" or "&".
        if (c.hooks && c.hooks->resolve && c.hooks->resolve(QChar(), n.path[0].name, &out))
            return out;
        fail(c, n, QStringLiteral("Unknown field '%1'").arg(n.path[0].name), KRVException::UnknownName);
    }
    if (!e.rec)
        return EVLData();
    return readValue(e.rec, e.field);
}

// The value a null stands for in a comparison, chosen by the kind of the other side: empty text,
// false, zero or empty binary.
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

// Signed and unsigned 64-bit values both fit here without change. Compared as 64 bits, -1 and
// 18446744073709551615 would be the same pattern; here they keep their order.
__int128 wide(const EVLData &d)
{
    return d.isUnsigned() ? __int128(quint64(d.rawInt())) : __int128(d.rawInt());
}

} // namespace

// Orders two values of any kinds; the sign of the result tells the order and 0 means equal. The
// tests run from special to general, and their order matters: columns and nulls are replaced
// before kinds are paired, and date-times come before text so that a text is first read as a date.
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
    // Null takes the other side's empty value, so it equals an empty text and a float of 0.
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
            // The text is tried as a date, then as a number, and compared as text if both fail.
            // For example, "1900-01-01" becomes 2 and equals the date-time with day number 2.
            if (!textToDayNumber(other.asString(), &o)) {
                if (!numericText(other.asString(), &o)) {
                    const int r = QString::compare(date.asString(), other.asString());
                    return ka == EVLData::DateTime ? cmp3(r, 0) : -cmp3(r, 0);
                }
            }
        } else {
            o = other.asFloat();
        }
        // Computed with the date first, so the sign is turned when the date was the second
        // operand.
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
            // Against a boolean, "true" in any case and non-zero numbers count as true, and all
            // other text as false.
            const bool tb = t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (numericText(t, &v) && v != 0);
            r = cmp3(int(num.asBoolean()), int(tb));
        } else {
            double v = 0;
            if (numericText(txt.asString(), &v)) {
                // Compared as integers, because a double would round the number above 2^53, where
                // 9007199254740993 and 9007199254740992 become equal. The limit of 9e18 keeps the
                // cast within qint64.
                if (isIntegral(num) && v == std::trunc(v) && std::fabs(v) < 9e18)
                    r = cmp3(wide(num), __int128(qint64(v)));
                else
                    r = cmp3(num.asFloat(), v);
            } else {
                r = QString::compare(num.asString(), txt.asString()) < 0 ? -1 : (num.asString() == txt.asString() ? 0 : 1);
            }
        }
        // r was found with the number first, so it is turned when the text is the first operand.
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
    // starJ is the place of the last "%" in the pattern, -1 before the first; starI is where in
    // the value that "%" ends for now.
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
            // A backslash at the very end has nothing to escape and is matched as itself.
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
        // On a mismatch the last "%" takes one more character and matching resumes after it. With
        // "abcbd" and "a%bd", the "b" at index 1 fits but "c" isn't "d"; the "%" grows to "bc",
        // and "bd" then matches. Without a "%" there is nothing to widen.
        if (starJ < 0)
            return false;
        j = starJ + 1;
        i = ++starI;
    }
    // What is left of the pattern must match nothing, which "%" alone can do.
    while (j < m && pattern.at(j) == QLatin1Char('%'))
        ++j;
    return j == m;
}

// Decides IS NULL. Fields are handled apart from other nodes so that a stored cell can be tested
// without building its value.
bool isNullOperand(const Node &n, Ctx &c)
{
    if (n.op == Op::Field) {
        PathEnd e = walk(n, c);
        if (e.broken)
            return true;
        // The name wasn't a field, so the hooks are asked; if they don't know it either, this
        // throws.
        if (!e.field)
            return fieldValue(n, c).isNull();
        if (!e.rec)
            return true;
        // A calculated field gets its value from its expression, so its stored cell says nothing
        // about null.
        if (e.field->kind == qfkCalculated && !e.field->defaultExpr.isEmpty())
            return readValue(e.rec, e.field).isNull();
        return !e.rec->value(e.field->slot).isValid();
    }
    return eval(n, c).isNull();
}

// The table and field of a column query "table.field[...]".
TableData *bracketTable(const Node &n, Ctx &c, const FieldSchemaData **field)
{
    // An empty table name stands for the table of the current record.
    TableData *t = n.path[0].name.isEmpty() ? tableOf(c.rec, c.table) : findTableNear(tableOf(c.rec, c.table), n.path[0].name);
    if (!t)
        fail(c, n, QStringLiteral("Unknown table '%1'").arg(n.path[0].name), KRVException::UnknownName);
    const int idx = t->schema->findField(n.path[1].name);
    if (idx < 0)
        fail(c, n, QStringLiteral("Unknown field '%1'").arg(n.path[1].name), KRVException::UnknownName);
    *field = t->schema->fields[size_t(idx)].get();
    return t;
}

// Computes a node by evaluating its arguments first and then combining them. Missing data tends to
// give null, while unknown names and excessive nesting throw through fail.
EVLData eval(const Node &n, Ctx &c)
{
    switch (n.op) {
    case Op::Literal:
        return n.value;
    case Op::Field:
        return fieldValue(n, c);
    case Op::Outer: {
        // "?" names a field of the record outside the column query, which the Bracket case puts
        // into the inner context. In nested queries it reaches just one level out.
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
        // Hooks come first, so a caller can replace the built-in names below.
        if (c.hooks && c.hooks->resolve && c.hooks->resolve(prefix, n.path[0].name, &out))
            return out;
        if (n.op == Op::Amp) {
            // Dressed up as a plain field node so that walk can follow links for "&" names too.
            Node f;
            f.op = Op::Field;
            f.pos = n.pos;
            f.path = n.path;
            PathEnd e = walk(f, c);
            if (!e.field || !e.rec)
                return EVLData();
            const EVLData v = readValue(e.rec, e.field);
            // "&" gives an enum's caption instead of its number; other fields give their plain
            // value.
            if (e.field->kind == qfkEnum && !v.isNull())
                return EVLData::fromText(enumCaptionOf(*e.field, v.asInt64()));
            return v;
        }
        // Record positions start at 0, row numbers at 1.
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
        // Negated as unsigned, where overflow is defined: the smallest qint64 comes back as
        // itself.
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
        // Kinds 1 to 4 replace the wildcard match by a plain string test on likeText, and 0
        // matches likeText with wildcards. Any other kind evaluates the pattern anew for each
        // record. All of them ignore case.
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
        // Argument 0 is the value looked for and the list starts at 1. A column in the list counts
        // with each of its values, not just its first as in compare, and the first match ends the
        // search.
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
        // Text on either side turns "+" into joining, so 'a' + 1 is "a1". This comes before the
        // null test, so a text joined with null stays a text.
        if (n.op == Op::Add && (a.kind() == EVLData::Text || b.kind() == EVLData::Text))
            return EVLData::fromText(a.asString() + b.asString());
        if (a.isNull() && b.isNull())
            return EVLData();
        // Division is done in floating point even for integers, so 7 / 2 is 3.5; a divisor of 0
        // gives null.
        if (n.op == Op::Div) {
            const double d = b.asFloat();
            if (d == 0)
                return EVLData();
            return EVLData::fromFloat(a.asFloat() / d);
        }
        const bool dateA = a.kind() == EVLData::DateTime, dateB = b.kind() == EVLData::DateTime;
        if (isIntegral(a) && isIntegral(b) && !a.isNull() && !b.isNull()) {
            // Unsigned arithmetic wraps round instead of overflowing. A difference is returned as
            // signed even for unsigned operands, so 3 - 5 is -2 and not a huge number.
            const quint64 x = quint64(a.rawInt()), y = quint64(b.rawInt());
            const quint64 r = n.op == Op::Add ? x + y : n.op == Op::Sub ? x - y : x * y;
            return (a.isUnsigned() || b.isUnsigned()) && n.op != Op::Sub ? EVLData::fromUInt(r) : EVLData::fromInt(qint64(r));
        }
        const double x = a.asFloat(), y = b.asFloat();
        const double r = n.op == Op::Add ? x + y : n.op == Op::Sub ? x - y : x * y;
        // Two date-times subtracted give a number of days; a date-time plus or minus a number
        // stays a date-time. A product is always a plain number.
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
            // The condition runs over t's records with the current record as "?". Hooks and the
            // expression text are passed on, so names resolve and errors read as they do outside.
            inner.table = t;
            inner.outer = c.rec;
            inner.hooks = c.hooks;
            inner.expr = c.expr;
            inner.depth = c.depth + 1;
            // Stops with an error at the 33rd level, before the recursion can use up the stack.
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

// Each call starts with a fresh context, so the memo of the last link lasts for one evaluation,
// while the tables noted in the path steps stay with the expression.
EVLData evalExpr(const Expr &e, RecordData *rec, TableData *table, const Hooks *hooks)
{
    Ctx c;
    c.rec = rec;
    c.table = table;
    c.hooks = hooks;
    c.expr = &e;
    return eval(*e.root, c);
}

// Passes no hooks, so a name that only a hook could resolve throws here.
bool test(const Expr &e, RecordData *rec, TableData *table)
{
    return evalExpr(e, rec, table).asBoolean();
}

// Accepts a literal of any kind that reads as false, such as 0. Anything but a literal is reported
// as not constant, even if it would always be false.
bool isConstFalse(const Expr &e)
{
    return e.root->op == Op::Literal && !e.root->value.asBoolean();
}

// Stricter than isConstFalse: the literal must be a boolean, so a literal 1 doesn't count.
bool isConstTrue(const Expr &e)
{
    return e.root->op == Op::Literal && e.root->value.kind() == EVLData::Boolean && e.root->value.asBoolean();
}

} // namespace qvtexpr
