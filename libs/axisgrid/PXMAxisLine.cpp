/*
 * Gives neutral answers for a line visual without geometry, and passes a record id from net to
 * visual.
 */
#include "PXMAxisLine.h"

#include "PXMAxisLineDec.h"
#include "PXMAxisNet.h"
#include "PXMDirAxisNet.h"

void PXMAxisLine::BuildRenderable(const vgx::CColor &) {}
vgx::CRefPtr<vgx::CCurve2d> PXMAxisLine::GetCurve() const { return nullptr; }
double PXMAxisLine::GetElevation() const { return 0; }
PXMAxisLineDec *PXMAxisLine::GetOwnerDec() const { return nullptr; }

void takeRecordId(PXMAxisLine *visual, const PXMAxisLineDec *owner)
{
    // Owner, direction net and owning net may each be null; any gap leaves the tag unchanged.
    const PXMDirAxisNet *dirNet = owner ? owner->GetDirNet() : nullptr;
    const PXMAxisNet *net = dirNet ? dirNet->GetOwnerNet() : nullptr;
    if (net) visual->Tag().SetObjID(net->GetRecordId());
}
