/*
 * Builds the page and connects its three parts. A change in the plan list makes the page pass the
 * checked plans to the component query, and the query's signals go on to the model view. The
 * translucency signal is connected for the life of the page, while the highlight signal is
 * connected only while the query reports a checked state. m_highlight remembers that connection
 * between calls.
 */
#include "MatterQueryStatistics.h"

#include "DisplayModelWidget.h"
#include "QueryTrackDetail.h"
#include "QueryTrackPlan.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QSplitter>

MatterQueryStatistics::MatterQueryStatistics(QWidget *parent) : QWidget(parent)
{
    setupUi();
    // The connections need the child widgets, so setupUi has to come first.
    connect(m_pQueryTrackPlan, &QueryTrackPlan::sigSelectedChanged, this, &MatterQueryStatistics::slotTrackPlanChanged);
    connect(m_pQueryTrackDetail, &QueryTrackDetail::sigConnModel, this, &MatterQueryStatistics::slotCtrlConnModel);
    connect(m_pQueryTrackDetail, &QueryTrackDetail::sigLucencyEdo, m_pModelDisplayWidget,
            &DisplayModelWidget::slotLoucencyEdo);
    // Hidden explicitly, so showing the page does not show it; slotSetDislplayModelWidgetVisible
    // does.
    m_pModelDisplayWidget->hide();
}

void MatterQueryStatistics::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MatterQueryStatistics"));
    resize(843, 732);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    // The plan list and the query side cannot be dragged to zero width. The vertical splitter
    // below keeps Qt's default, so its parts can be collapsed.
    splitter->setChildrenCollapsible(false);

    groupBox = new QGroupBox(splitter);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setTitle(QStringLiteral("跟踪计划"));
    gridLayout_2 = new QGridLayout(groupBox);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(6);
    gridLayout_2->setContentsMargins(11, 11, 11, 11);
    m_pQueryTrackPlan = new QueryTrackPlan(groupBox);
    m_pQueryTrackPlan->setObjectName(QStringLiteral("m_pQueryTrackPlan"));
    gridLayout_2->addWidget(m_pQueryTrackPlan, 0, 0, 1, 1);
    splitter->addWidget(groupBox);

    groupBox_2 = new QGroupBox(splitter);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    groupBox_2->setTitle(QStringLiteral("构件明细"));
    gridLayout_3 = new QGridLayout(groupBox_2);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    // No margins, so the nested splitter fills the whole box.
    gridLayout_3->setContentsMargins(0, 0, 0, 0);
    splitter_2 = new QSplitter(Qt::Vertical, groupBox_2);
    splitter_2->setObjectName(QStringLiteral("splitter_2"));
    m_pQueryTrackDetail = new QueryTrackDetail(splitter_2);
    m_pQueryTrackDetail->setObjectName(QStringLiteral("m_pQueryTrackDetail"));
    splitter_2->addWidget(m_pQueryTrackDetail);
    m_pModelDisplayWidget = new DisplayModelWidget(splitter_2);
    m_pModelDisplayWidget->setObjectName(QStringLiteral("m_pModelDisplayWidget"));
    splitter_2->addWidget(m_pModelDisplayWidget);
    gridLayout_3->addWidget(splitter_2, 0, 0, 1, 1);
    splitter->addWidget(groupBox_2);

    gridLayout->addWidget(splitter, 0, 0, 1, 1);
    setWindowTitle(QCoreApplication::translate("MatterQueryStatistics", "MatterQueryStatistics"));
    QMetaObject::connectSlotsByName(this);
}

void MatterQueryStatistics::slotTrackPlanChanged()
{
    // The full set of checked plans is read and passed on each time, not just the plan that
    // changed.
    m_pQueryTrackDetail->updateDetails(m_pQueryTrackPlan->checkedPlans());
}

void MatterQueryStatistics::slotSetDislplayModelWidgetVisible(int state)
{
    // A partially checked state hides the view, just like an unchecked one.
    m_pModelDisplayWidget->setVisible(state == Qt::Checked);
}

void MatterQueryStatistics::slotCtrlConnModel(int state)
{
    if (state == Qt::Checked) {
        // Guards against a second connection, which would deliver each highlight twice. The states
        // 2, 2, 0 connect once, do nothing, then disconnect.
        if (!m_highlight)
            m_highlight = connect(m_pQueryTrackDetail, &QueryTrackDetail::sigHighlightEdos, m_pModelDisplayWidget,
                                  &DisplayModelWidget::slotHighlightEdos);
    } else if (m_highlight) {
        disconnect(m_highlight);
        // An empty handle lets the next checked state connect again.
        m_highlight = QMetaObject::Connection();
    }
}
