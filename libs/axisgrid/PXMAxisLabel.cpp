/*
 * Builds a bubble from the stored anchor A and direction D: the leader runs out from A, the circle
 * follows it and the text sits at the circle's centre.
 */
#include "PXMAxisLabel.h"

#include "AxisDisplaySettings.h"
#include "AxisRenderStates.h"
#include "PXMDimText.h"
#include "PXMLabelCircle.h"
#include "PXMStraightLine.h"

void PXMAxisLabel::Build(const AxisDisplaySettings *settings, const std::wstring &text)
{
    m_text = text;
    const double r = settings->GetCircleRadius(), L = settings->GetLeaderLength();
    const vgx::CVec3d &A = m_anchor, &D = m_direction;
    const vgx::CRefPtr<vgx::CStateSet> states = getLineStateSet(getAlwaysOnTopFlag() != 0);
    auto mark = [&](vgx::CSceneNode *n) {
        n->SetPriority(-3);
        n->AddFlag(1);
        n->SetNodeStateSet(states.get());
    };

    vgx::CRefPtr<PXMStraightLine> leader(
        new PXMStraightLine(A, vgx::CVec3d(A.x + L * D.x, A.y + L * D.y, A.z), settings));
    leader->BuildRenderable();
    mark(leader.get());

    // The centre lies one radius past the leader's end, so the line stops at the rim. With L = 10,
    // r = 4 and a unit D, the leader ends at 10 and the centre is at 14.
    const vgx::CVec3d C(A.x + (r + L) * D.x, A.y + (r + L) * D.y, A.z + (r + L) * D.z);
    vgx::CRefPtr<PXMLabelCircle> circle(new PXMLabelCircle(C, r, settings));
    circle->BuildOutline();
    mark(circle.get());

    vgx::CRefPtr<PXMDimText> label(new PXMDimText(C, settings, PXMDimText::LabelText));
    label->SetNormal(vgx::CVec3d(0, 0, 1));
    label->SetDirection(vgx::CVec3d(1, 0, 0));
    label->SetText(text);
    mark(label.get());

    // Another Build on the same node appends three more children.
    if (NumChildren() == 0) ReserveChildren(3);
    AddChild(leader.get());
    AddChild(circle.get());
    AddChild(label.get());
}
