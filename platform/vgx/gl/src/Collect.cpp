/*
 * Turns the scene tree into what a frame has to draw. After frameBegin has set up matrices,
 * frustum and lights, collect walks the tree with a Collector, which passes renderables to addItem
 * together with their inherited transform, state sets and priority. There a renderable is either
 * left to the batch that already holds it or becomes a draw item of its own. Batch members are
 * marked with the frame number, and cullMembers later picks from those seen in this frame the ones
 * to draw, so it must run after collect.
 */
#include "RendererImpl.h"

#include <vgx/CCamera.h>
#include <vgx/CLight.h>
#include <vgx/CNodeVisitor.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CScene.h>
#include <vgx/CViewport.h>
#include <vgx/CVisualNode.h>
#include <vgx/CWorldPos2DNodeBase.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace vgx {

void CGLRenderer::Impl::frameBegin(CScene *s, CViewport *vp)
{
    // Marks such as seenFrame are compared with this number, so counting up makes all older marks
    // stale without clearing them.
    ++frame;
    curScene = s;
    curViewport = vp;
    camera = vp->GetCamera();
    view = camera->GetViewMatrix();
    proj = camera->GetProjectionMatrix();
    viewProj = view * proj;
    // Frustum planes from the columns of the row-vector matrix.
    auto col = [&](int c) { return CVec4f(viewProj(0, c), viewProj(1, c), viewProj(2, c), viewProj(3, c)); };
    const CVec4f c0 = col(0), c1 = col(1), c2 = col(2), c3 = col(3);
    auto add = [](const CVec4f &a, const CVec4f &b, float s) { return CVec4f(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w); };
    // A point is inside while clip w plus or minus x, y and z is not negative. With w 2 and x -3
    // the first plane gives -1, so the point is outside. The planes are not normalised, which is
    // enough for a test of the sign.
    frustum[0] = add(c3, c0, 1);
    frustum[1] = add(c3, c0, -1);
    frustum[2] = add(c3, c1, 1);
    frustum[3] = add(c3, c1, -1);
    frustum[4] = add(c3, c2, 1);
    frustum[5] = add(c3, c2, -1);
    // Times a radius and divided by clip w, this gives the width in pixels of a sphere on screen;
    // the larger axis is taken so that nothing is judged too small early.
    pixelScale = std::max(std::abs(proj(0, 0)) * float(vp->Width()), std::abs(proj(1, 1)) * float(vp->Height()));
    // The ambient light used when the scene has no head lamp. A lamp that is there but switched
    // off gives black instead.
    lightAmbient[0] = lightAmbient[1] = lightAmbient[2] = 30 / 255.f;
    if (CLight *lamp = s ? s->GetLight(QStringLiteral("HeadLamp")) : nullptr) {
        const CColor a = lamp->IsEnabled() ? lamp->GetAmbient() : CColor(0, 0, 0);
        const CColor dcol = lamp->IsEnabled() ? lamp->GetDiffuse() : CColor(0, 0, 0);
        lightAmbient[0] = a.Rf(); lightAmbient[1] = a.Gf(); lightAmbient[2] = a.Bf();
        const CColor scol = lamp->IsEnabled() ? lamp->GetSpecular() : CColor(0, 0, 0);
        // Lamp and ambient light together give a face turned to the viewer
        // its own colour, not more.
        lightDiffuse[0] = dcol.Rf() * (1 - a.Rf()); lightDiffuse[1] = dcol.Gf() * (1 - a.Gf());
        lightDiffuse[2] = dcol.Bf() * (1 - a.Bf());
        lightSpecular[0] = scol.Rf(); lightSpecular[1] = scol.Gf(); lightSpecular[2] = scol.Bf();
    }
    items.clear();
    // Only the position starts over: the visits of the last frame are kept, as memberOf compares
    // against them.
    visitAt = 0;
    screenNodes.clear();
    eligible = eligibleUnbatched = detachedNow = 0;
}

// Tells whether a box may be in view. It can say yes to a box just outside a corner of the
// frustum, but it doesn't reject one that is partly inside. An invalid box is never in view.
bool CGLRenderer::Impl::inFrustum(const CBox3f &b) const
{
    if (!b.IsValid()) return false;
    for (const CVec4f &p : frustum) {
        // The corner lying farthest along the plane's normal: if even that one is outside, the
        // whole box is.
        const CVec3f v(p.x >= 0 ? b.m_max.x : b.m_min.x, p.y >= 0 ? b.m_max.y : b.m_min.y, p.z >= 0 ? b.m_max.z : b.m_min.z);
        if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
    }
    return true;
}

