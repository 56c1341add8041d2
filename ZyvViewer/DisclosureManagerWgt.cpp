/*
 * Gives the shared date panel its disclosure table, two lists and the filter they produce. A
 * changed list goes straight to refilter, which applies the text of composeFilter to the grid; a
 * changed date goes through dateChanged, which skips the filter for a reversed range.
 * slotUpdateView fills both lists before it filters, because the filter reads their current
 * choice.
 */
#include "DisclosureManagerWgt.h"

#include "CustomComboBox.h"
#include "CustomDateWidget.h"
#include "IntegrationTables.h"
#include "RecordFilters.h"
#include "TransBackgroundTableView.h"

DisclosureManagerWgt::DisclosureManagerWgt(QWidget *parent)
    : DateRecordPanel(QStringLiteral("交底管理"), QStringLiteral("DisclosureManagerWgt"), QSize(845, 419), parent)
{
    m_stateList = addList(QStringLiteral("m_stateList"), 170, QStringLiteral("请选择交底状态"));
    // Where the table has no captions of its own, column 2 shows the stored number through this
    // list, so the codes set in slotUpdateView serve both the filter and the cell text.
    setStateCaptions(2, m_stateList);
    m_cateList = addList(QStringLiteral("m_cateList"), 170, QStringLiteral("请选择交底类型"));
    connect(m_startDate, &CustomDateWidget::sigSelected, this, &DisclosureManagerWgt::slotStartDateChanged);
    connect(m_endDate, &CustomDateWidget::sigSelected, this, &DisclosureManagerWgt::slotEndDateChanged);
    connect(m_cateList, &CustomComboBox::sigSelected, this, &DisclosureManagerWgt::slotCateChanged);
    connect(m_stateList, &CustomComboBox::sigSelected, this, &DisclosureManagerWgt::slotStateChanged);
}

QString DisclosureManagerWgt::gridLayoutPath() const
{
    return QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/DisclosureManager.KQZ");
}

QString DisclosureManagerWgt::tableName() const
{
    return QStringLiteral("virtual_disclosure_integration");
}

void DisclosureManagerWgt::slotUpdateView()
{
    m_stateList->setItems({QStringLiteral("待交底"), QStringLiteral("交底完成"), QStringLiteral("执行完成")}, {0, 1, 2});
    setNamedItems(m_cateList, QStringLiteral("disclosure_category"));
    // The lists start over; the dates the user chose still apply.
    refilter();
}

QString DisclosureManagerWgt::composeFilter() const
{
    QStringList parts{recordfilters::datePart(QStringLiteral("sys_create_time"), m_startDate->dateText(),
                                              m_endDate->dateText())};
    // Validity is tested instead of the number, since 0 is a real state: 待交底 gives "(status = 0)",
    // while no choice adds no status condition.
    if (m_stateList->currentId().isValid())
        parts << QStringLiteral("(status = %1)").arg(m_stateList->currentId().toInt());
    // The code is the category's record id, so it is read as a 64-bit value.
    if (m_cateList->currentId().isValid())
        parts << QStringLiteral("(category_id = %1)").arg(m_cateList->currentId().toULongLong());
    return recordfilters::joinParts(parts);
}

void DisclosureManagerWgt::slotStartDateChanged()
{
    dateChanged(true);
}

void DisclosureManagerWgt::slotEndDateChanged()
{
    dateChanged(false);
}

void DisclosureManagerWgt::slotStateChanged()
{
    refilter();
}

void DisclosureManagerWgt::slotCateChanged()
{
    refilter();
}

void DisclosureManagerWgt::slotUpdateUrlColumn()
{
    linkRecordsByCode(QStringLiteral("DisclosureDetail"));
}
