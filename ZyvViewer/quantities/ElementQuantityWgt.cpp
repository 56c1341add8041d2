/*
 * Puts the quantities of the elements selected in the 3D view into a grid. The constructor builds
 * the view, and init binds it to the "Summary" table. A new selection goes through
 * calculateFromSelection, which refills "Meterage" from the elements, and then through
 * refreshSummary, which condenses those rows into "Summary" again and has the grid reread it.
 */
#include "ElementQuantityWgt.h"

#include "QuantityResources.h"

#include <EdoNode.h>
#include <Global.h>
#include <QVTGridDataSource.h>
#include <TransBackgroundTableView.h>
#include <ZYVProgressBar.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QVTFilterRecordEvent.h>

ElementQuantityWgt::ElementQuantityWgt(QWidget *parent) : ComponentWidgetBase(QStringLiteral("构件工程量"), parent)
{
    // Must come before init(), which loads the grid layout from a resource path.
    ensureQuantityResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ElementQuantityWgt"));
    resize(628, 419);
    setWindowTitle(QCoreApplication::translate("ElementQuantityWgt", "ElementQuantityWgt"));
    m_layout = new QGridLayout(this);
    m_layout->setObjectName(QStringLiteral("gridLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 1, 0, 0);
    m_tableView = new TransBackgroundTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    m_layout->addWidget(m_tableView, 0, 0);
    m_pTableView = m_tableView;
    init();
}

ElementQuantityWgt::~ElementQuantityWgt() = default;

void ElementQuantityWgt::init()
{
    // The constructor already calls init, so a later call finds a view in place and leaves the
    // grid as it is.
    if (!m_tableView->viewAt(0).isNull())
        return;
    setAutoFillBackground(true);
    m_tableView->initGrid(QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/ElementQuant.KQZ"));
    m_tableView->setViews({m_table.summary().createView(QString(), QVTFilterRecordEvent())});
    fillSummary();
    m_tableView->setHeaderWidgetsClickable(false);
}

void ElementQuantityWgt::fillSummary()
{
    m_table.fillSummary(ElementQuantityTable::BySpecification, QStringLiteral("ElementType"));
}

void ElementQuantityWgt::refreshSummary()
{
    QVTModel model = m_table.model();
    model.beginLockObservers();
    model.beginUpdate();
    // An exception from the refill ends here, so both end calls below are reached and stay paired
    // with the begin calls.
    try {
        fillSummary();
    } catch (...) {
    }
    model.endUpdate();
    model.endLockObservers();
    if (QVTGridDataSource *source = m_tableView->gridSource())
        source->refresh();
}

void ElementQuantityWgt::calculateFromSelection(QHash<quint64, EdoNode *> &nodes,
                                                const GlobalUtils::SegmentFilterMap *filter)
{
    // 10 nodes run without a bar, 11 show it. A null bar switches off the progress steps below.
    ZYVProgressBar *bar = nodes.size() > 10 ? Global::s_pProgressBar.get() : nullptr;
    if (bar) {
        bar->SetDescription(L"正在计算...");
        bar->SetMaximum(nodes.size());
        bar->ShowImmediately();
    }
    QVector<Edo *> elements;
    elements.reserve(nodes.size());
    // A null node still takes a place as a null element, which the fill skips, so elements.size()
    // equals the maximum given to the bar.
    for (EdoNode *node : nodes)
        elements.append(node ? node->getEdo() : nullptr);
    ElementQuantityTable::Progress progress;
    if (bar)
        progress = ElementQuantityTable::throttled([bar](int n) { bar->UpdateValue(n); }, elements.size());
    const bool done = m_table.fillOrClear(elements, filter, progress);
    if (bar)
        bar->SetVisible(false);
    // On failure fillOrClear has already emptied "Summary", so the grid only has to reread it.
    if (done)
        refreshSummary();
    else if (QVTGridDataSource *source = m_tableView->gridSource())
        source->refresh();
}

void ElementQuantityWgt::setSelectedNodes(QHash<quint64, EdoNode *> &nodes, const GlobalUtils::SegmentFilterMap &params)
{
    calculateFromSelection(nodes, &params);
}
