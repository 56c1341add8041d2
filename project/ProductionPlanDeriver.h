#pragma once
// Derives the element relations (schedule_edo) and links
// (schedule_relation) of production plans from their segment relations
// and predecessor texts, once per plan while a project stays open, and
// keeps the record of the plans derived. The derived rows are written with
// the change log suspended, so they never go to the cloud; the cloud merge
// makes it forget when new plan data arrive.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <set>

struct PredecessorLink
{
    // The row number as parsed, then the predecessor task's id.
    quint64 predecessor = 0;
    // 0 as parsed, then the id of the task whose text it was.
    quint64 successor = 0;
    // 1 FS, 2 SF, 3 SS, 4 FF.
    int connectType = 1;
    // The lag as written ("+2 days"), empty when none.
    QString delay;
};

class ProductionPlanDeriver
{
public:
    // The current plan's category when it is a production plan; installed
    // by the schedule's plan selector.
    using CurrentPlan = std::function<bool(quint64 &categoryId)>;

    static ProductionPlanDeriver *instance();
    // Deletes the service (a closing project does); the next instance()
    // derives every plan again.
    static void destory();
    static void setCurrentPlan(CurrentPlan plan);

    // Derives the plan's relations and links unless done since the last
    // forget call.
    void ensure(quint64 categoryId);
    // ensure() for the current plan when it is a production plan.
    void ensureCurrentPlan();

    bool relationsDerived(quint64 planId) const { return m_relationsDerived.count(planId) != 0; }
    bool linksDerived(quint64 planId) const { return m_linksDerived.count(planId) != 0; }
    void markRelationsDerived(quint64 planId) { m_relationsDerived.insert(planId); }
    void markLinksDerived(quint64 planId) { m_linksDerived.insert(planId); }

    // Empties the set of plans whose task-element relations were derived;
    // the derived rows stay until the next ensure() rebuilds them.
    void clearDerivedRelations() { m_relationsDerived.clear(); }
    void forgetDerivedRelations() { clearDerivedRelations(); }
    void forgetElementRelations() { clearDerivedRelations(); }
    // Empties the set of plans whose task links were derived.
    void forgetDerivedLinks() { m_linksDerived.clear(); }
    void forgetLinks() { forgetDerivedLinks(); }

    // The links of a predecessor text, in text order. Parts that do not
    // end in a row number (with an optional type and lag) give none; a
    // row number beyond 32 bits gives none either.
    static QList<PredecessorLink> parsePredecessors(const QString &text);

private:
    ProductionPlanDeriver() = default;

    void clearElementRelations(quint64 categoryId);
    void deriveElementRelations(quint64 categoryId);
    void clearLinks(quint64 categoryId);
    void deriveLinks(quint64 categoryId);

    std::set<quint64> m_relationsDerived;
    std::set<quint64> m_linksDerived;
};
