#pragma once
#include "CadrelExport.h"
#include "DbLocateOrderIndex.h"

#include <memory>
#include <string>
#include <vector>

namespace Cadrel {

using OrderIndexList = std::vector<std::shared_ptr<DbLocateOrderIndex>>;

// Moves index labels whose number boxes collide with others to the first
// free of eight offsets; fixed labels stay. Boxes: characters x 200 by 200
// around the centre; two boxes collide when a lower-left, lower-right or
// upper-left corner of one lies inside the other. Labels are placed in list
// order against the first places of all labels and the new places of the
// earlier moved ones.
CADREL_EXPORT void ArrangeOrderIndexes(OrderIndexList &labels);
// The same placement by testing every pair; the reference for the indexed
// walk above.
CADREL_EXPORT void ArrangeOrderIndexesByPairs(OrderIndexList &labels);

// Number box of a text centred at a point.
struct CADREL_EXPORT IndexBox {
    double minX, minY, maxX, maxY;
    static IndexBox Around(const vgx::CVec2<double> &centre, size_t characters);
    // Corner-only test, borders included.
    bool Collides(const IndexBox &other) const;
};

constexpr double kIndexTextHeight = 200.0;

} // namespace Cadrel
