/*
 * Works out how an element node is drawn from a temporary state set, a highlight, a clip plane and
 * a transparency. Each setter stores its layer and calls rebuild, which merges the layers into the
 * node state set. Transparency also reaches into the parts: layTransparency gives each of the
 * element's own renderables a translucent copy of its set and remembers the former one in m_laid,
 * while content shared with other nodes is faded through the node state set alone. Nodes with an
 * alpha below 255 are listed in one set for the whole process.
 */
#include "EdoNode.h"

#include "Edo.h"

#include <vgx/CNodeVisitor.h>
#include <vgx/CVisualNode.h>
#include <vgx/SceneStamp.h>

#include <algorithm>

namespace {

// Never destroyed: nodes may outlive static destruction.
QSet<EdoNode *> &seeThrough()
{
    static auto *nodes = new QSet<EdoNode *>;
    return *nodes;
}

// The set a renderable is drawn with when it has none of its own.
vgx::CStateSet *drawnSet(vgx::CRenderable *r)
{
    if (r->GetStateSet())
        return r->GetStateSet();
    if (auto *ref = dynamic_cast<vgx::CRefRenderable *>(r))
        return ref->GetSource() ? ref->GetSource()->GetStateSet() : nullptr;
    return nullptr;
}

void makeTranslucent(vgx::CStateSet &s, const vgx::CColor &colour, int alpha)
{
    vgx::CColor c = colour;
    // Alpha is capped, not multiplied: at 128 an opaque colour drops to 128, while one that
    // already has 100 stays at 100.
    c.a = uint8_t(std::min<int>(c.a, alpha));
    s.SetDiffuse(c);
    s.SetSceneBlending(vgx::BLEND_ALPHA);
    // A translucent surface that wrote depth would hide whatever is drawn behind it later.
    s.SetDepthWriteEnabled(false);
}

// The colour a shared part shows first (the unset diffuse when none): read
// through placed copies, hidden parts included.
class FirstColour : public vgx::CNodeVisitor {
public:
    FirstColour() : CNodeVisitor(ALL_NODES) {}
    std::optional<vgx::CColor> colour;

    void apply(vgx::CVisualNode &visual) override
    {
        for (int i = 0; i < visual.GetRenderableCount(); ++i)
            if (vgx::CRenderable *r = visual.GetRenderable(i))
                if (vgx::CStateSet *s = drawnSet(r)) {
                    colour = s->GetDiffuse();
                    stop();
                    return;
                }
    }
    void apply(vgx::CRefGroupNode &copy) override { traverse(copy); }
};

// Renderables of the element's own parts. A part drawing another node's
// (shared) content marks the element shared instead.
class OwnParts : public vgx::CNodeVisitor {
public:
    OwnParts() : CNodeVisitor(ALL_NODES) {}
    std::vector<vgx::CRenderable *> renderables;
    bool shared = false;
    vgx::CColor sharedColour;

    void apply(vgx::CVisualNode &visual) override
    {
        // A renderable reached twice is listed once. Laid twice, it would have the first
        // translucent copy remembered as its own set, and restoreOwnSets would leave it
        // translucent.
        for (int i = 0; i < visual.GetRenderableCount(); ++i)
            if (vgx::CRenderable *r = visual.GetRenderable(i))
                if (std::find(renderables.begin(), renderables.end(), r) == renderables.end())
                    renderables.push_back(r);
    }
    void apply(vgx::CRefVisualNode &copy) override { sharedPart(copy.GetSource()); }
    void apply(vgx::CRefGroupNode &copy) override { sharedPart(copy.GetSource()); }

private:
    void sharedPart(vgx::CSceneNode *source)
    {
        // Only the first shared part decides the colour; light grey stands in when no state set is
        // found in it.
        if (!shared) {
            FirstColour first;
            first.visit(source);
            sharedColour = first.colour.value_or(vgx::CColor(204, 204, 204, 255));
        }
        shared = true;
    }
};

} // namespace

EdoNode::~EdoNode()
{
    // The list holds plain pointers, so the node has to leave it before it is gone. The
    // renderables may live on in other hands and get their former sets back.
    if (m_alpha < 255)
        seeThrough().remove(this);
    restoreOwnSets();
}

const QSet<EdoNode *> &EdoNode::seeThroughNodes()
{
    return seeThrough();
}

quint64 EdoNode::edoId() const
{
    return m_edo ? m_edo->id() : quint64(Tag().GetObjID());
}

