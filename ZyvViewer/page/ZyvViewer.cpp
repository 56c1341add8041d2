/*
 * Hosts the model viewer and lays the overlay over it, and decides which elements the viewer
 * draws. Ticks in the floor and type trees and the schedule controls of the overlay end in
 * slotCtrlShowModel, which filters by floor and type and then applies the schedule modes to two
 * cached id sets. A data update clears these caches and rebuilds the trees with their connections
 * cut, then filters once. Show, hide, move and hover events keep the overlay's place and side
 * panels in step with the page. Call initPage after construction, since the signals are connected
 * there.
 */
#include "ZyvViewer.h"

#include "BuildFloorTreeWidget.h"
#include "CustomStyleComboBox.h"
#include "EdoManager.h"
#include "ElementQuantityWgt.h"
#include "ElementTypeTreeWidget.h"
#include "LightPoint.h"
#include "ModelViewer.h"
#include "ScheduleQueries.h"
#include "SelectionSet.h"
#include "SyncServer.h"
#include "ViewerToolBar.h"
#include "ZyvViewerOverlay.h"
#include "ZyvViewerOverlayForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <vgx/CViewer.h>

QStringList ZyvViewer::noStartTexts()
{
    // The position of a text is its ScheduleDisplayMode code: 0 translucent, 1 hidden, 2 shown.
    // Both lists must keep this order.
    return {QStringLiteral("未开始半透明"), QStringLiteral("未开始不显示"), QStringLiteral("未开始显示")};
}

QStringList ZyvViewer::noRelateTexts()
{
    return {QStringLiteral("未关联半透明"), QStringLiteral("未关联不显示"), QStringLiteral("未关联显示")};
}

ZyvViewer::ZyvViewer(QWidget *parent) : QMainWindow(parent), m_ui(new Form)
{
    setupUi();
    // QMainWindow makes itself a window; clearing the flags lets the page sit inside its parent as
    // a plain child widget.
    setWindowFlags(Qt::WindowFlags());
    m_ui->m_modelViewer->viewer()->SetBackgroundColor(vgx::CColor(134, 157, 180, 255), true);

    // The overlay files itself as the page's pick target in its constructor, so it has to exist
    // before the default selection command is set below.
    m_overlay = new ZyvViewerOverlay(this);
    ZyvViewerOverlayForm *f = m_overlay->form();
    m_overlay->setFollowWidget(m_ui->m_modelViewer);
    f->m_leftWidget->installEventFilter(this);
    f->m_rightWidget->installEventFilter(this);
    f->m_viewerToolbar->setActiveViewer(m_ui->m_modelViewer);
    m_overlay->setViewer(m_ui->m_modelViewer);
    m_ui->m_modelViewer->setToobar(f->m_viewerToolbar);
    m_ui->m_modelViewer->setDefaultSelectCmd(QStringLiteral("ZyvViewerSelCmd"));

    // These codes go with the texts by position. The combo signals are connected later, in
    // initPage, so choosing here does not start a filter run.
    const QVariantList codes{0, 1, 2};
    f->m_cbxNoStart->setItems(noStartTexts(), codes);
    f->m_cbxNoStart->choose(0);
    f->m_cbxNoRelate->setItems(noRelateTexts(), codes);
    f->m_cbxNoRelate->choose(0);
}

ZyvViewer::~ZyvViewer()
{
    // The overlay goes first: its markers are in the viewer's scene. Its
    // widgets' last events must not reach the filter of a half-gone overlay.
    ZyvViewerOverlay *overlay = m_overlay;
    m_overlay = nullptr;
    delete overlay;
    // Frees just the struct of pointers; the widgets belong to the page and are destroyed with it.
    delete m_ui;
}

void ZyvViewer::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ZyvViewer"));
    resize(793, 478);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_ui->centralwidget = new QWidget(this);
    m_ui->centralwidget->setObjectName(QStringLiteral("centralwidget"));
    m_ui->verticalLayout = new QVBoxLayout(m_ui->centralwidget);
    m_ui->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_ui->verticalLayout->setSpacing(0);
    m_ui->verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_ui->m_modelViewer = new ModelViewer(m_ui->centralwidget);
    m_ui->m_modelViewer->setObjectName(QStringLiteral("m_modelViewer"));
    m_ui->m_modelViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_ui->verticalLayout->addWidget(m_ui->m_modelViewer);
    setCentralWidget(m_ui->centralwidget);
    setWindowTitle(QCoreApplication::translate("ZyvViewer", "MainWindow"));
}

