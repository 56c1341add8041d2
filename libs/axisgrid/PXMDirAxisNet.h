#pragma once
#include "LattanExport.h"

class PXMAxisLineDec;

// The side of a net that owns a row of line decorations and their
// dimensions (what the decorations ask of it).
class LATTAN_EXPORT PXMDirAxisNet {
public:
    virtual ~PXMDirAxisNet() = default;
    // Whether a dimension between the two decorations at that end exists.
    virtual bool HasDimension(PXMAxisLineDec *first, PXMAxisLineDec *second, int end, int level) const = 0;
};
