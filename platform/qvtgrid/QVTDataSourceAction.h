#pragma once
// Base of the grid actions bound to a data source: enabled while they can
// act on the data source's current record.
#include <QAction>
#include <QPointer>

class QVTDataSource;
class QVTCustomRowNode;

class QVTDataSourceAction : public QAction
{
    Q_OBJECT
public:
    explicit QVTDataSourceAction(QObject *parent = nullptr);
    QVTDataSourceAction(const QString &text, QObject *parent);
    QVTDataSourceAction(const QIcon &icon, const QString &text, QObject *parent);

    void setDataSource(QVTDataSource *source);
    QVTDataSource *dataSource() const { return m_source; }
    void setOrderFieldName(const QString &name) { m_orderField = name; updateEnabled(); }
    QString orderFieldName() const { return m_orderField; }

    // Acts on the current record; false when there was nothing to do.
    virtual bool execute() = 0;
    virtual bool canExecute() const = 0;

protected:
    void updateEnabled();
    // The current record's row and its neighbour of the same view (step -1
    // or +1); null when none.
    QVTCustomRowNode *currentNode() const;
    QVTCustomRowNode *neighbour(QVTCustomRowNode *node, int step) const;

    QPointer<QVTDataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QString m_orderField = QStringLiteral("order_no");
};

// Moves the current row one place up by exchanging order numbers.
class QVTMoveAction : public QVTDataSourceAction
{
    Q_OBJECT
public:
    QVTMoveAction(int step, QObject *parent) : QVTDataSourceAction(parent), m_step(step) {}
    bool execute() override;
    bool canExecute() const override;

private:
    int m_step;
};
