/*
 * Keeps one dock with a viewer for each viewport row of a simulation and makes every operation go
 * through the map of docks by viewport id. Loading matches that map to the rows, then restores the
 * stored arrangement or falls back to an even split. Menu actions and title bars carry the
 * viewport id as a property, so the slots find their viewport from the sender or from the clicked
 * widget. The current viewport is an id beside the map, shown as a mark on the dock title and
 * announced by a signal. Time, schedule and highlight events run over the map and act on the
 * viewers directly.
 */
#include "SimScheme.h"

#include "Sim4DViewerServices.h"
#include "ViewerPropertySettingDlg.h"

#include <EdoNode.h>
#include <KRVDockArea.h>
#include <KRVDockItem.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ModelTransaction.h>
#include <QVTField.h>
#include <ScheduleHelpers.h>
#include <SelectionSet.h>
#include <Sim4DModuleQVTHandle.h>
#include <SimModelViewer.h>
#include <XDockArea.h>
#include <XDockItem.h>
#include <XDockTitleBar.h>
#include <XHSplitLayout.h>
#include <XInsertBorderItem.h>
#include <XInsertItem.h>

#include <vgx/CImage.h>
#include <vgx/CRefPtr.h>

#include <QAction>
#include <QImage>
#include <QInputDialog>
#include <QSet>

#include <cstring>
#include <exception>
#include <vector>

namespace {

// Dynamic property that ties a menu action or a title bar to its viewport. It is read back through
// viewerIdOf, so setter and reader must use this same key.
const char kViewerId[] = "viewerId";
// Goes only into the visible dock title. The dock's "name" property keeps the title without it,
// and slotClicked rebuilds titles from there, so marks do not pile up.
const QString kCurrentMark = QStringLiteral("(当前视口)");

// Gives 0 for a null object and for one without the property, because an invalid QVariant converts
// to 0. Callers take 0 as "no viewport".
UINT64 viewerIdOf(const QObject *object)
{
    return object ? object->property(kViewerId).toULongLong() : 0;
}

// Looks the table up through the project on each call and gives a null table while no project is
// there, so callers test isNull before they use it.
QVTTable projectTable(const QString &name)
{
    MirelProject *project = MirelProject::instance();
    return project ? project->table(name) : QVTTable();
}

} // namespace

// The table handle and the frame source are set before reload, which reads the rows through
// m_viewers and would find none with a null handle.
SimScheme::SimScheme(UINT64 simulationId, QWidget *parent) : QMainWindow(parent), m_simulationId(simulationId)
{
    // The signal types by the names the signals declare.
    qRegisterMetaType<UINT64>("UINT64");
    Sim4DViewerServices::ensureInstalled();
    m_viewers = projectTable(QStringLiteral("simulate_viewer"));
    m_frameSource = [](SimModelViewer *viewer, int w, int h) { return viewer->createOffscreenBuffer(w, h); };
    reload();
}

// Leaves m_viewers null and m_dockArea unset. That is why the other methods test both before use:
// nextViewerName, for example, then answers the prefix with 1, and saveLayout returns without
// writing.
SimScheme::SimScheme(UINT64 simulationId, Unloaded, QWidget *parent) : QMainWindow(parent), m_simulationId(simulationId)
{
    qRegisterMetaType<UINT64>("UINT64");
    m_frameSource = [](SimModelViewer *viewer, int w, int h) { return viewer->createOffscreenBuffer(w, h); };
}

SimScheme::~SimScheme()
{
    // The viewers go with the scheme; the docks without parent go with
    // them through the map.
    for (KRVDockItem *dock : qAsConst(m_docks))
        if (dock && dock->widget())
            dock->widget()->setParent(this);
    // The map is emptied before the first dock is deleted, so a lookup made while the docks go
    // down finds nothing instead of a pointer to a deleted dock.
    const QMap<UINT64, KRVDockItem *> docks = std::exchange(m_docks, {});
    for (KRVDockItem *dock : docks)
        delete dock;
    m_viewers = QVTTable();
}

