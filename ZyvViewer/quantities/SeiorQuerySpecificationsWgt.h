#pragma once
// The specification card: the specifications per specialty and element type.
#include "QuantityTreeCard.h"

class SeiorQuerySpecificationsWgt : public QuantityTreeCard
{
    Q_OBJECT
public:
    explicit SeiorQuerySpecificationsWgt(QWidget *parent = nullptr);

    static QString cardTitle();
    void collectFilter(QuantityFilterMap &filter) override;
    const QSet<QString> &selection() const { return m_selection; }

protected:
    QVector<TreeNodeData> nodes(const QVTTable &meterage) const override;

private:
    QSet<QString> m_selection;
};
