#include "PXMAxisLine.h"

void PXMAxisLine::BuildRenderable(const vgx::CColor &) {}
vgx::CRefPtr<vgx::CCurve2d> PXMAxisLine::GetCurve() const { return nullptr; }
double PXMAxisLine::GetElevation() const { return 0; }
PXMAxisLineDec *PXMAxisLine::GetOwnerDec() const { return nullptr; }
