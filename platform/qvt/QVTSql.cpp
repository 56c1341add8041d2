// SQL dialect of executeSQL, evaluated on the in-memory tables:
//   SELECT item {, item} FROM table [WHERE expr] [GROUP BY key {, key}] [WHERE expr]
//     [ORDER BY key [ASC|DESC] {, ...}] {UNION ALL SELECT ...}
//   UPDATE table SET field = expr {, field = expr} [WHERE expr]
// Items and conditions use the expression language; GROUP BY and ORDER BY
// keys name an alias first, then a field of the FROM table. Columns that
// are neither grouped nor aggregated take the first row of their group.
#include "KRVException.h"
#include "QVTData_p.h"
#include "QVTExpr_p.h"
#include "QVTModel.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

using namespace qvtd;
using namespace qvtexpr;

namespace {

// A select item: its expression, and the column name, which GROUP BY and ORDER BY keys can refer
// to.
struct Item {
    std::unique_ptr<Node> expr;
    QString name;
};

// A GROUP BY or ORDER BY key. The name is set only when the key is a single plain word that might
// be an alias; the expression is parsed in either case and serves when no item has that name. The
// direction is read by sortRows alone.
struct Key {
    QString name;
    std::unique_ptr<Node> expr; // when not an alias
    int alias = -1;
    bool desc = false;
};

struct Select {
    std::vector<Item> items;
    QString from;
    std::unique_ptr<Node> where;
    std::vector<Key> groupBy;
    std::vector<Key> orderBy;
};

// What a result column takes over from its source. The defaults describe plain text data, which is
// what remains when nothing better can be told from the expression.
struct Column {
    QString name;
    int kind = qfkData;
    int dataType = qdtString;
    QString master;
    bool aggregate = false;
};

bool kw(const Parser &p, const char *w, int ahead = 0)
{
    return p.isKeyword(w, ahead);
}

void expectKw(Parser &p, const char *w)
{
    if (!kw(p, w))
        p.error(QStringLiteral("'%1' expected").arg(QLatin1String(w)));
    p.next();
}

// Takes the name at the current position and moves past it. The text is read after next, so this
// relies on the parser keeping its tokens in place; error must not return, or a token of another
// type would be taken as a name.
QString identifier(Parser &p, const char *what)
{
    const Token &t = p.peek();
    if (t.type != Token::Ident)
        p.error(QStringLiteral("%1 expected").arg(QLatin1String(what)));
    p.next();
    return t.text;
}

// Reads keys up to the first one not followed by a comma. ASC and DESC are accepted after a key,
// ascending being the default.
std::vector<Key> parseKeys(Parser &p)
{
    std::vector<Key> keys;
    for (;;) {
        Key k;
        const Token &t = p.peek();
        // a plain name may be an alias; keep it as text and as an expression
        if (t.type == Token::Ident && (p.peek(1).type == Token::End || p.isSym(",", 1) || kw(p, "order", 1) || kw(p, "union", 1) ||
                                       kw(p, "asc", 1) || kw(p, "desc", 1)))
            k.name = t.text;
        k.expr = p.parseExpr();
        if (kw(p, "asc")) {
            p.next();
        } else if (kw(p, "desc")) {
            p.next();
            k.desc = true;
        }
        keys.push_back(std::move(k));
        if (!p.isSym(","))
            break;
        p.next();
    }
    return keys;
}

QString itemName(const Node &n, int index)
{
    // An unnamed field item is called after the last step of its path, so a field reached through
    // a link gets the name of the target field. Other expressions are numbered from 1: an unnamed
    // sum in third place becomes Column3.
    if (n.op == Op::Field)
        return n.path.back().name;
    return QStringLiteral("Column%1").arg(index + 1);
}

// Parses one SELECT and stops at the first token that fits no clause. The caller decides whether
// that is a UNION, the end or an error.
Select parseSelect(Parser &p)
{
    Select s;
    expectKw(p, "select");
    for (;;) {
        Item it;
        it.expr = p.parseExpr();
        if (kw(p, "as")) {
            p.next();
            it.name = identifier(p, "alias");
        } else {
            it.name = itemName(*it.expr, int(s.items.size()));
        }
        s.items.push_back(std::move(it));
        if (!p.isSym(","))
            break;
        p.next();
    }
    expectKw(p, "from");
    s.from = identifier(p, "table name");
    if (kw(p, "where")) {
        p.next();
        s.where = p.parseExpr();
    }
    if (kw(p, "group") && kw(p, "by", 1)) {
        p.next();
        p.next();
        s.groupBy = parseKeys(p);
    }
    if (kw(p, "where")) {
        // A condition written after GROUP BY filters the rows before
        // grouping, as one written before it.
        p.next();
        std::unique_ptr<Node> late = p.parseExpr();
        // With conditions in both places a row has to meet the two, so they are joined under one
        // And node and the rest of the code sees a single condition.
        if (s.where) {
            auto both = std::make_unique<Node>();
            both->op = Op::And;
            both->pos = late->pos;
            both->args.push_back(std::move(s.where));
            both->args.push_back(std::move(late));
            s.where = std::move(both);
        } else {
            s.where = std::move(late);
        }
    }
    if (kw(p, "order") && kw(p, "by", 1)) {
        p.next();
        p.next();
        s.orderBy = parseKeys(p);
    }
    return s;
}

// Whether the call works on the rows of the group. With a bracket as first argument it does not
// count as such, and so does not make the select a grouped one by itself.
bool isAggregateCall(const Node &n)
{
    if (n.op != Op::Call)
        return false;
    const QString &f = n.path[0].name;
    for (const char *a : {"Sum", "Count", "Max", "Min", "Avg"})
        if (f.compare(QLatin1String(a), Qt::CaseInsensitive) == 0)
            return n.args.empty() || n.args[0]->op != Op::Bracket;
    return false;
}

bool hasAggregate(const Node &n)
{
    if (isAggregateCall(n))
        return true;
    for (const auto &a : n.args)
        if (hasAggregate(*a))
            return true;
    return false;
}

// Resolves a table name from nearest to farthest: the table itself, then its own database, then
// the databases of the model in their order. A name used in two databases therefore leads to the
// one beside the starting table. The pointer returned owns nothing.
TableData *tableNear(TableData *from, const QString &name)
{
    if (sameName(from->schema->name, name))
        return from;
    if (auto db = from->db.lock())
        if (auto t = db->findTable(name))
            return t.get();
    if (ModelData *m = from->model())
        for (const auto &db : m->dbs)
            if (auto t = db->findTable(name))
                return t.get();
    return nullptr;
}

// Follows a field path through the schemas alone, without a record, to learn the field it ends at.
// Each step but the last moves on to the master table its field names, or stays in the same table
// when it names none. Null when a step is not found.
const FieldSchemaData *staticField(const Node &n, TableData *t)
{
    size_t i = 0;
    // A first step that repeats the table's own name is skipped, but only if no field is called
    // that: a field wins over the table name.
    if (n.path.size() > 1 && !n.path[0].tilde && t->schema->findField(n.path[0].name) < 0 && sameName(t->schema->name, n.path[0].name))
        i = 1;
    for (; t && i < n.path.size(); ++i) {
        const int idx = t->schema->findField(n.path[i].name);
        if (idx < 0)
            return nullptr;
        const FieldSchemaData *f = t->schema->fields[size_t(idx)].get();
        if (i + 1 == n.path.size())
            return f;
        t = f->masterTableName.isEmpty() ? t : tableNear(t, f->masterTableName);
    }
    return nullptr;
}

// Works out a column's type from the expression and the schema before any value is known, so an
// empty result has typed columns too. What it cannot tell becomes text.
int typeOf(const Node &n, TableData *t)
{
    auto is = [&](const char *f) { return n.path[0].name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0; };
    switch (n.op) {
    case Op::Literal:
        switch (n.value.kind()) {
        case EVLData::Integer:
            return n.value.isUnsigned() ? qdtUInt64 : qdtInteger;
        case EVLData::Float:
            return qdtFloat;
        case EVLData::Boolean:
            return qdtBoolean;
        default:
            return qdtString;
        }
    case Op::Field: {
        const FieldSchemaData *f = staticField(n, t);
        return f ? f->dataType : qdtString;
    }
    case Op::Neg:
        return typeOf(*n.args[0], t);
    case Op::Not: case Op::Or: case Op::And: case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
    case Op::Like: case Op::NotLike: case Op::IsNull: case Op::IsNotNull: case Op::In: case Op::NotIn:
        return qdtBoolean;
    case Op::Div:
        return qdtFloat;
    // The tests run in order of strength. Adding to a text gives text; a date plus or minus a
    // number stays a date, while a date less a date is a float; next, a float on either side gives
    // a float; two integers give a 64-bit integer.
    case Op::Add: case Op::Sub: case Op::Mul: {
        const int a = typeOf(*n.args[0], t), b = typeOf(*n.args[1], t);
        if (n.op == Op::Add && (qvt::isTextType(a) || qvt::isTextType(b)))
            return qdtString;
        if (n.op != Op::Mul && (a == qdtDateTime || b == qdtDateTime))
            return (n.op == Op::Sub && a == qdtDateTime && b == qdtDateTime) ? qdtFloat : qdtDateTime;
        if (qvt::isFloatType(a) || qvt::isFloatType(b))
            return qdtFloat;
        return qdtInt64;
    }
    case Op::Call:
        if (is("Sum") || is("Avg") || is("CastFloat") || is("FRound"))
            return qdtFloat;
        if (is("Count") || is("Trunc") || is("DaysBetween") || is("GetRecordLevel"))
            return qdtInteger;
        if (is("IsNull") || is("DataIsNull") || is("EXIST"))
            return qdtBoolean;
        if ((is("Max") || is("Min")) && n.args.size() == 1)
            return n.args[0]->op == Op::Bracket ? qdtString : typeOf(*n.args[0], t);
        // A null literal says nothing about the type, so the other branch decides: IIF(x, NULL, 5)
        // is an integer column, not a text one.
        if (is("IIF") && n.args.size() == 3) {
            const Node &a = *n.args[1];
            return (a.op == Op::Literal && a.value.isNull()) ? typeOf(*n.args[2], t) : typeOf(a, t);
        }
        if (is("getRecord") && n.args.size() == 1)
            return typeOf(*n.args[0], t);
        return qdtString;
    default:
        return qdtString;
    }
}

Column columnOf(const Item &it, TableData *t)
{
    Column c;
    c.name = it.name;
    c.dataType = typeOf(*it.expr, t);
    c.aggregate = hasAggregate(*it.expr);
    if (it.expr->op == Op::Field) {
        if (const FieldSchemaData *f = staticField(*it.expr, t)) {
            // Only a field named directly keeps its key or enum kind and its master table. One
            // reached by a longer path keeps the data type but becomes plain data in the result.
            if (it.expr->path.size() == 1 && (f->kind == qfkPrimaryKey || f->kind == qfkForeignKey || f->kind == qfkEnum)) {
                c.kind = f->kind;
                c.master = f->masterTableName;
            }
        }
    }
    return c;
}

void validateAll(const Select &s, TableData *t, const Expr &ctx)
{
    for (const auto &it : s.items)
        validateTree(*it.expr, t, ctx);
    if (s.where)
        validateTree(*s.where, t, ctx);
}

// A result row with its sort values beside it. These are worked out while the row's group is at
// hand, since sorting happens after that is gone.
struct OutRow {
    std::vector<EVLData> values;
    std::vector<EVLData> order;
};

// True for any call, even one that reads just its arguments, since the node alone does not tell
// them apart. A wrong yes only costs the fast path in runSelect; a wrong no would evaluate an
// expression without the group it needs.
bool readsGroupOrTables(const Node &n)
{
    if (n.op == Op::Call || n.op == Op::Bracket || n.op == Op::Star)
        return true;
    for (const auto &a : n.args)
        if (readsGroupOrTables(*a))
            return true;
    return false;
}

// The aggregate an item is, when it is a Sum or an Avg of an expression of
// its row alone (0 none, 1 Sum, 2 Avg).
int sumOrAverage(const Node &n)
{
    if (!isAggregateCall(n) || n.args.size() != 1 || readsGroupOrTables(*n.args[0]))
        return 0;
    const QString &f = n.path[0].name;
    if (f.compare(QLatin1String("Sum"), Qt::CaseInsensitive) == 0)
        return 1;
    return f.compare(QLatin1String("Avg"), Qt::CaseInsensitive) == 0 ? 2 : 0;
}

// Compares key by key and lets the first difference decide, reversed for a descending key. The
// sort is stable, so rows equal in all keys keep the order in which they, or their groups, were
// first met.
void sortRows(std::vector<OutRow> &out, const Select &s)
{
    if (s.orderBy.empty())
        return;
    std::stable_sort(out.begin(), out.end(), [&](const OutRow &a, const OutRow &b) {
        for (size_t i = 0; i < s.orderBy.size(); ++i) {
            const int r = compare(a.order[i], b.order[i]);
            if (r != 0)
                return s.orderBy[i].desc ? r > 0 : r < 0;
        }
        return false;
    });
}

// Runs one select over a table, by one of two ways that have to agree in their results: a single
// pass that adds up sums as it goes, or the general one that collects the rows of each group
// first. The columns are described only if the list comes in empty, which lets the caller keep
// those of the first select.
std::vector<OutRow> runSelect(const Select &s, TableData *t, const Expr &ctx, std::vector<Column> *cols)
{
    validateAll(s, t, ctx);
    if (cols->empty())
        for (const auto &it : s.items)
            cols->push_back(columnOf(it, t));

    Ctx c;
    c.table = t;
    c.expr = &ctx;

    // A key named like a select item stands for that item (the first of
    // the name); found once, not for every row.
    auto itemOf = [&](const Key &k) -> int {
        if (!k.name.isEmpty())
            for (size_t i = 0; i < s.items.size(); ++i)
                if (s.items[i].name.compare(k.name, Qt::CaseInsensitive) == 0)
                    return int(i);
        return -1;
    };
    std::vector<int> groupItems, orderItems;
    for (const Key &k : s.groupBy)
        groupItems.push_back(itemOf(k));
    for (const Key &k : s.orderBy)
        orderItems.push_back(itemOf(k));
    auto keyValue = [&](const Key &k, int item, RecordData *r, const std::vector<EVLData> *outValues) -> EVLData {
        // An alias takes the value already computed for the row's item instead of evaluating its
        // expression again.
        if (item >= 0 && outValues)
            return (*outValues)[size_t(item)];
        c.rec = r;
        return eval(item >= 0 ? *s.items[size_t(item)].expr : *k.expr, c);
    };

    // An aggregate among the items groups the rows even without GROUP BY; they then all fall into
    // one group.
    bool grouping = !s.groupBy.empty();
    for (const auto &it : s.items)
        grouping = grouping || hasAggregate(*it.expr);

    // Grouped by keys, with sums and averages of row expressions as the
    // only aggregates: one pass over the rows adds each into its group.
    std::vector<int> sumOf(s.items.size(), -1), sumKind;
    // Planned stays true only if the items, the group keys and the sort keys can all do without
    // the list of a group's rows. Once it turns false the loops below stop and leave their lists
    // incomplete, which is harmless because these are read only under the planned branch.
    bool planned = !s.groupBy.empty();
    std::vector<const Node *> keyNodes, sumNodes;
    for (size_t i = 0; planned && i < s.items.size(); ++i) {
        const Node &e = *s.items[i].expr;
        if (const int kind = sumOrAverage(e)) {
            sumOf[i] = int(sumNodes.size());
            sumKind.push_back(kind);
            sumNodes.push_back(e.args[0].get());
        } else {
            planned = !readsGroupOrTables(e);
        }
    }
    for (size_t i = 0; planned && i < s.groupBy.size(); ++i) {
        const Node &e = groupItems[i] >= 0 ? *s.items[size_t(groupItems[i])].expr : *s.groupBy[i].expr;
        planned = !hasAggregate(e);
        keyNodes.push_back(&e);
    }
    for (size_t i = 0; planned && i < s.orderBy.size(); ++i)
        planned = orderItems[i] >= 0 || !readsGroupOrTables(*s.orderBy[i].expr);
    if (planned) {
        // A two-valued field's index would hold most rows: the plan reads
        // every row instead of building it.
        const bool scan = !s.where || !indexWouldServe(*s.where, t);
        // The plan gets the condition only when it has to test the rows itself; otherwise
        // selectNode has already applied it.
        const GroupPlan plan(scan ? s.where.get() : nullptr, keyNodes, sumNodes, t);
        std::unordered_map<std::string_view, size_t> index;
        // Owns the bytes that the index's views point to. It has to be a deque: adding at its end
        // leaves the strings where they are, while a growing vector would move them and break the
        // views of short keys.
        std::deque<std::string> keys;
        std::vector<RecordData *> firsts;
        std::vector<SumOfValues> sums;
        const size_t width = sumNodes.size();
        GroupKey key;
        auto add = [&](RecordData *r) {
            c.rec = r;
            if (scan && !plan.passes(c))
                return;
            key.clear();
            plan.appendKey(key, c);
            auto it = index.find(key.view());
            if (it == index.end()) {
                keys.emplace_back(key.view());
                it = index.emplace(std::string_view(keys.back()), firsts.size()).first;
                firsts.push_back(r);
                // All sums lie in one array, a run of width entries per group. With two sums per
                // row, the second sum of group 3 is at 3 * 2 + 1 = 7. Growing may move the array,
                // so the pointer passed to addSums is taken afterwards.
                sums.resize(sums.size() + width);
            }
            plan.addSums(sums.data() + it->second * width, c);
        };
        if (scan) {
            const size_t n = t->recs.size();
            for (size_t i = 0; i < n; ++i) {
                // Asks for the record eight rows ahead, so that it may have arrived in the cache
                // by the time the pass gets there.
                if (i + 8 < n)
                    __builtin_prefetch(t->recs[i + 8].get());
                add(t->recs[i].get());
            }
        } else {
            for (RecordData *r : selectNode(*s.where, t, c))
                add(r);
        }
        std::vector<OutRow> out;
        out.reserve(firsts.size());
        for (size_t g = 0; g < firsts.size(); ++g) {
            OutRow row;
            // Items that are not sums are evaluated on the first row met of the group.
            c.rec = firsts[g];
            for (size_t i = 0; i < s.items.size(); ++i) {
                if (sumOf[i] < 0) {
                    row.values.push_back(eval(*s.items[i].expr, c));
                    continue;
                }
                const SumOfValues &total = sums[g * width + size_t(sumOf[i])];
                row.values.push_back(sumKind[size_t(sumOf[i])] == 2 ? total.average() : total.sum());
            }
            for (size_t i = 0; i < s.orderBy.size(); ++i)
                row.order.push_back(keyValue(s.orderBy[i], orderItems[i], firsts[g], &row.values));
            out.push_back(std::move(row));
        }
        sortRows(out, s);
        return out;
    }

    std::vector<RecordData *> rows;
    if (s.where)
        rows = selectNode(*s.where, t, c);
    else
        for (const auto &r : t->recs)
            rows.push_back(r.get());

    std::vector<std::vector<RecordData *>> groups;
    if (grouping) {
        std::unordered_map<std::string_view, size_t> index;
        std::deque<std::string> keys; // the bytes the index's views point to
        GroupKey key;
        // Sorts the rows into groups by the bytes of their keys, in order of first appearance.
        // Without GROUP BY no key is appended, the bytes are the same empty run for each row, and
        // one group results.
        for (RecordData *r : rows) {
            key.clear();
            c.rec = r;
            for (size_t i = 0; i < s.groupBy.size(); ++i)
                appendGroupKey(key, groupItems[i] >= 0 ? *s.items[size_t(groupItems[i])].expr : *s.groupBy[i].expr, c);
            const auto it = index.find(key.view());
            if (it == index.end()) {
                keys.emplace_back(key.view());
                index.emplace(std::string_view(keys.back()), groups.size());
                groups.push_back({r});
            } else {
                groups[it->second].push_back(r);
            }
        }
        // Aggregates over no rows still give one result row, so a count on an empty table has a
        // row to stand in. With GROUP BY, no rows mean no groups and an empty result.
        if (groups.empty() && s.groupBy.empty())
            groups.push_back({});
    } else {
        for (RecordData *r : rows)
            groups.push_back({r});
    }

    std::vector<OutRow> out;
    out.reserve(groups.size());
    for (const auto &g : groups) {
        OutRow row;
        // The empty group has no first row, so its items are evaluated with a null record.
        c.rec = g.empty() ? nullptr : g.front();
        c.group = grouping ? &g : nullptr;
        for (const auto &it : s.items)
            row.values.push_back(eval(*it.expr, c));
        // Done while the group is still set, so a sort key may itself be an aggregate that is not
        // among the items.
        for (size_t i = 0; i < s.orderBy.size(); ++i)
            row.order.push_back(keyValue(s.orderBy[i], orderItems[i], g.empty() ? nullptr : g.front(), &row.values));
        c.group = nullptr;
        out.push_back(std::move(row));
    }
    sortRows(out, s);
    return out;
}

std::shared_ptr<TableData> findFrom(ModelData *m, const QString &name, const Parser &p)
{
    for (const auto &db : m->dbs)
        if (auto t = db->findTable(name))
            return t;
    p.error(QStringLiteral("unknown table '%1'").arg(name));
}

// Parses the whole statement before the first write, so a syntax error leaves the rows untouched.
// Returns the updated table itself, not a list of the rows changed.
QVTTable runUpdate(ModelData *m, Parser &p, const Expr &ctx)
{
    expectKw(p, "update");
    const QString name = identifier(p, "table name");
    auto t = findFrom(m, name, p);
    expectKw(p, "set");
    struct Set {
        std::shared_ptr<FieldSchemaData> field;
        std::unique_ptr<Node> expr;
    };
    std::vector<Set> sets;
    for (;;) {
        // Remembered before the name is consumed, so that an unknown field is reported at its own
        // place and not at the token after it.
        const int pos = p.peek().pos;
        const QString f = identifier(p, "field name");
        const int idx = t->schema->findField(f);
        if (idx < 0)
            p.errorAt(pos, QStringLiteral("unknown field '%1'").arg(f));
        if (!p.isSym("=") && !p.isSym("=="))
            p.error(QStringLiteral("'=' expected"));
        p.next();
        sets.push_back(Set{t->schema->fields[size_t(idx)], p.parseExpr()});
        if (!p.isSym(","))
            break;
        p.next();
    }
    std::unique_ptr<Node> where;
    if (kw(p, "where")) {
        p.next();
        where = p.parseExpr();
    }
    if (p.peek().type != Token::End)
        p.error(QStringLiteral("unexpected '%1'").arg(p.peek().text));
    Ctx c;
    c.table = t.get();
    c.expr = &ctx;
    std::vector<RecordData *> rows;
    if (where)
        rows = selectNode(*where, t.get(), c);
    else
        for (const auto &r : t->recs)
            rows.push_back(r.get());
    // The rows are settled, and shared ownership of them taken, before the first write. Writes can
    // therefore neither change which rows are visited nor free a record still waiting its turn.
    std::vector<std::shared_ptr<RecordData>> keep;
    for (RecordData *r : rows)
        keep.push_back(r->shared_from_this());
    for (auto &r : keep) {
        c.rec = r.get();
        c.link = Ctx::Link(); // the writes of the row before may have moved a link
        // All new values of a row are computed before any is written, so each expression sees the
        // old ones: with a = 1 and b = 2, SET a = b, b = a gives a = 2 and b = 1.
        std::vector<QVariant> values;
        for (const Set &s : sets) {
            const EVLData v = eval(*s.expr, c);
            values.push_back(v.isNull() ? QVariant() : toStorage(*s.field, v.asVariant()));
        }
        for (size_t i = 0; i < sets.size(); ++i)
            writeValue(r, sets[i].field, values[i]);
    }
    return QVTTable(t);
}

} // namespace

