// Filtering with on-demand field indexes, name checks and the compile cache.
#include "KRVException.h"
#include "QVTDates.h"
#include "QVTExpr_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace qvtd;

namespace qvtexpr {

namespace {

// Decides how stored values become index keys and which constants can be looked up. indexFor,
// unindexRemoved and keyFor must agree on the key of each family, or lookups miss records.
enum class Family { Text, Int, Bool, Float, None };

Family familyOf(int dataType)
{
    if (qvt::isTextType(dataType))
        return Family::Text;
    if (dataType == qdtBoolean)
        return Family::Bool;
    if (qvt::isIntegerType(dataType))
        return Family::Int;
    if (qvt::isFloatType(dataType))
        return Family::Float;
    return Family::None;
}

// Gives a double's bit pattern as the key, so lookups are exact and 0.1 + 0.2 does not find 0.3.
quint64 doubleBits(double d)
{
    if (d == 0)
        d = 0; // -0 and 0 share a key
    quint64 b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Builds the index of a field at its first use by reading the whole table, and returns the stored
// one afterwards. The table's map owns it, so the pointer is good while that entry stays.
FieldIndex *indexFor(TableData *t, const FieldSchemaData *f)
{
    auto it = t->fieldIndexes.find(f->slot);
    if (it != t->fieldIndexes.end())
        return it.value().get();
    auto idx = std::make_shared<FieldIndex>();
    const Family fam = familyOf(f->dataType);
    for (const auto &r : t->recs) {
        // An invalid QVariant converts to empty text, 0 or false and shares the bucket of that
        // value; selectNode tests its candidates again with truth.
        const QVariant v = r->value(f->slot);
        switch (fam) {
        case Family::Text:
            idx->textKeys[v.toString()].push_back(r.get());
            break;
        case Family::Int:
            // Negative numbers wrap: -1 is stored under 18446744073709551615. keyFor wraps its
            // constants in the same way.
            idx->numKeys[quint64(v.toLongLong())].push_back(r.get());
            break;
        case Family::Bool:
            idx->numKeys[v.toBool() ? 1 : 0].push_back(r.get());
            break;
        default:
            idx->numKeys[doubleBits(v.toDouble())].push_back(r.get());
            break;
        }
    }
    t->fieldIndexes.insert(f->slot, idx);
    return idx.get();
}

} // namespace

// Takes the removed records out of the indexes already built, so these need not be built again.
// The records must still exist and hold the values they were indexed under, as each bucket is
// found from the current value.
void unindexRemoved(TableData *t, const std::vector<RecordData *> &removed)
{
    for (auto it = t->fieldIndexes.begin(); it != t->fieldIndexes.end();) {
        const FieldSchemaData *f = nullptr;
        for (const auto &fs : t->schema->fields)
            if (fs->slot == it.key())
                f = fs.get();
        // No field uses this slot, so the index goes as a whole. erase already returns the next
        // entry, hence no ++it.
        if (!f) {
            it = t->fieldIndexes.erase(it);
            continue;
        }
        FieldIndex &ix = *it.value();
        const Family fam = familyOf(f->dataType);
        for (RecordData *r : removed) {
            const QVariant v = r->value(f->slot);
            // A record without a bucket is passed over. A bucket that becomes empty is removed,
            // and lookups treat a missing key as no match.
            auto take = [r](auto &keys, const auto &key) {
                auto bucket = keys.find(key);
                if (bucket == keys.end())
                    return;
                auto &list = bucket.value();
                list.erase(std::remove(list.begin(), list.end(), r), list.end());
                if (list.empty())
                    keys.erase(bucket);
            };
            switch (fam) {
            case Family::Text: take(ix.textKeys, v.toString()); break;
            case Family::Int: take(ix.numKeys, quint64(v.toLongLong())); break;
            case Family::Bool: take(ix.numKeys, quint64(v.toBool() ? 1 : 0)); break;
            default: take(ix.numKeys, doubleBits(v.toDouble())); break;
            }
        }
        ++it;
    }
}

namespace {

// Key of a constant compared with a field of the family; false = no index.
bool keyFor(Family fam, const EVLData &v, QString *text, quint64 *num, bool *none)
{
    *none = false;
    // Three outcomes: true with a key to look up, true with none set when no record can match, and
    // false when the caller must do without an index.
    switch (fam) {
    case Family::Text:
        if (v.kind() != EVLData::Text)
            return false;
        *text = v.asString();
        return true;
    case Family::Int:
        if (v.kind() == EVLData::Integer) {
            *num = quint64(v.rawInt());
            return true;
        }
        if (v.kind() == EVLData::Float) {
            const double d = v.asFloat();
            // A fraction such as 3.5 equals no whole number, so none is set, while 3.0 goes on
            // with key 3. The size limit keeps the cast below within the range of qint64.
            if (d != std::trunc(d) || std::fabs(d) >= 9e18) {
                *none = true;
                return true;
            }
            *num = quint64(qint64(d));
            return true;
        }
        return false;
    case Family::Bool:
        // The numbers 0 and 1 stand for false and true; another number, such as 2, is left to the
        // full comparison.
        if (v.kind() == EVLData::Boolean || (v.kind() == EVLData::Integer && (v.rawInt() == 0 || v.rawInt() == 1))) {
            *num = v.rawInt() ? 1 : 0;
            return true;
        }
        return false;
    case Family::Float:
        if (v.kind() == EVLData::Integer || v.kind() == EVLData::Float) {
            *num = doubleBits(v.asFloat());
            return true;
        }
        // Text that reads as a date is looked up by its day number; other text cannot use the
        // index.
        if (v.kind() == EVLData::Text) {
            double d = 0;
            if (!qvt::textToDayNumber(v.asString(), &d))
                return false;
            *num = doubleBits(d);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Gathers equalities that must hold for the whole condition to hold, so the bucket of any one of
// them contains all matches. Or and Not are not entered: from "a = 1 and (b = 2 or c = 3)" just a
// = 1 is taken.
void collectTerms(const Node &n, std::vector<const Node *> &out)
{
    if (n.op == Op::And) {
        for (const auto &a : n.args)
            collectTerms(*a, out);
    } else if (n.op == Op::Eq) {
        out.push_back(&n);
    }
}

// The stored field one side of a "field = constant" term names, if it does.
const FieldSchemaData *termField(const Node &term, int side, const TableData *t)
{
    const Node &f = *term.args[size_t(side)];
    const Node &k = *term.args[size_t(1 - side)];
    // The other side must be a literal or an Outer value, since one key has to serve for all
    // records tested. Trying both sides covers "Price = 5" and "5 = Price".
    if (f.op != Op::Field || f.path.size() != 1 || f.path[0].tilde || (k.op != Op::Literal && k.op != Op::Outer))
        return nullptr;
    const int idx = t->schema->findField(f.path[0].name);
    if (idx < 0)
        return nullptr;
    const FieldSchemaData *fs = t->schema->fields[size_t(idx)].get();
    return fs->kind == qfkCalculated ? nullptr : fs;
}

// Candidate records from an index, or null when no term can use one.
const std::vector<RecordData *> *candidates(const Node &cond, TableData *t, Ctx &c, bool *noneMatch)
{
    // Lets "no record has this key" be returned as an empty list, because null tells the caller to
    // scan the table.
    static const std::vector<RecordData *> empty;
    *noneMatch = false;
    std::vector<const Node *> terms;
    collectTerms(cond, terms);
    for (const Node *term : terms) {
        for (int side = 0; side < 2; ++side) {
            const FieldSchemaData *fs = termField(*term, side, t);
            if (!fs)
                continue;
            const Node &k = *term->args[size_t(1 - side)];
            const Family fam = familyOf(fs->dataType);
            const EVLData key = eval(k, c);
            // A null gives no key, so the next side or term is tried. The first term with a usable
            // key decides, without comparing bucket sizes.
            if (key.isNull())
                continue;
            QString text;
            quint64 num = 0;
            bool none = false;
            if (!keyFor(fam, key, &text, &num, &none))
                continue;
            if (none) {
                *noneMatch = true;
                return &empty;
            }
            // Keys wrap, so in an unsigned field -1 would find the record holding
            // 18446744073709551615; a negative constant matches nothing instead.
            if (fam == Family::Int && fs->dataType == qdtUInt64 && key.kind() == EVLData::Integer && !key.isUnsigned() && key.rawInt() < 0) {
                *noneMatch = true;
                return &empty;
            }
            // The reverse case: an unsigned constant above 9223372036854775807 would find a
            // negative number in a signed field.
            if (fam == Family::Int && fs->dataType != qdtUInt64 && key.isUnsigned() && key.rawInt() < 0) {
                *noneMatch = true;
                return &empty;
            }
            FieldIndex *ix = indexFor(t, fs);
            if (fam == Family::Text) {
                auto it = ix->textKeys.constFind(text);
                return it == ix->textKeys.constEnd() ? &empty : &it.value();
            }
            auto it = ix->numKeys.constFind(num);
            return it == ix->numKeys.constEnd() ? &empty : &it.value();
        }
    }
    return nullptr;
}

} // namespace

// Foretells whether candidates could use an index, without evaluating the constant or building
// anything. It can say true where candidates later finds no key, for example for a null. A boolean
// field counts if its index already exists, as that has just two buckets.
bool indexWouldServe(const Node &cond, const TableData *t)
{
    std::vector<const Node *> terms;
    collectTerms(cond, terms);
    for (const Node *term : terms) {
        for (int side = 0; side < 2; ++side) {
            const FieldSchemaData *fs = termField(*term, side, t);
            if (fs && (familyOf(fs->dataType) != Family::Bool || t->fieldIndexes.contains(fs->slot)))
                return true;
        }
    }
    return false;
}

namespace {

// Checks table and field names down the tree and fails on the first unknown one. The context
// exists just to give fail the expression. With no table, field names pass unchecked.
void validateNode(const Node &n, TableData *t, const Expr &e, bool inBracket)
{
    Ctx c;
    c.expr = &e;
    switch (n.op) {
    case Op::Field: {
        if (!t)
            return;
        const TableSchemaData *s = t->schema.get();
        size_t i = 0;
        // "Orders.Price" on table Orders skips the table name, but a field called Orders wins over
        // it. One field is checked; steps behind it are not.
        if (n.path.size() > 1 && !n.path[0].tilde && s->findField(n.path[0].name) < 0 && sameName(s->name, n.path[0].name))
            i = 1;
        if (s->findField(n.path[i].name) < 0)
            fail(c, n, QStringLiteral("Unknown field '%1'").arg(n.path[i].name), KRVException::UnknownName);
        return;
    }
    case Op::Bracket: {
        TableData *target = t;
        if (!n.path[0].name.isEmpty() && t) {
            // The name may be that of the table itself or of another table in its database; if the
            // database is gone, the table counts as unknown.
            target = nullptr;
            if (sameName(t->schema->name, n.path[0].name))
                target = t;
            else if (auto db = t->db.lock())
                target = db->findTable(n.path[0].name).get();
            if (!target)
                fail(c, n, QStringLiteral("Unknown table '%1'").arg(n.path[0].name), KRVException::UnknownName);
        }
        if (target && target->schema->findField(n.path[1].name) < 0)
            fail(c, n, QStringLiteral("Unknown field '%1'").arg(n.path[1].name), KRVException::UnknownName);
        for (const auto &a : n.args)
            validateNode(*a, target, e, true);
        return;
    }
    case Op::Outer:
        (void)inBracket;
        return;
    default:
        // Function names are not checked, so an unknown one shows up when evalCall runs.
        for (const auto &a : n.args)
            validateNode(*a, t, e, inBracket);
    }
}

} // namespace

std::vector<RecordData *> selectNode(const Node &cond, TableData *t, Ctx &c)
{
    std::vector<RecordData *> out;
    // A constant condition keeps all records or none, which is how the empty filter is served.
    if (cond.op == Op::Literal) {
        if (cond.value.asBoolean())
            for (const auto &r : t->recs)
                out.push_back(r.get());
        return out;
    }
    bool none = false;
    const std::vector<RecordData *> *cand = candidates(cond, t, c, &none);
    if (none)
        return out;
    // Copy first: handlers cannot run here, but a calculated field could
    // rebuild the index while we walk it.
    const std::vector<RecordData *> list = cand ? *cand : std::vector<RecordData *>();
    RecordData *saved = c.rec;
    auto check = [&](RecordData *r) {
        c.rec = r;
        // The index answers one term, so the whole condition is tested again on each candidate.
        if (truth(cond, c))
            out.push_back(r);
    };
    if (cand) {
        for (RecordData *r : list)
            check(r);
    } else {
        // The loop runs over a list of its own, so it does not depend on t->recs staying unchanged
        // while conditions are evaluated.
        std::vector<RecordData *> all;
        all.reserve(t->recs.size());
        for (const auto &r : t->recs)
            all.push_back(r.get());
        for (RecordData *r : all)
            check(r);
    }
    c.rec = saved;
    return out;
}

// Returns an index bucket, a shared empty list or scratch, whichever holds the answer, so hits in
// an index are not copied. Use the result before the index or scratch changes.
const std::vector<RecordData *> &recordsWhereEquals(TableData *t, const FieldSchemaData *f, const EVLData &v,
                                                   std::vector<RecordData *> &scratch)
{
    static const std::vector<RecordData *> empty;
    scratch.clear();
    const Family fam = familyOf(f->dataType);
    QString text;
    quint64 num = 0;
    bool none = false;
    if (f->kind != qfkCalculated && !v.isNull() && keyFor(fam, v, &text, &num, &none)) {
        if (none)
            return empty;
        FieldIndex *ix = indexFor(t, f);
        if (fam == Family::Text) {
            auto it = ix->textKeys.constFind(text);
            return it != ix->textKeys.constEnd() ? it.value() : empty;
        }
        auto it = ix->numKeys.constFind(num);
        return it != ix->numKeys.constEnd() ? it.value() : empty;
    }
    // Calculated fields, nulls and constants without a key are compared record by record.
    for (const auto &r : t->recs)
        if (compare(readValue(r.get(), f), v) == 0)
            scratch.push_back(r.get());
    return scratch;
}

std::vector<RecordData *> recordsWhereEquals(TableData *t, const FieldSchemaData *f, const EVLData &v)
{
    std::vector<RecordData *> scratch;
    const std::vector<RecordData *> &hits = recordsWhereEquals(t, f, v, scratch);
    // Returning the local vector by name moves it; a bucket must be copied, as it belongs to the
    // index.
    if (&hits == &scratch)
        return scratch;
    return hits;
}

// Sets up the context and filters; names are not checked here, so that is left to compile or
// validate. selectNode sets the current record itself.
std::vector<RecordData *> select(const Expr &e, TableData *t, RecordData *outer, const Hooks *hooks)
{
    Ctx c;
    c.table = t;
    c.outer = outer;
    c.hooks = hooks;
    c.expr = &e;
    return selectNode(*e.root, t, c);
}

void validateTree(const Node &n, TableData *t, const Expr &e)
{
    validateNode(n, t, e, false);
}

void validate(const Expr &e, TableData *t)
{
    validateNode(*e.root, t, e, false);
}

// Adds to the cache in parse one per schema, where an entry means that the names were checked
// against this version of the schema. Without a table just the syntax is checked.
std::shared_ptr<Expr> compile(const QString &text, TableData *t)
{
    if (!t)
        return parse(text);
    const TableSchemaData *s = t->schema.get();
    // After a schema change a cached text may name fields that are gone, so the entries are
    // dropped before the lookup.
    if (s->exprCacheVersion != s->version) {
        s->exprCache.clear();
        s->exprCacheVersion = s->version;
    }
    auto it = s->exprCache.constFind(text);
    if (it != s->exprCache.constEnd())
        return it.value();
    std::shared_ptr<Expr> e = parse(text);
    // Throws on an unknown name before the insert, so a failed text is checked again at the next
    // call.
    validate(*e, t);
    if (s->exprCache.size() > 1024)
        s->exprCache.clear();
    s->exprCache.insert(text, e);
    return e;
}

} // namespace qvtexpr
