// The per-row fast paths of filters and grouped selects: operands of
// comparisons and patterns read in place from cells and literals, the
// truth of a condition, group keys and sums; the general evaluation
// answers where they cannot.
#include "QVTDates.h"
#include "QVTExprEval_p.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using namespace qvtd;
using namespace qvt;

namespace qvtexpr {

namespace {

// A plain field of the current record, for fast paths.
__attribute__((always_inline)) inline const FieldSchemaData *directField(const Node &n, Ctx &c)
{
    // Only a one-step path on the current record qualifies. Paths through links go to walk in
    // operandOf, and a null result sends the caller to a slower route.
    if (n.op != Op::Field || n.path.size() != 1 || n.path[0].tilde || !c.rec)
        return nullptr;
    // Resolving goes through the cache in the node, so rows of one schema and version look the
    // name up once. A miss is cached as well, as a negative index.
    const int idx = resolveField(n, 0, c.rec->schema.get());
    if (idx < 0)
        return nullptr;
    const FieldSchemaData *f = c.rec->schema->fields[size_t(idx)].get();
    return f->kind == qfkCalculated ? nullptr : f;
}

// An operand of a comparison read in place: no value is built for plain
// cells and literals. Slow means the general path has to answer.
struct Operand {
    // Slow comes first and is the default, so code that leaves an Operand untouched asks for the
    // general evaluation. Null is an answer of its own and must not be confused with it.
    enum Kind : quint8 { Slow, Null, Int, UInt, Bool, Float, Date, Text16, Text8 };
    Kind kind = Slow;
    int len = 0; // texts: units
    // The kind says which member is valid: i for Int, UInt and Bool, d for Float and Date, text
    // for both text kinds. The text is borrowed from a cell or a node, so an operand must not
    // outlive its source.
    union {
        qint64 i = 0;
        double d;
        const void *text;
    };
    // Set by literalOperand alone. compareOperands uses it to reach the number cached in the node,
    // and a text from a cell leaves it null.
    const Node *literal = nullptr; // a text literal, for its number
};

bool isIntegral(const Operand &o)
{
    // Booleans count as integers here, so true compares equal to 1.
    return o.kind == Operand::Int || o.kind == Operand::UInt || o.kind == Operand::Bool;
}

bool isText(const Operand &o)
{
    return o.kind == Operand::Text16 || o.kind == Operand::Text8;
}

__int128 wide(const Operand &o)
{
    // UInt keeps its bits in the signed member. The bits of -1 read as UInt give
    // 18446744073709551615, and 128 bits hold that beside any signed value, so mixed signs compare
    // correctly.
    return o.kind == Operand::UInt ? __int128(quint64(o.i)) : __int128(o.i);
}

double asFloat(const Operand &o)
{
    // The default branch reads d, so callers must have dealt with Null, Slow and the text kinds
    // before.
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
    // The tag tells how this one cell is stored, the data type how the field should read. A value
    // is taken only where the two agree; any other pair leaves the operand Slow, so that eval does
    // the conversion.
    const CellStore::Tag tag = cells.tag(slot);
    const int dt = f->dataType;
    // Null is tested before the type, so an empty cell of any type, blobs included, gives a Null
    // operand.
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
                // Any non-zero cell becomes 1, so two true values compare equal whatever number is
                // stored.
                o.i = cells.intAt(slot) != 0 ? 1 : 0;
            }
            break;
        case qdtFloat:
        case qdtDecimal:
        case qdtDateTime:
            if (tag == CellStore::Double) {
                // Dates and floats share the double form. The separate kind matters when the other
                // side is a text, which is then read as a day or a number.
                o.kind = dt == qdtDateTime ? Operand::Date : Operand::Float;
                o.d = cells.doubleAt(slot);
            }
            break;
        case qdtBlob:
            break;
        case qdtUInt64:
            if (tag == CellStore::UInt) {
                o.kind = Operand::UInt;
                // The bits go in unchanged; wide and asFloat turn them back to unsigned by the
                // kind.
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
    // Text literals are examined once and the result is kept in the node: latinState 0 is not yet
    // examined, 1 has a Latin-1 copy in latinText, 2 needs UTF-16. Later rows just pick up the
    // pointer.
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
            // One character beyond Latin-1 rules out the byte form for the whole text: "é" (0xE9)
            // fits, "€" (0x20AC) does not.
            for (QChar ch : t)
                fits = fits && ch.unicode() < 0x100;
            if (fits)
                n.latinText = t.toLatin1();
            n.latinState = fits ? 1 : 2;
        }
        if (n.latinState == 1) {
            o.kind = Operand::Text8;
            // The operand points into the node's own copy, so the node has to stay alive and its
            // latinText unchanged while the operand is in use.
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
    // Literals, fields and IsNull calls can be answered in place. Everything else comes back Slow,
    // which makes the callers build values with eval.
    switch (n.op) {
    case Op::Literal:
        return literalOperand(n);
    case Op::Field: {
        if (const FieldSchemaData *f = directField(n, c))
            return cellOperand(c.rec, f);
        // Reached for paths with links, for calculated fields and for names not found. A null link
        // on the way, or a field without a record, reads as Null; a walk that ends without a field
        // and is not broken stays Slow.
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
    // Valid for Text16 operands only; len counts UTF-16 units, not bytes.
    return QStringView(static_cast<const QChar *>(o.text), qsizetype(o.len));
}

QLatin1String latin1(const Operand &o)
{
    // Valid for Text8 operands only, where one byte is one character.
    return QLatin1String(static_cast<const char *>(o.text), o.len);
}

} // namespace

bool plainFieldValue(const Node &n, Ctx &c, EVLData *out)
{
    // Works on whatever operandOf can read, so literals and IsNull calls are answered too, not
    // just fields.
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
        // Texts end here together with Slow: the value is left unset and the caller has to use
        // eval.
        return false;
    }
}

namespace {

// Texts compare by UTF-16 units; Latin-1 characters are their own units.
int compareText(const Operand &a, const Operand &b)
{
    int r;
    if (a.kind == Operand::Text8 && b.kind == Operand::Text8) {
        // memcmp orders bytes as unsigned, which matches the order of the UTF-16 units they stand
        // for. When the common part is equal the shorter text comes first: "ab" against "abc"
        // gives 2 - 3, so -1. An empty side skips memcmp, as its pointer may be null.
        const int n = std::min(a.len, b.len);
        r = n ? std::memcmp(a.text, b.text, size_t(n)) : 0;
        if (r == 0)
            r = a.len - b.len;
    } else if (a.kind == Operand::Text16) {
        r = b.kind == Operand::Text16 ? QtPrivate::compareStrings(units(a), units(b)) : QtPrivate::compareStrings(units(a), latin1(b));
    } else {
        r = QtPrivate::compareStrings(latin1(a), units(b));
    }
    // The library calls promise only a sign, so the result is brought to -1, 0 or 1.
    return cmp3(r, 0);
}

// The number a text literal stands for beside a date: a day, else a plain
// number; false when it is neither (the texts are then compared).
bool literalNumber(const Node &n, double *out)
{
    // Worked out once per literal: state 1 means textNumber is usable, 2 that the text is no
    // number. The day reading is tried first, so a text that fits both forms counts as a day.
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
    // Stands in for a null beside another operand: an empty text, false or zero of the other's
    // kind. Thus null equals 0 and "" in comparisons and sorts before 1.
    Operand o;
    switch (other.kind) {
    case Operand::Text16:
    case Operand::Text8:
        // Text8 of length 0 serves beside UTF-16 texts as well, since compareText takes mixed
        // forms.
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
        // A signed zero also does beside UInt, as integers are compared in 128 bits.
        o.kind = Operand::Int;
    }
    return o;
}

// compare() on operands; false when its answer needs the values built.
bool compareOperands(const Operand &x, const Operand &y, int *result)
{
    if (x.kind == Operand::Slow || y.kind == Operand::Slow)
        return false;
    // Integers are settled without going through double, which would merge large neighbours such
    // as 9007199254740992 and 9007199254740993.
    if (isIntegral(x) && isIntegral(y)) {
        *result = cmp3(wide(x), wide(y));
        return true;
    }
    if (x.kind == Operand::Null && y.kind == Operand::Null) {
        *result = 0;
        return true;
    }
    // The null side is replaced and the comparison starts again: null against 5 becomes 0 against
    // 5 and gives -1. emptyLike never returns Null, so this recursion ends after one step for each
    // null.
    if (x.kind == Operand::Null)
        return compareOperands(emptyLike(y), y, result);
    if (y.kind == Operand::Null)
        return compareOperands(x, emptyLike(x), result);
    if (isText(x) && isText(y)) {
        *result = compareText(x, y);
        return true;
    }
    if (x.kind == Operand::Date || y.kind == Operand::Date) {
        // The date is always put first for the comparison and the sign is turned back at the end.
        // With 5 on the left and a date of 3 on the right, cmp3(3, 5) is -1 and the result is 1.
        const bool dateFirst = x.kind == Operand::Date;
        const Operand &date = dateFirst ? x : y;
        const Operand &other = dateFirst ? y : x;
        double o = 0;
        if (isText(other)) {
            // A text from a cell has no cached number, and a literal may be neither day nor
            // number. Both are left to compare() on built values.
            if (!other.literal || !literalNumber(*other.literal, &o))
                return false;
        } else {
            o = asFloat(other);
        }
        const int r = cmp3(date.d, o);
        *result = dateFirst ? r : -r;
        return true;
    }
    // A text beside a plain number also needs the built values; from here on both sides are
    // numeric and asFloat may be used.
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
    // Unsigned literals are refused because the values are compared below as signed 64-bit
    // numbers. A literal on the left does not match either; fastCompare then takes the operand
    // route.
    if (lit.op != Op::Literal || lit.value.kind() != EVLData::Integer || lit.value.isUnsigned())
        return false;
    const FieldSchemaData *f = directField(*n.args[0], c);
    if (!f || !qvt::isIntegerType(f->dataType) || f->dataType == qdtUInt64)
        return false;
    const CellStore &cells = c.rec->values;
    // Null cells and cells in another form go back to fastCompare, whose operands know how to
    // treat them.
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
    // Stops before the second operand is read, since a Slow side already decides that eval is
    // needed. *result is then not set.
    if (a.kind == Operand::Slow)
        return false;
    return compareOperands(a, operandOf(*n.args[1], c), result);
}

// The truth of a field's value read in place; false when it needs the value.
bool fastTruth(const Node &n, Ctx &c, bool *result)
{
    // Null counts as false and numbers as true when they are not zero. Texts return false from
    // here, so that asBoolean of the built value decides.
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
    // Built on first use and shared afterwards. The entries are 16 bits wide because a folded
    // Latin-1 character can leave Latin-1: the micro sign 0xB5 folds to 0x3BC.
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
    // The pattern in likeFolded is already folded, so only the cell's characters go through the
    // table, and no string is made per row.
    const ushort *fold = latin1Folded();
    const int m = n.likeFolded.size();
    const ushort *needle = n.likeFolded.utf16();
    const uchar *h = reinterpret_cast<const uchar *>(s.data());
    const int len = s.size();
    // Does no bounds check: from + m must not exceed len, which the callers test first.
    auto matchAt = [&](int from) {
        for (int k = 0; k < m; ++k)
            if (fold[h[from + k]] != needle[k])
                return false;
        return true;
    };
    // Kind 1 looks for the pattern anywhere, 2 at the start, 3 at the end; the remaining kinds
    // want the whole text to match. The UTF-16 overload must keep the same meaning.
    switch (n.likeKind) {
    case 1: {
        // An empty pattern is contained in every text, and there is no first character to search
        // for.
        if (m == 0)
            return true;
        const ushort first = needle[0];
        // With a pattern longer than the text, last is negative (length 3 and pattern 5 give -2)
        // and the loop does not run, so nothing is read past the end.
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
    // Without a prepared pattern kind of at least 1, truth evaluates the whole node with eval
    // instead.
    if (n.likeKind < 1)
        return false;
    const FieldSchemaData *f = directField(*n.args[0], c);
    if (!f || !qvt::isTextType(f->dataType))
        return false;
    const CellStore &cells = c.rec->values;
    const CellStore::Tag tag = cells.tag(f->slot);
    // The tag picks the overload that fits the stored form. A null cell lands in the last branch
    // and is matched as an empty text, so it fails a search for "a" and passes the NotLike of it.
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
    // The layout is kind byte, 'L', four bytes of length, characters; "ab" takes 8 bytes. The
    // length keeps neighbouring keys apart: without it "ab", "c" and "a", "bc" would run together
    // into one group.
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
    // A UTF-16 text whose characters all fit in one byte must be written as 'L', exactly like the
    // Latin-1 overload does, or equal texts from differently stored cells would fall into two
    // groups.
    bool latin = true;
    for (QChar ch : text)
        latin = latin && ch.unicode() < 0x100;
    const qint32 n = qint32(text.size());
    // The stored length counts characters in units, while bytes is the space needed: a lone "€"
    // has length 1 and takes 2 bytes.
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
    // Ten bytes: 'I', the eight raw bytes and a sign flag.
    char *out = key.room(2 + sizeof raw);
    out[0] = 'I';
    std::memcpy(out + 1, &raw, sizeof raw);
    // The flag is set only for unsigned values with the top bit on. So signed 5 and unsigned 5
    // share a group, while -1 and 18446744073709551615, equal in their bits, stay apart.
    out[1 + sizeof raw] = char(raw < 0 && isUnsigned ? 1 : 0);
}

char kindByte(EVLData::Kind kind)
{
    // Booleans take the digit of integers, but integers themselves are written with 'I' by
    // appendInteger, so true and 1 do not meet in one group.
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
    // Stands for Ge; the callers pass only the six comparison operators.
    default: return r >= 0;
    }
}

} // namespace

bool truth(const Node &n, Ctx &c)
{
    // Each kind of node tries to answer from cells in place and falls back to eval when the fast
    // path declines. And and Or stop at the first operand that decides, so later ones may not be
    // evaluated; with no operands Or is false and And is true.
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
        // On failure r holds nothing useful and is set anew from both built values.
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
    // Signed and unsigned integers both go this way, with appendInteger telling them apart where
    // it matters.
    if (v.kind() == EVLData::Integer)
        appendInteger(key, v.rawInt(), v.isUnsigned());
    else
        appendText(key, kindByte(v.kind()), QStringView(v.asString()));
}

namespace {

void appendOperandKey(GroupKey &key, const Operand &o, const Node &n, Ctx &c)
{
    // Has to write the same bytes as appendGroupKey does for the built value, because rows of one
    // group may arrive by either route.
    switch (o.kind) {
    case Operand::Int:
    case Operand::UInt:
        appendInteger(key, o.i, o.kind == Operand::UInt);
        return;
    case Operand::Null:
        // The kind byte separates null from an empty text, so they form two groups although
        // compareOperands treats them as equal.
        appendText(key, kindByte(EVLData::Null), "", 0);
        return;
    case Operand::Text8:
        appendText(key, kindByte(EVLData::Text), static_cast<const char *>(o.text), o.len);
        return;
    case Operand::Text16:
        appendText(key, kindByte(EVLData::Text), units(o));
        return;
    case Operand::Bool:
        // The words and their lengths, 4 and 5, have to match the text of a built boolean value.
        appendText(key, kindByte(EVLData::Boolean), o.i ? "true" : "false", o.i ? 4 : 5);
        return;
    default:
        // Floats, dates and Slow operands are keyed by the text of their value, so the value has
        // to be built here.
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
    // Nulls leave the sum untouched. Integers and booleans are added as integers, the rest as
    // floating point.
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
        // General is the default and means that truth answers from the node; plan changes it only
        // when it can prepare something better.
        enum Kind { General, And, Or, Not, FieldTruth, Compare, Literal } kind = General;
        const Node *node = nullptr;
        std::vector<Cond> args;
        // FieldTruth uses the first entry only; Compare has a field or a literal for each side.
        const FieldSchemaData *field[2] = {nullptr, nullptr};
        // Literal texts point into their nodes, so the condition's nodes must outlive the plan.
        Operand literal[2];
    };
    struct Read {
        const Node *node = nullptr;
        const FieldSchemaData *field = nullptr; // a plain field of the table
    };
    // Kept without ownership, like the field pointers taken from it: the schema and its fields
    // must stay alive and in place while the plan is used.
    const TableSchemaData *schema = nullptr;
    std::unique_ptr<Cond> where;
    std::vector<Read> keys, sums;

    const FieldSchemaData *plain(const Node &n) const
    {
        // The same conditions as directField, but resolved against the table's schema before there
        // is a record, and without touching the node's cache.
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
            // Operands are planned one by one, so a part that stays General does not cost the
            // others their prepared form.
            for (const auto &a : n.args)
                k.args.push_back(plan(*a));
            break;
        case Op::Literal:
            k.kind = Cond::Literal;
            break;
        case Op::Field:
            // Calculated fields and paths through links get no field here and remain General.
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
            // Assumed first and taken back to General as soon as one side is neither a literal nor
            // a plain field.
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
        // c.rec must have the plan's schema, because the prepared fields name cell slots in it;
        // passes checks this before calling.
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
                // Texts and cells of another form are judged by the general route for this row
                // only; the plan itself stays as it is.
                return truth(*k.node, c);
            }
        }
        case Cond::Compare: {
            // A side without a field is a literal, since plan leaves any other case General.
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
    // A missing condition leaves where empty, and passes then accepts every row.
    if (where)
        d->where = std::make_unique<Impl::Cond>(d->plan(*where));
    for (const Node *n : keys)
        d->keys.push_back({n, d->plain(*n)});
    for (const Node *n : sums)
        d->sums.push_back({n, d->plain(*n)});
}

// Defined here, where Impl is a complete type, as deleting it through a unique_ptr requires.
GroupPlan::~GroupPlan() = default;

bool GroupPlan::passes(Ctx &c) const
{
    if (!d->where)
        return true;
    // A record of another schema may keep its cells in other slots, so the prepared fields are
    // useless for it and the condition is evaluated from its node.
    if (c.rec->schema.get() != d->schema)
        return truth(*d->where->node, c);
    return d->test(*d->where, c);
}

void GroupPlan::appendKey(GroupKey &key, Ctx &c) const
{
    const bool own = c.rec->schema.get() == d->schema;
    // Every key adds its bytes in plan order, nulls included, so the parts of two rows' keys line
    // up.
    for (const Impl::Read &k : d->keys) {
        // Without a prepared field or with a foreign record, the node is resolved again for this
        // row, giving the same bytes.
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
        // The caller's array needs one entry per planned sum, in the same order. The pointer moves
        // on before the value is read, so the continues below, for nulls too, keep totals and sums
        // in step.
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
        // Reached for foreign records, expressions, texts and cells of another form. A value that
        // can be read in place still avoids eval, and add then sorts out nulls and kinds.
        if (!plainFieldValue(*s.node, c, &v))
            v = eval(*s.node, c);
        total.add(v);
    }
}

} // namespace qvtexpr