// An UPDATE runs on the table directly. Otherwise the selects are all parsed first, then run in
// turn, and their rows are appended to a new table in the model's scratch database, which is
// created on first use and kept for later statements.
QVTTable QVTModel::executeSQL(const QString &statement, bool, bool)
{
    if (!d)
        throw KRVException(QStringLiteral("executeSQL on a null model"), KRVException::State);
    Expr ctx;
    ctx.text = statement;
    Parser p(statement, tokenize(statement));
    if (kw(p, "update"))
        return runUpdate(d.get(), p, ctx);

    std::vector<Select> selects;
    selects.push_back(parseSelect(p));
    while (kw(p, "union")) {
        p.next();
        expectKw(p, "all");
        selects.push_back(parseSelect(p));
    }
    if (p.peek().type != Token::End)
        p.error(QStringLiteral("unexpected '%1'").arg(p.peek().text));

    if (!d->scratch) {
        d->scratch = std::make_shared<DatabaseData>();
        d->scratch->name = QStringLiteral("SQL");
        d->scratch->model = d;
    }
    std::vector<Column> cols;
    std::vector<OutRow> rows;
    for (const Select &s : selects) {
        auto from = findFrom(d.get(), s.from, p);
        std::vector<Column> these;
        // The first select fills the shared columns and so sets the names and types for the whole
        // result. Later ones describe theirs in a separate list, used only to compare the number.
        // Each select sorts its own rows, so ORDER BY does not reach across a UNION ALL.
        std::vector<OutRow> part = runSelect(s, from.get(), ctx, cols.empty() ? &cols : &these);
        if (!these.empty() && these.size() != cols.size())
            throw KRVException(QStringLiteral("UNION ALL of selects with %1 and %2 columns in \"%3\"").arg(cols.size()).arg(these.size()).arg(statement),
                               KRVException::Syntax);
        for (auto &r : part)
            rows.push_back(std::move(r));
    }

    auto t = createTable(d->scratch);
    auto &schema = *t->schema;
    schema.name = selects.front().from;
    if (auto src = findFrom(d.get(), selects.front().from, p))
        schema.name = src->schema->name;
    bool haveKey = false;
    for (const Column &c : cols) {
        int kind = c.kind;
        // A table has one key, so only the first primary key column stays one; selecting the key
        // twice makes the second plain data with the same type.
        if (kind == qfkPrimaryKey) {
            if (haveKey)
                kind = qfkData;
            haveKey = true;
        }
        auto f = schema.newField(kind);
        f->owner = t->schema;
        f->name = c.name;
        f->dataType = c.dataType;
        f->masterTableName = c.master;
        schema.fields.push_back(f);
    }
    auto &records = t->recs.change();
    records.reserve(rows.size());
    for (auto &row : rows) {
        auto r = makeRecord(t->schema);
        r->inTable = true;
        // The position is the number of rows before this one is added, so the first row gets 0.
        r->pos = int(t->recs.size());
        for (size_t i = 0; i < schema.fields.size() && i < row.values.size(); ++i) {
            const EVLData &v = row.values[i];
            // Converts to the type of the result column, which for later selects of a UNION ALL is
            // the first select's. The column number is used as the slot, so the fields must have
            // been given slots in the order they were created above. A null stays an unset value.
            r->setRaw(int(i), v.isNull() ? QVariant() : toStorage(*schema.fields[i], v.asVariant()));
        }
        records.push_back(std::move(r));
    }
    // The rows were put into the list directly, so an index by id cannot count as up to date.
    t->idIndexValid = false;
    return QVTTable(t);
}
