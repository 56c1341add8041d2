/*
 * Writes and reads a small descriptor file: a product number and three optional texts, kept as one
 * object in Qt's binary JSON. Writing leaves the encoding to QJsonDocument, while reading walks
 * the header, the offset table and the entries itself. The u32 and u16 helpers check each position
 * against the bytes read, and text and scalar also against the end of the root object. An entry
 * that cannot be decoded is left out, and readK3pDescriptor then falls back to a default for it.
 */
#include "K3pDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtDebug>
#include <QtEndian>

#include <cstring>

namespace {

// Reads the top-level texts and numbers of a binary JSON object. Qt's own
// reader trusts the sizes in the header (a root size near 4 GiB wraps its
// bounds check), so the descriptor is walked here with every offset checked
// against the bytes read. Nested arrays and objects are passed over.
class BinaryJsonObjectReader
{
public:
    explicit BinaryJsonObjectReader(const QByteArray &bytes) : m_bytes(bytes) {}

    QJsonObject read() const
    {
        QJsonObject object;
        const qint64 rootAt = 8; // "qbjs", version 1
        quint32 tag = 0, version = 0, rootSize = 0, lengthBits = 0, tableOffset = 0;
        // The tag is the four letters read as a little-endian number, so "q" (0x71) is its lowest
        // byte.
        if (!u32(0, tag) || !u32(4, version) || tag != 0x736a6271u || version != 1)
            return object;
        if (!u32(rootAt, rootSize) || !u32(rootAt + 4, lengthBits) || !u32(rootAt + 8, tableOffset))
            return object;
        const qint64 end = rootAt + qint64(rootSize);
        // Bit 0 tells an object from an array and the other bits count the entries: 9 is an object
        // with 4 entries.
        const bool isObject = lengthBits & 1u;
        const qint64 length = lengthBits >> 1;
        if (!isObject || end > m_bytes.size() || rootSize < 12)
            return object;
        // The table has four bytes per entry and must lie within the root, behind its 12-byte
        // header. This also bounds the loop below and lets its first u32 go unchecked.
        if (tableOffset < 12 || qint64(tableOffset) + length * 4 > qint64(rootSize))
            return object;
        for (qint64 i = 0; i < length; ++i) {
            quint32 entryOffset = 0;
            u32(rootAt + tableOffset + 4 * i, entryOffset);
            const qint64 entryAt = rootAt + qint64(entryOffset);
            quint32 value = 0;
            // A bad entry is skipped on its own; the ones after it are still read.
            if (entryOffset < 12 || entryAt + 4 > end || !u32(entryAt, value))
                continue;
            QString key;
            // The key's text follows the entry's value word, whose bit 4 says whether the key is
            // Latin-1.
            if (!text(entryAt + 4, (value >> 4) & 1u, end, key))
                continue;
            QJsonValue v;
            if (scalar(value, rootAt, end, v))
                object.insert(key, v);
        }
        return object;
    }

private:
    bool u32(qint64 at, quint32 &out) const
    {
        if (at < 0 || at + 4 > m_bytes.size())
            return false;
        out = qFromLittleEndian<quint32>(m_bytes.constData() + at);
        return true;
    }

    bool u16(qint64 at, quint16 &out) const
    {
        if (at < 0 || at + 2 > m_bytes.size())
            return false;
        out = qFromLittleEndian<quint16>(m_bytes.constData() + at);
        return true;
    }

    // A Latin-1 text (16-bit length) or a UTF-16 text (32-bit length in units).
    bool text(qint64 at, bool latin1, qint64 end, QString &out) const
    {
        if (latin1) {
            quint16 n = 0;
            if (at + 2 > end || !u16(at, n) || at + 2 + n > end)
                return false;
            out = QString::fromLatin1(m_bytes.constData() + at + 2, n);
            return true;
        }
        quint32 n = 0;
        // Checked before the resize, so a large length cannot reserve room for text the file does
        // not hold.
        if (at + 4 > end || !u32(at, n) || at + 4 + 2 * qint64(n) > end)
            return false;
        out.resize(int(n));
        for (quint32 k = 0; k < n; ++k) {
            quint16 unit = 0;
            u16(at + 4 + 2 * qint64(k), unit);
            out[int(k)] = QChar(unit);
        }
        return true;
    }

