/*
 * Lets the user choose between overwriting and updating an existing plan on import. The radio
 * buttons drive the check box for actual dates, and the caller reads the choices from the public
 * widgets once the dialog is accepted. Overwriting needs a further confirmation before the dialog
 * closes.
 */
#include "ChooseTimeColumnDlg.h"

#include <MessageBoxes.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ChooseTimeColumnDlg::ChooseTimeColumnDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setModal(true);
    setWindowTitle(tr("导入计划"));
    resize(230, 120);
    setMaximumSize(230, 120);

    auto *mode = new QGroupBox(tr("导入方式"), this);
    auto *modeRow = new QHBoxLayout(mode);
    m_overwrite = new QRadioButton(tr("覆盖"), mode);
    m_update = new QRadioButton(tr("更新"), mode);
    modeRow->addWidget(m_overwrite);
    modeRow->addWidget(m_update);
    modeRow->addSpacing(50);
    // Set before the signals are connected, so slotStateChanged does not run while m_keepActual is
    // still null.
    m_update->setChecked(true);

    auto *bottom = new QHBoxLayout;
    m_keepActual = new QCheckBox(tr("保留实际时间"), this);
    bottom->addWidget(m_keepActual);
    bottom->addStretch(1);
    auto *ok = new QPushButton(tr("确定"), this);
    auto *cancel = new QPushButton(tr("取消"), this);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mode);
    layout->addLayout(bottom);

    connect(m_overwrite, &QRadioButton::toggled, this, &ChooseTimeColumnDlg::slotStateChanged);
    connect(m_update, &QRadioButton::toggled, this, &ChooseTimeColumnDlg::slotStateChanged);
    connect(ok, &QPushButton::clicked, this, &ChooseTimeColumnDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &ChooseTimeColumnDlg::reject);
}

// Both radio buttons trigger this on a switch; it looks only at the final check state, so running
// twice does no harm. Each switch resets the box: ticked for update, cleared and locked for
// overwrite.
void ChooseTimeColumnDlg::slotStateChanged(bool)
{
    const bool overwrite = m_overwrite->isChecked();
    m_keepActual->setEnabled(!overwrite);
    m_keepActual->setChecked(!overwrite);
}

void ChooseTimeColumnDlg::accept()
{
    // Any answer but Yes returns without closing, so the user can still change the mode.
    if (m_overwrite->isChecked() && m_overwrite->isEnabled()
        && askQuestion(tr("覆盖导入方式将替换掉系统内原有的任务项和时间，是否继续？"), QMessageBox::Yes | QMessageBox::No, this)
               != QMessageBox::Yes)
        return;
    QDialog::accept();
}

void ChooseTimeColumnDlg::reject()
{
    QDialog::reject();
}
