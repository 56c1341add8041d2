/*
 * Builds a page with two tabs, the plan at index 0 and the query statistics at index 1, and
 * refreshes the second when it becomes current. The constructor only creates the widgets; init()
 * has to follow, as it initialises the plan page and starts listening for tab changes.
 */
#include "MatterTrackType.h"

#include "MatterQueryStatistics.h"
#include "TrackPlan.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QTabWidget>

MatterTrackType::MatterTrackType(QWidget *parent) : QWidget(parent)
{
    setupUi();
}

void MatterTrackType::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MatterTrackType"));
    resize(400, 300);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("m_tabWidget"));
    // The tab widget takes the page over.
    m_trackPlan = new TrackPlan;
    m_trackPlan->setObjectName(QStringLiteral("m_trackPlan"));
    m_tabWidget->addTab(m_trackPlan, QStringLiteral("跟踪计划"));
    m_pQueryStatics = new MatterQueryStatistics;
    m_pQueryStatics->setObjectName(QStringLiteral("m_pQueryStatics"));
    m_tabWidget->addTab(m_pQueryStatics, QStringLiteral("查询统计"));
    gridLayout->addWidget(m_tabWidget, 0, 0, 1, 1);
    m_tabWidget->setCurrentIndex(0);
    setWindowTitle(QCoreApplication::translate("MatterTrackType", "MatterTrackType"));
    QMetaObject::connectSlotsByName(this);
}

void MatterTrackType::init()
{
    m_trackPlan->init();
    // The unique connection keeps a repeated init() from running the slot twice for one tab
    // change.
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &MatterTrackType::slotCurrentTabChanged,
            Qt::UniqueConnection);
}

void MatterTrackType::slotCurrentTabChanged(int idx)
{
    // Index 1 is the query page because setupUi() adds it second; reordering the tabs means
    // changing this number.
    if (idx == 1)
        m_pQueryStatics->slotTrackPlanChanged();
}
