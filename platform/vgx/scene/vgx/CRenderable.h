#pragma once
#include <vgx/CBox3.h>
#include <vgx/CRay3f.h>
#include <vgx/CRefPtr.h>
#include <vgx/CReferenced.h>

#include "vgx/CStateSet.h"

namespace vgx {

class CRenderDevice;
class CSceneNode;
struct RaySceneQueryResult;

// Primitive types: 2 line list and 5 triangle list are the main ones.
enum EnPrimitiveType {
    PRIM_POINTS = 0,
    PRIM_LINE_STRIP = 1,
    PRIM_LINES = 2,
    PRIM_LINE_LOOP = 3,
    PRIM_TRIANGLE_STRIP = 4,
    PRIM_TRIANGLES = 5,
    PRIM_TRIANGLE_FAN = 6,
};

// Something a visual node draws, with its own (shared) state set.
class CRenderable : public CReferenced {
public:
    CStateSet *GetStateSet() const { return m_stateSet.get(); }
    void SetStateSet(CStateSet *s);
    int GetPrimitiveType() const { return m_primitiveType; }
    void SetPrimitiveType(int t);
    int GetPriority() const { return m_priority; }
    void SetPriority(int p);

    // Draws the renderable. The default asks the device to draw it with the
    // layer's shaders; overrides may draw with immediate-mode GL (the
    // device has loaded the projection and model-view matrices then).
    virtual void Render(CRenderDevice *device);
    // Box in the owning node's space (invalid when empty).
    virtual CBox3f GetLocalBoundingBox() const { return {}; }
    // Appends hits of a ray given in the node's space. tolerance: the
    // distance within which lines and points count as hit.
    virtual bool RayIntersect(const CRay3f &localRay, float tolerance, std::vector<RaySceneQueryResult> &hits,
                              bool nearestOnly) const;
    // Deep copy (the state set is shared).
    virtual CRenderable *Clone() const = 0;
    // Changes that need a new upload or new bounds.
    uint64_t Version() const { return m_version; }
    void SetDirty();

protected:
    CRenderable() = default;
    CRenderable(const CRenderable &o);
    ~CRenderable() override = default;

    CRefPtr<CStateSet> m_stateSet;
    int m_primitiveType = PRIM_TRIANGLES;
    int m_priority = 0;
    uint64_t m_version = 0;
};

// Renderable sharing another one's data (drawn with its own state set when
// it has one, else the source's).
class CRefRenderable : public CRenderable {
public:
    explicit CRefRenderable(CRenderable *source) : m_source(source) {}
    CRenderable *GetSource() const { return m_source.get(); }
    void Render(CRenderDevice *device) override;
    CBox3f GetLocalBoundingBox() const override;
    bool RayIntersect(const CRay3f &localRay, float tolerance, std::vector<RaySceneQueryResult> &hits,
                      bool nearestOnly) const override;
    CRenderable *Clone() const override { return new CRefRenderable(*this); }

protected:
    ~CRefRenderable() override = default;

private:
    CRefPtr<CRenderable> m_source;
};

} // namespace vgx