// Null for an unknown id and also for a dock whose widget is not a SimModelViewer, so callers need
// only one test. QMap::value does not insert an entry for a missing id.
SimModelViewer *SimScheme::viewer(UINT64 id) const
{
    KRVDockItem *dock = m_docks.value(id);
    return dock ? qobject_cast<SimModelViewer *>(dock->widget()) : nullptr;
}

// Walks the live map without a copy, so f must not add or remove docks. Entries without a dock or
// with another kind of widget are skipped; hidden docks are not, and an f that cares tests that
// itself.
template <typename F> void SimScheme::forEachViewer(F f) const
{
    for (auto it = m_docks.cbegin(); it != m_docks.cend(); ++it)
        if (it.value())
            if (auto *viewer = qobject_cast<SimModelViewer *>(it.value()->widget()))
                f(viewer, it.value());
}

// A row named "A" whose date type shows as "B" gives "A-[B]". ViewerPropertySettingDlg::titleText
// builds the same form from its widgets, so the two must change together.
QString SimScheme::viewerTitle(const QVTRecord &row) const
{
    // The engine's text of the date type: its caption.
    return row.asString(QStringLiteral("name")) + QStringLiteral("-[")
           + row.fieldByName(QStringLiteral("date_type")).displayText() + QStringLiteral("]");
}

// The row is looked up afresh each time, so reading and saving the layout work on what the table
// holds now. It is null without a project, a table or a matching row.
QVTRecord SimScheme::simulationRow() const
{
    const QVTTable simulations = projectTable(QStringLiteral("simulation"));
    return simulations.isNull() ? QVTRecord() : simulations.findByID64(m_simulationId);
}

// --- Docks

QAction *SimScheme::makeToggleAction(KRVDockItem *item, UINT64 id, const QString &name)
{
    auto *action = new QAction(name, item);
    action->setCheckable(true);
    action->setProperty("name", name);
    action->setProperty("simulate_viewer_id", QVariant::fromValue<quint64>(id));
    action->setProperty("simulation_id", QVariant::fromValue<quint64>(m_simulationId));
    item->addAction(action);
    // Uses triggered, not toggled: setChecked does not emit triggered, so the visibility signal
    // can update the check mark below without calling setVisible again.
    connect(action, &QAction::triggered, item, &KRVDockItem::setVisible);
    connect(item, &KRVDockItem::visibleStateChanged, action, &QAction::setChecked);
    return action;
}

// Asking twice for the same row gives back the dock already in the map, so an id has one dock at a
// time. The new dock is only registered here; the caller adds it to the dock area, through
// placeDockItem or in reload.
KRVDockItem *SimScheme::createViewerDock(const QVTRecord &row)
{
    if (row.isNull())
        return nullptr;
    const UINT64 id = row.id64();
    if (KRVDockItem *existing = m_docks.value(id))
        return existing;
    const QString name = row.asString(QStringLiteral("name"));

    auto *viewer = new SimModelViewer(this);
    viewer->initToobar(0);
    viewer->setShowSliceEdo(true);
    viewer->setViewerId(id);
    connect(viewer, &ViewerBase::clicked, this, &SimScheme::slotClicked);
    connect(viewer, &ViewerBase::sigSelectNodes, this, &SimScheme::sigSelectNodes);

    // The member pointer type takes no argument, which picks the overloads of
    // slotViewerPropertySetting and slotDeleteViewer that read the id from the sender, not those
    // that take an id.
    const struct { const char *text; void (SimScheme::*slot)(); } menu[] = {
        {"视口属性", &SimScheme::slotViewerPropertySetting},
        {"删除视口", &SimScheme::slotDeleteViewer},
        {"隐藏图元", &SimScheme::slotHideEdo},
        {"取消隐藏", &SimScheme::slotCancedHide}};
    for (const auto &m : menu) {
        auto *action = new QAction(QString::fromUtf8(m.text), viewer);
        action->setProperty(kViewerId, QVariant::fromValue<quint64>(id));
        viewer->addAction(action);
        connect(action, &QAction::triggered, this, m.slot);
    }

    auto *dock = new KRVDockItem(viewer);
    // The decimal id is the dock's key in every layout: reload's split and the operations of
    // placeDockItem name docks by this text, so it must stay the same form.
    dock->setKeyId(QString::number(id));
    const QString title = viewerTitle(row);
    dock->setTitle(title);
    dock->setProperty("name", title);
    if (XDockTitleBar *bar = dock->titleBarWidget()) {
        connect(bar, &XDockTitleBar::clicked, this, &SimScheme::slotClicked);
        bar->setProperty(kViewerId, QVariant::fromValue<quint64>(id));
    }
    // Every viewport, placed by a stored, a default or an insert layout,
    // keeps room for its title, its tool row and a usable view.
    if (XDockItem *inner = dock->dockItem())
        inner->setMinimumSize(400, 200);
    m_docks.insert(id, dock);
    // The toggle action is the dock's first action here, and viewerActions returns the first one.
    // An action added to the dock ahead of it would be handed out in its place.
    makeToggleAction(dock, id, name);
    connect(dock, &KRVDockItem::visibleStateChanged, this, &SimScheme::slotDockIsShow);
    return dock;
}

