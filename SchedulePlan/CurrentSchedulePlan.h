#pragma once
// The plan every 4D view shows: the construction schedule or one
// production plan, and the filter text of table "schedule" for it.
#include <QString>
#include <QtGlobal>

class CurrentSchedulePlan
{
public:
    // Created on first use with kind -1; also makes the common schedule
    // queries filter by the current plan.
    static CurrentSchedulePlan *instance();
    static void destory();

    // -1 nothing chosen, 0 construction schedule, 1 production plan.
    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    quint64 categoryId() const { return m_categoryId; }
    void setCategoryId(quint64 id) { m_categoryId = id; }

    QString filterText() const;

private:
    CurrentSchedulePlan() = default;

    int m_kind = -1;
    quint64 m_categoryId = 0;
};
