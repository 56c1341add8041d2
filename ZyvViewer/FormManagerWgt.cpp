/*
 * Narrows the change forms by date and four lists. The constructor creates and connects the lists;
 * their entries arrive in slotUpdateView, which must fill them before refilter, since
 * composeFilter reads the current choices. A changed list leads straight to refilter, a changed
 * date to dateChanged first. The state is matched by its code, the other three lists by their
 * text.
 */
#include "FormManagerWgt.h"

#include "CustomComboBox.h"
#include "CustomDateWidget.h"
#include "RecordFilters.h"
#include "TransBackgroundTableView.h"

#include <KorvanHeaderView.h>

FormManagerWgt::FormManagerWgt(QWidget *parent)
    : DateRecordPanel(QStringLiteral("变更表单"), QStringLiteral("FormManagerWgt"), QSize(1110, 419), parent)
{
    m_formStateList = addList(QStringLiteral("m_formStateList"), 170, QStringLiteral("请选择表单状态"));
    // Where the table's field has no captions, column 1 takes them from this list, so the entries
    // and codes set in slotUpdateView also decide what the cells read.
    setStateCaptions(1, m_formStateList);
    m_formCateList = addList(QStringLiteral("m_formCateList"), 170, QStringLiteral("请选择表单分类"));
    m_formSpecList = addList(QStringLiteral("m_formSpecList"), 170, QStringLiteral("请选择专业"));
    m_formCreaterList = addList(QStringLiteral("m_formCreaterList"), 140, QStringLiteral("请选择创建人"));
    connect(m_startDate, &CustomDateWidget::sigSelected, this, &FormManagerWgt::slotStartDateChanged);
    connect(m_endDate, &CustomDateWidget::sigSelected, this, &FormManagerWgt::slotEndDateChanged);
    connect(m_formStateList, &CustomComboBox::sigSelected, this, &FormManagerWgt::slotFromStateChanged);
    connect(m_formCateList, &CustomComboBox::sigSelected, this, &FormManagerWgt::slotFromCateChanged);
    connect(m_formSpecList, &CustomComboBox::sigSelected, this, &FormManagerWgt::slotFromSpecChanged);
    connect(m_formCreaterList, &CustomComboBox::sigSelected, this, &FormManagerWgt::slotFromCreaterChanged);
}

QString FormManagerWgt::gridLayoutPath() const
{
    return QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/FormManager.KQZ");
}

QString FormManagerWgt::tableName() const
{
    return QStringLiteral("virtual_zyv_integrate");
}

// Runs once the grid has its view and before firstFill, so the search field is on before the
// creator list gets its names.
void FormManagerWgt::afterViewSet()
{
    m_formCreaterList->setSearchVisible(true);
}

void FormManagerWgt::slotUpdateView()
{
    // The codes must match the stored sign_status values, because composeFilter puts the chosen
    // one into the condition: 已签字 gives "(sign_status = 2)".
    m_formStateList->setItems({QStringLiteral("待签字"), QStringLiteral("已签字"), QStringLiteral("已执行")}, {1, 2, 3});
    m_formCateList->setItems(namesOf(QStringLiteral("blueprint_category")));
    m_formSpecList->setItems(namesOf(QStringLiteral("blueprint_major")));
    m_formCreaterList->setItems(namesOf(QStringLiteral("t_yeskar_user")));
    // The lists start over; the dates the user chose still apply.
    refilter();
    // The header is painted on its viewport, so the repaint is asked for there; it happens on a
    // later pass of the event loop.
    m_tableView->horizontalHeader()->viewport()->update();
}

QString FormManagerWgt::composeFilter() const
{
    QStringList parts{recordfilters::datePart(QStringLiteral("sys_create_time"), m_startDate->dateText(),
                                              m_endDate->dateText())};
    if (m_formStateList->currentId().isValid())
        parts << QStringLiteral("(sign_status = %1)").arg(m_formStateList->currentId().toInt());
    // These lists hold bare names without codes, so the conditions go by the record's name columns
    // instead of ids.
    parts << recordfilters::textPart(QStringLiteral("category_name"), m_formCateList->currentText())
          << recordfilters::textPart(QStringLiteral("major_name"), m_formSpecList->currentText())
          << recordfilters::textPart(QStringLiteral("sys_creator_name"), m_formCreaterList->currentText());
    return recordfilters::joinParts(parts);
}

void FormManagerWgt::slotStartDateChanged()
{
    dateChanged(true);
}

void FormManagerWgt::slotEndDateChanged()
{
    dateChanged(false);
}

void FormManagerWgt::slotFromStateChanged()
{
    refilter();
}

void FormManagerWgt::slotFromCateChanged()
{
    refilter();
}

void FormManagerWgt::slotFromCreaterChanged()
{
    refilter();
}

void FormManagerWgt::slotFromSpecChanged()
{
    refilter();
}

void FormManagerWgt::slotUpdateUrlColumn()
{
    linkRecordsByCode(QStringLiteral("FormDetail"));
}
