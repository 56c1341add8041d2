#pragma once
// Decimal digits of integers written into a buffer, as std::to_chars
// writes them, two digits a step and in independent groups of eight, for
// files of many ids.
#include <cstdint>
#include <cstring>

namespace decimaltext {

// "00" "01" ... "99".
struct DigitPairs
{
    char text[200];
    constexpr DigitPairs() : text()
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = char('0' + i / 10);
            text[2 * i + 1] = char('0' + i % 10);
        }
    }
};
inline constexpr DigitPairs kDigitPairs{};

inline void twoDigits(char *p, uint32_t v)
{
    std::memcpy(p, kDigitPairs.text + 2 * v, 2);
}

// Exactly eight digits, leading zeros kept; v below 10^8.
inline void eightDigits(char *p, uint32_t v)
{
    const uint32_t high = v / 10000, low = v % 10000;
    twoDigits(p, high / 100);
    twoDigits(p + 2, high % 100);
    twoDigits(p + 4, low / 100);
    twoDigits(p + 6, low % 100);
}

// The digits of v below 10^8 without leading zeros; the end.
inline char *shortDigits(char *p, uint32_t v)
{
    int n = 1;
    for (uint32_t limit = 10; n < 8 && v >= limit; limit *= 10)
        ++n;
    char *end = p + n;
    char *q = end;
    while (v >= 100) {
        q -= 2;
        twoDigits(q, v % 100);
        v /= 100;
    }
    if (v >= 10) {
        q -= 2;
        twoDigits(q, v);
    } else {
        *--q = char('0' + v);
    }
    return end;
}

// The digits of v (at most 20); the end.
inline char *write(char *p, uint64_t v)
{
    if (v < 100000000u)
        return shortDigits(p, uint32_t(v));
    if (v < 10000000000000000u) {
        p = shortDigits(p, uint32_t(v / 100000000u));
        eightDigits(p, uint32_t(v % 100000000u));
        return p + 8;
    }
    const uint64_t low = v % 10000000000000000u;
    p = shortDigits(p, uint32_t(v / 10000000000000000u));
    eightDigits(p, uint32_t(low / 100000000u));
    eightDigits(p + 8, uint32_t(low % 100000000u));
    return p + 16;
}

// With a minus sign before a negative value (at most 20 characters).
inline char *write(char *p, int64_t v)
{
    if (v < 0) {
        *p++ = '-';
        return write(p, uint64_t(0) - uint64_t(v));
    }
    return write(p, uint64_t(v));
}

} // namespace decimaltext
