/*
 * Filters the quality_safety records by type, update date and status, and puts a link to the
 * detail page into one column. User input from the radios, the date widgets and the status list
 * ends in slotStatusChanged, whose refilter belongs to the base class and works with the text from
 * composeFilter. The radios only write the two date fields, so the dates, not the checked radio,
 * decide the filter. The two subclasses supply the type, the grid layout and the page name.
 */
#include "QualitySafetyManagerWgt.h"

#include "CustomComboBox.h"
#include "CustomDateWidget.h"
#include "Global.h"
#include "RecordFilters.h"
#include "TransBackgroundTableView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <KorvanHeaderView.h>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace {
// The page name is appended after the "#", so the record id and tenant added later also sit in the
// fragment of the address.
const QString kDetailBase = QStringLiteral("/orvendi-mirel/mirel/mirel-web/mirelPlatform/#/");
}

// The type chooses the title here and is later compared with the type column: 0 is quality, and
// any other value takes the safety title.
QualitySafetyManagerWgt::QualitySafetyManagerWgt(int type, QWidget *parent)
    : DateRecordPanel(type != 0 ? QStringLiteral("安全管理") : QStringLiteral("质量管理"),
                      QStringLiteral("QualitySafetyManagerWgt"), QSize(1111, 344), parent),
      m_type(type), m_today([] { return QDate::currentDate(); })
{
    setCursor(Qt::ArrowCursor);
    auto *radios = new QWidget(this);
    radios->setObjectName(QStringLiteral("widget"));
    radios->setStyleSheet(QStringLiteral(
        "QRadioButton{color: rgb(255, 255, 255);} QRadioButton:checked{color: rgb(187, 187, 187);}"
        "QRadioButton::indicator{width:18px;height:18px;padding-top:1px;}"
        "QRadioButton::indicator:unchecked{image: url(:/ZyvViewer/Res/Pic/ZyvViewer/uncheck_radio_24x24.png);}"
        "QRadioButton::indicator:checked{image: url(:/ZyvViewer/Res/Pic/ZyvViewer/checked_radio_24x24.png);}"));
    auto *radioLayout = new QHBoxLayout(radios);
    radioLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    radioLayout->setSpacing(6);
    radioLayout->setContentsMargins(0, 0, 0, 0);
    QFont bold(QStringLiteral("微软雅黑"));
    bold.setBold(true);
    bold.setWeight(75);
    m_btnLastest7days = new QRadioButton(QStringLiteral("最近7天"), radios);
    m_btnLastest7days->setObjectName(QStringLiteral("m_btnLastest7days"));
    m_btnLastest30days = new QRadioButton(QStringLiteral("最近30天"), radios);
    m_btnLastest30days->setObjectName(QStringLiteral("m_btnLastest30days"));
    for (QRadioButton *b : {m_btnLastest7days, m_btnLastest30days}) {
        b->setFont(bold);
        b->setCursor(Qt::PointingHandCursor);
        radioLayout->addWidget(b);
    }
    // Position 0 puts the shortcuts ahead of whatever the base class has already laid out in the
    // date row.
    m_dateLayout->insertWidget(0, radios);

    m_statusList = addList(QStringLiteral("m_statusList"), 170, QStringLiteral("请选择检查结果"));

    setStateCaptions(1, m_statusList);
    m_btnClear = addClearButton();

    connect(m_statusList, &CustomComboBox::sigSelected, this, &QualitySafetyManagerWgt::slotStatusChanged);
    connect(m_btnClear, &QToolButton::clicked, this, &QualitySafetyManagerWgt::slotClearFilter);

    // The second list holds the status codes stored in the table, not positions: the sixth entry
    // is 7. composeFilter puts the code into the filter, so texts and codes must keep the same
    // order.
    m_statusList->setItems({QStringLiteral("无需整改"), QStringLiteral("待整改"), QStringLiteral("待复查"),
                            QStringLiteral("合格"), QStringLiteral("不合格"), QStringLiteral("待核验")},
                           {0, 1, 2, 3, 4, 7});
    // Each button's id is its number of days, which slotLatestDays takes as it is; another range
    // needs only a button with its day count as id.
    m_pButtonGroup = new QButtonGroup(this);
    m_pButtonGroup->addButton(m_btnLastest7days, 7);
    m_pButtonGroup->addButton(m_btnLastest30days, 30);
    connect(m_pButtonGroup, QOverload<int>::of(&QButtonGroup::buttonClicked), this,
            &QualitySafetyManagerWgt::slotLatestDays);

    // Each date widget has its own slot, so a reversed range puts back
    // the widget the user changed.
    connect(m_startDate, &CustomDateWidget::sigSelected, this, [this] { dateWidgetChanged(true); });
    connect(m_endDate, &CustomDateWidget::sigSelected, this, [this] { dateWidgetChanged(false); });
}

