#pragma once
// Reading helpers of the axis-net descriptions: splitting that keeps empty
// pieces, and a scanner with the meaning of the C scanning formats (count
// of values read, unread targets unchanged) on bounded views, numbers
// through std::from_chars.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ZYVAxisNet::desc {

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One target of a conversion: "%d" an int32, "%lf" a double, "%Ns" a word
// of at most N bytes (a view into the scanned text).
struct ScanArg {
    enum Kind { Int, Real, Word } kind;
    void *target;
};
inline ScanArg I(int32_t &v) { return {ScanArg::Int, &v}; }
inline ScanArg R(double &v) { return {ScanArg::Real, &v}; }
inline ScanArg W(std::string_view &v) { return {ScanArg::Word, &v}; }

// Scans text by a format of "%d", "%lf", "%Ns", blanks (any run of white
// space, also none) and literal bytes; stops at the first mismatch and
// returns the number of values stored. Numbers that overflow, and
// non-finite reals, do not read.
int scan(std::string_view text, std::string_view format, std::initializer_list<ScanArg> args);
// The same; consumed receives the number of bytes the scan read.
int scan(std::string_view text, std::string_view format, std::initializer_list<ScanArg> args, size_t &consumed);

// Whole-text numbers as the header reads them: white space around allowed,
// 0 for anything else.
int32_t toInt(std::string_view text);
double toReal(std::string_view text);

// Pieces of a text between separators, empty ones included; a text ending
// in a separator gives a last, empty piece.
class Splitter {
public:
    Splitter(std::string_view text, std::string_view sep) : m_text(text), m_sep(sep) {}
    bool next(std::string_view &piece);

private:
    std::string_view m_text, m_sep;
    size_t m_pos = 0;
    bool m_done = false;
};

// Splits into at most cap pieces (stored in out); returns the number of
// pieces the text has, counted up to cap + 1.
size_t splitCapped(std::string_view text, std::string_view sep, std::string_view *out, size_t cap);

std::string_view trimmed(std::string_view s);
std::string_view trimmedRight(std::string_view s);
// The text before the first c (all when there is none) and after it (empty
// when there is none).
std::string_view before(std::string_view s, char c);
std::string_view after(std::string_view s, char c);
// The text after the next line break; all of it when there is none.
std::string_view afterLineBreak(std::string_view s);
// Without its first and last character (UTF-8); empty when shorter than two.
std::string_view withoutEnds(std::string_view s);
// Number of characters (UTF-8).
size_t charCount(std::string_view s);

// The UTF-8 form of a text in a buffer of its exact size (a lone surrogate
// becomes U+FFFD).
std::string toUtf8(const QString &text);

inline QString toQString(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }
// The same text; a short one (labels, small numbers) comes as a shared copy
// from a small cache of the thread, so that the many records holding "1" or
// "A" hold one string between them.
QString sharedQString(std::string_view s);
// sharedQString of the decimal form of v (what QString::number gives).
QString sharedNumber(int32_t v);
// A text trimmed as QString::trimmed trims it (Unicode white space).
QString trimmedQString(std::string_view s);

} // namespace ZYVAxisNet::desc
