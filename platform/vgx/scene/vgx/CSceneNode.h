#pragma once
#include <vgx/CBox3.h>
#include <vgx/CMatrix4.h>
#include <vgx/CRay3f.h>
#include <vgx/CRefPtr.h>
#include <vgx/CReferenced.h>
#include <vgx/IObserver.h>
#include <vgx/XObjTag.h>
#include <vgx/XSubject.h>

#include "vgx/CStateSet.h"
#include "vgx/RaySceneQueryResult.h"

#include <memory>
#include <vector>

namespace vgx {

class CGroupNode;
class CNodeVisitor;
class CRenderDevice;
class CRenderableFilter;
class CScene;

// Node of the scene tree. The transform is optional: none counts as the
// identity and is told apart from an explicit identity. Scene ids default
// to 0; gizmo parts use negative ids, which the program's filters skip.
class CSceneNode : public CReferenced, public XSubject, public IObserver {
public:
    XObjTag &Tag() { return m_tag; }
    const XObjTag &Tag() const { return m_tag; }
    int GetID() const { return m_id; }
    void SetID(int id);

    // Marks the node dirty only; world matrices are computed when needed.
    void SetTransform(const CMatrix4f &m);
    void ClearTransform();
    // Null when the node has no transform of its own.
    const CMatrix4f *GetTransform() const { return m_hasTransform ? m_transform.get() : nullptr; }
    // Own transform followed by the ancestors' (row vectors: own * parent *
    // ...); null when no node on the way has one.
    const CMatrix4f *GetAbsoluteTransform(CRenderDevice *device = nullptr) const;
    // The absolute transform, identity when there is none.
    CMatrix4f GetWorldMatrix() const;

    void SetVisible(bool v);
    bool IsVisible() const { return m_visible; }
    // Visible itself and all ancestors visible.
    bool IsEffectivelyVisible() const;

    // World box of the visible content (the node's own transform included);
    // invalid when nothing visible.
    virtual CBox3f GetBoundingBox();
    // The same including hidden content.
    virtual CBox3f GetAllBoundingBoxWithInvisible();

    CGroupNode *GetParent() const { return m_parent; }
    // SetParent(nullptr) removes the node from its parent (which may drop
    // the last reference). Other parents are set through AddChild.
    void SetParent(CGroupNode *parent);
    CScene *Scene() const;

    // Any flag added (0, 1 or 128 alike) marks an auxiliary node, which
    // GetSafeBoundingBox and zoom-all leave out.
    void AddFlag(int flag);
    void RemoveFlag(int flag);
    bool HasFlag(int flag) const;
    bool IsAuxiliary() const { return m_flagCount != 0; }

    // Draw order, ascending: higher is drawn later (on top).
    void SetPriority(int p);
    int GetPriority() const { return m_priority; }

    void SetNodeStateSet(CStateSet *s);
    CStateSet *GetNodeStateSet() const { return m_stateSet.get(); }
    CStateSet *GetOrCreateNodeStateSet();

    // Ray query in world space; appends results and returns whether any.
    // The default tests the node's renderables (visual nodes) or children.
    virtual bool HitTestEX(const CRay3f &ray, std::vector<RaySceneQueryResult> &results, float tolerance,
                           float relTolerance, CRenderableFilter *filter);
    // Nearest hit only.
    virtual bool HitTest(const CRay3f &ray, RaySceneQueryResult &result, float tolerance = 0);
    virtual bool SelectTest(const CRay3f &ray, float tolerance) {
        RaySceneQueryResult r;
        return HitTest(ray, r, tolerance);
    }
    virtual bool HoverTest(const CRay3f &ray, float tolerance) { return SelectTest(ray, tolerance); }
    // Always drawn over the model (after it, without depth test).
    virtual bool IsOverlayNode() const { return false; }
    // Observer hook (camera changes and the like).
    void Update(ISubject *subject, int event) override;

    // Marks the view dirty.
    void SetDirty();

    // Calls the visitor's apply() for this node's kind.
    virtual void accept(CNodeVisitor &visitor);

protected:
    CSceneNode() = default;
    ~CSceneNode() override;
    // Something the scene's model box reads changed on this node (shown,
    // hidden, flagged, renumbered): the groups above keep it no longer.
    void ModelBoxChanged();

private:
    friend class CGroupNode;
    friend class CScene;

    XObjTag m_tag;
    int m_id = 0;
    // Most nodes have no transform and are never asked for a world matrix:
    // both live on the heap once needed. A set transform keeps its storage
    // when cleared, so a pointer from GetTransform stays valid.
    std::unique_ptr<CMatrix4f> m_transform;
    bool m_hasTransform = false;
    bool m_visible = true;
    int m_priority = 0;
    // The first flags are kept in the node itself; more (rare) go to
    // m_moreFlags, which is used only while the inline ones are all taken.
    static constexpr int kInlineFlags = 2;
    int m_flags[kInlineFlags] = {};
    unsigned char m_flagCount = 0;
    std::vector<int> m_moreFlags;
    CGroupNode *m_parent = nullptr;
    CRefPtr<CStateSet> m_stateSet;
    mutable std::unique_ptr<CMatrix4f> m_world;
    // Index of this node's share in the parent's kept model box.
    int m_share = -1;
};

} // namespace vgx
