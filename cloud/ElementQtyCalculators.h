#pragma once
// The process-wide pool of formula calculators, one per element type,
// created on first use and kept until exit. A second pool of the same kind
// serves callers that must not disturb the first one's variables.
#include "ElementQtyCalculator.h"

#include <map>

class ElementQtyCalculators
{
public:
    static ElementQtyCalculators *instance();

    // The calculator of the type in the first pool; a new one gets the
    // type's quantity codes as variables of value 0, and reload adds codes
    // that are new since. The pointer stays valid until exit.
    ElementQtyCalculator *calculator(int elementTypeId, bool reload = false);
    ElementQtyCalculator *spareCalculator(int elementTypeId, bool reload = false);

private:
    ElementQtyCalculators() = default;
    static ElementQtyCalculator *getOrCreate(std::map<int, ElementQtyCalculator> &pool, int elementTypeId, bool reload);

    std::map<int, ElementQtyCalculator> m_pool;
    std::map<int, ElementQtyCalculator> m_spare;
};
