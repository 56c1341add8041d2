#pragma once
// The process-wide record of which production plans have had their task
// links and task-element relations derived in this run. The schedule plan
// code derives a plan once and records it here; forgetting a set makes the
// next request derive again.
#include <QSet>
#include <QtGlobal>

class ProductionPlanDeriver
{
public:
    static ProductionPlanDeriver *instance();

    bool relationsDerived(quint64 planId) const { return m_relationsDerived.contains(planId); }
    bool linksDerived(quint64 planId) const { return m_linksDerived.contains(planId); }
    void markRelationsDerived(quint64 planId) { m_relationsDerived.insert(planId); }
    void markLinksDerived(quint64 planId) { m_linksDerived.insert(planId); }

    // Empties the set of plans whose task-element relations were derived.
    void clearDerivedRelations() { m_relationsDerived.clear(); }
    void forgetDerivedRelations() { clearDerivedRelations(); }
    // Empties the set of plans whose task links were derived.
    void forgetDerivedLinks() { m_linksDerived.clear(); }

private:
    ProductionPlanDeriver() = default;
    QSet<quint64> m_relationsDerived;
    QSet<quint64> m_linksDerived;
};
