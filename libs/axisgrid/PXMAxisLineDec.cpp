/*
 * Supplies the answers of a decoration that has no curve, label or net of its own. Subclasses
 * override what they support, so callers can query any decoration through the base but must expect
 * null pointers.
 */
#include "PXMAxisLineDec.h"

#include "PXMAxisDimDec.h"

void PXMAxisLineDec::BuildWithLabel(const std::wstring &) {}
void PXMAxisLineDec::BuildSegmentsWithLabel(const std::wstring &, const std::vector<vgx::CRefPtr<vgx::CCurve2d>> &) {}
vgx::CRefPtr<vgx::CCurve2d> PXMAxisLineDec::GetCurve() const { return nullptr; }
int PXMAxisLineDec::GetDimLevel() const { return 0; }
void PXMAxisLineDec::Build() {}
vgx::CRefPtr<PXMAxisDimDec> PXMAxisLineDec::CreateDimension(const std::vector<PXMAxisLineDec *> &,
                                                            const DimensionRequest &)
{
    return nullptr;
}
std::wstring PXMAxisLineDec::GetName() const { return {}; }
void PXMAxisLineDec::SetName(const std::wstring &) {}
// The value 5 lies outside the sides 0 to 3, so comparisons with a real side fail.
int32_t PXMAxisLineDec::GetDirSide() const { return NoSide; }
// NoEnds is 4 and shares no bit with the end masks 1 and 2, so a mask test gives 0.
int32_t PXMAxisLineDec::GetLabelMode() const { return NoEnds; }
void PXMAxisLineDec::SetLabelMode(int32_t) {}
void PXMAxisLineDec::SetDirSide(int32_t) {}
int32_t PXMAxisLineDec::GetIndex() const { return -1; }
void PXMAxisLineDec::SetIndex(int32_t) {}
void PXMAxisLineDec::SetPairedDec(PXMAxisLineDec *) {}
PXMAxisLineDec *PXMAxisLineDec::GetPairedDec() const { return nullptr; }
AxisDisplaySettings *PXMAxisLineDec::GetStyle() const { return nullptr; }
PXMDirAxisNet *PXMAxisLineDec::GetDirNet() const { return nullptr; }