    bool scalar(quint32 value, qint64 base, qint64 end, QJsonValue &out) const
    {
        // The word holds the type in bits 0 to 2, a flag in bit 3, the key's encoding in bit 4 and
        // the payload above. So 58 is type 2 with the flag set, a Latin-1 key and payload 1: the
        // number 1, stored in the word itself.
        const quint32 type = value & 7u;
        const bool inlineValue = (value >> 3) & 1u;
        const quint32 payload = value >> 5;
        switch (type) {
        case 0:
            out = QJsonValue(QJsonValue::Null);
            return true;
        case 1:
            out = QJsonValue(payload != 0);
            return true;
        case 2:
            // Shifting up by 5 and back down carries the payload's top bit into the sign:
            // 0x7FFFFFF becomes -1.
            if (inlineValue) {
                // 27-bit signed integer
                const qint32 i = qint32(payload << 5) >> 5;
                out = QJsonValue(double(i));
                return true;
            } else {
                const qint64 at = base + payload;
                // Here the payload is an offset from the root's start; below 12 it would point
                // into the root's header.
                if (payload < 12 || at + 8 > end)
                    return false;
                quint64 bits = qFromLittleEndian<quint64>(m_bytes.constData() + at);
                double d = 0;
                std::memcpy(&d, &bits, sizeof d);
                out = QJsonValue(d);
                return true;
            }
        case 3: {
            QString s;
            // For a text the flag does not mean an inline value but a Latin-1 text.
            if (payload < 12 || !text(base + payload, inlineValue, end, s))
                return false;
            out = QJsonValue(s);
            return true;
        }
        default:
            // Arrays and objects end here as well, so their keys do not appear in the result.
            return false;
        }
    }

    // Kept by reference: the bytes must outlive the reader.
    const QByteArray &m_bytes;
};

} // namespace

bool writeK3pDescriptor(const QString &path, const K3pDescriptor &descriptor)
{
    QJsonObject object;
    object.insert(QStringLiteral("Product"), descriptor.product);
    // Empty texts are not written; a missing key reads back as an empty text.
    if (!descriptor.projectName.isEmpty())
        object.insert(QStringLiteral("ProjectName"), descriptor.projectName);
    if (!descriptor.projectId.isEmpty())
        object.insert(QStringLiteral("ProjectID"), descriptor.projectId);
    if (!descriptor.userId.isEmpty())
        object.insert(QStringLiteral("UserID"), descriptor.userId);

    // QSaveFile replaces the target only on commit, so a failed write leaves the former file in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Couldn't open save file.");
        return false;
    }
    const QByteArray bytes = QJsonDocument(object).toBinaryData();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning("Couldn't open save file.");
        return false;
    }
    return true;
}

// False means only that the file is missing, empty or cannot be opened. Contents that do not
// decode still give true, with product 1 and empty texts.
bool readK3pDescriptor(const QString &path, K3pDescriptor &descriptor)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0) {
        qWarning("k3p file is not exists or empty.");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Couldn't open save file.");
        return false;
    }
    const QByteArray bytes = file.readAll();
    const QJsonObject object = BinaryJsonObjectReader(bytes).read();
    const QJsonValue product = object.value(QStringLiteral("Product"));
    descriptor.product = product.isDouble() ? product.toInt() : 1;
    descriptor.projectName = object.value(QStringLiteral("ProjectName")).toString();
    descriptor.projectId = object.value(QStringLiteral("ProjectID")).toString();
    descriptor.userId = object.value(QStringLiteral("UserID")).toString();
    return true;
}
