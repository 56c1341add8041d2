#include "EdoNode.h"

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

// The node state set is made from the pieces set, so each can be undone on
// its own.
void EdoNode::rebuild()
{
    if (!m_temp && !m_clip) {
        SetNodeStateSet(nullptr);
        SetDirty();
        return;
    }
    vgx::CRefPtr<vgx::CStateSet> s(m_temp ? m_temp->Clone() : new vgx::CStateSet);
    if (m_clip) {
        s->AddClipPlane(0, m_clip->a, m_clip->b, m_clip->c, m_clip->d);
        s->EnableClipPlaneFillFace(true);
    }
    SetNodeStateSet(s.get());
    SetDirty();
}
