#pragma once
#include <vgx/CColor.h>
#include <vgx/CGeometry.h>
#include <vgx/CRefPtr.h>

#include <cstdint>

// How a render geometry is drawn.
class CRenderState
{
public:
    virtual ~CRenderState() = default;

    int32_t primitiveType = 5; // 2 lines, 5 triangles
    int16_t flags = 0;
    int32_t linePattern = -1; // below 1 solid
    int32_t lineWidth = -1;
    int32_t stippleFactor = 1;
    vgx::CColor lineColor{0, 0, 0, 255};
    vgx::CColor ambient{255, 255, 255, 255};
    vgx::CColor specular{50, 50, 50, 255};
    vgx::CColor emissive{0, 0, 0, 255};
    float shininess = -1.0f;
    int32_t lineStyle = 2; // 2 predefined stipple, 3 custom
    int32_t extraValue = 255;
    vgx::CColor surfaceColor{250, 250, 250, 255};
};

// A geometry of a QEMT package with its own render state (type code 3003);
// the child is the geometry drawn, of the geometry library or of the
// package's own classes.
class CRenderGeo : public vgx::CGeometry
{
public:
    static constexpr int kTypeCode = 3003;

    CRenderGeo() = default;
    CRenderGeo(const CRenderGeo &o);

    int GetType() const override { return kTypeCode; }
    vgx::CGeometry *Clone() const override { return new CRenderGeo(*this); }
    size_t ObjectSize() const override { return sizeof(*this); }
    bool SerializeNormal(vgx::XDbArchive &ar) override;
    // Passed to the child unless the matrix is the identity.
    bool Transform(const vgx::CMatrix4d &m) override;
    bool GetBoundingBox(vgx::CBox3d &box, bool exact = true) const override;

    // A copy of the child (null when none); status 0.
    int getChild(vgx::CRefPtr<vgx::CGeometry> &child) const;
    // Keeps a copy of the geometry.
    void setChild(const vgx::CGeometry *child);
    // The child itself, for readers that only look.
    const vgx::CGeometry *child() const { return m_child.get(); }
    // Copies the state into the record; status 0 (nothing for null).
    int getRenderState(CRenderState *state) const;
    void setRenderState(const CRenderState &state);
    const CRenderState &renderState() const { return m_state; }

protected:
    ~CRenderGeo() override = default;

private:
    vgx::CRefPtr<vgx::CGeometry> m_child;
    CRenderState m_state;
};
