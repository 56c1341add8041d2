/*
 * Builds the tick lines of a dimension as child nodes, one for each usable pair of end points.
 */
#include "PXMDimLineExt.h"

#include "PXMDimText.h"
#include "PXMStraightLine.h"

void PXMDimLineExt::AddTicks(const std::vector<vgx::CVec3d> &first, const std::vector<vgx::CVec3d> &second)
{
    // Counts with the same size test as the loop below, so the reserved room matches the ticks
    // added: lists of 2 and 0 points reserve one more child.
    ReserveChildren(NumChildren() + int(first.size() == 2) + int(second.size() == 2));
    for (const auto *pts : {&first, &second})
        if (pts->size() == 2) AddTick((*pts)[0], (*pts)[1]);
}

void PXMDimLineExt::AddTick(const vgx::CVec3d &a, const vgx::CVec3d &b)
{
    // This local reference keeps the new tick alive until the group has taken it.
    vgx::CRefPtr<PXMStraightLine> tick(new PXMStraightLine(a, b, m_settings));
    tick->BuildRenderable();
    tick->Tag().SetObjID(PXMDimText::kObjId);
    AddChild(tick.get());
}
