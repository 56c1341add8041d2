#pragma once
// The element-order grid's delegate: column 1 is edited with a drop-down of
// the specialty's top-level element types that the scheme does not order
// yet, plus the row's own type.
#include <KorvanDefaultItemDelegate.h>

#include <QAbstractItemDelegate>
#include <QStringList>

namespace Sim4DModule {

class ElementOrderDelegate : public KorvanDefaultItemDelegate
{
    Q_OBJECT
public:
    using KorvanDefaultItemDelegate::KorvanDefaultItemDelegate;

    int editStyle(const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // The dialog writes the chosen type (sigCloseEditor), not the delegate.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Names never offered.
    static QStringList excludedNames();
    // The candidates of a specialty and scheme: (name, element_type record id),
    // in table order.
    static QList<QPair<QString, quint64>> candidates(quint64 specialtyId, quint64 schemeId, const QString &ownType);

signals:
    void sigCloseEditor(QWidget *editor, bool &canCloseEditor, QAbstractItemDelegate::EndEditHint hint);
};

} // namespace Sim4DModule
