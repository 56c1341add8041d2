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
#include <cstring>
#include <pthread.h>
#include <sys/random.h>

namespace GlobalUtils {

namespace {

// Random bytes from the kernel, drawn in blocks: one system call serves
// many GUIDs. Each thread has its own block; a forked child drops its copy
// so that it never repeats its parent's GUIDs.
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
        size_t got = 0;
        while (got < sizeof p.bytes) {
            const ssize_t r = getrandom(p.bytes + got, sizeof p.bytes - got, 0);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            got += size_t(r);
        }
        p.left = sizeof p.bytes;
    }
    unsigned char *from = p.bytes + sizeof p.bytes - p.left;
    std::memcpy(out, from, n);
    std::memset(from, 0, n);
    p.left -= n;
    return true;
}

// Two upper-case hexadecimal digits per byte value.
struct HexPairs
{
    char pairs[512];
};

constexpr HexPairs makeHexPairs()
{
    HexPairs h{};
    const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) {
        h.pairs[2 * i] = digits[i >> 4];
        h.pairs[2 * i + 1] = digits[i & 0x0F];
    }
    return h;
}

constexpr HexPairs kHexPairs = makeHexPairs();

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
    b[6] = (b[6] & 0x0F) | 0x40; // version 4
    b[8] = (b[8] & 0x3F) | 0x80; // variant 1
    for (size_t i = 0; i < sizeof b; ++i)
        std::memcpy(buffer + 2 * i, kHexPairs.pairs + 2 * b[i], 2);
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