void SimScheme::placeDockItem(KRVDockItem *item)
{
    if (!item || !m_dockArea)
        return;
    // The loop runs on to the end, so the docked item with the highest id wins. With 2 and 5
    // docked and 8 floating, a new 9 goes to the right of 5. The new dock is in the map already
    // and has to be left out.
    KRVDockItem *reference = nullptr;
    for (KRVDockItem *dock : qAsConst(m_docks))
        if (dock && dock != item && dock->area() == m_dockArea && dock->dockItem() && !dock->dockItem()->isFloating())
            reference = dock;
    // With no docked neighbour, because the area is empty or all others float, there is no key to
    // insert beside, and the item goes in at the border.
    XLayoutOperation *operation = reference
                                      ? static_cast<XLayoutOperation *>(new XInsertItem(
                                          item->keyId(), reference->keyId(), XInsertItem::Right, item))
                                      : new XInsertBorderItem(item->keyId(), item);
    // The item is added first because the layout operation refers to it by its key.
    m_dockArea->addDockItem(item);
    m_dockArea->updateLayout({operation});
}

// Can be called again at any time: docks already there are kept and only retitled, missing ones
// are made, and those whose row is gone are removed. The layout is applied last, when the docks
// match the rows.
void SimScheme::reload()
{
    if (!m_dockArea) {
        m_dockArea = new KRVDockArea;
        setCentralWidget(m_dockArea);
    }
    // A null table counts as no rows, so every dock still in the map is then removed below.
    const QVTRecordList rows = m_viewers.isNull()
                                   ? QVTRecordList()
                                   : m_viewers.createRecordList(QStringLiteral("simulation_id = %1").arg(m_simulationId));
    QSet<UINT64> present;
    for (int i = 0; i < rows.count(); ++i) {
        const QVTRecord row = rows.at(i);
        if (KRVDockItem *dock = m_docks.value(row.id64())) {
            dock->setTitle(viewerTitle(row));
            dock->setProperty("name", viewerTitle(row));
        } else if (KRVDockItem *made = createViewerDock(row)) {
            m_dockArea->addDockItem(made);
        }
        present.insert(row.id64());
    }
    // Works on a copy of the keys, since slotDeleteViewer erases from m_docks during the loop.
    const QList<UINT64> known = m_docks.keys();
    for (UINT64 id : known) {
        if (present.contains(id))
            continue;
        slotDeleteViewer(id);
        // slotDeleteViewer is virtual, so an override may leave the entry in the map. Removing it
        // here keeps the map equal to the rows in either case; a second removal does nothing.
        m_docks.remove(id);
        if (id == m_currentViewerId) {
            m_currentViewerId = 0;
            m_lastClicked = nullptr;
        }
    }
    // Each viewport gets the same weight of 100, so three rows share the width equally. Without
    // rows there is nothing to split.
    if (!restoreLayout() && rows.count() > 0) {
        XHSplitLayout split;
        for (int i = 0; i < rows.count(); ++i)
            split.addLayout(QString::number(rows.at(i).id64()), 100);
        m_dockArea->applyLayout(&split);
    }
}

