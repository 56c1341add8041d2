/*
 * Reads numbers, words and separated pieces out of bounded byte views, and converts text between
 * UTF-8 and QString. The scanner walks format and text in step; its numbers go through readNumber,
 * which the whole-text readers toInt and toReal share. Views handed out point into the caller's
 * text, so that text must outlive them. Apart from a Splitter's own position, the only state kept
 * between calls is the per-thread cache of sharedQString, which sharedNumber and most of
 * trimmedQString also go through.
 */
#include "DescriptionScan.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace ZYVAxisNet::desc {

namespace {

void skipSpace(std::string_view s, size_t &i)
{
    while (i < s.size() && isSpace(s[i])) ++i;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, then from_chars; the position moves past what was read.
template <typename T>
bool readNumber(std::string_view s, size_t &i, T &value)
{
    // Works on a copy of the position, so that i and value stay as they were on every failure, be
    // it a lone sign or an overflow.
    size_t j = i;
    bool minus = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
        minus = s[j] == '-';
        ++j;
    }
    // from_chars accepts a minus of its own for reals, so without this check "--5" would read as
    // 5. A real may also start with its point, as in ".5".
    if (j >= s.size() || !(isDigit(s[j]) || (std::is_floating_point_v<T> && s[j] == '.'))) return false;
    const char *first = s.data() + j, *last = s.data() + s.size();
    T v{};
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) {
        r = std::from_chars(first, last, v, std::chars_format::general);
        if (r.ec != std::errc() || !std::isfinite(v)) return false;
        if (minus) v = -v;
    } else {
        // Read the magnitude wider so that the lowest value reads too.
        uint64_t m = 0;
        r = std::from_chars(first, last, m);
        if (r.ec != std::errc()) return false;
        // For int32 the limit is 2147483647, or 2147483648 after a minus, so "-2147483648" reads
        // and "2147483648" does not.
        const uint64_t limit = minus ? uint64_t(std::numeric_limits<T>::max()) + 1 : uint64_t(std::numeric_limits<T>::max());
        if (m > limit) return false;
        v = minus ? T(-int64_t(m)) : T(m);
    }
    value = v;
    // Reading stops at the first byte that cannot belong to the number: "12abc" leaves i on the
    // 'a'.
    i = size_t(r.ptr - s.data());
    return true;
}

} // namespace

int scan(std::string_view s, std::string_view fmt, std::initializer_list<ScanArg> args)
{
    size_t consumed = 0;
    return scan(s, fmt, args, consumed);
}

int scan(std::string_view s, std::string_view fmt, std::initializer_list<ScanArg> args, size_t &consumed)
{
    const ScanArg *arg = args.begin();
    int stored = 0;
    size_t i = 0;
    for (size_t f = 0; f < fmt.size(); ++f) {
        const char c = fmt[f];
        if (isSpace(c)) {
            skipSpace(s, i);
            continue;
        }
        if (c != '%') {
            // The comma expression sets consumed first and then yields stored; each return in this
            // function has this form. Values stored before the mismatch stay stored.
            if (i >= s.size() || s[i] != c) return consumed = i, stored;
            ++i;
            continue;
        }
        // The width bounds words only, and 0 means no limit.
        size_t width = 0;
        while (f + 1 < fmt.size() && isDigit(fmt[f + 1])) width = width * 10 + size_t(fmt[++f] - '0');
        if (f + 1 < fmt.size() && fmt[f + 1] == 'l') ++f;
        // The conversion letter is stepped over without being compared. The kind of the argument
        // chooses the reading, so the arguments must follow the order and types of the format.
        ++f;
        if (f >= fmt.size() || arg == args.end()) return consumed = i, stored;
        // Blanks are skipped before words as well as numbers, and they count as consumed even if
        // the conversion then fails: "5  x" with "%d%d" stores one value and consumes 3 bytes.
        skipSpace(s, i);
        switch (arg->kind) {
        case ScanArg::Int:
            if (!readNumber(s, i, *static_cast<int32_t *>(arg->target))) return consumed = i, stored;
            break;
        case ScanArg::Real:
            if (!readNumber(s, i, *static_cast<double *>(arg->target))) return consumed = i, stored;
            break;
        case ScanArg::Word: {
            // "%3s" on "abcdef" gives "abc" and leaves i on the 'd'.
            const size_t start = i;
            while (i < s.size() && !isSpace(s[i]) && (width == 0 || i - start < width)) ++i;
            if (i == start) return consumed = i, stored;
            *static_cast<std::string_view *>(arg->target) = s.substr(start, i - start);
            break;
        }
        }
        ++arg;
        ++stored;
    }
    return consumed = i, stored;
}

