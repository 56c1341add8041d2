#pragma once
#include "LattanExport.h"

#include <vgx/CVec3.h>
#include <vgx/CVisualNode.h>

#include <optional>

// Plain line visual of labels and dimensions.
class LATTAN_EXPORT PXMGeneralLine : public vgx::CVisualNode {
public:
    // Adds the renderable; the base adds nothing.
    virtual void BuildRenderable(std::optional<vgx::CVec3d> a = std::nullopt,
                                 std::optional<vgx::CVec3d> b = std::nullopt);

protected:
    ~PXMGeneralLine() override = default;
};
