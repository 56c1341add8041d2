/*
 * Supplies what the axis nets' scene roots have in common: defaults that report no hit, no text
 * and no net kind, and setters that change the look of the children. The setters walk the child
 * list and use dynamic casts to tell axis visuals, their hidden-line copies and texts apart.
 * Colour, text size, child visibility and hidden-line display are each remembered, and a repeated
 * value returns at once, so repeating a call does not reach children added since.
 */
#include "AxisNode.h"

#include "AxisRenderStates.h"
#include "AxisRenderable.h"
#include "AxisVisualNode.h"

#include <vgx/CStateSet.h>
#include <vgx/CWorldPos2DNodeBase.h>

#include <algorithm>

AxisNode::AxisNode(double value) : m_value(value) {}

AxisNode::~AxisNode()
{
    m_firstList.clear();
    m_secondList.clear();
}

bool AxisNode::IntersectRay(const vgx::CRay3f &, float, double, std::vector<AxisRayHit> &) { return false; }
void AxisNode::ReservedHook1() {}
void AxisNode::ReservedHook2() {}
void AxisNode::ReservedHook3() {}
void AxisNode::CollectTexts(AxisTextSet &) {}

void AxisNode::SetAlwaysOnTop(bool on)
{
    GetOrCreateNodeStateSet()->SetDepthTestFunction(on ? vgx::CMP_ALWAYS : vgx::CMP_LESS);
}

void AxisNode::UpdateDisplay(double, double, double) {}
int32_t AxisNode::GetNetType() const { return 4; }

void AxisNode::Refresh(double a, double b, double c)
{
    // The flag is applied after the update, so it has the last word on the depth function; a
    // changed flag shows at the next Refresh.
    UpdateDisplay(a, b, c);
    SetAlwaysOnTop(getAlwaysOnTopFlag() != 0);
}

void AxisNode::RemoveListedChildren(int kind)
{
    // The lists hold plain pointers, so each is emptied along with the removal; a second call
    // would otherwise pass on nodes that may be gone.
    auto drop = [this](std::vector<vgx::CSceneNode *> &list) {
        for (vgx::CSceneNode *n : list) RemoveChild(n);
        list.clear();
    };
    if (kind == 0 || kind == 2) drop(m_firstList);
    if (kind == 1 || kind == 2) drop(m_secondList);
}

void AxisNode::SetChildrenVisible(bool visible)
{
    if (visible == m_childrenVisible) return;
    m_childrenVisible = visible;
    for (int i = 0; i < NumChildren(); ++i) {
        vgx::CSceneNode *c = GetChild(i);
        // Axis visuals keep their own visibility, so hiding the decorations leaves the axis lines
        // shown.
        if (!dynamic_cast<AxisVisualNode *>(c)) c->SetVisible(visible);
    }
}

void AxisNode::SetColor(const vgx::CColor &colour)
{
    if (colour == m_colour) return;
    m_colour = colour;
    for (int i = 0; i < NumChildren(); ++i) {
        vgx::CSceneNode *c = GetChild(i);
        if (auto *visual = dynamic_cast<AxisVisualNode *>(c)) {
            for (int k = 0; k < visual->GetRenderableCount(); ++k) {
                // One colour per vertex, so the array length must follow the vertex count.
                if (auto *r = dynamic_cast<AxisRenderable *>(visual->GetRenderable(k)))
                    r->SetColorArray(std::vector<vgx::CColor>(r->GetVertexArray().size(), colour));
            }
        } else if (auto *ref = dynamic_cast<vgx::CRefVisualNode *>(c)) {
            ref->GetOrCreateNodeStateSet()->SetAmbient(colour);
        }
    }
}

void AxisNode::SetTextSize(float size)
{
    if (size == m_textSize) return;
    for (int i = 0; i < NumChildren(); ++i)
        if (auto *text = dynamic_cast<vgx::CVectorText2D *>(GetChild(i))) text->SetSize(size);
    m_textSize = size;
}

void AxisNode::removeRefVisuals()
{
    // Collected first, because removing a child while walking by index would shift the later ones
    // and skip some.
    std::vector<vgx::CSceneNode *> refs;
    for (int i = 0; i < NumChildren(); ++i)
        if (dynamic_cast<vgx::CRefVisualNode *>(GetChild(i))) refs.push_back(GetChild(i));
    for (vgx::CSceneNode *n : refs) RemoveChild(n);
}

void AxisNode::SetShowHidden(bool on)
{
    if (on == m_showHidden) return;
    m_showHidden = on;
    removeRefVisuals();
    if (!on) return;
    // Holds the new copies alive until they are added, which waits for the end of the walk so that
    // the child list stays unchanged meanwhile.
    std::vector<vgx::CRefPtr<vgx::CRefVisualNode>> made;
    for (int i = 0; i < NumChildren(); ++i) {
        auto *visual = dynamic_cast<AxisVisualNode *>(GetChild(i));
        if (!visual) continue;
        vgx::CRefPtr<vgx::CRefVisualNode> ref(new vgx::CRefVisualNode(visual));
        vgx::CStateSet *s = ref->GetOrCreateNodeStateSet();
        s->SetDepthTestEnabled(true);
        // Passes only where something nearer is already in the depth buffer, so a copy draws just
        // the covered stretches of its axis.
        s->SetDepthTestFunction(vgx::CMP_GREATER);
        s->SetLineStipple(1, 0x03FF);
        s->SetAmbient(m_colour);
        made.push_back(ref);
    }
    for (const auto &ref : made) AddChild(ref.get());
}

vgx::CRefPtr<vgx::CStateSet> getAxisNodeStateSet(bool depthTested)
{
    // Made on first request and then shared, so a change to a returned set affects every node that
    // uses it.
    static vgx::CRefPtr<vgx::CStateSet> overlay, tested;
    if (depthTested) {
        if (!tested) {
            tested = new vgx::CStateSet;
            tested->SetDepthTestEnabled(true);
            tested->SetClipPlanesEnabled(false);
            tested->SetLightingEnabled(false);
        }
        return tested;
    }
    if (!overlay) {
        overlay = new vgx::CStateSet;
        overlay->SetDepthTestEnabled(false);
        overlay->SetDepthTestFunction(vgx::CMP_ALWAYS);
        overlay->SetClipPlanesEnabled(false);
        overlay->SetLightingEnabled(false);
    }
    return overlay;
}