namespace {

// The number must reach the end of the trimmed text, so " 12 " gives 12 and "12x" gives 0. A
// result of 0 does not tell a written zero from unreadable text.
template <typename T>
T wholeNumber(std::string_view text)
{
    const std::string_view t = trimmed(text);
    T v = 0;
    size_t i = 0;
    if (!readNumber(t, i, v) || i != t.size()) return 0;
    return v;
}

} // namespace

int32_t toInt(std::string_view text) { return wholeNumber<int32_t>(text); }

double toReal(std::string_view text) { return wholeNumber<double>(text); }

// The first pass counts the bytes and the second writes them through a bare pointer, so both must
// judge surrogates alike or the writing would miss the end of the buffer.
std::string toUtf8(const QString &text)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(text.utf16());
    const size_t n = size_t(text.size());
    auto isHigh = [](char16_t c) { return c >= 0xD800 && c < 0xDC00; };
    auto isLow = [](char16_t c) { return c >= 0xDC00 && c < 0xE000; };
    // Lengths by counting (a loop the compiler vectorises): every unit takes
    // one byte, those from 0x80 one more and those from 0x800 another; a
    // valid surrogate pair takes 4 bytes, not 6.
    size_t bytes = n, surrogates = 0;
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = u[i];
        bytes += size_t(c >= 0x80) + size_t(c >= 0x800);
        surrogates += size_t(c >= 0xD800 && c < 0xE000);
    }
    // A pair was counted as 3 + 3 bytes and loses 2 here. A lone surrogate keeps its 3, which is
    // what U+FFFD takes.
    if (surrogates) {
        for (size_t i = 0; i + 1 < n; ++i)
            if (isHigh(u[i]) && isLow(u[i + 1])) {
                bytes -= 2;
                ++i;
            }
    }
    std::string out(bytes, '\0');
    char *o = out.data();
    for (size_t i = 0; i < n; ++i) {
        // Runs of ASCII, eight units at a time.
        while (i + 8 <= n) {
            const char16_t *p = u + i;
            // The OR reaches 0x80 as soon as one of the eight units does, so a single test covers
            // them all.
            if ((p[0] | p[1] | p[2] | p[3] | p[4] | p[5] | p[6] | p[7]) >= 0x80) break;
            for (int k = 0; k < 8; ++k) o[k] = char(p[k]);
            o += 8;
            i += 8;
        }
        // The run above may have used up the text, so i is checked again before u[i] is read.
        if (i >= n) break;
        char32_t c = u[i];
        if (c < 0x80) {
            *o++ = char(c);
            continue;
        }
        if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (isHigh(char16_t(c)) && i + 1 < n && isLow(u[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The ++i steps over the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(u[++i]) - 0xDC00);
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

QString sharedQString(std::string_view s)
{
    // Direct-mapped: a slot holds the last text that hashed to it, so the
    // cache never grows, whatever the texts.
    constexpr size_t kMaxBytes = 15;
    // Must stay a power of two, because the slot index is taken with the mask kSlots - 1.
    constexpr size_t kSlots = 1024;
    struct Slot {
        char key[kMaxBytes];
        // Size 0 marks an unused slot, whose key is uninitialised. Empty texts return before the
        // lookup, so they cannot match one.
        uint8_t size = 0;
        QString text;
    };
    if (s.empty() || s.size() > kMaxBytes) return toQString(s);
    // Each thread has its own table, made at its first short text, so no locking is needed.
    thread_local std::unique_ptr<Slot[]> slotTable;
    if (!slotTable) slotTable.reset(new Slot[kSlots]);
    uint32_t h = 2166136261u;
    for (const char c : s) h = (h ^ uint8_t(c)) * 16777619u;
    // Folds higher bits of the hash into the low ten that the mask keeps. Texts that share a slot
    // only replace each other, as size and bytes are compared before a hit counts.
    Slot &slot = slotTable[(h ^ (h >> 15)) & (kSlots - 1)];
    if (slot.size == s.size() && std::memcmp(slot.key, s.data(), s.size()) == 0) return slot.text;
    slot.text = toQString(s);
    std::memcpy(slot.key, s.data(), s.size());
    slot.size = uint8_t(s.size());
    return slot.text;
}

QString sharedNumber(int32_t v)
{
    // The longest value, "-2147483648", has 11 characters, which fits the buffer and also the
    // cache's limit of 15.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return sharedQString(std::string_view(buf, size_t(r.ptr - buf)));
}

QString trimmedQString(std::string_view s)
{
    const std::string_view t = trimmed(s);
    // Ends in ASCII: no other white space can stand there.
    if (t.empty() || (static_cast<unsigned char>(t.front()) < 0x80 && static_cast<unsigned char>(t.back()) < 0x80))
        return sharedQString(t);
    // A non-ASCII end may be white space that the byte-wise trim does not know, such as U+3000, so
    // QString trims again. This result does not enter the cache.
    return toQString(t).trimmed();
}

bool Splitter::next(std::string_view &piece)
{
    if (m_done) return false;
    // An empty separator never matches, which makes the whole text one piece.
    const size_t at = m_sep.empty() ? std::string_view::npos : m_text.find(m_sep, m_pos);
    if (at == std::string_view::npos) {
        piece = m_text.substr(m_pos);
        m_done = true;
    } else {
        piece = m_text.substr(m_pos, at - m_pos);
        // After a separator at the very end m_pos equals the text's size, and the next call
        // returns the last, empty piece: "a,b," gives "a", "b" and "".
        m_pos = at + m_sep.size();
    }
    return true;
}

size_t splitCapped(std::string_view text, std::string_view sep, std::string_view *out, size_t cap)
{
    Splitter split(text, sep);
    std::string_view piece;
    size_t n = 0;
    // Reads one piece past cap to show that there are too many: with cap 2, "a,b,c,d" stores "a"
    // and "b" and returns 3.
    while (n <= cap && split.next(piece)) {
        if (n < cap) out[n] = piece;
        ++n;
    }
    return n;
}

std::string_view trimmed(std::string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && isSpace(s[a])) ++a;
    while (b > a && isSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::string_view trimmedRight(std::string_view s)
{
    size_t b = s.size();
    while (b > 0 && isSpace(s[b - 1])) --b;
    return s.substr(0, b);
}

std::string_view before(std::string_view s, char c)
{
    const size_t at = s.find(c);
    return at == std::string_view::npos ? s : s.substr(0, at);
}

std::string_view after(std::string_view s, char c)
{
    const size_t at = s.find(c);
    return at == std::string_view::npos ? std::string_view() : s.substr(at + 1);
}

std::string_view afterLineBreak(std::string_view s)
{
    const size_t at = s.find('\n');
    return at == std::string_view::npos ? s : s.substr(at + 1);
}

namespace {

// Bytes after the first of a UTF-8 character have the form 10xxxxxx.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

std::string_view withoutEnds(std::string_view s)
{
    if (charCount(s) < 2) return {};
    // Moves a past the whole first character and b back to the lead byte of the last one. For
    // "(é)", four bytes, a is 1 and b is 3, which leaves the two bytes of "é".
    size_t a = 1;
    while (a < s.size() && isContinuation(s[a])) ++a;
    size_t b = s.size() - 1;
    while (b > a && isContinuation(s[b])) --b;
    return s.substr(a, b - a);
}

size_t charCount(std::string_view s)
{
    size_t n = 0;
    for (char c : s)
        if (!isContinuation(c)) ++n;
    return n;
}

} // namespace ZYVAxisNet::desc
