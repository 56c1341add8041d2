#pragma once
#include "vgx/CRenderable.h"
#include "vgx/CSceneNode.h"

namespace vgx {

// Node drawing renderables.
class CVisualNode : public CSceneNode {
public:
    // 0 normal node, 1 auxiliary (temporary) node that pick filters skip.
    enum EnTempNodeType { TEMP_NONE = 0, TEMP_AUXILIARY = 1 };

    CVisualNode() = default;

    virtual void AddRenderable(CRenderable *r);
    virtual void RemoveRenderable(CRenderable *r);
    void RemoveAllRenderables();
    // Room for n renderables in all.
    void ReserveRenderables(int n) { m_renderables.reserve(size_t(n > 0 ? n : 0)); }
    virtual int GetRenderableCount() const { return int(m_renderables.size()); }
    virtual CRenderable *GetRenderable(int i) const;

    void SetTempNodeType(int t);
    int GetTempNodeType() const { return m_tempType; }

    // Box of the renderables in the node's own space.
    CBox3f GetLocalBoundingBox() const;
    CBox3f GetBoundingBox() override;
    CBox3f GetAllBoundingBoxWithInvisible() override;
    bool HitTestEX(const CRay3f &ray, std::vector<RaySceneQueryResult> &results, float tolerance, float relTolerance,
                   CRenderableFilter *filter) override;
    // Screen-aligned nodes are drawn in pixels at a projected anchor.
    virtual bool IsScreenAligned() const { return false; }
    void accept(CNodeVisitor &visitor) override;

protected:
    ~CVisualNode() override;
    std::vector<CRefPtr<CRenderable>> m_renderables;

private:
    int m_tempType = TEMP_NONE;
};

// Draws another visual node's renderables under its own node state set.
class CRefVisualNode : public CVisualNode {
public:
    explicit CRefVisualNode(CVisualNode *source) : m_source(source) {}
    CVisualNode *GetSource() const { return m_source.get(); }
    int GetRenderableCount() const override;
    CRenderable *GetRenderable(int i) const override;
    void accept(CNodeVisitor &visitor) override;

protected:
    ~CRefVisualNode() override = default;

private:
    CRefPtr<CVisualNode> m_source;
};

// Filters: true skips the node (or renderable).
class CVisualNodeFilter : public CReferenced {
public:
    virtual bool Filter(CVisualNode *node) const = 0;

protected:
    ~CVisualNodeFilter() override = default;
};

class CRenderableFilter : public CReferenced {
public:
    virtual bool Filter(CRenderable *renderable) const = 0;

protected:
    ~CRenderableFilter() override = default;
};

} // namespace vgx
