#pragma once
#include "vgx/CSceneNode.h"

namespace vgx {

// Node owning an ordered list of children.
class CGroupNode : public CSceneNode {
public:
    CGroupNode() = default;

    // Takes a reference; a child of another group moves here. Refuses null,
    // the node itself and its ancestors.
    virtual bool AddChild(CSceneNode *child);
    virtual bool RemoveChild(CSceneNode *child);
    bool RemoveChild(int index);
    int NumChildren() const { return int(m_children.size()); }
    // Room for n children in all.
    void ReserveChildren(int n) { m_children.reserve(size_t(n > 0 ? n : 0)); }
    CSceneNode *GetChild(int i) const;
    int IndexOf(const CSceneNode *child) const;
    void Clear();

    // Children the traversal sees (a shared group shows its source's).
    virtual int TraversalChildCount() const { return NumChildren(); }
    virtual CSceneNode *TraversalChild(int i) const { return GetChild(i); }

    CBox3f GetBoundingBox() override;
    CBox3f GetAllBoundingBoxWithInvisible() override;
    bool HitTestEX(const CRay3f &ray, std::vector<RaySceneQueryResult> &results, float tolerance, float relTolerance,
                   CRenderableFilter *filter) override;

    // Set on a scene's root.
    CScene *OwnerScene() const { return m_scene; }
    void accept(CNodeVisitor &visitor) override;

protected:
    ~CGroupNode() override;

private:
    friend class CScene;
    friend class CSceneNode;
    CBox3f boxOf(bool all);
    std::vector<CRefPtr<CSceneNode>> m_children;
    CScene *m_scene = nullptr;
    // The scene's model box of the shown content below this group, kept
    // while nothing below moved (SceneStamp::Place) and no node below was
    // shown, hidden, flagged or renumbered; with each child's share, so
    // that after such a change only the changed children are measured.
    struct ModelBox {
        struct Share {
            CBox3f box;
            bool stale = false;
        };
        CBox3f box;
        uint64_t place = 0;
        bool valid = false;
        std::vector<Share> shares;
        std::vector<int> stale;
    } m_modelBox;
};

// Group drawing another group's children under its own transform: one
// loaded model, many placed copies.
class CRefGroupNode : public CGroupNode {
public:
    explicit CRefGroupNode(CGroupNode *source) : m_source(source) {}
    CGroupNode *GetSource() const { return m_source.get(); }
    int TraversalChildCount() const override;
    CSceneNode *TraversalChild(int i) const override;
    CBox3f GetBoundingBox() override;
    CBox3f GetAllBoundingBoxWithInvisible() override;
    bool HitTestEX(const CRay3f &ray, std::vector<RaySceneQueryResult> &results, float tolerance, float relTolerance,
                   CRenderableFilter *filter) override;
    void accept(CNodeVisitor &visitor) override;

protected:
    ~CRefGroupNode() override = default;

private:
    CRefPtr<CGroupNode> m_source;
};

} // namespace vgx
