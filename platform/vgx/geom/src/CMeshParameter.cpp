/*
 * Turns the tessellation limits into segment counts and hands out meshes in several layouts. The
 * mesh getters all go through GetMesh, which lets the geometry tessellate itself with these
 * limits. Plane curves take a separate route, Curve2dToLines, which applies the limits by a rule
 * of its own.
 */
#include "vgx/CMeshParameter.h"

#include "vgx/CArc2d.h"
#include "vgx/CCurve2d.h"
#include "vgx/CGeometry.h"
#include "vgx/CMeshBuffers.h"

#include <algorithm>
#include <cmath>

namespace vgx {

void CMeshBuffers::Append(const CMeshBuffers &o)
{
    // Taken before the insert, since the appended indices must shift by the old vertex count.
    const uint32_t base = uint32_t(positions.size());
    positions.insert(positions.end(), o.positions.begin(), o.positions.end());
    normals.insert(normals.end(), o.normals.begin(), o.normals.end());
    texCoords.insert(texCoords.end(), o.texCoords.begin(), o.texCoords.end());
    for (uint32_t i : o.triangles) triangles.push_back(base + i);
    for (uint32_t i : o.lines) lines.push_back(base + i);
}

int CMeshParameter::SegmentsFor(double angle) const
{
    const double a = std::fabs(angle);
    const double full = 2.0 * 3.14159265358979323846;
    // The limit is meant for a full turn and shrinks with the angle: 36 gives 9 for a quarter. The
    // 1e-9 stops rounding noise from adding a segment.
    const int cap = m_maxSegments > 0 ? std::max(1, int(std::ceil(m_maxSegments * a / full - 1e-9))) : 100000;
    int n = cap;
    // The smaller count wins, so the segment cap holds even where the angle limit asks for more.
    if (m_maxAngle > 1e-9) n = std::min(cap, int(std::ceil(a / m_maxAngle - 1e-9)));
    // A full turn needs three segments to enclose an area; this minimum overrides a lower cap.
    const int least = a >= full - 1e-9 ? 3 : 1;
    return std::clamp(n, least, 100000);
}

bool CMeshParameter::GetMesh(const CGeometry *geometry, CMeshBuffers &out) const
{
    if (!geometry) return false;
    // Built aside, so a failed tessellation leaves the caller's buffers unchanged.
    CMeshBuffers mesh;
    if (!geometry->Tessellate(*this, mesh)) return false;
    out.Append(mesh);
    return true;
}

bool CMeshParameter::GetMeshAndLines(const CGeometry *geometry, std::vector<CVec3f> &positions,
                                     std::vector<CVec3f> &normals, std::vector<uint32_t> &triangles,
                                     std::vector<uint32_t> &lines, double offset,
                                     std::vector<CVec2f> &texCoords) const
{
    CMeshBuffers mesh;
    if (!GetMesh(geometry, mesh)) return false;
    const uint32_t base = uint32_t(positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const CVec3f n = mesh.normals[i];
        // Every vertex moves along its normal, and the lines move too because they index the same
        // vertices.
        positions.push_back(mesh.positions[i] + n * float(offset));
        normals.push_back(n);
        texCoords.push_back(mesh.texCoords[i]);
    }
    for (uint32_t i : mesh.triangles) triangles.push_back(base + i);
    for (uint32_t i : mesh.lines) lines.push_back(base + i);
    return true;
}

bool CMeshParameter::GetMeshAndLines(const CGeometry *geometry, std::vector<CVec3f> &positions,
                                     std::vector<CVec3f> &normals) const
{
    CMeshBuffers mesh;
    if (!GetMesh(geometry, mesh)) return false;
    // Indices are resolved here: each triangle adds three consecutive vertices, and lines are left
    // out.
    for (uint32_t i : mesh.triangles) {
        positions.push_back(mesh.positions[i]);
        normals.push_back(mesh.normals[i]);
    }
    return true;
}

bool CMeshParameter::GetMeshAndLines(const CGeometry *geometry, std::vector<CVec3f> &positions,
                                     std::vector<CVec3f> &normals, std::vector<CVec3f> &points) const
{
    CMeshBuffers mesh;
    if (!GetMesh(geometry, mesh)) return false;
    positions.insert(positions.end(), mesh.positions.begin(), mesh.positions.end());
    normals.insert(normals.end(), mesh.normals.begin(), mesh.normals.end());
    points.insert(points.end(), mesh.positions.begin(), mesh.positions.end());
    return true;
}

void CMeshParameter::Curve2dToLines(const CCurve2d *curve, std::vector<CVec3f> &points, double z) const
{
    if (!curve) return;
    const double t0 = curve->StartT(), t1 = curve->EndT();
    // The negated comparison also rejects NaN limits, and an unbounded curve cannot be divided.
    if (!(t1 > t0) || !std::isfinite(t0) || !std::isfinite(t1)) return;
    int n = 1;
    if (curve->GetType() == GEOM_ARC2D) {
        const auto *arc = static_cast<const CArc2d *>(curve);
        if (arc->IsDegenerate()) return;
        const double sweep = t1 - t0;
        const double length = arc->Radius() * sweep;
        double want = 1;
        // Here m_maxSegments acts as the greatest length of a segment, and the finer limit wins.
        // Radius 10 over a quarter turn is about 15.7 long: length limit 5 asks for 4, angle limit
        // 0.3 for 6, so n is 6.
        if (m_maxSegments > 1e-9) want = std::max(want, std::ceil(length / m_maxSegments - 1e-9));
        if (m_maxAngle > 1e-9) want = std::max(want, std::ceil(sweep / m_maxAngle - 1e-9));
        // Limited while still a double, since a huge count would not fit an int.
        n = int(std::min(want, 100000.0));
    }
    points.reserve(points.size() + size_t(2 * n));
    const float fz = float(z);
    auto at = [&](int i) {
        // The last point uses t1 itself, so rounding cannot shift the end.
        const double t = i == n ? t1 : t0 + (t1 - t0) * double(i) / double(n);
        const CVec2d p = curve->GetPoint(t);
        return CVec3f(float(p.x), float(p.y), fz);
    };
    CVec3f prev = at(0);
    for (int i = 1; i <= n; ++i) {
        const CVec3f next = at(i);
        // Segments are written as separate point pairs: n = 3 gives six points, with inner ones
        // repeated.
        points.push_back(prev);
        points.push_back(next);
        prev = next;
    }
}

} // namespace vgx
