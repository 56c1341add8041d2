#pragma once
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include <cstdint>
#include <vector>

namespace vgx {

class CCurve2d;
class CGeometry;
struct CMeshBuffers;

// Tessellation settings. maxSegments bounds the number of segments of a
// full circle; maxAngle (radians) is the largest angle one segment may span,
// so a circle gets min(maxSegments, ceil(2 pi / maxAngle)) segments, at
// least 3. The epsilon type and the flag are carried for the callers.
class CMeshParameter {
public:
    CMeshParameter(double maxSegments = 50, double maxAngle = 0.3490658503988, int epsilonType = 0, bool flag = true)
        : m_maxSegments(maxSegments), m_maxAngle(maxAngle), m_epsilonType(epsilonType), m_flag(flag) {}

    double MaxSegments() const { return m_maxSegments; }
    double MaxAngle() const { return m_maxAngle; }
    int EpsilonType() const { return m_epsilonType; }
    bool Flag() const { return m_flag; }
    void SetFlag(bool f) { m_flag = f; }

    // Segments for an arc of the given angle (radians).
    int SegmentsFor(double angle) const;

    // Meshes a geometry: appends positions, normals, triangle indices (three
    // per triangle), line indices (two per line) and texture coordinates,
    // numbering from the positions already present. offset moves the
    // surface along its normals. False when the geometry cannot be meshed
    // (nothing is appended then).
    bool GetMeshAndLines(const CGeometry *geometry, std::vector<CVec3f> &positions, std::vector<CVec3f> &normals,
                         std::vector<uint32_t> &triangles, std::vector<uint32_t> &lines, double offset,
                         std::vector<CVec2f> &texCoords) const;
    // Vertices and normals of the triangles only, three vertices each.
    bool GetMeshAndLines(const CGeometry *geometry, std::vector<CVec3f> &positions,
                         std::vector<CVec3f> &normals) const;
    // Point form: positions and normals, plus every vertex as a point.
    bool GetMeshAndLines(const CGeometry *geometry, std::vector<CVec3f> &positions, std::vector<CVec3f> &normals,
                         std::vector<CVec3f> &points) const;
    bool GetMesh(const CGeometry *geometry, CMeshBuffers &out) const;

    // Plane curve as a line list at height z: appended in pairs, two points
    // per segment (p0 p1, p1 p2, ...). Here the first value is the longest
    // segment (along the curve) and the second the largest angle a segment
    // may span; lines give one segment. Nothing is appended for a null or
    // degenerate curve.
    void Curve2dToLines(const CCurve2d *curve, std::vector<CVec3f> &points, double z) const;

private:
    double m_maxSegments;
    double m_maxAngle;
    int m_epsilonType;
    bool m_flag;
};

} // namespace vgx