bool CGLRenderer::Impl::tooSmall(const CBox3f &b) const
{
    const CVec3f c = b.Center();
    const float r = 0.5f * (b.m_max - b.m_min).Length();
    // Clip w of the centre, from the last column as the vectors are rows.
    const float w = c.x * viewProj(0, 3) + c.y * viewProj(1, 3) + c.z * viewProj(2, 3) + viewProj(3, 3);
    if (!camera->IsOrtho() && w <= r) return false; // reaches the eye
    // Multiplied out to avoid dividing by w. With pixelScale 1000, radius 0.1 and w 200 the box is
    // 0.5 pixels across, too small if minPixels is 1.
    return r * pixelScale < minPixels * w;
}

// Marks the members to be drawn in this frame. With culling off the box of the whole batch alone
// decides; with it on, each member's own box is tested too.
void CGLRenderer::Impl::cullMembers()
{
    for (Batch &b : batches) {
        const bool inView = inFrustum(b.box);
        // Only triangles may be dropped for their size, the same rule as for single items in
        // addItem.
        const bool small = culling && b.prim == PRIM_TRIANGLES;
        for (BatchMember &m : b.members) {
            // Not met in this walk, or detached and drawn on its own: neither drawn by the batch
            // nor counted as culled.
            if (m.seenFrame != frame) continue;
            if (inView && (!culling || (inFrustum(m.box) && !(small && tooSmall(m.box)))))
                m.drawnFrame = frame;
            else if (stats)
                ++stats->culled;
        }
    }
}

namespace {

// Walks the drawn tree (placed copies show their source's content in their
// own frame) carrying the world matrix, the inherited node state sets and
// the draw priority down to the renderables.
class Collector : public CNodeVisitor {
public:
    explicit Collector(CGLRenderer::Impl &r) : m_r(r) {}

    void apply(CSceneNode &n) override { Enter e(*this, n); }
    void apply(CVisualNode &v) override
    {
        Enter e(*this, v);
        if (v.IsScreenAligned()) {
            // The cast is unchecked, so a node that says it is screen aligned must derive from
            // CWorldPos2DNodeBase.
            auto *n = static_cast<CWorldPos2DNodeBase *>(&v);
            // Through placed copies the node's own world is the source's.
            const CVec3f anchor = m_copyPath == 0 ? n->GetWorldAnchor()
                                  : m_hasWorld    ? m_world.TransformPoint(n->GetAnchor())
                                                  : n->GetAnchor();
            // Set aside with its anchor for drawScreenNodes; its renderables don't become draw
            // items.
            m_r.screenNodes.push_back({n, anchor});
            return;
        }
        const CMatrix4f world = m_hasWorld ? m_world : CMatrix4f();
        for (int i = 0; i < v.GetRenderableCount(); ++i)
            if (CRenderable *r = v.GetRenderable(i)) m_r.addItem(&v, r, m_copyPath, world, m_path, m_priority);
    }
    void apply(CGroupNode &g) override
    {
        Enter e(*this, g);
        traverse(g);
    }
    void apply(CRefGroupNode &g) override
    {
        Enter e(*this, g);
        const uint64_t outside = m_copyPath;
        // The id depends on the path outside as well, so a copy inside two other copies gets two
        // ids and its content two sets of members.
        m_copyPath = m_r.copyPathOf(outside, &g);
        traverse(g);
        // Enter doesn't save the copy path, so it is put back here for the siblings that follow.
        m_copyPath = outside;
    }

private:
    // The node's own transform, state set and priority for its subtree.
    class Enter {
    public:
        // Saves the collector's values before changing them; the destructor puts them back when
        // the node's apply returns, early returns included.
        Enter(Collector &c, CSceneNode &n)
            : m_c(c), m_world(c.m_world), m_hasWorld(c.m_hasWorld), m_priority(c.m_priority),
              m_pushed(n.GetNodeStateSet() != nullptr)
        {
            if (const CMatrix4f *own = n.GetTransform()) {
                // With row vectors the node's own transform applies first, then that of its
                // parents.
                c.m_world = c.m_hasWorld ? *own * c.m_world : *own;
                c.m_hasWorld = true;
            }
            // A priority of 0 means inherit: under a group with 3, a node with 0 draws at 3 and
            // one with 5 at 5, not 8.
            if (n.GetPriority() != 0) c.m_priority = n.GetPriority();
            if (m_pushed) c.m_path.push_back(n.GetNodeStateSet());
        }
        ~Enter()
        {
            if (m_pushed) m_c.m_path.pop_back();
            m_c.m_world = m_world;
            m_c.m_hasWorld = m_hasWorld;
            m_c.m_priority = m_priority;
        }
        // A copy would pop the path and restore the values a second time.
        Enter(const Enter &) = delete;
        Enter &operator=(const Enter &) = delete;

