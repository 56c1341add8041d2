#pragma once
// The QEMT package's own geometry classes as a whole: recognising them in
// an archive and turning them into mesh buffers where the geometry
// library's tessellation does not know them.
#include <vgx/CColor.h>
#include <vgx/CGeometry.h>
#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>
#include <vgx/XDbArchive.h>

#include <cstdint>
#include <vector>

// Peeks the type code: 3001, 3002 and 3003 make a CGeometryGroup, CQEMTMesh
// or CRenderGeo that reads itself; any other code gives null and reads
// nothing. Null also when the geometry's form is cut short.
vgx::CGeometry *createOwnGeometry(vgx::XDbArchive &ar);
// createOwnGeometry on an archive over the bytes (geometry version 0).
vgx::CGeometry *readOwnGeometryFromBuffer(const void *data, int64_t size);

// Appends the mesh of one of the own classes; groups and render
// geometries ask the library for each child first. Always answers false:
// callers judge by the positions added.
bool meshAndLinesOf(const vgx::CGeometry *geometry, double maxSegments, double maxAngle,
                    std::vector<vgx::CVec3f> &positions, std::vector<vgx::CVec3f> &normals,
                    std::vector<uint32_t> &triangles, std::vector<uint32_t> *lines, double offset,
                    std::vector<vgx::CVec2f> *texCoords);
// Point form: a mesh's positions go to positions and points alike.
bool meshPointsOf(const vgx::CGeometry *geometry, double maxSegments, double maxAngle,
                  std::vector<vgx::CVec3f> &positions, std::vector<vgx::CVec3f> &normals,
                  std::vector<vgx::CVec3f> &points);

namespace qemtarchive {

// The identity within 2^-51 on the diagonal, with the squares of the other
// twelve elements summing to at most 2^-102.
bool isIdentity(const vgx::CMatrix4d &m);

// A child geometry: the library's factory first, then the own classes
// from the same position. ok turns false when geometries nest too deep
// for a sound package.
vgx::CRefPtr<vgx::CGeometry> readChild(vgx::XDbArchive &ar, bool &ok);

void serializeColor(vgx::XDbArchive &ar, vgx::CColor &c);
void serialize(vgx::XDbArchive &ar, vgx::CVec3f &v);
void serialize(vgx::XDbArchive &ar, vgx::CVec2f &v);
inline void serialize(vgx::XDbArchive &ar, uint32_t &v) { ar.Serialize(v); }
inline void serialize(vgx::XDbArchive &ar, vgx::CColor &c) { serializeColor(ar, c); }

// A list: a 32-bit signed count, then the elements. Loading stops at the
// first failed read, so a damaged count allocates no more than the data
// holds; false for a failed read or a negative count.
template <typename T>
bool serializeList(vgx::XDbArchive &ar, std::vector<T> &list)
{
    int32_t n = int32_t(list.size());
    ar.Serialize(n);
    if (!ar.IsLoading()) {
        for (T &v : list)
            serialize(ar, v);
        return ar.Good();
    }
    list.clear();
    if (n < 0)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        T v{};
        serialize(ar, v);
        if (!ar.Good())
            return false;
        list.push_back(v);
    }
    return ar.Good();
}

} // namespace qemtarchive
