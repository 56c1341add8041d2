/*
 * Stores a solid as shared vertices plus faces that are loops of vertex indices, and meshes it
 * face by face. Loading checks the indices, which lets Tessellate look vertices up directly. Each
 * face gets its own copies of its corners, so that it can carry one flat normal and its own
 * texture frame. Faces that cannot be meshed are skipped without failing the rest.
 */
#include "vgx/CPolyhedronBody.h"

#include "GeomUtil.h"
#include "vgx/CMeshBuffers.h"
#include "vgx/CMeshParameter.h"
#include "vgx/CPolygonTessellator.h"

namespace vgx {

using namespace geomutil;

bool CPolyhedronBody::SerializeNormal(XDbArchive &ar)
{
    // One routine reads and writes: when saving, the counts come from the vectors; when loading,
    // they size the vectors before the elements are read. A failed load can leave the body partly
    // filled.
    if (!typeCode(ar, GEOM_POLYHEDRON)) return false;
    int32_t nv = int32_t(m_vertices.size());
    ar.Serialize(nv);
    if (ar.IsLoading()) {
        if (nv < 0 || !ar.Good()) return false;
        m_vertices.assign(size_t(nv), {});
    }
    for (CVec3d &v : m_vertices) serialize(ar, v);
    int32_t nf = int32_t(m_faces.size());
    ar.Serialize(nf);
    if (ar.IsLoading()) {
        if (nf < 0 || !ar.Good()) return false;
        m_faces.assign(size_t(nf), {});
    }
    for (auto &face : m_faces) {
        int32_t k = int32_t(face.size());
        ar.Serialize(k);
        if (ar.IsLoading()) {
            if (k < 0 || !ar.Good()) return false;
            face.assign(size_t(k), 0);
        }
        for (uint32_t &i : face) ar.Serialize(i);
        if (ar.IsLoading())
            for (uint32_t i : face)
                if (i >= m_vertices.size()) return false;
    }
    return ar.Good();
}

bool CPolyhedronBody::Transform(const CMatrix4d &m)
{
    for (CVec3d &v : m_vertices) v = m.TransformPoint(v);
    return true;
}

bool CPolyhedronBody::GetBoundingBox(CBox3d &box, bool) const
{
    for (const CVec3d &v : m_vertices) box.AddPoint(v);
    return !m_vertices.empty();
}

bool CPolyhedronBody::Tessellate(const CMeshParameter &, CMeshBuffers &out) const
{
    bool any = false;
    for (const auto &face : m_faces) {
        if (face.size() < 3) continue;
        // Newell normal of the loop.
        CVec3d n;
        // The sum is a vector of twice the loop's area, pointing to the side from which it runs
        // counter-clockwise. The unit square (0,0), (1,0), (1,1), (0,1) at z = 0 gives (0, 0, 2).
        // Concave loops work too, unlike a cross product at one corner.
        for (size_t i = 0; i < face.size(); ++i) {
            const CVec3d &a = m_vertices[face[i]], &b = m_vertices[face[(i + 1) % face.size()]];
            n.x += (a.y - b.y) * (a.z + b.z);
            n.y += (a.z - b.z) * (a.x + b.x);
            n.z += (a.x - b.x) * (a.y + b.y);
        }
        n = n.Normalized();
        if (n.SquaredLength() == 0) continue;
        std::vector<CVec3d> loop;
        for (uint32_t i : face) loop.push_back(m_vertices[i]);
        std::vector<CVec3d> pts;
        std::vector<uint32_t> tris;
        if (face.size() == 3) {
            pts = loop;
            tris = {0, 1, 2};
        } else if (!CPolygonTessellator::Tessellate({loop}, n, pts, tris)) {
            continue;
        }
        CVec3d u, v;
        basis(n, u, v);
        const uint32_t base = uint32_t(out.positions.size());
        // Texture coordinates are the point's distances along the two in-plane axes, in model
        // units.
        for (const CVec3d &p : pts) out.AddVertex(f(p), f(n), CVec2f(float(p.Dot(u)), float(p.Dot(v))));
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            // Keep the face's own orientation.
            const CVec3d tn = (pts[tris[i + 1]] - pts[tris[i]]).Cross(pts[tris[i + 2]] - pts[tris[i]]);
            if (tn.Dot(n) >= 0)
                out.AddTriangle(base + tris[i], base + tris[i + 1], base + tris[i + 2]);
            else
                out.AddTriangle(base + tris[i], base + tris[i + 2], base + tris[i + 1]);
        }
        // The outline relies on pts starting with the face's corners in loop order; points made at
        // crossings come after them.
        for (uint32_t i = 0; i < face.size(); ++i) out.AddLine(base + i, base + (i + 1) % uint32_t(face.size()));
        any = true;
    }
    return any;
}

} // namespace vgx
