#pragma once
#include <vgx/CColor.h>
#include <vgx/CGeometry.h>
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include <cstdint>
#include <vector>

// An imported mesh of a QEMT package (type code 3002): positions, normals,
// line and triangle indices and texture coordinates as the package holds
// them; the flag, the further vectors and the colours are carried along.
class CQEMTMesh : public vgx::CGeometry
{
public:
    static constexpr int kTypeCode = 3002;

    CQEMTMesh() = default;
    CQEMTMesh(const CQEMTMesh &) = default;

    int GetType() const override { return kTypeCode; }
    vgx::CGeometry *Clone() const override { return new CQEMTMesh(*this); }
    size_t ObjectSize() const override { return sizeof(*this); }
    bool SerializeNormal(vgx::XDbArchive &ar) override;
    // The positions stay where they are.
    bool Transform(const vgx::CMatrix4d &m) override;
    bool GetBoundingBox(vgx::CBox3d &box, bool exact = true) const override;

    // Appends the mesh; the indices appended count from the positions the
    // buffer held before. Line indices and texture coordinates only where
    // a buffer is given.
    void getMeshAndLines(std::vector<vgx::CVec3f> &positions, std::vector<vgx::CVec3f> &normals,
                         std::vector<uint32_t> &triangles, std::vector<uint32_t> *lines,
                         std::vector<vgx::CVec2f> *texCoords) const;

    uint8_t flag = 0;
    std::vector<vgx::CVec3f> positions;
    std::vector<vgx::CVec3f> normals;
    std::vector<uint32_t> lineIndices;
    std::vector<uint32_t> triangleIndices;
    std::vector<vgx::CVec2f> texCoords;
    std::vector<vgx::CVec3f> vectors;
    std::vector<vgx::CColor> colors;

protected:
    ~CQEMTMesh() override = default;
};
