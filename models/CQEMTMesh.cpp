/*
 * Stores mesh data as plain lists, reads or writes them in one fixed order, and appends them to
 * shared drawing buffers on request.
 */
#include "CQEMTMesh.h"

#include "QemtGeometry.h"

#include <vgx/XDbArchive.h>

bool CQEMTMesh::SerializeNormal(vgx::XDbArchive &ar)
{
    if (!vgx::CGeometry::SerializeNormal(ar))
        return false;
    (void)ar.GetGeometryVersion();
    int32_t type = kTypeCode;
    ar.Serialize(type);
    ar.Serialize(flag);
    // Both directions use this order, so it is part of the format. The && chain stops at the first
    // list that fails and leaves the later ones untouched.
    return qemtarchive::serializeList(ar, positions) && qemtarchive::serializeList(ar, normals) &&
           qemtarchive::serializeList(ar, lineIndices) && qemtarchive::serializeList(ar, triangleIndices) &&
           qemtarchive::serializeList(ar, texCoords) && qemtarchive::serializeList(ar, vectors) &&
           qemtarchive::serializeList(ar, colors);
}

bool CQEMTMesh::Transform(const vgx::CMatrix4d &)
{
    return true;
}

bool CQEMTMesh::GetBoundingBox(vgx::CBox3d &box, bool) const
{
    // The box is extended, not reset, which lets a group gather several children in one box.
    for (const vgx::CVec3f &p : positions)
        box.AddPoint(vgx::CVec3d(p.x, p.y, p.z));
    return true;
}

void CQEMTMesh::getMeshAndLines(std::vector<vgx::CVec3f> &outPositions, std::vector<vgx::CVec3f> &outNormals,
                                std::vector<uint32_t> &triangles, std::vector<uint32_t> *lines,
                                std::vector<vgx::CVec2f> *outTexCoords) const
{
    // Must be taken before the positions are appended: with 100 already in the buffer, index 2
    // becomes 102.
    const uint32_t base = uint32_t(outPositions.size());
    outPositions.insert(outPositions.end(), positions.begin(), positions.end());
    // Appended without padding, so normals match positions by index only when both lists are
    // equally long.
    outNormals.insert(outNormals.end(), normals.begin(), normals.end());
    if (lines)
        for (uint32_t i : lineIndices)
            lines->push_back(base + i);
    for (uint32_t i : triangleIndices)
        triangles.push_back(base + i);
    if (outTexCoords)
        outTexCoords->insert(outTexCoords->end(), texCoords.begin(), texCoords.end());
}
