#pragma once
// The quantity-type card: the quantity types per specialty and element type.
#include "QuantityTreeCard.h"

class SeniorQueryElementQuantityTypeWgt : public QuantityTreeCard
{
    Q_OBJECT
public:
    explicit SeniorQueryElementQuantityTypeWgt(QWidget *parent = nullptr);

    static QString cardTitle();
    void collectFilter(QuantityFilterMap &filter) override;
    const ElementTypeCodes &selection() const { return m_selection; }

protected:
    QVector<TreeNodeData> nodes(const QVTTable &meterage) const override;

private:
    ElementTypeCodes m_selection;
};
