/*
 * Collects the options of a plan import: overwrite or update, the kinds of planned dates to take,
 * and whether real dates are kept. The radio buttons decide which of the check boxes can be
 * edited, and dateKind() condenses the two date boxes into one value for the caller.
 */
#include "ChooseTimeColumnDlgEx.h"

#include "ScheduleImporterBase.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ChooseTimeColumnDlgEx::ChooseTimeColumnDlgEx(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setModal(true);
    setWindowTitle(tr("导入计划"));
    resize(300, 160);

    auto *dates = new QGroupBox(tr("选择计划日期类型:"), this);
    auto *datesRow = new QHBoxLayout(dates);
    m_planTime = new QCheckBox(tr("计划时间"), dates);
    m_planTime->setChecked(true);
    m_expectTime = new QCheckBox(tr("预计时间"), dates);
    datesRow->addWidget(m_planTime);
    datesRow->addWidget(m_expectTime);

    auto *mode = new QGroupBox(tr("导入方式："), this);
    auto *modeRow = new QHBoxLayout(mode);
    m_overwrite = new QRadioButton(tr("覆盖"), mode);
    m_update = new QRadioButton(tr("更新"), mode);
    // Comes before the connections below, because slotStateChanged uses m_keepReal, which is
    // created only further down.
    m_update->setChecked(true);
    modeRow->addWidget(m_overwrite);
    modeRow->addWidget(m_update);
    connect(m_overwrite, &QRadioButton::toggled, this, &ChooseTimeColumnDlgEx::slotStateChanged);
    connect(m_update, &QRadioButton::toggled, this, &ChooseTimeColumnDlgEx::slotStateChanged);

    auto *bottom = new QHBoxLayout;
    m_keepReal = new QCheckBox(tr("保留实际时间"), this);
    m_keepReal->setChecked(true);
    bottom->addWidget(m_keepReal, 0, Qt::AlignLeft | Qt::AlignBottom);
    bottom->addStretch(1);
    auto *ok = new QPushButton(tr("确定"), this);
    auto *cancel = new QPushButton(tr("取消"), this);
    bottom->addWidget(ok, 0, Qt::AlignRight | Qt::AlignBottom);
    bottom->addWidget(cancel, 0, Qt::AlignRight | Qt::AlignBottom);
    connect(ok, &QPushButton::clicked, this, &ChooseTimeColumnDlgEx::accept);
    connect(cancel, &QPushButton::clicked, this, &ChooseTimeColumnDlgEx::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dates);
    layout->addWidget(mode);
    layout->addLayout(bottom);
}

// Works from the check states alone; both boxes cleared is a valid outcome and gives DatesNone.
int ChooseTimeColumnDlgEx::dateKind() const
{
    const bool plan = m_planTime->isChecked();
    const bool expect = m_expectTime->isChecked();
    if (plan && expect)
        return DatesPlanAndExpected;
    if (plan)
        return DatesPlan;
    return expect ? DatesExpected : DatesNone;
}

void ChooseTimeColumnDlgEx::accept()
{
    QDialog::accept();
}

void ChooseTimeColumnDlgEx::reject()
{
    QDialog::reject();
}

// Overwriting fixes the planned dates as chosen and locks the boxes. Runs for both radio buttons
// on a switch, with the same end state.
void ChooseTimeColumnDlgEx::slotStateChanged(bool)
{
    const bool overwrite = m_overwrite->isChecked();
    m_planTime->setChecked(true);
    m_planTime->setEnabled(!overwrite);
    m_expectTime->setEnabled(!overwrite);
    m_keepReal->setEnabled(!overwrite);
    // Returning to update starts again with planned dates only; m_keepReal keeps its tick through
    // either switch.
    if (!overwrite)
        m_expectTime->setChecked(false);
}