void ZyvViewer::initPage()
{
    // Connected before the tree is refreshed, so that signals from the refresh already reach the
    // type tree and the filter.
    connectSignals();
    m_overlay->syncGeometry();
    m_overlay->form()->m_buildFloorTree->refresh();
}

// Meant to run once per page: apart from the filter trees, nothing is disconnected first, so a
// second run would make each slot fire twice.
void ZyvViewer::connectSignals()
{
    ZyvViewerOverlayForm *f = m_overlay->form();
    connect(m_ui->m_modelViewer, &ViewerBase::sigSelectNodes, this, &ZyvViewer::slotSelectNodes);
    connect(SyncServer::instance(), &SyncServer::sigUpdateZyvViewerData, this, &ZyvViewer::slotUpdateView);
    connect(f->m_btnDisplaySchedule, &QRadioButton::toggled, this, &ZyvViewer::slotCtrlShowModel);
    connect(f->m_cbxNoStart, &CustomComboBox::sigSelected, this, &ZyvViewer::slotCtrlShowModel);
    connect(f->m_cbxNoRelate, &CustomComboBox::sigSelected, this, &ZyvViewer::slotCtrlShowModel);
    connectFilterTrees();
}

void ZyvViewer::connectFilterTrees()
{
    ZyvViewerOverlayForm *f = m_overlay->form();
    // Dropping the old connections first makes this safe to repeat, as slotUpdateView does on each
    // update.
    disconnectFilterTrees();
    m_filterConnections = {
        connect(f->m_buildFloorTree, &TreeWidget::sigAllCheckedLeaf, f->m_elementTypeTree,
                &ElementTypeTreeWidget::slotBuildElemTree),
        connect(f->m_buildFloorTree, &TreeWidget::sigCheckedChanged, this, &ZyvViewer::slotCtrlShowModel),
        connect(f->m_elementTypeTree, &TreeWidget::sigCheckedChanged, this, &ZyvViewer::slotCtrlShowModel)};
}

void ZyvViewer::disconnectFilterTrees()
{
    for (const QMetaObject::Connection &c : m_filterConnections)
        disconnect(c);
    m_filterConnections.clear();
}

void ZyvViewer::hidePage()
{
    m_overlay->hide();
    hide();
}

void ZyvViewer::showPage()
{
    show();
    m_overlay->show();
}

void ZyvViewer::displayModes(int &noStart, int &noRelate) const
{
    ZyvViewerOverlayForm *f = m_overlay->form();
    // With the schedule display off, both modes read as Shown whatever the lists say.
    if (!f->m_btnDisplaySchedule->isChecked()) {
        noStart = noRelate = int(ScheduleDisplayMode::Shown);
        return;
    }
    // Without a choice a list leaves its elements as they are.
    const auto code = [](const CustomComboBox *box) {
        const QVariant id = box->currentId();
        return id.isValid() ? id.toInt() : int(ScheduleDisplayMode::Shown);
    };
    noStart = code(f->m_cbxNoStart);
    noRelate = code(f->m_cbxNoRelate);
}

void ZyvViewer::updateElementQuantity(QHash<quint64, EdoNode *> &nodes)
{
    ElementQuantityWgt *panel = m_overlay->form()->m_elementQuantity;
    // A hidden panel is not filled, so a selection made meanwhile does not show up in it by
    // itself.
    if (!panel->isVisible())
        return;
    QList<quint64> segments;
    GlobalUtils::SegmentFilterMap params;
    // The map holds the address of a local list, so neither may be used after this call returns.
    params.insert(QStringLiteral("SelectedSegment"), &segments);
    panel->setSelectedNodes(nodes, params);
}

void ZyvViewer::slotSelectNodes(QHash<quint64, EdoNode *> &hashNodes)
{
    updateElementQuantity(hashNodes);
}

