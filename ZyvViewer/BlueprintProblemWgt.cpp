/*
 * Builds the filter controls of the drawing-problem panel and turns their state into a filter for
 * the "blueprint_problem" table. Changes of category or status go through slotStatusChanged to
 * refilter, while date changes go to dateChanged, which is told the side that moved.
 * slotUpdateView fills the lists before it refilters, and composeFilter reads the controls afresh
 * on every call. The description and solution cells become link buttons, and a click on one is
 * passed on only for an https address.
 */
#include "BlueprintProblemWgt.h"

#include "CustomComboBox.h"
#include "CustomDateWidget.h"
#include "IntegrationTables.h"
#include "RecordFilters.h"
#include "TransBackgroundTableView.h"

#include <KorvanHeaderView.h>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>
#include <QVTRecord.h>

BlueprintProblemWgt::BlueprintProblemWgt(QWidget *parent)
    : DateRecordPanel(QStringLiteral("图纸问题"), QStringLiteral("BlueprintProblemWgt"), QSize(956, 344), parent)
{
    m_categoryList = addList(QStringLiteral("m_categoryList"), 170, QStringLiteral("请选择问题分类"));
    m_statusList = addList(QStringLiteral("m_statusList"), 170, QStringLiteral("请选择问题状态"));
    setStateCaptions(1, m_statusList);
    m_btnClear = addClearButton();
    // Each date button names its own side, so a refused change puts back
    // the button that changed.
    connect(m_startDate, &CustomDateWidget::sigSelected, this, &BlueprintProblemWgt::slotStartDateChanged);
    connect(m_endDate, &CustomDateWidget::sigSelected, this, &BlueprintProblemWgt::slotEndDateChanged);
    connect(m_statusList, &CustomComboBox::sigSelected, this, &BlueprintProblemWgt::slotStatusChanged);
    connect(m_categoryList, &CustomComboBox::sigSelected, this, &BlueprintProblemWgt::slotStatusChanged);
    connect(m_btnClear, &QToolButton::clicked, this, &BlueprintProblemWgt::slotClearFilter);
}

QString BlueprintProblemWgt::gridLayoutPath() const
{
    return QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/BlueprintProblem.KQZ");
}

QString BlueprintProblemWgt::tableName() const
{
    return QStringLiteral("blueprint_problem");
}

void BlueprintProblemWgt::slotUpdateView()
{
    // The ids are the values compared with the status field: choosing "已确认" yields "(status = 2)".
    // They must stay in step with the captions' order.
    m_statusList->setItems({QStringLiteral("处理中"), QStringLiteral("已确认"), QStringLiteral("已实施")}, {1, 2, 3});
    setNamedItems(m_categoryList, QStringLiteral("blueprint_category"));
    slotStatusChanged();
    m_tableView->horizontalHeader()->viewport()->update();
}

QString BlueprintProblemWgt::composeFilter() const
{
    QStringList parts{recordfilters::datePart(QStringLiteral("create_time"), m_startDate->dateText(),
                                              m_endDate->dateText())};
    // A list without a valid current id adds no condition, so that field stays unrestricted. With
    // category 12 and status 3 the parts are the date part, "(category_id = 12)" and "(status =
    // 3)".
    if (m_categoryList->currentId().isValid())
        parts << QStringLiteral("(category_id = %1)").arg(m_categoryList->currentId().toULongLong());
    if (m_statusList->currentId().isValid())
        parts << QStringLiteral("(status = %1)").arg(m_statusList->currentId().toInt());
    return recordfilters::joinParts(parts);
}

void BlueprintProblemWgt::slotStartDateChanged()
{
    dateChanged(true);
}

void BlueprintProblemWgt::slotEndDateChanged()
{
    dateChanged(false);
}

void BlueprintProblemWgt::slotStatusChanged()
{
    refilter();
}

void BlueprintProblemWgt::slotClearFilter()
{
    {
        // Resetting four controls one by one could trigger a refilter for each, with half of the
        // old filter still set. The blockers end with this scope, and the single call after it
        // refilters once on the cleared state.
        const QSignalBlocker b1(m_startDate), b2(m_endDate), b3(m_statusList), b4(m_btnClear), b5(m_categoryList);
        m_startDate->setDate(QString());
        m_endDate->setDate(QString());
        m_statusList->resetSelection();
        m_categoryList->resetSelection();
    }
    slotStatusChanged();
}

void BlueprintProblemWgt::slotUpdateUrlColumn()
{
    for (const QVTRecord &r : recordsInView()) {
        const QModelIndex description = m_tableView->treeIndex(r, kDescriptionColumn);
        const QModelIndex solution = m_tableView->treeIndex(r, kSolutionColumn);
        const QString a = description.data(Qt::DisplayRole).toString();
        const QString b = solution.data(Qt::DisplayRole).toString();
        // Rows with neither text get no button, and the page address is not composed for them.
        if (a.isEmpty() && b.isEmpty())
            continue;
        // Both cells of a row lead to the same detail page, chosen by the record's id.
        const QString url = productPageUrl(cloudDetailUrl(QStringLiteral("IssuesDetail"), r.id64()));
        // Line breaks become spaces so the button's caption stays on one line; the text is copied
        // because replace changes the string it is called on.
        if (!a.isEmpty())
            setUrlButton(description, QString(a).replace(QLatin1Char('\n'), QLatin1Char(' ')), url);
        if (!b.isEmpty())
            setUrlButton(solution, QString(b).replace(QLatin1Char('\n'), QLatin1Char(' ')), url);
    }
}

void BlueprintProblemWgt::slotLinkClicked()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button || QUrl(button->property("url").toString()).scheme() != QLatin1String("https"))
        return;
    slotOpenUrl();
}
