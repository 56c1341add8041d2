#pragma once
#include <vgx/CColor.h>
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include "vgx/CBufferData.h"
#include "vgx/CRenderable.h"

#include <memory>
#include <vector>

namespace vgx {

class CTriangleBVH;

// Renderable of arrays: positions and indices (as buffer data, which may be
// shared), per-vertex normals, texture coordinates and colours. Writable
// access through the non-const getters counts as a change, so the next
// frame uploads again. Data edited in place through buffer data objects is
// noticed through their versions.
class CPrimitiveRenderable : public CRenderable {
public:
    explicit CPrimitiveRenderable(int vertexDecl = 7, int texSets = 1, bool flag = false);

    void SetVertexIndexBufferData(CVertexBufferData *vb, CIndexBufferData *ib);
    CVertexBufferData *GetVertexBufferData() const { return m_vb.get(); }
    CIndexBufferData *GetIndexBufferData() const { return m_ib.get(); }

    void SetVertexArray(std::vector<CVec3f> v, bool copy = true);
    const std::vector<CVec3f> &GetVertexArray() const;
    std::vector<CVec3f> &GetVertexArray();
    void SetIndexArray(std::vector<uint32_t> v, bool copy = true);
    const std::vector<uint32_t> &GetIndexArray() const;
    std::vector<uint32_t> &GetIndexArray();

    void SetNormalArray(std::vector<CVec3f> v) { m_normals = std::move(v); SetDirty(); }
    const std::vector<CVec3f> &GetNormalArray() const { return m_normals; }
    std::vector<CVec3f> &GetNormalArray() { SetDirty(); return m_normals; }
    void SetTextureArray(int set, std::vector<CVec2f> v);
    const std::vector<CVec2f> &GetTextureArray(int set = 0) const;
    // Texture sets stored (some may be empty).
    int GetTextureArrayCount() const { return int(m_texCoords.size()); }
    void SetColorArray(std::vector<CColor> v)
    {
        m_colors = std::move(v);
        m_uniformCount = 0;
        SetDirty();
    }
    // The same as SetColorArray(std::vector<CColor>(count, c)); the list is
    // made when it is first asked for.
    void SetUniformColor(size_t count, const CColor &c)
    {
        m_colors.clear();
        m_uniformColor = c;
        m_uniformCount = count;
        SetDirty();
    }
    const std::vector<CColor> &GetColorArray() const
    {
        if (m_uniformCount) {
            m_colors.assign(m_uniformCount, m_uniformColor);
            m_uniformCount = 0;
        }
        return m_colors;
    }

    void ModifyVertexDeclaration(int vertexDecl, int texSets) { m_vertexDecl = vertexDecl; m_texSets = texSets; }
    int GetVertexDeclaration() const { return m_vertexDecl; }
    int GetTextureSetCount() const { return m_texSets; }
    // Drops all arrays.
    void Clear();

    // Sum of the versions of everything drawn (for uploads and caches).
    uint64_t DataVersion() const;
    CBox3f GetLocalBoundingBox() const override;
    bool RayIntersect(const CRay3f &localRay, float tolerance, std::vector<RaySceneQueryResult> &hits,
                      bool nearestOnly) const override;
    CRenderable *Clone() const override;
    // Index list of the triangles (expanded from strips and fans, or
    // 0..n-1 when there are no indices); empty for lines and points.
    std::vector<uint32_t> TriangleIndices() const;
    // Line segments as index pairs (for line primitives).
    std::vector<uint32_t> LineIndices() const;

protected:
    CPrimitiveRenderable(const CPrimitiveRenderable &o);
    ~CPrimitiveRenderable() override;

private:
    CVertexBufferData *ownVertices();
    CIndexBufferData *ownIndices();
    void ensureBvh() const;

    CRefPtr<CVertexBufferData> m_vb;
    CRefPtr<CIndexBufferData> m_ib;
    std::vector<CVec3f> m_normals;
    std::vector<std::vector<CVec2f>> m_texCoords;
    mutable std::vector<CColor> m_colors;
    // A colour list set by SetUniformColor and not made yet.
    CColor m_uniformColor;
    mutable size_t m_uniformCount = 0;
    int m_vertexDecl;
    int m_texSets;
    mutable CBox3f m_box;
    mutable uint64_t m_boxVersion = 0;
    mutable std::unique_ptr<CTriangleBVH> m_bvh;
    mutable uint64_t m_bvhVersion = 0;
};

} // namespace vgx
