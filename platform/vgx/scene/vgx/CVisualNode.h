#pragma once
#include "vgx/CRenderable.h"
#include "vgx/CSceneNode.h"

#include <vector>

namespace vgx {

// Renderables of a visual node in order. Most visuals draw one: the first
// is kept in the list itself, the others in a heap array.
class RenderableList {
public:
    size_t size() const { return m_first ? m_more.size() + 1 : 0; }
    bool empty() const { return !m_first; }
    const CRefPtr<CRenderable> &operator[](size_t i) const { return i == 0 ? m_first : m_more[i - 1]; }
    void emplace_back(CRenderable *r)
    {
        if (!m_first)
            m_first = r;
        else
            m_more.emplace_back(r);
    }
    void erase(size_t i)
    {
        if (i > 0) {
            m_more.erase(m_more.begin() + std::ptrdiff_t(i - 1));
        } else if (m_more.empty()) {
            m_first = nullptr;
        } else {
            m_first = std::move(m_more.front());
            m_more.erase(m_more.begin());
        }
    }
    void clear()
    {
        m_first = nullptr;
        m_more.clear();
    }
    void reserve(size_t n) { m_more.reserve(n > 1 ? n - 1 : 0); }

private:
    // Null only when the list is empty (null renderables are not added).
    CRefPtr<CRenderable> m_first;
    std::vector<CRefPtr<CRenderable>> m_more;
};

// Node drawing renderables.
class CVisualNode : public CSceneNode {
public:
    // 0 normal node, 1 auxiliary (temporary) node that pick filters skip.
    enum EnTempNodeType { TEMP_NONE = 0, TEMP_AUXILIARY = 1 };

    CVisualNode() = default;

    virtual void AddRenderable(CRenderable *r);
    virtual void RemoveRenderable(CRenderable *r);
    // Also drops renderables still to be made.
    void RemoveAllRenderables();
    // Room for n renderables in all.
    void ReserveRenderables(int n) { m_renderables.reserve(size_t(n > 0 ? n : 0)); }
    virtual int GetRenderableCount() const
    {
        makeDeferred();
        return int(m_renderables.size());
    }
    virtual CRenderable *GetRenderable(int i) const;
    // Whether renderables announced by DeferRenderables are still to be
    // made; readers that know the node's kind may read its own data then.
    bool HasDeferredRenderables() const { return m_deferred; }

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
    // The node's renderables change now but are made later, by
    // MakeDeferredRenderables, when they are first asked for or the list is
    // changed: a node that many are made of and few are drawn from keeps its
    // data until then.
    void DeferRenderables();
    // Appends the deferred renderables to m_renderables (called once per
    // DeferRenderables; the structure change was counted then).
    // RemoveAllRenderables drops them without a call: data kept for them is
    // then stale.
    virtual void MakeDeferredRenderables() {}
    RenderableList m_renderables;

private:
    void makeDeferred() const
    {
        if (!m_deferred) return;
        m_deferred = false;
        const_cast<CVisualNode *>(this)->MakeDeferredRenderables();
    }
    int m_tempType = TEMP_NONE;
    mutable bool m_deferred = false;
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
