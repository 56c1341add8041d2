#include "ProductionPlanDeriver.h"

ProductionPlanDeriver *ProductionPlanDeriver::instance()
{
    static ProductionPlanDeriver deriver;
    return &deriver;
}
