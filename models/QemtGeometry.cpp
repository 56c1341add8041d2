/*
 * Reads the package's own geometry classes from an archive and flattens them into mesh or point
 * buffers. Reading peeks a type code, creates the matching class and lets it load itself, while
 * readChild tries the library's factory before these classes. Flattening is mutually recursive:
 * groups and render geometries pass each child to a helper, which asks the library first and comes
 * back to meshAndLinesOf or meshPointsOf when the library declines. Results are appended to the
 * caller's vectors, so one call can gather a whole tree.
 */
#include "QemtGeometry.h"

#include "CGeometryGroup.h"
#include "CQEMTMesh.h"
#include "CRenderGeo.h"

#include <vgx/CMeshParameter.h>
#include <vgx/XMemStream.h>

#include <cmath>

vgx::CGeometry *createOwnGeometry(vgx::XDbArchive &ar)
{
    // The code is only peeked at: the position is restored because the object's Serialize starts
    // reading at the code itself.
    const int64_t pos = ar.Tell();
    const int32_t code = ar.ReadInt32();
    ar.Seek(pos);
    if (!ar.Good())
        return nullptr;
    vgx::CGeometry *g = nullptr;
    switch (code) {
    case CGeometryGroup::kTypeCode:
        g = new CGeometryGroup;
        break;
    case CQEMTMesh::kTypeCode:
        g = new CQEMTMesh;
        break;
    case CRenderGeo::kTypeCode:
        g = new CRenderGeo;
        break;
    default:
        return nullptr;
    }
    // The reference held during Serialize keeps temporary references taken while reading from
    // deleting the object. On failure Unref drops it and frees the object; on success
    // UnrefNoDelete takes the count back without freeing, so the caller's first reference becomes
    // the owner.
    g->Ref();
    if (!g->Serialize(ar, 0)) {
        g->Unref();
        return nullptr;
    }
    g->UnrefNoDelete();
    return g;
}

vgx::CGeometry *readOwnGeometryFromBuffer(const void *data, int64_t size)
{
    vgx::XMemStream stream(data, size, -1);
    vgx::XDbArchiveImpl ar(&stream, true);
    ar.SetGeometryVersion(0);
    return createOwnGeometry(ar);
}

namespace {

// The library's mesh of a child, else the own classes' mesh.
void childMesh(const vgx::CGeometry *child, double maxSegments, double maxAngle, std::vector<vgx::CVec3f> &positions,
               std::vector<vgx::CVec3f> &normals, std::vector<uint32_t> &triangles, std::vector<uint32_t> *lines,
               double offset, std::vector<vgx::CVec2f> *texCoords)
{
    if (!child)
        return;
    // The library call needs real vectors, so throwaway ones stand in when the caller passed null
    // for lines or texture coordinates.
    std::vector<uint32_t> noLines;
    std::vector<vgx::CVec2f> noCoords;
    if (vgx::CMeshParameter(maxSegments, maxAngle, 0)
            .GetMeshAndLines(child, positions, normals, triangles, lines ? *lines : noLines, offset,
                             texCoords ? *texCoords : noCoords))
        return;
    meshAndLinesOf(child, maxSegments, maxAngle, positions, normals, triangles, lines, offset, texCoords);
}

void childPoints(const vgx::CGeometry *child, double maxSegments, double maxAngle,
                 std::vector<vgx::CVec3f> &positions, std::vector<vgx::CVec3f> &normals,
                 std::vector<vgx::CVec3f> &points)
{
    if (!child)
        return;
    // True from the library means the child is done; otherwise the own classes add its points.
    if (!vgx::CMeshParameter(maxSegments, maxAngle, 0).GetMeshAndLines(child, positions, normals, points))
        meshPointsOf(child, maxSegments, maxAngle, positions, normals, points);
}

} // namespace

bool meshAndLinesOf(const vgx::CGeometry *geometry, double maxSegments, double maxAngle,
                    std::vector<vgx::CVec3f> &positions, std::vector<vgx::CVec3f> &normals,
                    std::vector<uint32_t> &triangles, std::vector<uint32_t> *lines, double offset,
                    std::vector<vgx::CVec2f> *texCoords)
{
    if (!geometry)
        return false;
    if (auto *group = dynamic_cast<const CGeometryGroup *>(geometry)) {
        for (int i = 0; i < group->count(); ++i)
            childMesh(group->at(i), maxSegments, maxAngle, positions, normals, triangles, lines, offset, texCoords);
    } else if (auto *mesh = dynamic_cast<const CQEMTMesh *>(geometry)) {
        // A mesh already holds its triangles, so the segment and angle limits and the offset play
        // no part here.
        mesh->getMeshAndLines(positions, normals, triangles, lines, texCoords);
    } else if (auto *render = dynamic_cast<const CRenderGeo *>(geometry)) {
        childMesh(render->child(), maxSegments, maxAngle, positions, normals, triangles, lines, offset, texCoords);
    }
    return false;
}

