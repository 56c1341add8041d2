// The built-in functions of expressions (IIF, IsNull, conversions, dates,
// the aggregates Max, Min, Sum, Avg and Count, record levels) and the
// columns the aggregates run over.
#include "KRVException.h"
#include "QVTDates.h"
#include "QVTExprEval_p.h"
#include "QVTFormatFloat_p.h"
#include "QVTRecord.h"

#include <QDateTime>
#include <cmath>

using namespace qvtd;
using namespace qvt;

namespace qvtexpr {

namespace {

// Rounds half away from zero by scaling: 12.3456 with 2 places becomes 1234.56, then 1235, then
// 12.35. Negative places count as 0, and above 15 places v comes back unchanged.
double roundTo(double v, int places)
{
    if (places < 0)
        places = 0;
    if (places > 15)
        return v;
    const double f = std::pow(10.0, places);
    const double r = std::round(v * f) / f;
    // The scaling can overflow: 1e300 with 15 places becomes infinite, and v is then returned as
    // it was.
    return std::isfinite(r) ? r : v;
}

QVector<EVLData> columnOf(const Node &arg, Ctx &c)
{
    const EVLData v = eval(arg, c);
    if (v.kind() == EVLData::Column)
        return v.column();
    if (c.group) {
        // SQL aggregate over the rows of the group
        QVector<EVLData> out;
        out.reserve(int(c.group->size()));
        // c.rec is the record that eval reads fields from, so it is put back after the loop for
        // the rest of the expression.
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

// Calls fn with each value of the aggregate's argument, as columnOf gives
// them; a whole column is read from the records without a copy.

template <class F>
void forEachInColumn(const Node &arg, Ctx &c, F &&fn)
{
    // A bracket without a condition stands for the field's whole column, so the current record and
    // the group play no part.
    if (arg.op == Op::Bracket && arg.args.empty()) {
        const FieldSchemaData *f = nullptr;
        TableData *t = bracketTable(arg, c, &f);
        for (const auto &r : t->recs)
            fn(readValue(r.get(), f));
        return;
    }
    EVLData plain;
    // This first call is the test for a plain field; its value is dropped and the loop starts
    // again at the first row of the group.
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
        // A single value belongs to the current row. If that row leads the group, the value is
        // passed on at once, so a group of three rows costs three evaluations and not four.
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
        // The column already holds its values, so it is passed once; passing it per row would
        // multiply a Sum by the group size.
        for (const EVLData &x : v.column())
            fn(x);
        return;
    }
    for (const EVLData &v : columnOf(arg, c))
        fn(v);
}

// Text that does not read as a date gives an invalid QDateTime, which the caller must test for;
// other kinds are taken as a day number.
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

// Stored as an int in Node::function, where a negative number means not looked up yet and None
// means looked up but not built in.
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
    // Case-insensitive comparison folds some non-ASCII letters into ASCII ones, such as the Kelvin
    // sign into k, so those names are ruled out first.
    bool ascii = true; // no Unicode case folding into a built-in name
    for (QChar ch : name)
        ascii = ascii && ch.unicode() > 0 && ch.unicode() < 0x80;
    for (const auto &entry : names)
        if (ascii && name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            found = entry.fn;
            break;
        }
    // None is stored too, so a name left to the hooks is not searched for again.
    n.function = int(found);
    return found;
}

} // namespace

// The operator is tested first because functionOf reads path[0]. A call with a wrong argument
// count gives false here and gets its error in evalCall.
bool isNullCall(const Node &n)
{
    return n.op == Op::Call && n.args.size() == 1 && functionOf(n) == Fn::IsNull;
}

// Arguments are evaluated on demand through arg, which does not check its index, so each branch
// settles the argument count before it asks for one. Names that are not built in go to the resolve
// hook, and fail if that gives nothing.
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
        // The branch not chosen is not evaluated, so neither its cost nor its errors arise.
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
        // The count is known to be wrong here, so need(2) is sure to fail; it supplies the error.
        if (argc != 1 && argc != 2)
            need(2);
        const EVLData v = arg(0);
        // Null stays null instead of being rounded as a number, and the places argument is then
        // not evaluated.
        if (v.isNull())
            return v;
        return EVLData::fromFloat(roundTo(v.asFloat(), argc == 2 ? arg(1).asInteger() : 0));
    }
    if (fn == Fn::FormatDateTime) {
        need(2);
        const EVLData v = arg(1);
        if (v.isNull())
            return v;
        // Text must read as a date or the result is null; any other kind is used as a day number
        // directly.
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
        // Text that reads as a date gives its day number; other text is converted as a number.
        const double d = v.kind() == EVLData::Text ? toDateTime(v).isValid() ? dateTimeToDayNumber(toDateTime(v)) : v.asFloat()
                                                   : v.asFloat();
        // Converting a double outside the qint64 range is undefined in C++, so huge and non-finite
        // values give 0. Otherwise the fraction is cut towards zero: -2.7 gives -2.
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
        // The small addition makes up for rounding in day fractions: a span of 2.9999999999 counts
        // as 3 days, not 2. The span is absolute, so the order of the arguments does not matter.
        return EVLData::fromInt(std::isfinite(span) && span < 9e18 ? qint64(std::floor(span + 1e-9)) : 0);
    }
    if (fn == Fn::Exist) {
        need(1);
        const EVLData v = arg(0);
        // A column exists when it has at least one entry, even a null one; a single value exists
        // when it is not null.
        return EVLData::fromBool(v.kind() == EVLData::Column ? !v.column().isEmpty() : !v.isNull());
    }
    if (fn == Fn::Max || fn == Fn::Min || fn == Fn::Sum || fn == Fn::Avg || fn == Fn::Count) {
        // Count() and Count(*) count rows whether or not they hold nulls. This must come before
        // need(1), which would reject the empty form.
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
            // A stored field takes its extremes from columnExtremes; a calculated one goes on to
            // the loop below and is read record by record.
            if (f->kind != qfkCalculated) {
                const ColumnExtremes &x = columnExtremes(t, f);
                return isMax ? x.max : x.min;
            }
        }
        // Null doubles as "nothing found yet", so nulls are skipped and a column of nulls gives
        // null. The strict comparison keeps the first of equal values.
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
        // GetRecordLevel(getRecord(field)) is recognised by its node shape. The inner call is not
        // evaluated; the path is walked to its record and field, and masterOf finds the record
        // whose level is wanted.
        if (a.op == Op::Call && functionOf(a) == Fn::GetRecord && a.args.size() == 1 && a.args[0]->op == Op::Field) {
            PathEnd e = walk(*a.args[0], c);
            if (e.broken || !e.field || !e.rec)
                return EVLData::fromInt(-1);
            RecordData *m = masterOf(e.rec, e.table, e.field);
            return EVLData::fromInt(m ? levelOf(m, tableOf(m, nullptr)) : -1);
        }
        // Any other argument is a key, looked up in the table of the current record; -1 means no
        // such record.
        TableData *t = tableOf(c.rec, c.table);
        RecordData *m = t ? findByKey(t, arg(0).asUInt64()) : nullptr;
        return EVLData::fromInt(m ? levelOf(m, t) : -1);
    }
    EVLData out;
    // Asked last, so a built-in name wins over a hook function of the same name.
    if (c.hooks && c.hooks->resolve && c.hooks->resolve(QLatin1Char('('), name, &out))
        return out;
    fail(c, n, QStringLiteral("Unknown function '%1'").arg(name), KRVException::UnknownName);
}

namespace {

int levelOf(RecordData *r, TableData *t)
{
    if (!r)
        return -1;
    // shared_from_this needs a record that is already owned by a shared_ptr.
    QVTRecord rec(r->shared_from_this());
    (void)t;
    return rec.level();
}

} // namespace

} // namespace qvtexpr
