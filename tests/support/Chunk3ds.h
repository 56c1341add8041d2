/*
 * Builds a tree of chunks in memory and turns it into bytes in one go. The helpers le, le16 and
 * cstr encode raw payloads, material3ds and box3ds wrap them into chunks, and file3ds puts those
 * under the root and serializes the whole tree. Lengths are worked out during that last step, so a
 * test may add or change chunks freely before it.
 */
#pragma once
// Writes small 3D Studio (".3ds") files for tests: a chunk is an id, its
// own data and its children; bytes() gives the little-endian file form
// with each chunk's length (header included).
#include <QByteArray>
#include <QColor>
#include <QDataStream>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testsupport {

struct Chunk
{
    uint16_t id;
    QByteArray data;
    std::vector<Chunk> children;

    QByteArray bytes() const
    {
        QByteArray body = data;
        for (const Chunk &c : children)
            body += c.bytes();
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s.setByteOrder(QDataStream::LittleEndian);
        // The header takes 6 bytes: 2 for the id and 4 for the length. An empty chunk thus writes
        // 6, and one with 4 data bytes writes 10.
        s << id << quint32(body.size() + 6);
        return out + body;
    }
};

inline QByteArray le(std::initializer_list<float> values)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // QDataStream writes a float as an 8-byte double by default; this makes it 4 bytes.
    s.setFloatingPointPrecision(QDataStream::SinglePrecision);
    for (float v : values)
        s << v;
    return out;
}

inline QByteArray le16(std::initializer_list<int> values)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    for (int v : values)
        s << quint16(v);
    return out;
}

inline QByteArray cstr(const char *text)
{
    return QByteArray(text) + '\0';
}

inline Chunk material3ds(const char *name, QColor c, const char *textureFile = nullptr)
{
    QByteArray rgb;
    rgb.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
    Chunk m{0xAFFF, {}, {{0xA000, cstr(name), {}}, {0xA020, {}, {{0x0011, rgb, {}}}}}};
    if (textureFile)
        m.children.push_back({0xA200, {}, {{0xA300, cstr(textureFile), {}}}});
    return m;
}

// An axis-aligned box from lo to hi with one material.
inline Chunk box3ds(const char *name, const char *material, float x0, float y0, float z0, float x1,
                    float y1, float z1, int badIndex = -1)
{
    QByteArray vertices = le16({8});
    // The bits of i pick the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is (x1, y0,
    // z1).
    for (int i = 0; i < 8; ++i)
        vertices += le({i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0});
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    QByteArray faces = le16({12});
    for (int q = 0; q < 6; ++q) {
        const int *v = quads[q];
        // Splits the quad along its first diagonal, with a 0 after the three corners: {0, 2, 3, 1}
        // gives triangles 0 2 3 and 0 3 1.
        faces += le16({v[0], v[1], v[2], 0, v[0], v[2], v[3], 0});
    }
    // Offset 2 skips the face count, so the first corner of the first face is replaced. An index
    // of 8 or more points past the eight vertices.
    if (badIndex >= 0)
        faces.replace(2, 2, le16({badIndex}));
    QByteArray assignment = cstr(material) + le16({12});
    for (int f = 0; f < 12; ++f)
        assignment += le16({f});
    const QByteArray identity = le({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    Chunk mesh{0x4100,
               {},
               {{0x4110, vertices, {}},
                {0x4120, faces, {{0x4130, assignment, {}}}},
                {0x4160, identity, {}}}};
    return {0x4000, cstr(name), {mesh}};
}

// A whole file: version, then the editor chunk with its mesh version
// followed by the given content.
inline QByteArray file3ds(std::vector<Chunk> editorContent)
{
    editorContent.insert(editorContent.begin(), Chunk{0x3D3E, QByteArray::fromHex("03000000"), {}});
    Chunk editor{0x3D3D, {}, editorContent};
    Chunk main{0x4D4D, {}, {{0x0002, QByteArray::fromHex("03000000"), {}}, editor}};
    return main.bytes();
}

} // namespace testsupport
