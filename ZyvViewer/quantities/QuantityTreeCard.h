#pragma once
// A filter card with a check tree of specialty, element type and leaves
// built from "Meterage"; the specification and quantity-type cards.
#include "QuantityFilter.h"

#include <QVTModel.h>
#include <QWidget>

class QLabel;
class TreeWidget;

class QuantityTreeCard : public QWidget
{
    Q_OBJECT
public:
    void setModel(const QVTModel &model) { m_model = model; }
    void initTree();
    bool isFilterEmpty() const;
    virtual void collectFilter(QuantityFilterMap &filter) = 0;

    TreeWidget *treeWidget() const { return m_treeWidget; }
    QLabel *titleLabel() const { return m_title; }

protected:
    QuantityTreeCard(QWidget *parent, const QString &name, const QString &labelName, const QString &title);
    virtual QVector<TreeNodeData> nodes(const QVTTable &meterage) const = 0;
    QSet<QString> checkedKeys() const;

private:
    QVTModel m_model;
    QLabel *m_title = nullptr;
    TreeWidget *m_treeWidget;
};
