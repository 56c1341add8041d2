#pragma once
// Expression language: parser, compiled trees and evaluation. Internal.
#include "EVLData.h"
#include "QVTData_p.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

namespace qvtexpr {

enum class Op {
    Literal, Field, Outer, At, Amp, Neg, Not, Or, And,
    Eq, Ne, Lt, Le, Gt, Ge, Like, NotLike, IsNull, IsNotNull, In, NotIn,
    Add, Sub, Mul, Div, Call, Bracket, Star
};

struct Step {
    Step() = default;
    Step(QString stepName, bool stepTilde) : name(std::move(stepName)), tilde(stepTilde) {}
    QString name;
    bool tilde = false;
    // Resolved field of a later step, and the master table its link last
    // led to from which table and field (checked before use).
    mutable const qvtd::TableSchemaData *schema = nullptr;
    mutable quint64 version = 0;
    mutable int index = -1;
    mutable const qvtd::TableData *linkFrom = nullptr;
    mutable const qvtd::FieldSchemaData *linkField = nullptr;
    mutable std::weak_ptr<qvtd::TableData> linkTo;
    mutable quint64 linkPlaces = 0; // tablePlacesVersion() then
};

struct Node {
    Op op = Op::Literal;
    int pos = 0;             // offset in the source text
    EVLData value;           // literal
    std::vector<Step> path;  // field path; Outer/At/Amp/Call: path[0] is the name
    std::vector<std::unique_ptr<Node>> args;
    // Bracket: path[0] table ("" = current), path[1] field; args[0] condition (optional)
    // Like with a literal pattern: compiled form
    int likeKind = -1;       // 0 general, 1 contains, 2 starts, 3 ends, 4 equals
    QString likeText;
    QString likeFolded;      // likeText case-folded per character
    // cache of the first path step's field
    mutable const qvtd::TableSchemaData *cacheSchema = nullptr;
    mutable quint64 cacheVersion = 0;
    mutable int cacheIndex = -1;
    // Call: the built-in function the name stands for, found on the first
    // call (-1: not yet, 0: none)
    mutable int function = -1;
    // Text literal read as a day number or a number, on first use
    // (0: not yet, 1: a day or number in textNumber, 2: neither)
    mutable qint8 textNumberState = 0;
    mutable double textNumber = 0;
    // Text literal in Latin-1 when every character fits (0: not yet,
    // 1: in latinText, 2: does not fit)
    mutable qint8 latinState = 0;
    mutable QByteArray latinText;
};

struct Expr {
    QString text;
    std::unique_ptr<Node> root;
};

// Hooks for names outside the table: "@RowNo", "&field", grid variables.
struct Hooks {
    std::function<bool(QChar prefix, const QString &name, EVLData *out)> resolve;
};

struct Ctx {
    qvtd::RecordData *rec = nullptr;
    qvtd::TableData *table = nullptr;
    qvtd::RecordData *outer = nullptr;
    const Hooks *hooks = nullptr;
    const Expr *expr = nullptr;
    int depth = 0;
    // SQL grouping: rows of the current group for aggregates
    const std::vector<qvtd::RecordData *> *group = nullptr;
    // The master record a link field's key led to last (valid while no
    // record is written; UPDATE forgets it for every row).
    struct Link {
        const qvtd::FieldSchemaData *field = nullptr;
        qvtd::TableData *fallback = nullptr;
        quint64 key = 0;
        quint64 places = 0;
        qvtd::RecordData *master = nullptr;
        qvtd::TableData *masterTable = nullptr;
    } link;
};

// Parses (cached by text). Throws KRVException on a syntax error.
std::shared_ptr<Expr> parse(const QString &text);
// Parses and checks every field name against the table; cached per schema.
std::shared_ptr<Expr> compile(const QString &text, qvtd::TableData *table);
void validate(const Expr &e, qvtd::TableData *table);
void validateTree(const Node &n, qvtd::TableData *table, const Expr &context);
EVLData eval(const Node &n, Ctx &c);
bool truth(const Node &n, Ctx &c);
EVLData evalExpr(const Expr &e, qvtd::RecordData *rec, qvtd::TableData *table, const Hooks *hooks = nullptr);
bool test(const Expr &e, qvtd::RecordData *rec, qvtd::TableData *table);

// Records of the table passing the filter, in table order; uses a field
// index for top-level "field = constant" terms.
std::vector<qvtd::RecordData *> select(const Expr &e, qvtd::TableData *table, qvtd::RecordData *outer = nullptr,
                                       const Hooks *hooks = nullptr);
std::vector<qvtd::RecordData *> selectNode(const Node &cond, qvtd::TableData *table, Ctx &ctx);
// Records whose field equals the value (comparison rules), table order.
std::vector<qvtd::RecordData *> recordsWhereEquals(qvtd::TableData *t, const qvtd::FieldSchemaData *f, const EVLData &v);
// The same without a copy: the index's own list (valid until the table or
// the field next changes) or the scratch filled by a scan.
const std::vector<qvtd::RecordData *> &recordsWhereEquals(qvtd::TableData *t, const qvtd::FieldSchemaData *f,
                                                          const EVLData &v, std::vector<qvtd::RecordData *> &scratch);
// Takes records that leave their table out of its built field indexes.
void unindexRemoved(qvtd::TableData *t, const std::vector<qvtd::RecordData *> &removed);
bool isConstFalse(const Expr &e);
bool isConstTrue(const Expr &e);

int compare(const EVLData &a, const EVLData &b);
// The bytes of a grouping key, written in place into a reused buffer.
class GroupKey
{
public:
    void clear() { m_used = 0; }
    char *room(size_t n)
    {
        if (m_used + n > m_bytes.size())
            m_bytes.resize(std::max(2 * m_bytes.size(), m_used + n + 64));
        char *at = &m_bytes[m_used];
        m_used += n;
        return at;
    }
    std::string_view view() const { return std::string_view(m_bytes.data(), m_used); }

private:
    std::string m_bytes;
    size_t m_used = 0;
};
// Appends the grouping key of a value: equal keys for values that group
// together. The node form reads plain cells and literals in place.
void appendGroupKey(GroupKey &key, const EVLData &v);
void appendGroupKey(GroupKey &key, const Node &n, Ctx &c);
// Sum and average of an aggregate's values: an integer sum while every
// value is an integer and the sum fits in 64 bits, else the float sum.
struct SumOfValues {
    bool allInt = true;
    qint64 is = 0;
    double ds = 0;
    int k = 0;
    void add(const EVLData &v);
    void addInteger(qint64 raw, bool isUnsigned)
    {
        ++k;
        if ((isUnsigned && raw < 0) || __builtin_add_overflow(is, raw, &is))
            allInt = false;
        ds += isUnsigned ? double(quint64(raw)) : double(raw);
    }
    void addFloat(double d)
    {
        ++k;
        allInt = false;
        ds += d;
    }
    EVLData sum() const { return allInt && k ? EVLData::fromInt(is) : EVLData::fromFloat(ds); }
    EVLData average() const { return k ? EVLData::fromFloat(ds / k) : EVLData(); }
};

// A grouped SELECT's condition, group keys and summed arguments resolved
// once against its table: plain fields of records of the table's schema are
// read straight from their slots; other nodes and records take the general
// evaluation, with the same answers.
class GroupPlan
{
public:
    GroupPlan(const Node *where, const std::vector<const Node *> &keys, const std::vector<const Node *> &sums,
              const qvtd::TableData *table);
    ~GroupPlan();
    bool passes(Ctx &c) const;
    void appendKey(GroupKey &key, Ctx &c) const;
    // Adds the row's summed arguments to sums[0 .. number of sums).
    void addSums(SumOfValues *sums, Ctx &c) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
// Whether a filter would read a field index for one of its "field =
// constant" terms (a two-valued field's only when already built).
bool indexWouldServe(const Node &cond, const qvtd::TableData *table);
bool likeMatch(const QString &value, const QString &pattern);
bool isNullOperand(const Node &n, Ctx &c);
[[noreturn]] void fail(const Ctx &c, const Node &n, const QString &what, int code);

// Lexer shared with the SQL reader.
struct Token {
    enum Type { End, Ident, Int, Float, String, Sym } type = End;
    QString text;  // identifier, symbol or string contents
    int pos = 0;
    bool dquote = false;
};
std::vector<Token> tokenize(const QString &text);

class Parser
{
public:
    Parser(const QString &text, std::vector<Token> toks, size_t start = 0) : m_text(text), m_toks(std::move(toks)), m_i(start) {}
    std::unique_ptr<Node> parseExpr();
    const Token &peek(int ahead = 0) const;
    const Token &next();
    bool isKeyword(const char *kw, int ahead = 0) const;
    bool isSym(const char *s, int ahead = 0) const;
    void expectSym(const char *s);
    [[noreturn]] void error(const QString &what) const;
    [[noreturn]] void errorAt(int pos, const QString &what) const;
    size_t index() const { return m_i; }
    const QString &text() const { return m_text; }

private:
    std::unique_ptr<Node> parseOr();
    std::unique_ptr<Node> parseAnd();
    std::unique_ptr<Node> parseNot();
    std::unique_ptr<Node> parsePredicate();
    std::unique_ptr<Node> parseAdd();
    std::unique_ptr<Node> parseMul();
    std::unique_ptr<Node> parseUnary();
    std::unique_ptr<Node> parsePrimary();
    std::unique_ptr<Node> parsePathOrCall();
    void compileLike(Node &n);

    QString m_text;
    std::vector<Token> m_toks;
    size_t m_i;
    int m_depth = 0;
};

} // namespace qvtexpr