void EdoNode::setTempStateSet(vgx::CStateSet *s)
{
    m_temp = s;
    rebuild();
}

void EdoNode::restoreStateSet()
{
    m_temp = nullptr;
    rebuild();
}

void EdoNode::setHighlight(vgx::CStateSet *s)
{
    m_highlight = s;
    rebuild();
}

void EdoNode::setClipPlane(double a, double b, double c, double d)
{
    m_clip = vgx::CPlaneCoef(a, b, c, d);
    rebuild();
}

void EdoNode::removeClipPlane()
{
    m_clip.reset();
    rebuild();
}

void EdoNode::setTransparency(int alpha)
{
    m_alpha = std::clamp(alpha, 0, 255);
    if (m_alpha < 255)
        seeThrough().insert(this);
    else
        seeThrough().remove(this);
    // Must come before rebuild, which reads the m_sharedContent and m_sharedColour found here.
    layTransparency();
    rebuild();
}

bool EdoNode::showsTransparency(int alpha) const
{
    if (m_alpha != std::clamp(alpha, 0, 255))
        return false;
    // A laid copy that was replaced since means the transparency no longer shows in full. At 255
    // nothing is laid and the loop has nothing to check.
    for (const LaidSet &l : m_laid)
        if (l.renderable->GetStateSet() != l.laid.get())
            return false;
    return true;
}

// The node state set is made from the layers set; a single layer is used
// as it is, so that later edits of it show.
void EdoNode::rebuild()
{
    const bool translucentNode = m_alpha < 255;
    const int layers = int(bool(m_temp)) + int(bool(m_highlight));
    // A translucent node with only parts of its own needs no node set, because the laid copies
    // already carry the alpha.
    if (layers == 0 && !m_clip && !(translucentNode && m_sharedContent)) {
        SetNodeStateSet(nullptr);
        vgx::SceneStamp::BumpRedraw();
        return;
    }
    if (layers == 1 && !m_clip && !translucentNode) {
        SetNodeStateSet(m_temp ? m_temp.get() : m_highlight.get());
        vgx::SceneStamp::BumpRedraw();
        return;
    }
    // Works on a clone, since the highlight, clip plane and alpha written below would otherwise
    // change the caller's temporary set.
    vgx::CRefPtr<vgx::CStateSet> s(m_temp ? m_temp->Clone() : new vgx::CStateSet);
    if (m_highlight)
        s->Override(*m_highlight);
    if (m_clip) {
        s->AddClipPlane(0, m_clip->a, m_clip->b, m_clip->c, m_clip->d);
        s->EnableClipPlaneFillFace(true);
    }
    if (translucentNode && s->IsSet(vgx::CStateSet::ATTR_DIFFUSE))
        makeTranslucent(*s, s->GetDiffuse(), m_alpha);
    else if (translucentNode && m_sharedContent)
        makeTranslucent(*s, m_sharedColour, m_alpha);
    SetNodeStateSet(s.get());
    vgx::SceneStamp::BumpRedraw();
}

void EdoNode::layTransparency()
{
    // Starts again from the former sets: going from alpha 100 to 200 on top of the laid copies
    // would stay capped at 100.
    restoreOwnSets();
    m_sharedContent = false;
    if (m_alpha >= 255)
        return;
    OwnParts parts;
    parts.traverse(*this);
    m_sharedContent = parts.shared;
    if (parts.shared)
        m_sharedColour = parts.sharedColour;
    for (vgx::CRenderable *r : parts.renderables) {
        vgx::CStateSet *own = drawnSet(r);
        vgx::CRefPtr<vgx::CStateSet> laid(own ? own->Clone() : new vgx::CStateSet);
        makeTranslucent(*laid, laid->GetDiffuse(), m_alpha);
        // Remembers the set the renderable itself had, which may be null even if drawnSet found
        // one at its source; giving null back lets it follow the source again.
        m_laid.push_back({vgx::CRefPtr<vgx::CRenderable>(r), vgx::CRefPtr<vgx::CStateSet>(r->GetStateSet()), laid});
        r->SetStateSet(laid.get());
    }
}

// Gives back the sets the renderables had, unless someone replaced the
// laid copy in the meantime (that change is kept).
void EdoNode::restoreOwnSets()
{
    for (LaidSet &l : m_laid)
        if (l.renderable->GetStateSet() == l.laid.get())
            l.renderable->SetStateSet(l.own.get());
    m_laid.clear();
}
