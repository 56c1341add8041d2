#pragma once
// Paints the text of link columns transparent, so only their buttons show.
#include <QSet>
#include <QVTGridEvents.h>

class UrlColumnForegroundEventHandler : public QVTQueryCellAttributeEvent
{
public:
    explicit UrlColumnForegroundEventHandler(const QSet<int> &columns) : m_columns(columns) {}
    void onQueryCellAttribute(QVTCustomRowNode *node, int column, const QVTField &field,
                              const QVTRecord &record, int role, QVariant &value) override;

private:
    QSet<int> m_columns;
};
