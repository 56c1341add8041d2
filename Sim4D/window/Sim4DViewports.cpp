// The 4D window: its viewports, their selection and the relations they show.
#include "Sim4D.h"

#include "QuietHandles.h"
#include "Ui_Sim4D.h"

#include <AnimationMangerWgt.h>
#include <Edo.h>
#include <EdoNode.h>
#include <EdoTreeView.h>
#include <InstantPopupButton.h>
#include <ModelViewer.h>
#include <SchedulePlan.h>
#include <SimScheme.h>
#include <TimeLine.h>
#include <TimeLineGrid.h>
#include <ViewPointComboBox.h>

#include <QAction>

// ------------------------------------------------------------------ viewports

void Sim4D::afterNewViewer(UINT64 id)
{
    // Id 0 stands for no viewport made, so there is nothing to add.
    if (id == 0)
        return;
    // The id alone does not tell the scheme, so they are searched for the one that has an action
    // for it; value() gives null for the others. The new viewport then gets its menu entry and is
    // brought to the last day of the selection, the instant applyTimeRange uses too.
    for (auto it = m_schemes.cbegin(); it != m_schemes.cend(); ++it) {
        QAction *action = it.value()->viewerActions().value(id);
        if (!action)
            continue;
        ui->m_btnMultiViewer->addAction(action, 0);
        quietPlainSplitterHandles(it.value());
        QDateTime start, end;
        int type = 0;
        ui->m_timeLine->grid()->selection(start, end, type);
        if (end.isValid())
            it.value()->showViewerAtTime(id, shownTimeOf(end.date()));
        break;
    }
}

void Sim4D::slotNewModelViewer()
{
    if (SimScheme *scheme = shownScheme())
        afterNewViewer(scheme->slotNewerSimulationViewer());
}

void Sim4D::slotCopyModelViewer(UINT64 id)
{
    if (SimScheme *scheme = shownScheme())
        afterNewViewer(scheme->slotCopyViewer(id));
}

void Sim4D::slotDelModelViewer(UINT64 id)
{
    if (SimScheme *scheme = shownScheme())
        scheme->slotDeleteViewer(id);
}

void Sim4D::slotViewerProperty(UINT64 id)
{
    if (SimScheme *scheme = shownScheme())
        scheme->slotViewerPropertySetting(id);
}

void Sim4D::slotSetCurViewer(UINT64 viewerId)
{
    if (SimScheme *scheme = currentScheme())
        scheme->setCurrentViewer(viewerId);
}

// The slot is disconnected while the combo box is set, so that showing the viewport's stored view
// point does not run slotChangeViewPoint and apply it again.
void Sim4D::slotViewerFocusChanged(UINT64)
{
    disconnect(ui->m_cbViewPoint, &ViewPointComboBox::clickButton, this, &Sim4D::slotChangeViewPoint);
    // Kept when there is no viewport or it has no ViewPointIndex property.
    int index = 7;
    SimScheme *scheme = shownScheme();
    ModelViewer *viewer = scheme ? scheme->currentViewer() : nullptr;
    if (viewer && viewer->property("ViewPointIndex").isValid())
        index = viewer->property("ViewPointIndex").toInt();
    if (viewer)
        m_animationManager->selectViewer(viewer->property("viewerId").toULongLong());
    ui->m_cbViewPoint->setCurrentIndex(index);
    connect(ui->m_cbViewPoint, &ViewPointComboBox::clickButton, this, &Sim4D::slotChangeViewPoint, Qt::UniqueConnection);
}

void Sim4D::slotChangeViewPoint(int index)
{
    // The view point comes from the data of the combo box's current item, the index from the
    // signal.
    if (SimScheme *scheme = shownScheme())
        scheme->slotChangeViewPoint(vgx::EnViewPoint(ui->m_cbViewPoint->currentData(Qt::UserRole).toInt()), index);
}

void Sim4D::slotSelectNodes(QHash<UINT64, EdoNode *> &hashNodes)
{
    QHash<EDOID, Edo *> edos;
    // Null nodes and nodes without an element are left out for the tree; the schedule gets the
    // whole hash.
    for (auto it = hashNodes.cbegin(); it != hashNodes.cend(); ++it)
        if (it.value() && it.value()->getEdo())
            edos.insert(it.key(), it.value()->getEdo());
    m_relateEdoTree->selectEdos(edos);
    m_schedulePlan->selectTasksOfElements(hashNodes);
}

void Sim4D::slotHighLightEdos(const QHash<FLOORID, QSet<EDOID>> &hashEdos)
{
    // Acts on exactly one element: {3: {41}} shows 41, while {3: {41, 42}} or two floors change
    // nothing. The outer size is tested first, so cbegin() is not dereferenced on an empty hash.
    if (hashEdos.size() != 1 || hashEdos.cbegin().value().size() != 1)
        return;
    m_panels.propertyPanel->showEdoById(*hashEdos.cbegin().value().cbegin(), true);
}

void Sim4D::slotRelateChanged()
{
    refreshRelatedEdos();
    slotNoModelRelateChanged();
}

void Sim4D::slotPlanReset()
{
    refreshRelatedEdos();
}

// The panels are flagged here and not recomputed, and the element tree is not read again;
// slotRelateChanged does both.
void Sim4D::slotNoModelRelateChanged()
{
    m_panels.costCurve->setNeedRecompute();
    m_panels.resCurve->setNeedRecompute();
    m_panels.billQty->markStale();
}
