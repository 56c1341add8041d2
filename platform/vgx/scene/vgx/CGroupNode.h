#pragma once
#include "vgx/CSceneNode.h"

#include <utility>
#include <vector>

namespace vgx {

// Children of a group in order. Most groups hold a few: the first kInline
// are kept in the list itself, the others in a heap array.
class ChildList {
public:
    static constexpr size_t kInline = 4;

    ChildList() = default;
    ChildList(const ChildList &) = delete;
    ChildList &operator=(const ChildList &) = delete;
    // Released first to last, as a vector releases them.
    ~ChildList()
    {
        for (auto &c : m_inline) c = nullptr;
        m_more.clear();
    }

    size_t size() const { return m_inlineCount + m_more.size(); }
    bool empty() const { return m_inlineCount == 0; }
    CRefPtr<CSceneNode> &operator[](size_t i) { return i < kInline ? m_inline[i] : m_more[i - kInline]; }
    const CRefPtr<CSceneNode> &operator[](size_t i) const { return i < kInline ? m_inline[i] : m_more[i - kInline]; }
    void push_back(CRefPtr<CSceneNode> c)
    {
        if (m_inlineCount < kInline)
            m_inline[m_inlineCount++] = std::move(c);
        else
            m_more.push_back(std::move(c));
    }
    void erase(size_t i)
    {
        const size_t n = size();
        for (size_t k = i; k + 1 < n; ++k) (*this)[k] = std::move((*this)[k + 1]);
        if (!m_more.empty())
            m_more.pop_back();
        else
            m_inline[--m_inlineCount] = nullptr;
    }
    // Room for n children in all.
    void reserve(size_t n) { m_more.reserve(n > kInline ? n - kInline : 0); }
    void swap(ChildList &o)
    {
        for (size_t i = 0; i < kInline; ++i) std::swap(m_inline[i], o.m_inline[i]);
        std::swap(m_inlineCount, o.m_inlineCount);
        m_more.swap(o.m_more);
    }

private:
    CRefPtr<CSceneNode> m_inline[kInline];
    size_t m_inlineCount = 0;
    std::vector<CRefPtr<CSceneNode>> m_more;
};

// Node owning an ordered list of children.
class CGroupNode : public CSceneNode {
public:
    CGroupNode() = default;

    // Takes a reference; a child of another group moves here. Refuses null,
    // the node itself and its ancestors.
    virtual bool AddChild(CSceneNode *child);
    virtual bool RemoveChild(CSceneNode *child);
    bool RemoveChild(int index);
    int NumChildren() const
    {
        makeDeferred();
        return int(m_children.size());
    }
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
    // Whether children announced by DeferChildren are still to be made;
    // readers that know the group's kind may read its own data then.
    bool HasDeferredChildren() const { return m_deferred; }

protected:
    ~CGroupNode() override;
    // The group's children change now but are made later, by
    // MakeDeferredChildren, when they are first asked for or the list is
    // changed: a group that many are made of and few are shown or picked
    // keeps its data until then.
    void DeferChildren();
    // Adds the deferred children (called once per DeferChildren). Clear
    // drops them without a call: data kept for them is then stale.
    virtual void MakeDeferredChildren() {}

private:
    void makeDeferred() const
    {
        if (!m_deferred) return;
        m_deferred = false;
        const_cast<CGroupNode *>(this)->MakeDeferredChildren();
    }
    mutable bool m_deferred = false;
    friend class CScene;
    friend class CSceneNode;
    CBox3f boxOf(bool all);
    ChildList m_children;
    CScene *m_scene = nullptr;
    // The scene's model box of the shown content below this group, kept
    // while nothing below moved (SceneStamp::Place) and no node below was
    // shown, hidden, flagged or renumbered; with each child's share, so
    // that after such a change only the changed children are measured.
    // Made when the scene first measures the group.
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
    };
    std::unique_ptr<ModelBox> m_modelBox;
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
