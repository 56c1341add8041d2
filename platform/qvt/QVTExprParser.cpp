// Lexer and parser of the expression language.
#include "KRVException.h"
#include "QVTExpr_p.h"

#include <QHash>
#include <limits>

namespace qvtexpr {

// Any Unicode letter may start a name, but a digit may not; digits are allowed from the second
// character on.
static bool isIdentStart(QChar c)
{
    return c == QLatin1Char('_') || c.isLetter();
}

static bool isIdentChar(QChar c)
{
    return c == QLatin1Char('_') || c.isLetterOrNumber();
}

// pos counts from 0, while the message counts from 1.
[[noreturn]] static void lexError(const QString &text, int pos, const QString &what)
{
    throw KRVException(QStringLiteral("Syntax error in \"%1\" at position %2: %3").arg(text).arg(pos + 1).arg(what),
                       KRVException::Syntax);
}

// Splits the text in one pass from left to right. Each token keeps its start for error messages,
// and a closing token is added even for empty text, which the parser relies on when it looks
// ahead.
std::vector<Token> tokenize(const QString &text)
{
    std::vector<Token> out;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentChar(text.at(j)))
                ++j;
            t.type = Token::Ident;
            t.text = text.mid(i, j - i);
            i = j;
        } else if (c.isDigit() && c.unicode() < 128) {
            int j = i;
            // isDigit also accepts digits of other scripts, which the number conversions do not
            // read, hence the test for ASCII.
            while (j < n && text.at(j).unicode() < 128 && text.at(j).isDigit())
                ++j;
            bool isFloat = false;
            // The point belongs to the number if a digit follows: "1.5" is one Float, while "1."
            // is an Int and a separate point.
            if (j + 1 < n && text.at(j) == QLatin1Char('.') && text.at(j + 1).unicode() < 128 && text.at(j + 1).isDigit()) {
                isFloat = true;
                ++j;
                while (j < n && text.at(j).unicode() < 128 && text.at(j).isDigit())
                    ++j;
            }
            // The exponent is taken when a digit follows, after an optional sign. "2e3" is a
            // Float; in "2e" the letter is left over and the check below rejects it.
            if (j < n && (text.at(j) == QLatin1Char('e') || text.at(j) == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (text.at(k) == QLatin1Char('+') || text.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && text.at(k).unicode() < 128 && text.at(k).isDigit()) {
                    isFloat = true;
                    j = k;
                    while (j < n && text.at(j).unicode() < 128 && text.at(j).isDigit())
                        ++j;
                }
            }
            // Stops "12abc" from being read as a number followed by a name; the error is reported
            // at position 3.
            if (j < n && isIdentStart(text.at(j)))
                lexError(text, j, QStringLiteral("unexpected character after number"));
            t.type = isFloat ? Token::Float : Token::Int;
            t.text = text.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar q = c;
            QString s;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                const QChar d = text.at(j);
                if (d == q) {
                    // A doubled quote stands for one quote, so 'it''s' gives it's. The other kind
                    // of quote needs no doubling.
                    if (j + 1 < n && text.at(j + 1) == q) {
                        s += q;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                if (d == QLatin1Char('\\') && j + 1 < n) {
                    const QChar e = text.at(j + 1);
                    if (e == QLatin1Char('n')) {
                        s += QLatin1Char('\n');
                        j += 2;
                        continue;
                    }
                    if (e == QLatin1Char('\\')) {
                        s += QLatin1Char('\\');
                        j += 2;
                        continue;
                    }
                }
                s += d;
                ++j;
            }
            // Reported at the opening quote, since the scan has run to the end of the text by now.
            if (!closed)
                lexError(text, i, QStringLiteral("text literal not closed"));
            t.type = Token::String;
            t.text = s;
            t.dquote = (q == QLatin1Char('"'));
            i = j;
        } else {
            static const char *two[] = {"<=", ">=", "<>", "!=", "=="};
            t.type = Token::Sym;
            bool done = false;
            // Pairs are tried before single characters, or "<=" would come out as "<" and "=".
            if (i + 1 < n) {
                for (const char *s : two) {
                    if (c == QLatin1Char(s[0]) && text.at(i + 1) == QLatin1Char(s[1])) {
                        t.text = QString::fromLatin1(s);
                        i += 2;
                        done = true;
                        break;
                    }
                }
            }
            if (!done) {
                // "!" is not in this list, so it is valid just as part of "!=".
                if (!QStringLiteral("()[],.~?@&+-*/=<>;").contains(c))
                    lexError(text, i, QStringLiteral("unexpected character '%1'").arg(c));
                t.text = QString(c);
                ++i;
            }
        }
        out.push_back(t);
    }
    Token end;
    // Errors at the end of the text thus point one place behind the last character.
    end.pos = n;
    out.push_back(end);
    return out;
}