bool meshPointsOf(const vgx::CGeometry *geometry, double maxSegments, double maxAngle,
                  std::vector<vgx::CVec3f> &positions, std::vector<vgx::CVec3f> &normals,
                  std::vector<vgx::CVec3f> &points)
{
    if (!geometry)
        return false;
    if (auto *group = dynamic_cast<const CGeometryGroup *>(geometry)) {
        for (int i = 0; i < group->count(); ++i)
            childPoints(group->at(i), maxSegments, maxAngle, positions, normals, points);
    } else if (auto *mesh = dynamic_cast<const CQEMTMesh *>(geometry)) {
        positions.insert(positions.end(), mesh->positions.begin(), mesh->positions.end());
        points.insert(points.end(), mesh->positions.begin(), mesh->positions.end());
        normals.insert(normals.end(), mesh->normals.begin(), mesh->normals.end());
    } else if (auto *render = dynamic_cast<const CRenderGeo *>(geometry)) {
        childPoints(render->child(), maxSegments, maxAngle, positions, normals, points);
    }
    return false;
}

namespace qemtarchive {

bool isIdentity(const vgx::CMatrix4d &m)
{
    // The off-diagonal limit is the square of the diagonal one, because squares are summed: one
    // stray element of 2^-51 just passes, two of them fail.
    const double diagTol = std::ldexp(1.0, -51), offTol = std::ldexp(1.0, -102);
    double off = 0;
    for (int i = 0; i < 16; ++i) {
        // In a 16-element array the indices 0, 5, 10 and 15 form the diagonal.
        if (i % 5 == 0) {
            if (std::fabs(m[i] - 1.0) > diagTol)
                return false;
        } else {
            off += m[i] * m[i];
        }
    }
    return off <= offTol;
}

vgx::CRefPtr<vgx::CGeometry> readChild(vgx::XDbArchive &ar, bool &ok)
{
    // Groups and render geometries nest; damaged data must not nest them
    // until the stack runs out. Once too deep, every level fails.
    static thread_local int depth = 0;
    static thread_local bool tooDeep = false;
    constexpr int kMaxDepth = 64;
    // Depth 0 means a new outermost read, so a failure left by an earlier tree on this thread is
    // forgotten here and nowhere deeper.
    if (depth == 0)
        tooDeep = false;
    // Calls entering at depth 0 to 63 go on; the 65th nested call trips the limit.
    if (depth >= kMaxDepth)
        tooDeep = true;
    if (tooDeep) {
        ok = false;
        return nullptr;
    }
    // The destructor lowers the depth on each way out, early returns included, so the count stays
    // balanced.
    struct Level {
        Level() { ++depth; }
        ~Level() { --depth; }
    } level;
    const int64_t pos = ar.Tell();
    vgx::CRefPtr<vgx::CGeometry> g = vgx::CGeometry::CreateGeometry(ar);
    if (!g) {
        // The factory may have consumed bytes before giving up, so the own classes start again
        // from the child's first byte.
        ar.Seek(pos);
        g = createOwnGeometry(ar);
    }
    // A deeper call may have set the flag while this child was being read; the partly read child
    // is then dropped by its CRefPtr.
    if (tooDeep) {
        ok = false;
        return nullptr;
    }
    return g;
}

void serializeColor(vgx::XDbArchive &ar, vgx::CColor &c)
{
    // The order of the members is the stored format, for loading and saving alike.
    ar.Serialize(c.r);
    ar.Serialize(c.g);
    ar.Serialize(c.b);
    ar.Serialize(c.a);
}

void serialize(vgx::XDbArchive &ar, vgx::CVec3f &v)
{
    ar.Serialize(v.x);
    ar.Serialize(v.y);
    ar.Serialize(v.z);
}

void serialize(vgx::XDbArchive &ar, vgx::CVec2f &v)
{
    ar.Serialize(v.x);
    ar.Serialize(v.y);
}

} // namespace qemtarchive
