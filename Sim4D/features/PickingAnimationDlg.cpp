/*
 * Supplies the parts a picking dialog shares: a button that hides the dialog and announces
 * picking, and a list of the picked elements. A subclass first places selEdoButton() and
 * edoListBox() in its form and then calls attachEdoList(), which uses the widgets those two stored
 * in the members.
 */
#include "PickingAnimationDlg.h"

#include <ContextMenuTableView.h>

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

QPushButton *PickingAnimationDlg::selEdoButton(const QString &text)
{
    m_btnSelEdo = new QPushButton(text);
    m_btnSelEdo->setObjectName(QStringLiteral("m_btnSelEdo"));
    m_btnSelEdo->setMinimumWidth(80);
    m_btnSelEdo->setMaximumWidth(120);
    return m_btnSelEdo;
}

QGroupBox *PickingAnimationDlg::edoListBox()
{
    auto *list = new QGroupBox(QStringLiteral("图元列表"));
    list->setObjectName(QStringLiteral("groupBox_2"));
    list->setMinimumHeight(150);
    auto *l = new QVBoxLayout(list);
    l->setContentsMargins(l->contentsMargins().left(), 2, l->contentsMargins().right(), l->contentsMargins().bottom());
    m_tvEdoList = new ContextMenuTableView;
    m_tvEdoList->setObjectName(QStringLiteral("m_tvEdoList"));
    l->addWidget(m_tvEdoList);
    return list;
}

void PickingAnimationDlg::attachEdoList(const QString &nameColumn)
{
    m_edoList.attach(m_tvEdoList, QStringLiteral(":/Res/KQZ/Sim4D/ShowHideAnimEdoList.KQZ"), nameColumn);
    connect(m_btnSelEdo, &QPushButton::pressed, this, &PickingAnimationDlg::slotSelEdo);
}

void PickingAnimationDlg::slotSelEdo()
{
    // The dialog gets out of the way first, so the viewport is reachable by the time sigSelEdo()
    // starts picking.
    hide();
    emit sigSelEdo();
}