bool SimScheme::restoreLayout()
{
    const QVTRecord row = simulationRow();
    if (row.isNull() || !m_dockArea)
        return false;
    const QString text = row.asString(QStringLiteral("layout"));
    if (text.isEmpty())
        return false;
    // Base64 text contains neither ';' nor ',', so a well-formed layout splits into exactly two
    // parts. Anything else is refused before the docks are touched.
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return false;
    QSet<UINT64> ids;
    for (const QString &piece : parts.at(0).split(QLatin1Char(','), Qt::KeepEmptyParts))
        ids.insert(piece.toULongLong(nullptr, 10));
    const QList<UINT64> keys = m_docks.keys();
    // The state fits only the docks it was saved with. "3,7;..." is accepted for docks 3 and 7 in
    // either order, but refused once 9 is added. An empty id list reads as the single id 0,
    // because the empty piece is kept and converts to 0, so it does not match a scheme without
    // docks.
    if (ids != QSet<UINT64>(keys.cbegin(), keys.cend()))
        return false;
    // A state the docking layer cannot take leaves the default split.
    return m_dockArea->restoreState(QByteArray::fromBase64(parts.at(1).toLocal8Bit()));
}

void SimScheme::saveLayout()
{
    QVTRecord row = simulationRow();
    if (row.isNull() || !m_dockArea)
        return;
    // The ids go in front of the state so that restoreLayout can tell whether the same viewports
    // are still there. Docks 3 and 7 give "3,7;" followed by the Base64 state.
    QStringList ids;
    for (UINT64 id : m_docks.keys())
        ids << QString::number(id);
    const QString text = ids.join(QLatin1Char(',')) + QLatin1Char(';')
                         + QString::fromLatin1(m_dockArea->saveState().toBase64());
    row.setAsString(QStringLiteral("layout"), text);
}

QMap<UINT64, QAction *> SimScheme::viewerActions() const
{
    QMap<UINT64, QAction *> actions;
    for (auto it = m_docks.cbegin(); it != m_docks.cend(); ++it) {
        const QList<QAction *> list = it.value() ? it.value()->actions() : QList<QAction *>();
        // A viewport without an action still gets an entry, with a null pointer, so callers must
        // test the value. The actions stay owned by their docks, and refreshAfterSync replaces
        // them, so the map must be fetched again after it.
        actions.insert(it.key(), list.isEmpty() ? nullptr : list.first());
    }
    return actions;
}

ModelViewer *SimScheme::currentViewer() const
{
    return viewer(m_currentViewerId);
}

// Sets the id even when no dock has it; in that case no title changes and no signal is sent. With
// a dock, slotClicked sets the id again from the dock's widget.
void SimScheme::setCurrentViewer(UINT64 id)
{
    m_currentViewerId = id;
    focusCurrentViewer();
}

void SimScheme::focusCurrentViewer()
{
    if (KRVDockItem *dock = m_docks.value(m_currentViewerId))
        slotClicked(dock->widget());
}

QString SimScheme::nextViewerName(const QString &prefix) const
{
    int n = 1;
    if (m_viewers.isNull())
        return prefix + QString::number(n);
    // The name is compared here, not in the filter, so that no name text
    // reaches the filter language.
    const QVTRecordList rows = m_viewers.createRecordList(QStringLiteral("simulation_id = %1").arg(m_simulationId));
    for (int i = 0; i < rows.count(); ++i) {
        const QString name = rows.at(i).asString(QStringLiteral("name"));
        if (!name.startsWith(prefix))
            continue;
        // With the prefix "A", the names "A1" and "A3" give "A4"; the gap at 2 is not filled. A
        // rest that is not a number, as in "A3b", converts to 0 and counts as 1 at most, so it
        // does not raise the result above the starting value.
        n = qMax(n, name.mid(prefix.size()).toInt() + 1);
    }
    return prefix + QString::number(n);
}

