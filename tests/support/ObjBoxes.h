#pragma once
// OBJ text of axis-aligned boxes, for model-file fixtures.
#include <QByteArray>

namespace testsupport {

// One "o" object of the box between the corners, with an optional material;
// vertexBase counts the vertices written before and grows by 8.
inline QByteArray objBox(const char *name, const char *material, const float min[3], const float max[3],
                         int &vertexBase)
{
    QByteArray s = QByteArray("o ") + name + '\n';
    if (material) s += QByteArray("usemtl ") + material + '\n';
    for (int i = 0; i < 8; ++i)
        s += "v " + QByteArray::number(i & 1 ? max[0] : min[0]) + ' ' + QByteArray::number(i & 2 ? max[1] : min[1]) +
             ' ' + QByteArray::number(i & 4 ? max[2] : min[2]) + '\n';
    static const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto &q : quads) {
        s += 'f';
        for (int k : q) s += ' ' + QByteArray::number(vertexBase + k + 1);
        s += '\n';
    }
    vertexBase += 8;
    return s;
}

} // namespace testsupport
