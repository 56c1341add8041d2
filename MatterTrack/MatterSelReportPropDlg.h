#pragma once
// "设置属性": for one report property, which property of each element type
// feeds it. One pop-up button per element type, its menu the type's
// properties; choosing one records the pair at once.
#include <QDialog>
#include <QHash>
#include <QVTRecord.h>

class PopupMenuButton;
class QAction;
class QScrollArea;

class MatterSelReportPropDlg : public QDialog
{
    Q_OBJECT
public:
    MatterSelReportPropDlg(const QVTRecord &property, QWidget *parent = nullptr);

    PopupMenuButton *typeButton(qint64 elementTypeId) const { return m_typeButtons.value(elementTypeId); }
    QAction *propertyAction(quint64 elementTypePropertyId) const { return m_propertyActions.value(elementTypePropertyId); }
    QList<PopupMenuButton *> buttonsInOrder() const;

public slots:
    void slotActionTriggered();

private:
    void buildButtons();
    void showChoices();

    QVTRecord m_property;
    QHash<qint64, PopupMenuButton *> m_typeButtons;
    QHash<quint64, QAction *> m_propertyActions;
    QScrollArea *m_scrollArea = nullptr;
};
