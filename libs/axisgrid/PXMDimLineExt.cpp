#include "PXMDimLineExt.h"

#include "PXMDimText.h"
#include "PXMStraightLine.h"

void PXMDimLineExt::AddTicks(const std::vector<vgx::CVec3d> &first, const std::vector<vgx::CVec3d> &second)
{
    for (const auto *pts : {&first, &second}) {
        if (pts->size() != 2) continue;
        vgx::CRefPtr<PXMStraightLine> tick(new PXMStraightLine((*pts)[0], (*pts)[1], m_settings));
        tick->BuildRenderable();
        tick->Tag().SetObjID(PXMDimText::kObjId);
        AddChild(tick.get());
    }
}
