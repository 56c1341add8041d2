#pragma once
// What the evaluator's files share: the fields and links along a path, the
// column of a column query, and small comparisons of values. Internal.
#include "QVTExpr_p.h"

namespace qvtexpr {

inline qvtd::TableData *tableOf(qvtd::RecordData *r, qvtd::TableData *fallback)
{
    if (r) {
        if (auto t = r->table())
            return t.get();
    }
    return fallback;
}

inline const qvtd::TableSchemaData *schemaOf(qvtd::RecordData *r, qvtd::TableData *t)
{
    if (r)
        return r->schema.get();
    return t ? t->schema.get() : nullptr;
}

inline int resolveField(const Node &n, size_t step, const qvtd::TableSchemaData *s)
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

// The master record of r's link field f, and the table it is in. memo
// keeps the last answer of a walk.
qvtd::RecordData *masterOf(qvtd::RecordData *r, qvtd::TableData *t, const qvtd::FieldSchemaData *f,
                           const Step *step = nullptr, Ctx::Link *memo = nullptr,
                           qvtd::TableData **masterTable = nullptr);

// Walks a path. Returns the record and field schema of the last step, or
// no field when a link on the way is null.
struct PathEnd {
    qvtd::RecordData *rec = nullptr;
    qvtd::TableData *table = nullptr;
    const qvtd::FieldSchemaData *field = nullptr;
    bool broken = false;
};

PathEnd walk(const Node &n, Ctx &c);

// The table and field of a column query "table.field[...]".
qvtd::TableData *bracketTable(const Node &n, Ctx &c, const qvtd::FieldSchemaData **field);

inline bool isIntegral(const EVLData &d)
{
    return d.kind() == EVLData::Integer || d.kind() == EVLData::Boolean;
}

inline bool numericText(const QString &s, double *v)
{
    bool ok = false;
    *v = s.trimmed().toDouble(&ok);
    return ok;
}

template <class T>
int cmp3(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A call of a built-in function (or one the hooks resolve).
EVLData evalCall(const Node &n, Ctx &c);
// A call of IsNull with its one argument.
bool isNullCall(const Node &n);

// A field's value made from its cell read in place, without the walk and
// read of eval; false where eval has to make it (texts, other forms).
bool plainFieldValue(const Node &n, Ctx &c, EVLData *out);

} // namespace qvtexpr
