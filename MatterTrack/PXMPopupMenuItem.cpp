/*
 * Joins a check box and a push button into one item, where a click on the button flips the box.
 * The box is the only holder of the state, so user ticks, button clicks and setChecked() all
 * report through sigCheckStateChanged.
 */
#include "PXMPopupMenuItem.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

PXMPopupMenuItem::PXMPopupMenuItem(QWidget *parent) : QWidget(parent)
{
    m_check = new QCheckBox(this);
    m_button = new QPushButton(this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The check box before the button, on one line.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_check);
    row->addWidget(m_button, 1);
    m_layout->addLayout(row);
    connect(m_button, &QPushButton::clicked, this, &PXMPopupMenuItem::slotClicked);
    // Qt emits this only on a real change, so setting the present state again stays silent.
    connect(m_check, &QCheckBox::stateChanged, this, &PXMPopupMenuItem::sigCheckStateChanged);
}

void PXMPopupMenuItem::setChecked(bool checked)
{
    m_check->setChecked(checked);
}

bool PXMPopupMenuItem::isChecked() const
{
    return m_check->isChecked();
}

void PXMPopupMenuItem::slotClicked()
{
    m_check->setChecked(!m_check->isChecked());
}
