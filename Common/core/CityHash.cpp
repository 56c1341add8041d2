/*
 * Computes the 64-bit and 32-bit CityHash of a run of bytes. The two public functions choose a
 * routine by length: short input goes to a helper for its range, longer input seeds the state from
 * its last bytes and then loops over blocks of 64 or 20 bytes from the front. Loads placed from
 * both ends may overlap, which covers odd lengths without padding. No state outlives a call, so
 * the result depends on the bytes and the length alone, and a changed constant, rotation or mixing
 * order gives different ids for the same text.
 */
#include "CityHash.h"

#include <cstring>
#include <utility>

namespace GlobalUtils {

namespace {

using u64 = uint64_t;
using u32 = uint32_t;
using Pair = std::pair<u64, u64>;

const u64 k0 = 0xc3a5c85c97cb3127ULL;
const u64 k1 = 0xb492b66fbe98f273ULL;
const u64 k2 = 0x9ae16a3b2f90404fULL;
const u32 c1 = 0xcc9e2d51;
const u32 c2 = 0x1b873593;

// Little-endian loads, as the hash is defined.
u64 fetch64(const char *p)
{
    // memcpy takes any address; reading through a cast pointer would break the alignment and
    // aliasing rules.
    u64 r;
    std::memcpy(&r, p, sizeof r);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    r = __builtin_bswap64(r);
#endif
    return r;
}

u32 fetch32(const char *p)
{
    u32 r;
    std::memcpy(&r, p, sizeof r);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    r = __builtin_bswap32(r);
#endif
    return r;
}

u32 bswap32(u32 x)
{
    return __builtin_bswap32(x);
}

u64 bswap64(u64 x)
{
    return __builtin_bswap64(x);
}

u32 fmix(u32 h)
{
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

u32 rotate32(u32 v, int shift)
{
    // Shifting a 32-bit value by 32 is undefined, so a zero rotation has to return early.
    return shift == 0 ? v : ((v >> shift) | (v << (32 - shift)));
}

// Mixes one word a into the running hash h. Nested calls run from the inside out, so the order of
// the words matters.
u32 mur(u32 a, u32 h)
{
    a *= c1;
    a = rotate32(a, 17);
    a *= c2;
    h ^= a;
    h = rotate32(h, 19);
    return h * 5 + 0xe6546b64;
}

// Six four-byte loads cover the whole range: at 24 bytes they start at 8, 4, 16, 12, 0 and 20 and
// do not overlap, at 13 bytes at 2, 4, 5, 6, 0 and 9.
u32 hash32Len13to24(const char *s, size_t len)
{
    const u32 a = fetch32(s - 4 + (len >> 1));
    const u32 b = fetch32(s + 4);
    const u32 c = fetch32(s + len - 8);
    const u32 d = fetch32(s + (len >> 1));
    const u32 e = fetch32(s);
    const u32 f = fetch32(s + len - 4);
    const u32 h = u32(len);
    return fmix(mur(f, mur(e, mur(d, mur(c, mur(b, mur(a, h)))))));
}

u32 hash32Len0to4(const char *s, size_t len)
{
    u32 b = 0;
    u32 c = 9;
    for (size_t i = 0; i < len; ++i) {
        // The sign is extended on every platform, whether plain char is signed or not: byte 0xFF
        // adds 0xFFFFFFFF, not 255.
        const signed char v = static_cast<signed char>(s[i]);
        b = b * c1 + u32(v);
        c ^= b;
    }
    return fmix(mur(b, mur(u32(len), c)));
}

u32 hash32Len5to12(const char *s, size_t len)
{
    u32 a = u32(len), b = u32(len) * 5, c = 9, d = b;
    a += fetch32(s);
    b += fetch32(s + len - 4);
    // The middle load starts at 0 for 5 to 7 bytes and at 4 for 8 to 12, so it stays inside the
    // input: length 7 gives 3 & 4 = 0, length 12 gives 6 & 4 = 4.
    c += fetch32(s + ((len >> 1) & 4));
    return fmix(mur(c, mur(b, mur(a, d))));
}

u64 rotate(u64 v, int shift)
{
    return shift == 0 ? v : ((v >> shift) | (v << (64 - shift)));
}

u64 shiftMix(u64 v)
{
    return v ^ (v >> 47);
}

// Folds two words into one. Callers with short input pass a multiplier made from the length; the
// two-argument form uses a fixed one.
u64 hashLen16(u64 u, u64 v, u64 mul)
{
    u64 a = (u ^ v) * mul;
    a ^= (a >> 47);
    u64 b = (v ^ a) * mul;
    b ^= (b >> 47);
    b *= mul;
    return b;
}

u64 hashLen16(u64 u, u64 v)
{
    return hashLen16(u, v, 0x9ddfea08eb382d69ULL);
}

u64 hashLen0to16(const char *s, size_t len)
{
    if (len >= 8) {
        // The length enters through the multiplier. k2 is odd and twice the length is even, so the
        // multiplier stays odd and the product loses no bits of the other factor.
        const u64 mul = k2 + len * 2;
        const u64 a = fetch64(s) + k2;
        const u64 b = fetch64(s + len - 8);
        const u64 c = rotate(b, 37) * mul + a;
        const u64 d = (rotate(a, 25) + b) * mul;
        return hashLen16(c, d, mul);
    }
    if (len >= 4) {
        const u64 mul = k2 + len * 2;
        const u64 a = fetch32(s);
        return hashLen16(len + (a << 3), fetch32(s + len - 4), mul);
    }
    // One to three bytes: first, middle and last cover them all, with repeats when there are fewer
    // than three. Length 2 reads offsets 0, 1 and 1.
    if (len > 0) {
        const unsigned char a = static_cast<unsigned char>(s[0]);
        const unsigned char b = static_cast<unsigned char>(s[len >> 1]);
        const unsigned char c = static_cast<unsigned char>(s[len - 1]);
        const u32 y = u32(a) + (u32(b) << 8);
        const u32 z = u32(len) + (u32(c) << 2);
        return shiftMix(y * k2 ^ z * k0) * k2;
    }
    // Empty input gives this constant and s is not read.
    return k2;
}

// Four eight-byte loads, two from each end: at 17 bytes they start at 0, 8, 9 and 1, at 32 bytes
// at 0, 8, 24 and 16.
u64 hashLen17to32(const char *s, size_t len)
{
    const u64 mul = k2 + len * 2;
    const u64 a = fetch64(s) * k1;
    const u64 b = fetch64(s + 8);
    const u64 c = fetch64(s + len - 8) * mul;
    const u64 d = fetch64(s + len - 16) * k2;
    return hashLen16(rotate(a + b, 43) + rotate(c, 30) + d, a + rotate(b + k2, 18) + c, mul);
}

// A cheap mix of 32 bytes and two seeds. It is not a finished hash: cityHash64 stirs the pair
// further and folds it with hashLen16.
Pair weakHashLen32WithSeeds(u64 w, u64 x, u64 y, u64 z, u64 a, u64 b)
{
    a += w;
    b = rotate(b + a + z, 21);
    const u64 c = a;
    a += x;
    a += y;
    b += rotate(a, 44);
    return Pair(a + z, b + c);
}

Pair weakHashLen32WithSeeds(const char *s, u64 a, u64 b)
{
    return weakHashLen32WithSeeds(fetch64(s), fetch64(s + 8), fetch64(s + 16), fetch64(s + 24), a, b);
}

// Reads the first and the last 32 bytes, which overlap below 64: at 33 bytes the second half
// starts at offset 1.
u64 hashLen33to64(const char *s, size_t len)
{
    const u64 mul = k2 + len * 2;
    u64 a = fetch64(s) * k2;
    u64 b = fetch64(s + 8);
    const u64 c = fetch64(s + len - 24);
    const u64 d = fetch64(s + len - 32);
    const u64 e = fetch64(s + 16) * k2;
    const u64 f = fetch64(s + 24) * 9;
    const u64 g = fetch64(s + len - 8);
    const u64 h = fetch64(s + len - 16) * mul;
    const u64 u = rotate(a + g, 43) + (rotate(b, 30) + c) * 9;
    const u64 v = ((a + g) ^ d) + f + 1;
    const u64 w = bswap64((u + v) * mul) + h;
    const u64 x = rotate(e + f, 42) + c;
    const u64 y = (bswap64((v + w) * mul) + g) * mul;
    const u64 z = e + f + c;
    a = bswap64((x + z) * mul + y) + b;
    b = shiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}

} // namespace

uint64_t cityHash64(const char *s, size_t len)
{
    if (len <= 32)
        return len <= 16 ? hashLen0to16(s, len) : hashLen17to32(s, len);
    if (len <= 64)
        return hashLen33to64(s, len);

    // The state of 56 bytes (x, y, z, v, w) is seeded from the last 64 bytes, so the loop can
    // leave out an incomplete final block.
    u64 x = fetch64(s + len - 40);
    u64 y = fetch64(s + len - 16) + fetch64(s + len - 56);
    u64 z = hashLen16(fetch64(s + len - 48) + len, fetch64(s + len - 24));
    Pair v = weakHashLen32WithSeeds(s + len - 64, len, z);
    Pair w = weakHashLen32WithSeeds(s + len - 32, y + k1, x);
    x = x * k1 + fetch64(s);

    // Rounds down to whole blocks, keeping at least one. Length 130 gives 128, two rounds; length
    // 128 gives 64, one round, as the seeds already hold the last 64 bytes.
    len = (len - 1) & ~static_cast<size_t>(63);
    do {
        x = rotate(x + y + v.first + fetch64(s + 8), 37) * k1;
        y = rotate(y + v.second + fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y += v.first + fetch64(s + 40);
        z = rotate(z + w.first, 33) * k1;
        v = weakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = weakHashLen32WithSeeds(s + 32, z + w.second, y + fetch64(s + 16));
        std::swap(z, x);
        s += 64;
        len -= 64;
    } while (len != 0);
    return hashLen16(hashLen16(v.first, w.first) + shiftMix(y) * k1 + z, hashLen16(v.second, w.second) + x);
}

uint32_t cityHash32(const char *s, size_t len)
{
    if (len <= 24)
        return len <= 12 ? (len <= 4 ? hash32Len0to4(s, len) : hash32Len5to12(s, len)) : hash32Len13to24(s, len);

    u32 h = u32(len), g = c1 * u32(len), f = g;
    const u32 a0 = rotate32(fetch32(s + len - 4) * c1, 17) * c2;
    const u32 a1 = rotate32(fetch32(s + len - 8) * c1, 17) * c2;
    const u32 a2 = rotate32(fetch32(s + len - 16) * c1, 17) * c2;
    const u32 a3 = rotate32(fetch32(s + len - 12) * c1, 17) * c2;
    const u32 a4 = rotate32(fetch32(s + len - 20) * c1, 17) * c2;
    h ^= a0;
    h = rotate32(h, 19);
    h = h * 5 + 0xe6546b64;
    h ^= a2;
    h = rotate32(h, 19);
    h = h * 5 + 0xe6546b64;
    g ^= a1;
    g = rotate32(g, 19);
    g = g * 5 + 0xe6546b64;
    g ^= a3;
    g = rotate32(g, 19);
    g = g * 5 + 0xe6546b64;
    f += a4;
    f = rotate32(f, 19);
    f = f * 5 + 0xe6546b64;
    // At least one round, since len is above 24 here. Length 40 gives 1 and length 41 gives 2; the
    // bytes after the last round are among the 20 already mixed in above.
    size_t iters = (len - 1) / 20;
    do {
        const u32 b0 = rotate32(fetch32(s) * c1, 17) * c2;
        const u32 b1 = fetch32(s + 4);
        const u32 b2 = rotate32(fetch32(s + 8) * c1, 17) * c2;
        const u32 b3 = rotate32(fetch32(s + 12) * c1, 17) * c2;
        const u32 b4 = fetch32(s + 16);
        h ^= b0;
        h = rotate32(h, 18);
        h = h * 5 + 0xe6546b64;
        f += b1;
        f = rotate32(f, 19);
        f = f * c1;
        g += b2;
        g = rotate32(g, 18);
        g = g * 5 + 0xe6546b64;
        h ^= b3 + b1;
        h = rotate32(h, 19);
        h = h * 5 + 0xe6546b64;
        g ^= b4;
        g = bswap32(g) * 5;
        h += b4 * 5;
        h = bswap32(h);
        f += b0;
        // permute (f, h, g) -> (h, g, f)
        std::swap(f, h);
        std::swap(f, g);
        // The swaps above move each of the three values into another role, so the next block
        // treats it differently.
        s += 20;
    } while (--iters != 0);
    // g and f are scrambled once more before they are folded into h, which alone is returned.
    g = rotate32(g, 11) * c1;
    g = rotate32(g, 17) * c1;
    f = rotate32(f, 11) * c1;
    f = rotate32(f, 17) * c1;
    h = rotate32(h + g, 19);
    h = h * 5 + 0xe6546b64;
    h = rotate32(h, 17) * c1;
    h = rotate32(h + f, 19);
    h = h * 5 + 0xe6546b64;
    h = rotate32(h, 17) * c1;
    return h;
}

} // namespace GlobalUtils