// ---------------------------------------------------------------- parser

const Token &Parser::peek(int ahead) const
{
    // Looking past the end gives the last token again, so callers need no bounds check. The token
    // list must not be empty.
    const size_t k = m_i + size_t(ahead);
    return k < m_toks.size() ? m_toks[k] : m_toks.back();
}

// Moves on by one token but stays on the last, so repeated calls at the end do no harm. The
// reference points into the token list, and callers go on using it after the parser has moved
// ahead.
const Token &Parser::next()
{
    const Token &t = peek();
    if (m_i + 1 < m_toks.size())
        ++m_i;
    return t;
}

// Keywords are ordinary Ident tokens compared without regard to case. A quoted 'and' is a String
// token and does not match.
bool Parser::isKeyword(const char *kw, int ahead) const
{
    const Token &t = peek(ahead);
    return t.type == Token::Ident && t.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
}

bool Parser::isSym(const char *s, int ahead) const
{
    const Token &t = peek(ahead);
    return t.type == Token::Sym && t.text == QLatin1String(s);
}

void Parser::expectSym(const char *s)
{
    if (!isSym(s))
        error(QStringLiteral("'%1' expected").arg(QLatin1String(s)));
    next();
}

// Reports the token the parser stands on, so callers must raise the error before they step over
// the offending token.
void Parser::error(const QString &what) const
{
    errorAt(peek().pos, what);
}

void Parser::errorAt(int pos, const QString &what) const
{
    throw KRVException(QStringLiteral("Syntax error in \"%1\" at position %2: %3").arg(m_text).arg(pos + 1).arg(what),
                       KRVException::Syntax);
}