void ZyvViewer::deriveScheduleCaches()
{
    QSet<quint64> all;
    if (EdoManager *manager = EdoManager::instance())
        for (auto floor = manager->getAllEdo().cbegin(); floor != manager->getAllEdo().cend(); ++floor)
            for (auto it = floor->cbegin(); it != floor->cend(); ++it)
                all.insert(it.key());
    QList<ScheduleTaskElements> tasks;
    // The result can be ignored: on failure the task list is empty, and every element then counts
    // as unlinked.
    readProductionTasks(tasks);
    ScheduleDisplaySets sets = deriveScheduleSets(all, tasks);
    m_unlinkedEdos = std::move(sets.unlinked);
    m_notStartedEdos = std::move(sets.notStarted);
}

void ZyvViewer::applyDisplayMode(int code, const QSet<quint64> &ids, QList<QSet<quint64>> &seeThrough)
{
    // Hidden takes effect at once, while Translucent only collects, because the caller hands all
    // see-through sets over together.
    switch (ScheduleDisplayMode(code)) {
    case ScheduleDisplayMode::Translucent:
        seeThrough << ids;
        break;
    case ScheduleDisplayMode::Hidden:
        m_ui->m_modelViewer->setEdosVisible(ids, false, false);
        break;
    case ScheduleDisplayMode::Shown:
        break;
    }
}

void ZyvViewer::slotCtrlShowModel()
{
    // Two empty sets stand for "not derived yet"; slotUpdateView empties them to force a fresh
    // read. If the derivation itself yields nothing, it runs again on the next call.
    if (m_unlinkedEdos.isEmpty() && m_notStartedEdos.isEmpty())
        deriveScheduleCaches();
    ZyvViewerOverlayForm *f = m_overlay->form();
    QSet<quint64> floors, types;
    f->m_buildFloorTree->collectLeafIds(floors, 1);
    f->m_elementTypeTree->collectLeafIds(types, 1);
    // The floor and type filter comes first, and the schedule modes then work on its outcome; the
    // other way round it could undo their hiding.
    m_ui->m_modelViewer->filterPrimary(floors, types, nullptr, true);
    // The see-through sets are laid in one pass, so that nodes already see-through stay as they are.
    QList<QSet<quint64>> seeThrough;
    if (f->m_btnDisplaySchedule->isChecked()) {
        int noStart = 0, noRelate = 0;
        displayModes(noStart, noRelate);
        // The two sets share no id, because any task that refers to an element takes it out of the
        // unlinked set. The order of these two calls therefore does not matter.
        applyDisplayMode(noStart, m_notStartedEdos, seeThrough);
        applyDisplayMode(noRelate, m_unlinkedEdos, seeThrough);
    }
    // Runs with an empty list too, when the schedule display is off or neither mode is
    // translucent.
    m_ui->m_modelViewer->setOnlyTransparent(seeThrough, 10);
    // Markers follow the same ticked floors as the elements.
    m_overlay->setVisibleFloors(floors);
}

void ZyvViewer::slotHighLightEdos(QHash<quint64, QSet<quint64>> hashEdos)
{
    m_ui->m_modelViewer->highlightEdos(hashEdos, false, true);
}

void ZyvViewer::slotQueryEdo(QSet<quint64> edoIds)
{
    m_ui->m_modelViewer->filterPrimary(edoIds, true);
}

void ZyvViewer::slotSelectFileLinkModel(QHash<quint64, QSet<quint64>> edoList)
{
    m_ui->m_modelViewer->highlightEdos(edoList, false, false);
}

