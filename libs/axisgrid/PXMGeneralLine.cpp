/*
 * Leaves the base line without geometry; both points are ignored here.
 */
#include "PXMGeneralLine.h"

void PXMGeneralLine::BuildRenderable(std::optional<vgx::CVec3d>, std::optional<vgx::CVec3d>) {}
