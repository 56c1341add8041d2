/*
 * Writes a number by a format string in three stages. The format is split into sections, the sign
 * of the value picks one, and that section is cut into tokens which are then laid out around the
 * rounded digits. The layout works on magnitudes only, so the entry point passes a value of at
 * least zero and puts the minus sign in front itself. The helpers share no state.
 */
#include "QVTFormatFloat_p.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qvt_detail {

namespace {

// Format split at unquoted ';'.
QStringList sections(const QString &format)
{
    // Quote marks stay in the section, because tokenize needs them to tell literal text from
    // codes. The last piece is added even when empty, so the list has at least one entry.
    QStringList out;
    QString cur;
    QChar quote;
    for (const QChar ch : format) {
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
            cur += ch;
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            cur += ch;
        } else if (ch == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out << cur;
    return out;
}

struct Token {
    enum Kind { Zero, Hash, Point, Comma, Exponent, Literal } kind;
    QString text;      // literal text
    bool plus = false; // exponent: sign always shown
    int digits = 0;    // exponent: least digits
};

std::vector<Token> tokenize(const QString &f)
{
    std::vector<Token> out;
    for (int i = 0; i < f.size(); ++i) {
        const QChar ch = f.at(i);
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // A quote that is not closed takes the rest of the section as literal text.
            const int end = f.indexOf(ch, i + 1);
            const int stop = end < 0 ? f.size() : end;
            out.push_back({Token::Literal, f.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (ch == QLatin1Char('0')) {
            out.push_back({Token::Zero, {}});
        } else if (ch == QLatin1Char('#')) {
            out.push_back({Token::Hash, {}});
        } else if (ch == QLatin1Char('.')) {
            out.push_back({Token::Point, {}});
        } else if (ch == QLatin1Char(',')) {
            out.push_back({Token::Comma, {}});
        } else if ((ch == QLatin1Char('E') || ch == QLatin1Char('e')) && i + 1 < f.size() &&
                   (f.at(i + 1) == QLatin1Char('+') || f.at(i + 1) == QLatin1Char('-'))) {
            // An E counts as an exponent only with a sign after it; otherwise it is a literal.
            // E+00 gives plus set and digits 2.
            Token t{Token::Exponent, {}};
            t.plus = f.at(i + 1) == QLatin1Char('+');
            i += 2;
            while (i < f.size() && f.at(i) == QLatin1Char('0')) {
                ++t.digits;
                ++i;
            }
            // The loop's own increment steps over the last character used here.
            --i;
            out.push_back(t);
        } else {
            out.push_back({Token::Literal, QString(ch)});
        }
    }
    return out;
}

// When the scaling overflows, the result is infinite or not a number, and the value is returned
// unrounded.
double roundHalfAway(double v, int places)
{
    const double f = std::pow(10.0, places);
    const double r = std::round(v * f) / f;
    return std::isfinite(r) ? r : v;
}

// A comma goes where the digits left are a multiple of three: 1234567 gets one with 6 left and one
// with 3 left, giving 1,234,567.
QString grouped(const QString &digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

// One section for a value of at least zero.
QString formatSection(const std::vector<Token> &tokens, double value, bool *showsValue = nullptr)
{
    const int n = int(tokens.size());
    auto isDigit = [&](int i) { return tokens[size_t(i)].kind == Token::Zero || tokens[size_t(i)].kind == Token::Hash; };
    int point = -1, exponent = -1;
    // The scan ends at the first exponent, so a point after it is not taken as the decimal point.
    for (int i = 0; i < n; ++i) {
        if (tokens[size_t(i)].kind == Token::Exponent) {
            exponent = i;
            break;
        }
        if (tokens[size_t(i)].kind == Token::Point && point < 0) point = i;
    }
    const int numberEnd = exponent >= 0 ? exponent : n;
    const int intEnd = point >= 0 ? point : numberEnd;
    int firstDigit = -1, lastIntDigit = -1, lastDigit = -1;
    int intZeros = 0, intPlaces = 0, fracZeros = 0, fracPlaces = 0;
    bool grouping = false;
    for (int i = 0; i < numberEnd; ++i) {
        const Token &t = tokens[size_t(i)];
        if (isDigit(i)) {
            if (firstDigit < 0) firstDigit = i;
            lastDigit = i;
            if (i < intEnd) {
                lastIntDigit = i;
                ++intPlaces;
                if (t.kind == Token::Zero) ++intZeros;
            } else {
                // For 0.0#0# this ends with fracPlaces 4 and fracZeros 3: round to four decimals,
                // then trim trailing zeros down to three.
                ++fracPlaces;
                if (t.kind == Token::Zero) fracZeros = fracPlaces; // zeros up to here stay
            }
        }
        if (t.kind == Token::Comma && i < intEnd) grouping = true;
    }
    // showsValue is left as the caller set it, so a negative value shown as pure literal text gets
    // no minus.
    if (firstDigit < 0 && exponent < 0) {
        // No placeholder: the format is literal text.
        QString out;
        for (const Token &t : tokens)
            if (t.kind == Token::Literal) out += t.text;
        return out;
    }
    auto inner = [&](int i) { return i > firstDigit && i < lastIntDigit; };
    bool innerLiterals = false;
    for (int i = 0; i < n; ++i)
        if (tokens[size_t(i)].kind == Token::Literal && inner(i)) innerLiterals = true;

    // Scientific: as many integer digits as placeholders before the point.
    int exp10 = 0;
    if (exponent >= 0 && value != 0) {
        // With 0.00E+00, 12345 has lead 1 and exp10 4, leaving 1.2345 and the text 1.23E+04. With
        // 00.0E+0 lead is 2, giving 12.3E+3. Zero is kept out because it has no logarithm.
        const int lead = std::max(1, intPlaces);
        exp10 = int(std::floor(std::log10(value))) - (lead - 1);
        value /= std::pow(10.0, exp10);
        // Rounding can add an integer digit: 9.999 at two decimals becomes 10.00, so it is scaled
        // once more and shows as 1.00E+01.
        if (roundHalfAway(value, fracPlaces) >= std::pow(10.0, lead)) {
            value /= 10;
            ++exp10;
        }
    }
    const QString fixed = QString::number(roundHalfAway(value, fracPlaces), 'f', fracPlaces);
    const int dot = fixed.indexOf(QLatin1Char('.'));
    QString intDigits = dot < 0 ? fixed : fixed.left(dot);
    QString fracDigits = dot < 0 ? QString() : fixed.mid(dot + 1);
    while (fracDigits.size() > fracZeros && fracDigits.endsWith(QLatin1Char('0'))) fracDigits.chop(1);
    // Without a 0 before the point a lone zero is dropped, so #.## shows 0.5 as .5 and zero as
    // empty text.
    if (intDigits == QLatin1String("0") && intZeros == 0) intDigits.clear();
    while (intDigits.size() < intZeros) intDigits.prepend(QLatin1Char('0'));
    if (showsValue) {
        // Judged on the digits after rounding, not on the value, so that -0.004 under 0.00 counts
        // as zero.
        auto nonZero = [](const QString &d) { return std::any_of(d.begin(), d.end(), [](QChar c) { return c != QLatin1Char('0'); }); };
        *showsValue = nonZero(intDigits) || nonZero(fracDigits);
    }

    QString integerPart;
    if (innerLiterals) {
        // Digits fill the placeholders from the right, the leftmost one
        // takes what is left; literals between them stay where they are
        // unless no digit is left of them.
        int d = intDigits.size();
        QString built;
        // For 000-0000 and 5551234 the four right placeholders take 1234, the literal follows, and
        // the rest gives 555-1234. Thousands separators are not added on this path.
        for (int i = lastIntDigit; i >= firstDigit; --i) {
            const Token &t = tokens[size_t(i)];
            if (isDigit(i)) {
                const int take = i == firstDigit ? d : std::min(1, d);
                built.prepend(intDigits.mid(d - take, take));
                d -= take;
            } else if (t.kind == Token::Literal && d > 0) {
                built.prepend(t.text);
            }
        }
        integerPart = built;
    } else {
        integerPart = grouping ? grouped(intDigits) : intDigits;
    }

    QString out;
    // Inner literals are skipped here, since integerPart already holds them.
    auto literals = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (tokens[size_t(i)].kind == Token::Literal && !inner(i)) out += tokens[size_t(i)].text;
    };
    const int prefixEnd = firstDigit >= 0 ? firstDigit : exponent;
    literals(0, prefixEnd);
    out += integerPart;
    if (!fracDigits.isEmpty()) out += QLatin1Char('.') + fracDigits;
    // With no digit placeholder before the exponent, lastDigit is -1 and the tail starts at
    // prefixEnd, so the prefix literals are not written twice.
    const int tail = std::max(lastDigit, prefixEnd - 1) + 1;
    if (exponent >= 0) {
        literals(tail, exponent);
        const Token &e = tokens[size_t(exponent)];
        // A lower-case e in the format also comes out as E.
        out += QLatin1Char('E');
        if (exp10 < 0)
            out += QLatin1Char('-');
        else if (e.plus)
            out += QLatin1Char('+');
        QString ed = QString::number(std::abs(exp10));
        while (ed.size() < e.digits) ed.prepend(QLatin1Char('0'));
        out += ed;
        literals(exponent + 1, n);
    } else {
        literals(tail, n);
    }
    return out;
}

} // namespace

QString formatFloat(const QString &format, double value)
{
    if (!std::isfinite(value)) return QString::number(value);
    const QStringList parts = sections(format);
    const QString &positive = parts.at(0);
    if (positive.isEmpty() && parts.size() == 1) return QString::number(value, 'g', 15);
    const std::vector<Token> pos = tokenize(positive);
    // An empty zero or negative section falls back to the first one. Zero is tested before
    // rounding, so a tiny value that rounds to zero does not use the zero section.
    if (value == 0 && parts.size() >= 3 && !parts.at(2).isEmpty()) return formatSection(tokenize(parts.at(2)), 0);
    // The section sees the magnitude and supplies any sign mark itself: -5 under 0;(0) gives (5).
    if (value < 0 && parts.size() >= 2 && !parts.at(1).isEmpty()) return formatSection(tokenize(parts.at(1)), -value);
    bool shows = false;
    const QString text = formatSection(pos, std::fabs(value), &shows);
    // No minus on a number that shows as zero.
    return value < 0 && shows ? QLatin1Char('-') + text : text;
}

} // namespace qvt_detail