    private:
        Collector &m_c;
        CMatrix4f m_world;
        bool m_hasWorld;
        int m_priority;
        bool m_pushed;
    };

    CGLRenderer::Impl &m_r;
    CMatrix4f m_world;
    bool m_hasWorld = false;
    int m_priority = 0;
    uint64_t m_copyPath = 0;
    // Outermost node first, the order in which addItem applies the sets.
    std::vector<const CStateSet *> m_path;
};

// Which state sets (and which edit of each) a renderable is drawn with.
uint64_t stateKeyOf(const CRenderable *r, const CStateSet *own, const std::vector<const CStateSet *> &path)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(r->GetPrimitiveType());
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; h ^= h >> 29; };
    mix(reinterpret_cast<uintptr_t>(own));
    // The version goes in with the address, so a set edited in place changes the key even though
    // the pointer stays the same.
    mix(own ? own->Version() : 0);
    for (const CStateSet *s : path) {
        mix(reinterpret_cast<uintptr_t>(s));
        mix(s->Version());
    }
    return h;
}

} // namespace

void CGLRenderer::Impl::collect(CScene *s)
{
    if (s) Collector(*this).visit(s->GetRootNode());
}

uint64_t CGLRenderer::Impl::copyPathOf(uint64_t outside, const CRefGroupNode *copy)
{
    // A path not met before gets an entry with id 0, which the next line replaces. Ids are kept
    // between frames so that member keys still match, and 0 stays reserved for being outside any
    // copy.
    CopyPath &p = copyPaths[{outside, copy}];
    if (!p.id) p.id = nextCopyPath++;
    p.lastFrame = frame;
    return p.id;
}

// Finds the batch and member index for a key, or -1, -1 if it isn't in a batch. While the scene is
// walked in the same order, the nth call asks for the same key as in the last frame and the map
// lookup is saved. The remembered slots hold only as long as batches and members keep their
// places.
std::pair<int, int> CGLRenderer::Impl::memberOf(const MemberKey &key)
{
    const size_t at = visitAt++;
    if (at < visits.size() && visits[at].key == key) return visits[at].slot;
    const auto m = members.find(key);
    const std::pair<int, int> slot = m == members.end() ? std::make_pair(-1, -1) : m->second;
    if (at < visits.size())
        visits[at] = {key, slot};
    else
        visits.push_back({key, slot});
    return slot;
}

