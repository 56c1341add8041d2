/*
 * Finds or creates calculators by element type in two separate maps through one shared lookup. Map
 * nodes do not move when others are added, which keeps the returned pointers valid.
 */
#include "ElementQtyCalculators.h"

ElementQtyCalculators *ElementQtyCalculators::instance()
{
    static ElementQtyCalculators pool;
    return &pool;
}

ElementQtyCalculator *ElementQtyCalculators::getOrCreate(std::map<int, ElementQtyCalculator> &pool, int elementTypeId,
                                                         bool reload)
{
    auto found = pool.find(elementTypeId);
    if (found == pool.end()) {
        // Builds the calculator directly in its map node, since it can be neither copied nor
        // moved.
        ElementQtyCalculator &created = pool.try_emplace(elementTypeId).first->second;
        created.loadQuantityCodes(elementTypeId);
        return &created;
    }
    if (reload)
        found->second.loadQuantityCodes(elementTypeId);
    return &found->second;
}

ElementQtyCalculator *ElementQtyCalculators::calculator(int elementTypeId, bool reload)
{
    return getOrCreate(m_pool, elementTypeId, reload);
}

ElementQtyCalculator *ElementQtyCalculators::spareCalculator(int elementTypeId, bool reload)
{
    return getOrCreate(m_spare, elementTypeId, reload);
}
