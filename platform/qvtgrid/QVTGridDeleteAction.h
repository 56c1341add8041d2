#pragma once
// The delete action of a grid: bound to the grid's data source, it asks
// its confirmation question (Yes deletes) before removing the current row.
#include "QVTDeleteAction.h"

#include <QPointer>

class KRVTableView;

class QVTGridDeleteAction : public QVTDeleteAction
{
    Q_OBJECT
public:
    QVTGridDeleteAction(const QString &text, QObject *parent);

    // The grid whose data source the action acts on.
    void setGrid(KRVTableView *grid);
    KRVTableView *grid() const { return m_grid; }
    // Empty: deletes without asking.
    void setConfirmMessage(const QString &message) { m_message = message; }
    QString confirmMessage() const { return m_message; }

    bool execute() override;

private:
    QPointer<KRVTableView> m_grid;
    QString m_message;
};