// --- Viewports

UINT64 SimScheme::slotNewerSimulationViewer()
{
    // Asks again until a usable name is given or the input is cancelled. Only the trimmed text is
    // used, so a name of blanks counts as empty. The result is the new id, or 0 on cancel or when
    // no row was made.
    for (;;) {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("视口名称"), QStringLiteral("请输入名称"),
                                                   QLineEdit::Normal, nextViewerName(QStringLiteral("视口")), &ok,
                                                   Qt::Dialog | Qt::WindowCloseButtonHint);
        if (!ok)
            return 0;
        const QString name = text.trimmed();
        if (name.isEmpty()) {
            showCritical(QStringLiteral("名称不能为空"), this);
            continue;
        }
        const QVTRecord row =
            Sim4DModule::Sim4DModuleQVTHandle::instance()->CreateSimSchemeViewer(m_simulationId, name);
        if (row.isNull())
            return 0;
        addViewer(row, true);
        return row.id64();
    }
}

void SimScheme::addViewer(const QVTRecord &row, bool focus)
{
    KRVDockItem *dock = createViewerDock(row);
    if (!dock)
        return;
    // The dock has to exist and be in the map before it is placed. Without focus the current id
    // still moves to the new viewport, but titles stay as they are and sigViewerFocusChanged is
    // not sent.
    placeDockItem(dock);
    m_currentViewerId = row.id64();
    if (focus)
        focusCurrentViewer();
}

UINT64 SimScheme::slotCopyViewer(UINT64 id)
{
    QVTRecord copy = Sim4DModule::Sim4DModuleQVTHandle::instance()->CopySimSchemeViewer(id, m_simulationId);
    if (copy.isNull())
        return 0;
    // Renamed before addViewer, since the dock takes its title and its action text from the row. A
    // copy that arrives as "A" becomes "A_1", or "A_2" when "A_1" exists already.
    copy.setAsString(QStringLiteral("name"),
                     nextViewerName(copy.asString(QStringLiteral("name")) + QLatin1Char('_')));
    addViewer(copy, true);
    return copy.id64();
}

void SimScheme::slotDeleteViewer(UINT64 id)
{
    const auto it = m_docks.find(id);
    if (it == m_docks.end())
        return;
    KRVDockItem *dock = it.value();
    // Leaves the map before anything else happens, so a repeated call for the same id ends at the
    // lookup and the row is not deleted twice.
    m_docks.erase(it);
    if (!dock)
        return;
    // The QPointer clears itself only when the widget is really destroyed, and deleteLater puts
    // that off. Until then the next slotClicked would pass the outgoing widget on as the old
    // focus.
    if (m_lastClicked && viewerIdOf(m_lastClicked) == id)
        m_lastClicked = nullptr;
    Sim4DModule::Sim4DModuleQVTHandle::instance()->DeleteSimViewer(id);
    if (m_dockArea) {
        m_dockArea->removeDockItem(dock);
        m_dockArea->update();
    }
    // Deleted later, not at once: the delete command is an action owned by this very viewer, and
    // its triggered signal may still be running when this line is reached.
    if (QWidget *widget = dock->widget())
        widget->deleteLater();
    dock->deleteLater();
}

void SimScheme::slotDeleteViewer()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        slotDeleteViewer(viewerIdOf(action));
}

