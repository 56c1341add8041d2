/*
 * Builds a whole zip archive in memory, in one pass over the entries. For each entry, make writes
 * a local header, name and data to the output and a matching record to a separate directory
 * buffer, which is appended at the end and followed by the closing record. The put helpers write
 * the little-endian numbers the format uses, and crc32 supplies the checksum both headers repeat.
 * Entry count and name lengths must fit in 16 bits, sizes and offsets in 32.
 */
#pragma once
// Writes a zip archive of uncompressed entries exactly as named, so that
// tests can build archives a packer would refuse to make ("../x", "/x").
#include <QByteArray>
#include <QList>
#include <QPair>

#include <array>

namespace storedzip {

// Table-driven CRC-32 with the reflected polynomial, as zip readers compute it. Empty content
// gives 0, because the initial and final inversions cancel out.
inline quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    // The quint8 cast matters where char is signed: byte 0x80 would otherwise be sign-extended
    // before the XOR.
    for (char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline void put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// Low half first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" signature.
inline void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Entries: name (a trailing "/" makes a folder) and content.
inline QByteArray make(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    QByteArray out;
    QByteArray directory;
    for (const auto &entry : entries) {
        // Taken before the local header is written, since the directory record must point at the
        // start of that header.
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32(entry.second);
        const quint32 size = quint32(entry.second.size());
        put32(out, 0x04034b50);
        put16(out, 20); // version needed
        put16(out, 0);  // flags
        put16(out, 0);  // stored
        put16(out, 0);  // time
        put16(out, 0x21); // date 1980-01-01
        put32(out, crc);
        // Compressed and uncompressed size are equal because the data is stored as it is.
        put32(out, size);
        put32(out, size);
        put16(out, quint32(entry.first.size()));
        put16(out, 0);
        out += entry.first;
        out += entry.second;

        put32(directory, 0x02014b50);
        put16(directory, 0x031E); // made by unix
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, quint32(entry.first.size()));
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        const bool folder = entry.first.endsWith('/');
        // The upper 16 bits hold the Unix mode, in octal: 040755 for a folder, 0100644 for a
        // regular file.
        put32(directory, (folder ? 040755u : 0100644u) << 16);
        put32(directory, offset);
        directory += entry.first;
    }
    // Read before the directory is appended; afterwards it would give the directory's end.
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

} // namespace storedzip