void ZyvViewer::slotUpdateView()
{
    // The filter trees are connected again on every way out.
    struct Reconnect
    {
        ZyvViewer *page;
        ~Reconnect() { page->connectFilterTrees(); }
    };
    if (SelectionSet *selection = m_ui->m_modelViewer->getSelectionSet())
        selection->Clear(true);
    // The signal takes a non-const reference, so the empty selection needs a named variable.
    // Emitting it lets the quantity panel drop nodes from before the update.
    QHash<quint64, EdoNode *> none;
    emit m_ui->m_modelViewer->sigSelectNodes(none);
    // While the trees are rebuilt their signals would each start a filter run on half-filled
    // trees. They stay cut until the guard's destructor runs, after the single run at the end.
    disconnectFilterTrees();
    Reconnect reconnect{this};
    // Emptied so that slotCtrlShowModel below reads the tasks again.
    m_unlinkedEdos.clear();
    m_notStartedEdos.clear();
    ZyvViewerOverlayForm *f = m_overlay->form();
    QSet<quint64> types;
    // The ticked types are saved before the rebuild and ticked again after it.
    f->m_elementTypeTree->collectLeafIds(types, 1);
    f->m_buildFloorTree->refresh();
    QSet<quint64> floors;
    f->m_buildFloorTree->collectLeafIds(floors, 1);
    // Called by hand, because the connection that normally passes the ticked floors on is cut
    // here.
    f->m_elementTypeTree->slotBuildElemTree(floors);
    f->m_elementTypeTree->setCheckedIds(types, nullptr, Qt::Checked);
    slotCtrlShowModel();
}

void ZyvViewer::setGaps(int width)
{
    ZyvViewerOverlayForm *f = m_overlay->form();
    // A spacer's new size takes effect only once its layout is invalidated, hence the last line.
    f->leftGap->changeSize(width, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    f->rightGap->changeSize(width, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    f->horizontalLayout_5->invalidate();
}

bool ZyvViewer::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::Move:
    case QEvent::Resize:
        // The overlay is null while the page is being built and torn down. Paint is included
        // because a child page gets no Move event when only its window moves.
        if (m_overlay)
            m_overlay->syncGeometry();
        break;
    case QEvent::Show:
        if (m_overlay) {
            // A page that appears starts in the narrow state, as if the mouse had just left the
            // side panels.
            ZyvViewerOverlayForm *f = m_overlay->form();
            m_overlay->show();
            setGaps(30);
            f->m_leftLight->hide();
            f->m_rightLight->hide();
            f->m_leftWidget->setMaximumWidth(250);
            f->m_rightWidget->setMaximumWidth(250);
        }
        break;
    case QEvent::Hide:
        if (m_overlay)
            m_overlay->hide();
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

bool ZyvViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_overlay)
        return QObject::eventFilter(watched, event);
    ZyvViewerOverlayForm *f = m_overlay->form();
    const bool filterPage = m_overlay->isFilterPageShown();
    // With both regions open, hovering trades gap for panel: 30 + 250 at rest becomes 0 + 280, so
    // the side keeps its total of 280.
    if (!f->m_rightRegion->isHidden() && !f->m_leftRegion->isHidden()) {
        // While the left side shows the filter page, only the right side reacts to the mouse.
        const bool counts = watched == f->m_rightWidget || (watched == f->m_leftWidget && !filterPage);
        if (counts && event->type() == QEvent::Enter) {
            setGaps(0);
            f->m_leftLight->setVisible(!filterPage);
            f->m_rightLight->show();
            f->m_leftWidget->setMaximumWidth(280);
            f->m_rightWidget->setMaximumWidth(280);
            // The left panel gets a fixed width, the right one just an upper limit. setFixedWidth
            // also overrides the maximum set above.
            f->m_leftWidget->setFixedWidth(280);
        } else if (counts && event->type() == QEvent::Leave) {
            setGaps(30);
            f->m_leftLight->hide();
            f->m_rightLight->hide();
            f->m_leftWidget->setMaximumWidth(250);
            f->m_rightWidget->setMaximumWidth(250);
            f->m_leftLight->setMinimumWidth(0);
            f->m_leftWidget->setFixedWidth(250);
        }
    } else if (watched == f->m_leftWidget || watched == f->m_rightWidget) {
        // With a region collapsed, its light is the way to open it again, so any event on a side
        // panel brings a hidden light back.
        if (f->m_rightRegion->isHidden() && f->m_rightLight->isHidden())
            f->m_rightLight->show();
        if (f->m_leftRegion->isHidden() && f->m_leftLight->isHidden() && !filterPage)
            f->m_leftLight->show();
    }
    // The base returns false, so the watched widget still handles the event itself.
    return QObject::eventFilter(watched, event);
}
