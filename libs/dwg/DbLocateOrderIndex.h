#pragma once
#include "ZYVDbEntity.h"

#include <vgx/CVec2.h>

#include <cstdint>

namespace Cadrel {

// The index number of a located element: drawn at its position, with a
// leader back to the anchor when it was moved.
class CADREL_EXPORT DbLocateOrderIndex : public ZYVDbEntity
{
public:
    DbLocateOrderIndex(int32_t index, const vgx::CVec2<double> &anchor, int32_t fixed)
        : m_orderIndex(index), m_anchor(anchor), m_position(anchor), m_fixed(fixed)
    {
    }
    ~DbLocateOrderIndex() override;
    void AddToDatabase(IDbLocateDWG *writer) override;

    int32_t m_orderIndex;
    vgx::CVec2<double> m_anchor;
    vgx::CVec2<double> m_position;
    int32_t m_fixed;
};

} // namespace Cadrel