void SimScheme::slotClicked(QWidget *widget)
{
    // Needs the old and the new widget, so it must run before m_lastClicked is overwritten.
    if (m_dockArea && m_dockArea->dockArea())
        m_dockArea->dockArea()->focusChanged(m_lastClicked, widget);
    m_lastClicked = widget;
    // The id comes from the widget itself, so a viewer and its title bar lead to the same dock. A
    // widget without an id gives 0: the mark then disappears from all docks whose id is not 0.
    m_currentViewerId = viewerIdOf(widget);
    for (auto it = m_docks.cbegin(); it != m_docks.cend(); ++it) {
        KRVDockItem *dock = it.value();
        if (!dock)
            continue;
        const QString name = dock->property("name").toString();
        if (it.key() == m_currentViewerId) {
            if (dock->widget())
                dock->widget()->setFocus();
            dock->setTitle(name + kCurrentMark);
        } else {
            dock->setTitle(name);
        }
    }
    // Sent on every call, also when the same viewport is clicked again, so receivers must not take
    // it as proof of a change.
    emit sigViewerFocusChanged(m_currentViewerId);
}

// sender() is set only while a signal is being delivered to this object, so the slots built on
// this do nothing when called as plain functions.
SimModelViewer *SimScheme::senderViewer() const
{
    auto *action = qobject_cast<QAction *>(sender());
    return action ? viewer(viewerIdOf(action)) : nullptr;
}

void SimScheme::slotHideEdo()
{
    SimModelViewer *v = senderViewer();
    if (!v)
        return;
    // The nodes are taken into an own hash before the selection is cleared; afterwards the
    // selection could no longer name them.
    const QHash<quint64, EdoNode *> nodes = v->getSelectionSet()->GetAllSelectedNodes();
    v->getSelectionSet()->Clear(true);
    for (EdoNode *node : nodes)
        if (node)
            node->setHide(true);
    v->setDirty();
}

void SimScheme::slotCancedHide()
{
    SimModelViewer *v = senderViewer();
    if (!v)
        return;
    // Clears the hide flag on every node the viewer lists, not just on those hidden through the
    // menu, since no record is kept of which command hid a node.
    for (const auto &floor : v->getAllEdoNode())
        for (EdoNode *node : floor)
            if (node)
                node->setHide(false);
}

void SimScheme::slotChangeViewPoint(vgx::EnViewPoint vp, int index)
{
    SimModelViewer *v = viewer(m_currentViewerId);
    if (!v)
        return;
    v->setViewPoint(int(vp));
    // The choice is also left on the viewer as two properties, so the view point and its index can
    // be read back by name.
    v->setProperty("ViewPoint", int(vp));
    v->setProperty("ViewPointIndex", index);
}

