#include "IdHelpers.h"

#include "CityHash.h"
#include "CommonServices.h"
#include "WideTextHelpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUuid>
#include <QVTRecord.h>
#include <QVTTable.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <pthread.h>
#include <sys/random.h>

namespace GlobalUtils {

namespace {

// Fills the bytes from the kernel's source; false when it fails.
bool fillRandom(unsigned char *out, size_t n)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = getrandom(out + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += size_t(r);
    }
    return true;
}

// Random bytes from the kernel, drawn in blocks: one draw serves many
// GUIDs. Each thread has its own block; a forked child drops its copy so
// that it never repeats its parent's GUIDs.
struct RandomPool
{
    unsigned char bytes[4096];
    size_t left = 0;
};

thread_local RandomPool t_pool;

void forgetPool()
{
    std::memset(t_pool.bytes, 0, sizeof t_pool.bytes);
    t_pool.left = 0;
}

bool randomBytes(unsigned char *out, size_t n)
{
    static const bool hooked = pthread_atfork(nullptr, nullptr, forgetPool) == 0;
    if (!hooked)
        return false;
    RandomPool &p = t_pool;
    if (p.left < n) {
        if (!fillRandom(p.bytes, sizeof p.bytes))
            return false;
        p.left = sizeof p.bytes;
    }
    unsigned char *from = p.bytes + sizeof p.bytes - p.left;
    std::memcpy(out, from, n);
    std::memset(from, 0, n);
    p.left -= n;
    return true;
}

// The 16 bytes as 32 upper-case hexadecimal digits.
#if defined(__SSE2__)
void hexDigits(__m128i v, char *out)
{
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low4);
    const __m128i low = _mm_and_si128(v, low4);
    // n + '0', and 'A' - '9' - 1 more above 9.
    const auto digits = [](__m128i n) {
        const __m128i above9 = _mm_cmpgt_epi8(n, _mm_set1_epi8(9));
        return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')), _mm_and_si128(above9, _mm_set1_epi8('A' - '9' - 1)));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), digits(_mm_unpacklo_epi8(high, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), digits(_mm_unpackhi_epi8(high, low)));
}

void hexDigits(const unsigned char *bytes, char *out)
{
    hexDigits(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes)), out);
}
#else
void hexDigits(const unsigned char *bytes, char *out)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
}
#endif

// The text of a new random (version 4) GUID in a 64-byte buffer: its 16
// bytes as 32 upper-case hexadecimal digits. Its length, or -1.
int guidText(char *buffer)
{
    unsigned char b[16];
    if (!randomBytes(b, sizeof b)) {
        const QUuid g = QUuid::createUuid();
        return formatNarrowText(buffer, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3,
                                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
                                g.data4[7]);
    }
#if defined(__SSE2__)
    // Version 4 (byte 6) and variant 1 (byte 8) set in the register: byte
    // stores into the block would stall its 16-byte load.
    const __m128i keep = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 0x0F, -1, 0x3F, -1, -1, -1, -1, -1, -1, -1);
    const __m128i set = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0x40, 0, char(0x80), 0, 0, 0, 0, 0, 0, 0);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
    hexDigits(_mm_or_si128(_mm_and_si128(v, keep), set), buffer);
#else
    b[6] = (b[6] & 0x0F) | 0x40; // version 4
    b[8] = (b[8] & 0x3F) | 0x80; // variant 1
    hexDigits(b, buffer);
#endif
    buffer[32] = '\0';
    return 32;
}

} // namespace

QString newGuidText()
{
    char buffer[kNarrowTextBuffer];
    const int n = guidText(buffer);
    return n < 0 ? QString() : QString::fromLatin1(buffer, n);
}

quint64 newId64()
{
    char buffer[kNarrowTextBuffer];
    const int n = guidText(buffer);
    return cityHash64(buffer, n < 0 ? 0 : size_t(n));
}

quint64 guidId64(const unsigned char *bytes)
{
    char text[32];
    hexDigits(bytes, text);
    return cityHash64(text, sizeof text);
}

quint32 newId32()
{
    char buffer[kNarrowTextBuffer];
    const int n = guidText(buffer);
    return cityHash32(buffer, n < 0 ? 0 : size_t(n));
}

quint64 hashText64(const char *bytes, size_t length)
{
    return cityHash64(bytes ? bytes : "", bytes ? length : 0);
}

QString fileMd5Hex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash md5(QCryptographicHash::Md5);
    // Large blocks: model files run to hundreds of megabytes.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        md5.addData(block.constData(), int(n));
    }
    return QString::fromLatin1(md5.result().toHex());
}

void matterTrackDetailQrKey(quint64 detailId, QString &key)
{
    const QVTTable table = CommonServices::table(QStringLiteral("matter_track_detail"));
    const QVTRecord record = table.isNull() ? QVTRecord() : table.findByID64(detailId);
    const quint64 trackId = record.isNull() ? 0 : record.asUInt64(QStringLiteral("matter_track_id"));
    key = QStringLiteral("%1;%2").arg(trackId).arg(detailId);
}

} // namespace GlobalUtils
