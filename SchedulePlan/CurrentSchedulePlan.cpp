/*
 * Keeps one plan object, created on demand, and supplies the current choice to two other modules
 * through callbacks. instance() registers the callbacks when it creates the object; destory()
 * deletes the object and clears them.
 */
#include "CurrentSchedulePlan.h"

#include <CommonServices.h>
#include <ProductionPlanDeriver.h>

namespace {
CurrentSchedulePlan *s_plan = nullptr;
}

CurrentSchedulePlan *CurrentSchedulePlan::instance()
{
    if (!s_plan) {
        s_plan = new CurrentSchedulePlan;
        // The callback reads the plan when it is called, so a later setKind or setCategoryId takes
        // effect without registering again.
        CommonServices::setPlanFilterText([] { return CurrentSchedulePlan::instance()->filterText(); });
        ProductionPlanDeriver::setCurrentPlan([](quint64 &categoryId) {
            const CurrentSchedulePlan *plan = CurrentSchedulePlan::instance();
            categoryId = plan->categoryId();
            // categoryId is filled in for every kind, but the result is true only for a production
            // plan.
            return plan->kind() == 1;
        });
    }
    return s_plan;
}

void CurrentSchedulePlan::destory()
{
    delete s_plan;
    s_plan = nullptr;
    // A callback left in place would call instance() and create the plan again.
    CommonServices::setPlanFilterText(nullptr);
    ProductionPlanDeriver::setCurrentPlan(nullptr);
}

QString CurrentSchedulePlan::filterText() const
{
    if (m_kind == 0)
        return QStringLiteral("schedule_type= %1").arg(m_kind);
    // Kind 1 with category 7 gives "((schedule_type=1) and (plan_customer_category_id=7))".
    if (m_kind == 1)
        return QStringLiteral("((%1=%2) and (%3=%4))")
            .arg(QStringLiteral("schedule_type"))
            .arg(m_kind)
            .arg(QStringLiteral("plan_customer_category_id"))
            .arg(m_categoryId);
    return QStringLiteral("true");
}