void SimScheme::slotViewerPropertySetting(UINT64 id)
{
    KRVDockItem *dock = m_docks.value(id);
    auto *v = dock ? qobject_cast<SimModelViewer *>(dock->widget()) : nullptr;
    if (!v)
        return;
    // The dialog writes name, date type and transparencies as they are
    // edited: it runs in a transaction of the main model, ended on OK and
    // rolled back on Cancel or when anything throws.
    ModelTransaction transaction(m_viewers.isNull() ? QVTModel() : m_viewers.model());
    QString text;
    try {
        Sim4DModule::ViewerPropertySettingDlg dialog(id, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // The display range is the one part the dialog does not write while it is edited. It must
        // be saved before the transaction ends to belong to the same unit as the name and the date
        // type.
        dialog.saveDisplayRange();
        transaction.end();
        // Read while the dialog still exists; it is destroyed at the end of the try block, and the
        // title is needed after it.
        text = dialog.titleText();
    } catch (const std::exception &e) {
        showCritical(QString::fromLocal8Bit(e.what()), this);
        return;
    }
    dock->setTitle(text + kCurrentMark);
    // Stored without the mark, so that the next slotClicked rebuilds the title from the new text
    // and not from the old one.
    dock->setProperty("name", text);
    for (QAction *action : dock->actions())
        action->setText(text);
    v->applyViewerProperty();
}

void SimScheme::slotViewerPropertySetting()
{
    auto *action = qobject_cast<QAction *>(sender());
    // Without a sending action the id is 0, and the dialog is not opened.
    const UINT64 id = viewerIdOf(action);
    if (action && id != 0)
        slotViewerPropertySetting(id);
}

// --- Fan-out

void SimScheme::slotRelateChanged(QVTRecordList scheduleRecList)
{
    forEachViewer([&](SimModelViewer *v, KRVDockItem *) {
        v->onTaskRelationsModified(scheduleRecList);
        v->zoomAllToScene();
    });
}

void SimScheme::slotPlanDateChanged(QVTRecordList scheduleRecList)
{
    forEachViewer([&](SimModelViewer *v, KRVDockItem *) { v->onTaskDatesModified(scheduleRecList); });
}

void SimScheme::slotPlanReset()
{
    forEachViewer([](SimModelViewer *v, KRVDockItem *) {
        // The movies are dropped first, so that showing the same date again does not draw on those
        // made before the reset.
        v->clearScheduleMovies();
        v->showDate(v->currentDate());
    });
}

void SimScheme::slotSelectTaskModel(QHash<FLOORID, QSet<EDOID>> edoList)
{
    forEachViewer([&](SimModelViewer *v, KRVDockItem *dock) {
        if (!dock->isHidden())
            v->highlightEdos(edoList, false, false);
    });
}

void SimScheme::slotHighLightEdos(QHash<FLOORID, QSet<EDOID>> hashEdos)
{
    forEachViewer([&](SimModelViewer *v, KRVDockItem *dock) {
        // Switched off for hidden viewports as well; only the highlighting is limited to shown
        // docks. beginSimulation and endSimulation switch it on again.
        v->enableMultiRenderPackage(false);
        if (!dock->isHidden())
            v->highlightEdos(hashEdos, false, true);
    });
}

void SimScheme::slotDisplaySettingChanged(bool)
{
    forEachViewer([](SimModelViewer *v, KRVDockItem *) { v->refreshDisplaySettings(); });
}

void SimScheme::slotPlanImporting()
{
    forEachViewer([](SimModelViewer *v, KRVDockItem *) { v->stopCurrentCommand(2); });
}

// Shows the viewer's own current date again whenever its dock appears or disappears.
// showViewerAtTime passes over viewers that are not visible, so a view may have missed dates. The
// dock is taken from sender(), so a direct call has no effect.
void SimScheme::slotDockIsShow(bool)
{
    auto *dock = qobject_cast<KRVDockItem *>(sender());
    auto *v = dock ? qobject_cast<SimModelViewer *>(dock->widget()) : nullptr;
    if (v)
        v->showDate(v->currentDate());
}

void SimScheme::setVisible(bool visible)
{
    // viewerActions hands the toggle actions out for use elsewhere, so they are hidden and shown
    // together with the scheme; otherwise a menu would still offer viewports of a hidden scheme.
    for (KRVDockItem *dock : qAsConst(m_docks))
        if (dock)
            for (QAction *action : dock->actions())
                action->setVisible(visible);
    QMainWindow::setVisible(visible);
}

void SimScheme::showAtTime(qint64 time)
{
    forEachViewer([time](SimModelViewer *v, KRVDockItem *) { v->showDate(time); });
}

void SimScheme::showViewerAtTime(UINT64 id, qint64 time)
{
    SimModelViewer *v = viewer(id);
    if (v && v->isVisible())
        v->showDate(time);
}

void SimScheme::tick(qint64 time)
{
    forEachViewer([time](SimModelViewer *v, KRVDockItem *) { v->playTo(time); });
}

void SimScheme::beginSimulation()
{
    // The flag is shared by all viewers. It is set before the first one begins and cleared in
    // endSimulation after the last one has ended, so each viewer's begin and end both run with it
    // on.
    SimModelViewer::setSimulationPlaying(true);
    // The batches stay on while playing: a day's changes of colour and
    // visibility are taken into them member by member.
    forEachViewer([](SimModelViewer *v, KRVDockItem *) {
        v->enableMultiRenderPackage(true);
        v->beginSimulation();
    });
}

void SimScheme::endSimulation()
{
    forEachViewer([](SimModelViewer *v, KRVDockItem *) {
        v->enableMultiRenderPackage(true);
        v->endSimulation();
    });
    SimModelViewer::setSimulationPlaying(false);
}

void SimScheme::setViewersDirty()
{
    forEachViewer([](SimModelViewer *v, KRVDockItem *) { v->setDirty(); });
}

void SimScheme::changeStateType(int type)
{
    forEachViewer([type](SimModelViewer *v, KRVDockItem *) { v->changeStateType(type); });
}

void SimScheme::composeFrame(double time, QImage *frame, const QPoint *origin, double scaleX, double scaleY)
{
    if (!frame || !origin)
        return;
    forEachViewer([&](SimModelViewer *v, KRVDockItem *dock) {
        // Only what stands in the main window's arrangement is drawn; hidden and floating docks
        // are left out and are not moved to the time either.
        if (dock->isHidden() || !v->isVisible() || !dock->dockItem() || dock->dockItem()->isFloating())
            return;
        // Played to the time before the picture is taken, so the frame shows this moment. The
        // fraction of the time is cut off.
        v->playTo(qint64(time));
        // The picture is rendered at frame size instead of being scaled afterwards: a 400 by 200
        // view at scale 1.5 gives 600 by 300.
        const int w = int(v->width() * scaleX), h = int(v->height() * scaleY);
        if (w <= 0 || h <= 0)
            return;
        // setFrameSource may have stored an empty function, and calling that would throw, so it
        // counts as no picture. A viewport without a picture is skipped and the others go on.
        vgx::CRefPtr<vgx::CImage> image(m_frameSource ? m_frameSource(v, w, h) : nullptr);
        if (!image)
            return;
        const QPoint global = v->mapToGlobal(v->pos());
        // The origin is taken off before scaling: a global x of 300 with an origin of 100 and a
        // scale of 1.5 lands at 300 in the frame.
        const int x = int((global.x() - origin->x()) * scaleX);
        const int y = int((global.y() - origin->y()) * scaleY);
        std::vector<uchar> block(size_t(w) * size_t(h) * 3, 0);
        // Copies no more than the smaller of the two sizes. A 600 by 300 block holds 540000 bytes;
        // a shorter picture leaves the rest at zero, which is black, and a longer one is cut.
        std::memcpy(block.data(), image->Data(), qMin(block.size(), image->ByteCount()));
        pasteRgbBlock(*frame, block.data(), x, y - int(17 * scaleY), w, h);
    });
}

void SimScheme::refreshAfterSync()
{
    // Keeps title and visibility changes made by reload from reaching the toggle actions and
    // slotDockIsShow while the rows and docks do not match yet.
    for (KRVDockItem *dock : qAsConst(m_docks))
        if (dock)
            dock->blockSignals(true);
    reload();
    for (auto it = m_docks.cbegin(); it != m_docks.cend(); ++it) {
        KRVDockItem *dock = it.value();
        if (!dock)
            continue;
        dock->blockSignals(false);
        // actions() returns a list by value, so removing and deleting actions in the loop does not
        // disturb it.
        for (QAction *action : dock->actions()) {
            dock->removeAction(action);
            delete action;
        }
        const QVTRecord row = m_viewers.isNull() ? QVTRecord() : m_viewers.findByID64(it.key());
        QAction *action = makeToggleAction(dock, it.key(), row.isNull() ? QString() : row.asString(QStringLiteral("name")));
        // Visibility changes during the blocked phase did not reach any action, so the check mark
        // is set from the dock's state now.
        action->setChecked(dock->isVisible());
        action->setProperty("name", dock->title());
        // Docks already have this connection from createViewerDock. Without the disconnect, each
        // refresh would add another one and the slot would run several times per change.
        disconnect(dock, &KRVDockItem::visibleStateChanged, this, &SimScheme::slotDockIsShow);
        connect(dock, &KRVDockItem::visibleStateChanged, this, &SimScheme::slotDockIsShow);
    }
    forEachViewer([](SimModelViewer *v, KRVDockItem *) {
        v->clearScheduleMovies();
        v->showDate(v->currentDate());
    });
}

void SimScheme::exportVrData()
{
    if (SimModelViewer *v = viewer(m_currentViewerId))
        v->exportVRData();
}
