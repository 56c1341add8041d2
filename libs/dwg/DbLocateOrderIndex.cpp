/*
 * Draws one index number as magenta text centred on its position, plus a leader line from the
 * anchor when the two differ; PXMCADMText and PXMCADLine write both into the writer's model space.
 */
#include "DbLocateOrderIndex.h"

#include "DbLocateDWG.h"
#include "PXMCADLine.h"
#include "PXMCADMText.h"

namespace Cadrel {

DbLocateOrderIndex::~DbLocateOrderIndex() = default;

void DbLocateOrderIndex::AddToDatabase(IDbLocateDWG *writer)
{
    auto *dwg = dynamic_cast<DbLocateDWG *>(writer);
    if (!dwg || m_orderIndex == -1)
        return;
    const vgx::CColor magenta(255, 0, 255, 255);
    PXMCADMText text({m_position.x, m_position.y, 0}, std::to_wstring(m_orderIndex));
    text.m_width = 2000;
    text.m_height = kIndexTextHeight;
    text.m_attachment = 5;
    text.m_color = magenta;
    text.WriteToDatabase(dwg->m_database.get(), dwg->m_modelSpace.get());
    // The constructor sets position and anchor alike, so an unmoved label gives 0 here and no
    // leader.
    const double dx = m_position.x - m_anchor.x, dy = m_position.y - m_anchor.y;
    if (dx * dx + dy * dy > 4.930380657631324e-32) {
        PXMCADLine leader({m_anchor.x, m_anchor.y, 0}, {m_position.x, m_position.y, 0});
        leader.m_color = magenta;
        leader.WriteToDatabase(dwg->m_database.get(), dwg->m_modelSpace.get());
    }
}

} // namespace Cadrel