// Sorts one renderable into its batch or the item list. The short way compares only state key,
// data version and world matrix; if that fails, the full state is resolved and the batch gets a
// second chance before an item is made.
void CGLRenderer::Impl::addItem(CVisualNode *v, CRenderable *r, uint64_t copyPath, const CMatrix4f &world,
                                const std::vector<const CStateSet *> &path, int priority)
{
    // Unchanged members of a batch are drawn by their batch: checked before
    // any state is resolved.
    const CPrimitiveRenderable *data = batchData(r);
    // A reference without a set of its own is drawn with its source's.
    CRenderable *dataSource = r;
    if (auto *ref = dynamic_cast<CRefRenderable *>(r))
        if (!r->GetStateSet() && ref->GetSource()) dataSource = ref->GetSource();
    const uint64_t stateKey = data ? stateKeyOf(r, dataSource->GetStateSet(), path) : 0;
    const std::pair<int, int> slot = data && !members.empty() ? memberOf({v, r, copyPath}) : std::make_pair(-1, -1);
    if (slot.first >= 0) {
        {
            BatchMember &bm = batches[size_t(slot.first)].members[size_t(slot.second)];
            if (bm.stateKey == stateKey && bm.dataVersion == data->DataVersion() &&
                !v->IsOverlayNode()) {
                const bool same = std::memcmp(bm.world.m, world.m, sizeof(world.m)) == 0;
                // A moved member can stay in its batch only while batching is on; otherwise it
                // goes on to be drawn singly.
                if (same || batching) {
                    ++eligible;
                    bm.seenFrame = frame;
                    if (!same) moveMember(slot.first, slot.second, world);
                    return;
                }
            }
        }
    }
    DrawItem it;
    it.stateKey = stateKey;
    it.r = r;
    it.node = v;
    it.copyPath = copyPath;
    it.world = world;
    it.st.Reset();
    // The renderable's own set goes in whole, then the sets of the nodes above it, each limited to
    // its own mask.
    if (const CStateSet *own = dataSource->GetStateSet()) it.st.Apply(*own, ~0u);
    for (const CStateSet *s : path) it.st.Apply(*s, s->SetMask());
    auto *pr = dynamic_cast<CPrimitiveRenderable *>(r);
    if (!pr)
        if (auto *ref = dynamic_cast<CRefRenderable *>(r)) pr = dynamic_cast<CPrimitiveRenderable *>(ref->GetSource());
    // Colours are used only if there is one for each vertex; an array of any other length is
    // ignored.
    it.st.vertexColor = pr && !pr->GetColorArray().empty() && pr->GetColorArray().size() == pr->GetVertexArray().size();
    if (isLinePrim(r->GetPrimitiveType())) it.st.lighting = 0;
    // Taken after the last change to the state, as batches and the sorting of opaque items compare
    // by it.
    it.hash = it.st.Hash();
    it.priority = r->GetPriority() != 0 ? r->GetPriority() : priority;
    // The exact type is compared, because a class derived from CPrimitiveRenderable may draw
    // itself and must take the custom way.
    it.custom = typeid(*r) != typeid(CPrimitiveRenderable) && typeid(*r) != typeid(CRefRenderable);
    it.overlay = it.st.IsOverlay() || v->IsOverlayNode();

    // Members of a batch that are unchanged are drawn by their batch; the
    // see-through are drawn on their own, after the rest and far ones first.
    const bool canBatch = !it.custom && !it.overlay && !it.st.IsTransparent() && data &&
                          (r->GetPrimitiveType() == PRIM_TRIANGLES || r->GetPrimitiveType() == PRIM_LINES);
    if (canBatch) {
        ++eligible;
        if (slot.first >= 0) {
            const int bi = slot.first, mi = slot.second;
            BatchMember &bm = batches[size_t(bi)].members[size_t(mi)];
            const bool sameData = bm.dataVersion == data->DataVersion();
            const bool sameState = bm.hash == it.hash;
            // Another colour alone keeps the member in its batch too.
            if (sameData && (sameState || (batching && recolourable(bi, it.st)))) {
                const bool same = std::memcmp(bm.world.m, world.m, sizeof(world.m)) == 0;
                if (same || batching) {
                    bm.seenFrame = frame;
                    // Storing the new key lets the next frame take the short way above again.
                    bm.stateKey = it.stateKey; // sets edited to the same values
                    if (!same) moveMember(bi, mi, world);
                    // A tinted member whose state matches the batch again may still carry the
                    // other colour, so it is recoloured as well.
                    if (!sameState || bm.tinted) recolourMember(bi, mi, it.st.diffuse);
                    return;
                }
            }
            // From here on it is drawn as an item of its own; the count helps Render decide on a
            // rebuild.
            bm.detachedFrame = frame;
            ++detachedNow;
            if (stats) ++stats->detached;
        } else {
            ++eligibleUnbatched;
        }
    }
    // Custom items are neither tested against the view nor given a depth, and so are always kept.
    if (!it.custom) {
        const CBox3f box = r->GetLocalBoundingBox().Transformed(world);
        if (!inFrustum(box) || (culling && r->GetPrimitiveType() == PRIM_TRIANGLES && tooSmall(box))) {
            // While batching is on, an item fit for a batch is kept even out of view, only
            // flagged, so that it is still in the list when Render rebuilds the batches.
            if (!canBatch || !batching) {
                if (stats) ++stats->culled;
                return;
            }
            it.culled = true;
        }
        const CVec3f c = view.TransformPoint(box.Center());
        it.depth = c.z; // more negative is farther
    }
    items.push_back(std::move(it));
}

} // namespace vgx
