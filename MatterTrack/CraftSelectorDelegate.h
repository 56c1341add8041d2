#pragma once
// Delegate of the plan grid: the tracking-item cell gets a drop-down list
// of the craft library's tracking items; closing it writes nothing, the
// plan page decides on sigCloseEditor.
#include <QVTDefaultItemDelegate.h>
#include <QVTTable.h>

class QVTCustomRowNode;

class CraftSelectorDelegate : public QVTDefaultItemDelegate
{
    Q_OBJECT
public:
    explicit CraftSelectorDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    int editStyle(QVTCustomRowNode *node, int column, bool readOnly) const override;
    using QVTDefaultItemDelegate::editStyle;
    void initComboBox(QComboBox *combo, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // True for the cell of a plan's tracking item.
    static bool isCraftCell(const QModelIndex &index);

signals:
    void sigCloseEditor(QWidget *widget);

public slots:
    void doComboBoxActivated(int index);

private:
    QVTTable m_crafts;
};