namespace {
// Bounds the recursion so that deeply nested text ends in an error and not in a stack overflow.
// parseOr, parseNot and parseUnary each hold one guard, so a pair of parentheses costs three
// levels: counting from 0, 65 nested pairs pass and the 66th fails.
struct DepthGuard {
    DepthGuard(int &d, Parser &p) : d(d)
    {
        if (++d > 200)
            p.error(QStringLiteral("expression nested too deeply"));
    }
    ~DepthGuard() { --d; }
    int &d;
};

std::unique_ptr<Node> makeNode(Op op, int pos)
{
    auto n = std::make_unique<Node>();
    n->op = op;
    n->pos = pos;
    return n;
}

std::unique_ptr<Node> binary(Op op, int pos, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
{
    auto n = makeNode(op, pos);
    n->args.push_back(std::move(l));
    n->args.push_back(std::move(r));
    return n;
}
} // namespace

// Reads one expression and stops at the first token that cannot continue it; the caller has to
// check that nothing is left over.
std::unique_ptr<Node> Parser::parseExpr()
{
    return parseOr();
}

// The loosest level of the grammar. Each level calls the next tighter one for its operands: or,
// and, not, comparison, add, multiply, sign, primary.
std::unique_ptr<Node> Parser::parseOr()
{
    DepthGuard g(m_depth, *this);
    auto l = parseAnd();
    if (!isKeyword("or"))
        return l;
    // one node for a whole chain, so that long chains do not nest deeply
    auto n = makeNode(Op::Or, peek().pos);
    n->args.push_back(std::move(l));
    while (isKeyword("or")) {
        next();
        n->args.push_back(parseAnd());
    }
    return n;
}

// Binds tighter than or: "a or b and c" becomes Or(a, And(b, c)). A chain of ands is one flat node
// here too, and a single operand is returned without a node around it.
std::unique_ptr<Node> Parser::parseAnd()
{
    auto l = parseNot();
    if (!isKeyword("and"))
        return l;
    auto n = makeNode(Op::And, peek().pos);
    n->args.push_back(std::move(l));
    while (isKeyword("and")) {
        next();
        n->args.push_back(parseNot());
    }
    return n;
}

std::unique_ptr<Node> Parser::parseNot()
{
    // Not is looser than comparison, so "not a = 1" negates the whole comparison. The call to
    // itself accepts "not not a" and needs the guard for long runs.
    DepthGuard g(m_depth, *this);
    if (isKeyword("not")) {
        const int pos = next().pos;
        auto n = makeNode(Op::Not, pos);
        n->args.push_back(parseNot());
        return n;
    }
    return parsePredicate();
}

// Sorts a literal pattern once at parse time, so that evaluation can use a simple text test. A
// pattern that is not a text literal leaves the node as it is, since its text is unknown until
// evaluation.
void Parser::compileLike(Node &n)
{
    const Node &p = *n.args[1];
    if (p.op != Op::Literal || p.value.kind() != EVLData::Text)
        return;
    const QString pat = p.value.asString();
    // literal pieces only: "%x%", "x%", "%x", "x"
    auto plain = [](const QString &s) {
        return !s.contains(QLatin1Char('%')) && !s.contains(QLatin1Char('_')) && !s.contains(QLatin1Char('\\'));
    };
    // Kinds: 1 contains ("%ab%"), 2 starts with ("ab%"), 3 ends with ("%ab"), 4 equals ("ab"),
    // each with the text ab. 0 keeps the whole pattern, as for "a_b". The size test sends a lone
    // "%" to kind 2 with empty text, which begins any text.
    n.likeKind = 0;
    if (pat.size() >= 2 && pat.startsWith(QLatin1Char('%')) && pat.endsWith(QLatin1Char('%')) && plain(pat.mid(1, pat.size() - 2))) {
        n.likeKind = 1;
        n.likeText = pat.mid(1, pat.size() - 2);
    } else if (pat.endsWith(QLatin1Char('%')) && plain(pat.left(pat.size() - 1))) {
        n.likeKind = 2;
        n.likeText = pat.left(pat.size() - 1);
    } else if (pat.startsWith(QLatin1Char('%')) && plain(pat.mid(1))) {
        n.likeKind = 3;
        n.likeText = pat.mid(1);
    } else if (plain(pat)) {
        n.likeKind = 4;
        n.likeText = pat;
    } else {
        n.likeText = pat;
    }
    // Folded one QChar at a time, so likeFolded has the same length as likeText.
    n.likeFolded = n.likeText;
    for (QChar &ch : n.likeFolded)
        ch = ch.toCaseFolded();
}

// Takes at most one comparison per operand. In "a = b = c" the second "=" is left over, and parse
// reports it as unexpected.
std::unique_ptr<Node> Parser::parsePredicate()
{
    auto l = parseAdd();
    const Token &t = peek();
    if (t.type == Token::Sym) {
        static const struct {
            const char *s;
            Op op;
        } ops[] = {{"=", Op::Eq}, {"==", Op::Eq}, {"<>", Op::Ne}, {"!=", Op::Ne}, {"<", Op::Lt},
                   {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}};
        for (const auto &o : ops) {
            if (t.text == QLatin1String(o.s)) {
                const int pos = next().pos;
                return binary(o.op, pos, std::move(l), parseAdd());
            }
        }
        // Another symbol, such as a closing bracket or a comma, belongs to the caller and is not
        // consumed.
        return l;
    }
    bool negate = false;
    // The word after "not" is checked before anything is consumed, as "not" may follow an operand
    // just in "not like" and "not in".
    if (isKeyword("not") && (isKeyword("like", 1) || isKeyword("in", 1))) {
        next();
        negate = true;
    }
    if (isKeyword("like")) {
        const int pos = next().pos;
        auto n = binary(negate ? Op::NotLike : Op::Like, pos, std::move(l), parseAdd());
        compileLike(*n);
        return n;
    }
    if (isKeyword("in")) {
        const int pos = next().pos;
        auto n = makeNode(negate ? Op::NotIn : Op::In, pos);
        // args[0] is the operand tested and the list follows it: "x in (1, 2)" gives x, 1, 2.
        n->args.push_back(std::move(l));
        const bool paren = isSym("(");
        if (!paren && !isSym("["))
            error(QStringLiteral("'[' expected after in"));
        next();
        // Round and square brackets both work, but the closing one must match the opening one.
        const char *close = paren ? ")" : "]";
        // An empty list is accepted and leaves the node with the operand alone.
        if (!isSym(close)) {
            for (;;) {
                n->args.push_back(parseAdd());
                if (isSym(","))
                    next();
                else
                    break;
            }
        }
        expectSym(close);
        return n;
    }
    if (isKeyword("is")) {
        const int pos = next().pos;
        bool isNot = false;
        // "is not null" gets an operator of its own and not a Not node around IsNull.
        if (isKeyword("not")) {
            next();
            isNot = true;
        }
        if (!isKeyword("null"))
            error(QStringLiteral("null expected after is"));
        next();
        auto n = makeNode(isNot ? Op::IsNotNull : Op::IsNull, pos);
        n->args.push_back(std::move(l));
        return n;
    }
    return l;
}

// Builds the tree to the left: "a - b - c" becomes Sub(Sub(a, b), c), as subtraction requires.
std::unique_ptr<Node> Parser::parseAdd()
{
    auto l = parseMul();
    int terms = 0;
    while (isSym("+") || isSym("-")) {
        // Each term makes the tree one level deeper, though the loop itself does not recurse and
        // DepthGuard does not see it. The limit bounds the depth for code that later walks the
        // tree recursively.
        if (++terms > 1000)
            error(QStringLiteral("expression too long"));
        const Token &t = next();
        l = binary(t.text == QLatin1String("+") ? Op::Add : Op::Sub, t.pos, std::move(l), parseMul());
    }
    return l;
}

// Works like parseAdd one level tighter, so "a + b * c" multiplies first. The limit counts the
// factors of this chain alone.
std::unique_ptr<Node> Parser::parseMul()
{
    auto l = parseUnary();
    int terms = 0;
    while (isSym("*") || isSym("/")) {
        if (++terms > 1000)
            error(QStringLiteral("expression too long"));
        const Token &t = next();
        l = binary(t.text == QLatin1String("*") ? Op::Mul : Op::Div, t.pos, std::move(l), parseUnary());
    }
    return l;
}

// Handles signs in front of an operand. In "a - 5" the minus has already been taken by parseAdd,
// so it is not seen here as a sign.
std::unique_ptr<Node> Parser::parseUnary()
{
    DepthGuard g(m_depth, *this);
    if (isSym("-") && (peek(1).type == Token::Int || peek(1).type == Token::Float)) {
        // a negative number is one literal, so that filters can use indexes
        const int pos = next().pos;
        const Token &t = next();
        auto n = makeNode(Op::Literal, pos);
        bool ok = false;
        // The sign is joined on before the conversion because 9223372036854775808 does not fit a
        // qint64 while its negative does. If the conversion fails, the number becomes a double.
        const qint64 v = (QLatin1Char('-') + t.text).toLongLong(&ok);
        n->value = ok && t.type == Token::Int ? EVLData::fromInt(v) : EVLData::fromFloat(-t.text.toDouble());
        return n;
    }
    if (isSym("-")) {
        const int pos = next().pos;
        auto n = makeNode(Op::Neg, pos);
        // A minus before anything but a number becomes a node, so "-(a)" is Neg of a, and "- -5"
        // is Neg of the literal -5.
        n->args.push_back(parseUnary());
        return n;
    }
    if (isSym("+")) {
        // A plus sign is dropped and leaves no node.
        next();
        return parseUnary();
    }
    return parsePrimary();
}

// Reads a single operand. t stays usable after next() because the token list does not change, and
// error() throws, so the cases that end in it do not run into the next one.
std::unique_ptr<Node> Parser::parsePrimary()
{
    const Token &t = peek();
    switch (t.type) {
    case Token::End:
        error(QStringLiteral("unexpected end of text"));
    case Token::Int: {
        next();
        auto n = makeNode(Op::Literal, t.pos);
        bool ok = false;
        const qint64 v = t.text.toLongLong(&ok);
        // An integer takes the first type that holds it: qint64 up to 9223372036854775807, then
        // quint64 up to 18446744073709551615, then double.
        if (ok) {
            n->value = EVLData::fromInt(v);
        } else {
            const quint64 u = t.text.toULongLong(&ok);
            n->value = ok ? EVLData::fromUInt(u) : EVLData::fromFloat(t.text.toDouble());
        }
        return n;
    }
    case Token::Float: {
        next();
        auto n = makeNode(Op::Literal, t.pos);
        n->value = EVLData::fromFloat(t.text.toDouble());
        return n;
    }
    case Token::String: {
        next();
        auto n = makeNode(Op::Literal, t.pos);
        n->value = EVLData::fromText(t.text);
        return n;
    }
    case Token::Sym:
        if (t.text == QLatin1String("(")) {
            next();
            // Parentheses start again at the loosest level and leave no node; the shape of the
            // tree alone records the grouping.
            auto e = parseOr();
            expectSym(")");
            return e;
        }
        if (t.text == QLatin1String("?") || t.text == QLatin1String("@") || t.text == QLatin1String("&")) {
            next();
            const Token &name = peek();
            // Blanks between the sign and its name are accepted, as the lexer has already dropped
            // them.
            if (name.type != Token::Ident)
                error(QStringLiteral("name expected"));
            next();
            auto n = makeNode(t.text == QLatin1String("?") ? Op::Outer : t.text == QLatin1String("@") ? Op::At : Op::Amp, t.pos);
            n->path.push_back(Step{name.text, false});
            return n;
        }
        if (t.text == QLatin1String("~"))
            return parsePathOrCall();
        // A star is an operand here because parseMul takes those that stand between two operands.
        // Count(*) depends on this node.
        if (t.text == QLatin1String("*")) {
            next();
            return makeNode(Op::Star, t.pos);
        }
        error(QStringLiteral("unexpected '%1'").arg(t.text));
    case Token::Ident:
        // These words are taken before paths, so a field called true, false or null cannot be
        // named by itself.
        if (isKeyword("true") || isKeyword("false")) {
            next();
            auto n = makeNode(Op::Literal, t.pos);
            n->value = EVLData::fromBool(t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
            return n;
        }
        if (isKeyword("null") || isKeyword("nullstring")) {
            next();
            return makeNode(Op::Literal, t.pos);
        }
        // An operator word here means its left or right operand is missing; without this test it
        // would be read as a field name.
        if (isKeyword("and") || isKeyword("or") || isKeyword("like") || isKeyword("is") || isKeyword("in"))
            error(QStringLiteral("operand expected before '%1'").arg(t.text));
        return parsePathOrCall();
    default:
        break;
    }
    error(QStringLiteral("unexpected token"));
}

// Collects the steps of a dotted path, then lets the next symbol decide: "(" makes a call, "[" a
// column query, anything else a field.
std::unique_ptr<Node> Parser::parsePathOrCall()
{
    const int pos = peek().pos;
    std::vector<Step> steps;
    for (;;) {
        Step s;
        if (isSym("~")) {
            next();
            s.tilde = true;
        }
        const Token &name = peek();
        if (name.type != Token::Ident)
            error(QStringLiteral("name expected"));
        next();
        s.name = name.text;
        steps.push_back(s);
        // The point is consumed when a step follows it; otherwise it stays for the caller, which
        // lets ".exist" be read after a bracket.
        if (isSym(".") && (peek(1).type == Token::Ident || (peek(1).type == Token::Sym && peek(1).text == QLatin1String("~")))) {
            next();
            continue;
        }
        break;
    }
    if (isSym("(")) {
        // call: a plain name or "Grid.Sum"
        if (steps.size() > 2 || steps.front().tilde || (steps.size() == 2 && steps[1].tilde))
            error(QStringLiteral("function name expected"));
        next();
        auto n = makeNode(Op::Call, pos);
        // Both parts are joined into one step, so "Grid.Sum(x)" is looked up under the whole name
        // "Grid.Sum" and does not match the built-in Sum.
        n->path.push_back(Step{steps.size() == 2 ? steps[0].name + QLatin1Char('.') + steps[1].name : steps[0].name, false});
        if (!isSym(")")) {
            for (;;) {
                n->args.push_back(parseOr());
                if (isSym(","))
                    next();
                else
                    break;
            }
        }
        expectSym(")");
        return n;
    }
    if (isSym("[")) {
        if (steps.size() > 2 || steps[0].tilde || (steps.size() == 2 && steps[1].tilde))
            error(QStringLiteral("column query expected"));
        next();
        auto n = makeNode(Op::Bracket, pos);
        // A Bracket node has two steps, table and field. "Orders.Price[]" fills both; "Price[]"
        // gets an empty table name, which validateNode takes as the current table.
        if (steps.size() == 2) {
            n->path.push_back(steps[0]);
            n->path.push_back(steps[1]);
        } else {
            n->path.push_back(Step{QString(), false});
            n->path.push_back(steps[0]);
        }
        // The condition is optional; a node without arguments means the whole column.
        if (!isSym("]"))
            n->args.push_back(parseOr());
        expectSym("]");
        // Turns "T.F[cond].exist" into the call EXIST(T.F[cond]), so that evalCall needs no second
        // form. The two next() calls step over the point and the word.
        if (isSym(".") && isKeyword("exist", 1)) {
            const int epos = peek(1).pos;
            next();
            next();
            auto e = makeNode(Op::Call, epos);
            e->path.push_back(Step{QStringLiteral("EXIST"), false});
            e->args.push_back(std::move(n));
            return e;
        }
        return n;
    }
    // a path ending in ".EXIST" is not a bracket query: plain field path
    auto n = makeNode(Op::Field, pos);
    n->path = std::move(steps);
    return n;
}

std::shared_ptr<Expr> parse(const QString &text)
{
    // One cache per thread: a parsed tree keeps the field positions it
    // resolved last in its nodes, so it is never shared between threads.
    thread_local QHash<QString, std::shared_ptr<Expr>> cache;
    // Equal texts share one tree within a thread, including what evaluation stores in its nodes,
    // such as the function found.
    auto it = cache.constFind(text);
    if (it != cache.constEnd())
        return it.value();
    auto e = std::make_shared<Expr>();
    e->text = text;
    Parser p(text, tokenize(text));
    // Empty or blank text becomes the constant true, so an empty filter keeps all records.
    if (p.peek().type == Token::End) {
        auto n = std::make_unique<Node>();
        n->op = Op::Literal;
        n->value = EVLData::fromBool(true);
        e->root = std::move(n);
    } else {
        e->root = p.parseExpr();
        // Reports leftovers such as the b in "a b". Text that fails here or in parseExpr is not
        // cached, because the throw comes before the insert.
        if (p.peek().type != Token::End)
            p.error(QStringLiteral("unexpected '%1'").arg(p.peek().text));
    }
    // Keeps the cache bounded by emptying it whole. Trees still in use live on through the
    // shared_ptr their callers hold.
    if (cache.size() > 4096)
        cache.clear();
    cache.insert(text, e);
    return e;
}

} // namespace qvtexpr