QString QualitySafetyManagerWgt::tableName() const
{
    return QStringLiteral("quality_safety");
}

void QualitySafetyManagerWgt::firstFill()
{
    slotStatusChanged();
    m_tableView->horizontalHeader()->viewport()->update();
}

// The type part is present in each filter, which keeps the two panels apart in their shared table.
// Type 1 with no dates and status 2 gives "(type = 1) and (status = 2)"; an empty date part is
// dropped by joinParts.
QString QualitySafetyManagerWgt::composeFilter() const
{
    QStringList parts{QStringLiteral("(type = %1)").arg(m_type),
                      recordfilters::datePart(QStringLiteral("update_time"), m_startDate->dateText(),
                                              m_endDate->dateText())};
    // Tested for validity and not for zero, because 0 is a real status; an invalid id means no
    // choice and adds no condition.
    if (m_statusList->currentId().isValid())
        parts << QStringLiteral("(status = %1)").arg(m_statusList->currentId().toInt());
    return recordfilters::joinParts(parts);
}

void QualitySafetyManagerWgt::slotStatusChanged()
{
    refilter();
}

void QualitySafetyManagerWgt::uncheckRadio()
{
    QAbstractButton *checked = m_pButtonGroup->checkedButton();
    if (!checked)
        return;
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the moment and must be restored, or both radios could be checked at once.
    m_pButtonGroup->setExclusive(false);
    checked->setChecked(false);
    m_pButtonGroup->setExclusive(true);
}

void QualitySafetyManagerWgt::slotDateChanged()
{
    dateWidgetChanged(true);
}

void QualitySafetyManagerWgt::dateWidgetChanged(bool start)
{
    // Only an accepted range filters again. The radio is cleared either way, since the user has
    // left the shortcut for dates of their own.
    if (checkDateRange(start))
        slotStatusChanged();
    uncheckRadio();
}

void QualitySafetyManagerWgt::slotLatestDays(int id)
{
    // The end date is today and is itself included: id 7 on the 20th gives the 13th to the 20th.
    // When both fields already hold that range the filter would not change, so nothing is done.
    const auto range = recordfilters::latestDays(m_today(), id);
    if (m_startDate->dateText() == range.first && m_endDate->dateText() == range.second)
        return;
    m_startDate->setDate(range.first);
    m_endDate->setDate(range.second);
    slotStatusChanged();
}

void QualitySafetyManagerWgt::slotClearFilter()
{
    {
        // The blockers silence the widgets while they are emptied one after another, so no slot
        // filters by a partly cleared state. Their scope ends before slotStatusChanged, which then
        // filters once.
        const QSignalBlocker b1(m_pButtonGroup), b2(m_startDate), b3(m_endDate), b4(m_statusList), b5(m_btnClear);
        uncheckRadio();
        m_startDate->setDate(QString());
        m_endDate->setDate(QString());
        m_statusList->resetSelection();
    }
    slotStatusChanged();
}

void QualitySafetyManagerWgt::slotUpdateView()
{
    slotStatusChanged();
    m_tableView->horizontalHeader()->viewport()->update();
}

void QualitySafetyManagerWgt::slotUpdateUrlColumn()
{
    const QString base = detailPageBase();
    for (const QVTRecord &r : recordsInView()) {
        const QModelIndex index = m_tableView->treeIndex(r, linkColumn());
        QString text = index.data(Qt::DisplayRole).toString();
        // An invalid index also yields an empty text, so a record without a cell in the grid is
        // skipped along with one whose cell is blank.
        if (text.isEmpty())
            continue;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The arguments fill only the literal, before base is joined to it, so a percent sign in
        // the domain cannot be taken for a placeholder.
        const QString detail = base + QStringLiteral("?id=%1&tenantId=%2").arg(r.id64()).arg(Global::instance()->tenantID);
        setUrlButton(index, text, productPageUrl(detail));
    }
}

QString QualityManagerWgt::gridLayoutPath() const
{
    return QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/QualityManager.KQZ");
}

QString QualityManagerWgt::detailPageBase() const
{
    // The domain is read at each call, so links built after it changes use the new value; buttons
    // already in the grid keep theirs until the column is rebuilt.
    return Global::instance()->cloudDomain + kDetailBase + QStringLiteral("QualityDetail");
}

QString SafetyManagerWgt::gridLayoutPath() const
{
    return QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/SafetyManager.KQZ");
}

QString SafetyManagerWgt::detailPageBase() const
{
    return Global::instance()->cloudDomain + kDetailBase + QStringLiteral("SafeDetail");
}
