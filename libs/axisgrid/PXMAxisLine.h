#pragma once
#include "LattanExport.h"

#include <vgx/CColor.h>
#include <vgx/CCurve2d.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVisualNode.h>

class PXMAxisLineDec;

// Visual of one axis line; the base draws nothing.
class LATTAN_EXPORT PXMAxisLine : public vgx::CVisualNode {
public:
    virtual void BuildRenderable(const vgx::CColor &colour);
    virtual vgx::CRefPtr<vgx::CCurve2d> GetCurve() const;
    virtual double GetElevation() const;
    virtual PXMAxisLineDec *GetOwnerDec() const;

protected:
    ~PXMAxisLine() override = default;
};

// The record id of the net that owns the owner's direction net becomes the
// visual's object id; without a direction net the id stays.
LATTAN_EXPORT void takeRecordId(PXMAxisLine *visual, const PXMAxisLineDec *owner);
