/*
 * Runs the main window of the 4D simulation: it builds the docks around the stack of simulation
 * schemes and links them with the timeline, the animation manager and the play driver. initWindow
 * has to follow construction, because the constructor creates no widgets. A choice in the
 * simulation menu stores the row id as a property of the button, and slotSimulationChanged then
 * creates or shows the scheme of that id and passes the id on to the animation manager. m_schemes
 * holds the schemes opened so far, and reloadSimulations brings it and the menu back in line with
 * the table after the manager dialog or a cloud sync.
 */
#include "Sim4D.h"

#include "QuietHandles.h"
#include "Sim4DWindowRows.h"
#include "Ui_Sim4D.h"

#include <AnimationMangerWgt.h>
#include <EdoNode.h>
#include <EdoTreeView.h>
#include <InstantPopupButton.h>
#include <KRVDockItem.h>
#include <ProductConfig.h>
#include <ProgressBar.h>
#include <SchedulePlan.h>
#include <ScheduleSegmentFilter.h>
#include <ScheduleStateManager.h>
#include <SimScheme.h>
#include <SimSchemeManagerDlg.h>
#include <SimulateDriver.h>
#include <SyncServer.h>
#include <TimeLine.h>
#include <TimeLineButton.h>
#include <TimeLineGrid.h>
#include <ViewPointComboBox.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

using sim4dwindow::projectTable;

namespace {

// Names of the dynamic properties that carry row ids. The simulation id sits on each menu action
// and, for the current choice, on the simulation button itself; currentSimulationId reads it from
// there.
const char kSimulationId[] = "simulation_id";
const char kViewerId[] = "simulate_viewer_id";

} // namespace

// Delegates with an empty panel set, which initWindow later replaces by the standard one.
Sim4D::Sim4D(QWidget *parent) : Sim4D(parent, Sim4DPanels{})
{
}

Sim4D::Sim4D(QWidget *parent, Sim4DPanels panels)
    : QMainWindow(parent), ui(new Ui_Sim4D), m_panels(std::move(panels))
{
    // Registered by name so that arguments of these types can be stored in queued signal calls,
    // which are matched by the type name as written.
    qRegisterMetaType<UINT64>("UINT64");
    qRegisterMetaType<TimeLineDateType>("TimeLineDateType");
    m_speedFactor = 1.0;
    m_planDates = true;
}

Sim4D::~Sim4D()
{
    // A play still running ends here; the driver is never waited for (a
    // blocking tick may be queued to this thread).
    if (m_driver) {
        // sigEnd ends the play here (the viewports leave their play).
        if (!m_ended)
            m_driver->stop();
        // Cut only after stop, so that the sigEnd it causes still reaches slotSimulateEnd.
        disconnect(m_driver, nullptr, this, nullptr);
    }
    // The map is emptied before the schemes are deleted, so a slot that runs during their
    // destruction finds no entry in m_schemes instead of a half-destroyed scheme.
    const QMap<UINT64, SimScheme *> schemes = std::exchange(m_schemes, {});
    for (SimScheme *scheme : schemes)
        delete scheme;
    // The dock contents are moved to the window first; otherwise deleting the docks would delete
    // them too, as a widget deletes its children.
    for (KRVDockItem *dock : qAsConst(m_docks))
        if (dock && dock->widget())
            dock->widget()->setParent(this);
    delete ui;
}

void Sim4D::initWindow()
{
    // Factory and driver are filled in only where none was set before, so others can be supplied
    // ahead of initWindow.
    if (!m_schemeFactory)
        m_schemeFactory = [](UINT64 id) { return new SimScheme(id, nullptr); };
    if (!m_driver)
        m_driver = SimulateDriver::instance();
    // The cost curve stands for the whole set: without it all panels are replaced by the standard
    // ones. A set passed to the constructor therefore has to be complete, as buildDocks uses each
    // panel unchecked.
    if (!m_panels.costCurve)
        m_panels = Sim4DPanels::standard();

    // 1. The form.
    ui->setupUi(this);
    buildDocks();
    // 2.
    connect(ui->m_btnSimulationMgr, &QToolButton::clicked, this, &Sim4D::slotSimulationMgr, Qt::UniqueConnection);
    // 3, 4.
    prepareTimeLine();
    // 5.
    connectAnimationManager();
    // 6.
    loadSimulations();
    // 7.
    connectDriver();
    // 8.
    connect(ui->m_btnDisplaySetting, &QToolButton::clicked, this, &Sim4D::slotDisplaySetting, Qt::UniqueConnection);
    connect(ui->m_btnExportVedio, &QToolButton::clicked, this, &Sim4D::slotExportVedio, Qt::UniqueConnection);
    // 9.
    connect(ui->m_timeLine, &TimeLine::editSelectionChanged, this, &Sim4D::slotTimeLineSelectionChanged,
            Qt::UniqueConnection);
    setIndicatorLink(true);
    // 10, 11.
    ui->m_btnTimeLineMode->addTextAction(QStringLiteral("年-月-周"), true, 1)->setData(2);
    ui->m_btnTimeLineMode->addTextAction(QStringLiteral("年-月-日"), true, 1)->setData(1);
    ui->m_btnTimeLineMode->setShowCheckedText(true);
    ui->m_stateStyle->addTextAction(QStringLiteral("材质贴图"), true, 1)->setData(2);
    ui->m_stateStyle->addTextAction(QStringLiteral("颜色贴图"), true, 1)->setData(0);
    ui->m_stateStyle->setShowCheckedText(true);
    // Qt cannot recognise a repeated lambda, so unlike the unique connections around them these
    // two would double if initWindow ran twice. It is to be called once per window.
    connect(ui->m_btnTimeLineMode, &QToolButton::triggered, this,
            [this](QAction *ac) {
                if (ac)
                    slotTimeLineModeChanged(TimeLineMode(ac->data().toInt()));
            });
    connect(ui->m_stateStyle, &QToolButton::triggered, this, [this](QAction *ac) {
        if (ac)
            slotStateStyleChanged(ac->data().toInt());
    });
    // setChecked does not emit triggered, so the handlers above stay silent here and the week mode
    // is applied by the direct call below.
    ui->m_btnTimeLineMode->menuActions().first()->setChecked(true);
    ui->m_stateStyle->menuActions().first()->setChecked(true);
    slotTimeLineModeChanged(ModeYearMonthWeek);
    // 12.
    refreshRelatedEdos();
    // 13.
    connect(ui->m_cbViewPoint, &ViewPointComboBox::clickButton, this, &Sim4D::slotChangeViewPoint,
            Qt::UniqueConnection);
    connect(ui->m_cbViewPoint, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Sim4D::slotChangeViewPoint,
            Qt::UniqueConnection);
    connect(ui->m_btnScreenShot, &QToolButton::clicked, this, &Sim4D::slotScreenShot, Qt::UniqueConnection);
    connect(ui->m_btnExportVrData, &QToolButton::clicked, this, &Sim4D::slotExportVrData, Qt::UniqueConnection);
    ui->m_btnExportVrData->setVisible(ProductConfig::instance()->isExportVRData());
    // 14.
    SyncServer *sync = SyncServer::instance();
    connect(sync, &SyncServer::sigEndUpdate, this, &Sim4D::slotSyncEndUpdate, Qt::UniqueConnection);
    connect(sync, &SyncServer::sigBeginUpdate, this, &Sim4D::slotSyncBeginUpdate, Qt::UniqueConnection);
    // 15.
    connect(ui->m_dateSlider, &QSlider::valueChanged, this, &Sim4D::slotDateSliderChanged, Qt::UniqueConnection);
    // 16.
    m_collector = std::make_unique<ScheduleSegmentFilter>();
    // 17.
    initCostSource();
    // 18.
    connect(m_schedulePlan, &SchedulePlan::sigNoModelRelateChaned, this, &Sim4D::slotNoModelRelateChanged,
            Qt::UniqueConnection);

    // The window's own slots on the hosted panels, made once (the schemes'
    // connections are made per scheme).
    connect(m_schedulePlan, &SchedulePlan::sigRelateChanged, this, &Sim4D::slotRelateChanged, Qt::UniqueConnection);
    connect(m_schedulePlan, &SchedulePlan::sigPlanReset, this, &Sim4D::slotPlanReset, Qt::UniqueConnection);
    connect(m_relateEdoTree, &EdoTreeView::sigSelectedEDOIds, this, &Sim4D::slotHighLightEdos, Qt::UniqueConnection);
    // The panel's widget is known here only through its interface, so the signal is connected by
    // its text. A changed signal name or signature compiles and shows up only as a warning at run
    // time.
    connect(m_panels.elementQuantity->widget(), SIGNAL(sigDateTypeChanged(int)), this, SLOT(slotDateTypeChanged(int)),
            Qt::UniqueConnection);

    // The docks hidden above keep their splitter handles until the splitters
    // lay out again, after the first frames; lay them out now, so that the
    // viewports are drawn once at their final size.
    for (QSplitter *splitter : findChildren<QSplitter *>()) {
        // sendEvent handles the request before it returns, whereas a posted one would wait for the
        // event loop.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(splitter, &request);
    }
}

// The base class runs first. The handle check is done once, at the first show, because it takes
// pictures of the handles and needs them in their laid-out size; later shows skip it.
void Sim4D::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Laid out now, and not drawn yet: the pointer over a handle would
    // recompose the whole window for a handle that looks the same.
    if (!m_handlesQuiet) {
        m_handlesQuiet = true;
        quietPlainSplitterHandles(this);
    }
}

// Creates the hosted widgets and puts each into a dock. The key is used both for addDock and for
// m_docks, so code that looks up a dock, such as the cost source switch with "billQty", depends on
// the exact text.
void Sim4D::buildDocks()
{
    m_schedulePlan = new SchedulePlan;
    m_schedulePlan->setObjectName(QStringLiteral("scheduleComponent"));
    m_animationManager = new AnimationMangerWgt;
    m_animationManager->setObjectName(QStringLiteral("animationMangerWgt"));
    m_relateEdoTree = new EdoTreeView;
    m_relateEdoTree->setObjectName(QStringLiteral("relateEdoTree"));

    // The scheme area gets neither a title nor an action, so no menu entry is tied to it.
    m_docks.insert(QStringLiteral("simScheme"),
                   ui->addDock(QStringLiteral("simScheme"), QString(), ui->m_schemeWindow, nullptr));
    const struct
    {
        const char *key;
        QString title;
        QWidget *content;
        QAction *action;
    } docks[] = {
        {"scheduleComponent", QStringLiteral("进度计划"), m_schedulePlan, ui->m_acSchedulePlan},
        {"animationMangerWgt", QStringLiteral("动画管理"), m_animationManager, ui->m_acAnimationManger},
        {"seniorQueryElementQuantityWgt", QStringLiteral("构件工程量"), m_panels.elementQuantity->widget(),
         ui->m_acSeniorQuery},
        {"costcurve", QStringLiteral("资金曲线"), m_panels.costCurve->widget(), ui->m_acCostCurve},
        {"rescurve", QStringLiteral("资源曲线"), m_panels.resCurve->widget(), ui->m_acResCurve},
        {"billQty", QStringLiteral("清单工程量"), m_panels.billQty->widget(), ui->m_acBillQty},
        {"edoPropertyPanel", QStringLiteral("属性"), m_panels.propertyPanel->widget(), ui->m_acEdoProperty},
        {"relateEdoTree", QStringLiteral("进度已关联图元"), m_relateEdoTree, ui->m_acRelateEdo},
    };
    for (const auto &d : docks) {
        const QString key = QString::fromLatin1(d.key);
        // Only a content without a name gets the key as its object name; the names set above and
        // those a panel brings along are kept.
        if (d.content->objectName().isEmpty())
            d.content->setObjectName(key);
        m_docks.insert(key, ui->addDock(key, d.title, d.content, d.action));
    }
    // The default layout comes first and the two docks are hidden afterwards. Their actions are
    // unchecked by hand so that the menu agrees with what is shown.
    ui->applyDefaultLayout();
    for (const char *key : {"relateEdoTree", "edoPropertyPanel"})
        m_docks.value(QString::fromLatin1(key))->setVisible(false);
    ui->m_acRelateEdo->setChecked(false);
    ui->m_acEdoProperty->setChecked(false);

    // Indexes without an assignment below, such as 4, 5, 11 and 12, stay default-constructed and
    // so invalid colours. The array must keep kColorCount entries because setColors is given just
    // the array.
    QColor colors[TimeLine::kColorCount];
    const QColor blue(51, 153, 255), back(236, 244, 251), orange(253, 183, 18), grey(181, 205, 230), red(255, 0, 0);
    colors[0] = back;
    colors[1] = blue;
    colors[2] = orange;
    colors[3] = grey;
    colors[6] = colors[7] = colors[8] = red;
    colors[9] = back;
    colors[10] = blue;
    colors[13] = colors[14] = colors[15] = grey;
    colors[16] = back;
    colors[17] = red;
    colors[18] = back;
    ui->m_timeLine->setColors(colors);
}

void Sim4D::prepareTimeLine()
{
    TimeLineGrid *grid = ui->m_timeLine->grid();
    grid->setIndicatorVisible(false);
    grid->setInteractive(true);
    ui->m_timeLine->leftButton()->setEnabled(true);
    ui->m_timeLine->rightButton()->setEnabled(true);
    grid->setVernierVisible(false);
    ui->m_timeLine->setFixedHeight(grid->height());
    grid->setMode(ModeYearMonthWeek);
    ui->m_timeLine->scheduleAction()->setVisible(true);
    const QDate today = QDate::currentDate();
    // Starts the view on the Monday of last week. dayOfWeek is 1 for Monday to 7 for Sunday: on a
    // Wednesday 3 + 6 = 9 days are taken off, on a Monday 7, on a Sunday 13, and each of these
    // lands on that Monday.
    grid->setViewStart(QDateTime(today.addDays(-(today.dayOfWeek() + 6)), QTime(0, 0)));
    connect(ui->m_timeLine, &TimeLine::signalUpdataProjectTime, this, &Sim4D::slotSetTimeByMenu, Qt::UniqueConnection);
    connect(ui->m_timeLine, &TimeLine::sigLocateSimScheme, this, &Sim4D::slotLocateSimScheme, Qt::UniqueConnection);
}

void Sim4D::connectAnimationManager()
{
    AnimationMangerWgt *m = m_animationManager;
    connect(m, &AnimationMangerWgt::sigAddSimViewer, this, &Sim4D::slotNewModelViewer, Qt::UniqueConnection);
    connect(m, &AnimationMangerWgt::sigDelSimViewer, this, &Sim4D::slotDelModelViewer, Qt::UniqueConnection);
    connect(m, &AnimationMangerWgt::sigSimViewerProperty, this, &Sim4D::slotViewerProperty, Qt::UniqueConnection);
    connect(m, &AnimationMangerWgt::sigCopySimViewer, this, &Sim4D::slotCopyModelViewer, Qt::UniqueConnection);
    connect(m, QOverload<quint64, quint64, int>::of(&AnimationMangerWgt::sigAddOrEditAnimation), this,
            &Sim4D::slotAddOrEditAnimation, Qt::UniqueConnection);
    connect(m, &AnimationMangerWgt::sigEditCameraAni, this, &Sim4D::slotEditCameraAni, Qt::UniqueConnection);
    connect(m, &AnimationMangerWgt::sigSetCurViewer, this, &Sim4D::slotSetCurViewer, Qt::UniqueConnection);
}

void Sim4D::connectDriver()
{
    connect(m_driver, &SimulateDriver::sigBegin, this, &Sim4D::slotSimulateBegin, Qt::UniqueConnection);
    connect(m_driver, &SimulateDriver::sigEnd, this, &Sim4D::slotSimulateEnd, Qt::UniqueConnection);
    // The tick blocks the emitting thread until slotTick has returned, so a play cannot run ahead
    // of the drawing. This works only if the tick is emitted from another thread than the
    // window's; from the same one it would deadlock. For the same reason the window must not wait
    // for the driver.
    connect(m_driver, &SimulateDriver::sigTick, this, &Sim4D::slotTick,
            Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection));
    connect(m_driver, &SimulateDriver::sigPause, this, &Sim4D::slotPause, Qt::UniqueConnection);
}

// Lets the window stop listening to the indicator of the animation manager and resume later.
// Switching on twice is harmless, as the connection is unique.
void Sim4D::setIndicatorLink(bool on)
{
    if (on)
        connect(m_animationManager, &AnimationMangerWgt::sigIndicatorChanged, this,
                &Sim4D::slotAniIndicatorChangedChanged, Qt::UniqueConnection);
    else
        disconnect(m_animationManager, &AnimationMangerWgt::sigIndicatorChanged, this,
                   &Sim4D::slotAniIndicatorChangedChanged);
}

// Covers the schemes opened so far; one that was never chosen has no entry in m_schemes.
void Sim4D::saveLayouts()
{
    for (SimScheme *scheme : qAsConst(m_schemes))
        scheme->saveLayout();
}

// ---------------------------------------------------------------- simulations

void Sim4D::addSimulationActions()
{
    for (int i = 0; i < m_simulations.recordCount(); ++i) {
        const QVTRecord row = m_simulations.records(i);
        QAction *action = ui->m_btnSimulation->addTextAction(row.asString(QStringLiteral("name")), true, 1);
        // The name is only the label; the row is found again through this id, so two simulations
        // with the same name stay distinct.
        action->setProperty(kSimulationId, row.id64());
    }
}

void Sim4D::addNewViewerAction()
{
    QAction *add = ui->m_btnMultiViewer->addTextAction(QStringLiteral("添加视口"), false, 0);
    // Id 0 marks the entry that stands for no existing viewport.
    add->setProperty(kViewerId, UINT64(0));
    connect(add, &QAction::triggered, this, &Sim4D::slotNewModelViewer, Qt::UniqueConnection);
}

void Sim4D::loadSimulations()
{
    m_simulations = projectTable(QStringLiteral("simulation"));
    addSimulationActions();
    ui->m_btnSimulation->setShowCheckedText(true);
    connect(ui->m_btnSimulation, &QToolButton::triggered, this, QOverload<QAction *>::of(&Sim4D::slotSimulationChanged),
            Qt::UniqueConnection);
    addNewViewerAction();
    const QList<QAction *> actions = ui->m_btnSimulation->menuActions();
    if (!actions.isEmpty()) {
        actions.first()->setChecked(true);
        // Called directly because checking the action does not trigger it. This creates the first
        // scheme, so the steps of initWindow before this one have to provide the timeline and the
        // animation manager it uses.
        slotSimulationChanged(actions.first());
    } else {
        ui->m_btnSimulation->setText(QStringLiteral("默认方案"));
    }
}

// Gives a null record for id 0, which means no simulation, and when the table is missing. Callers
// test isNull before they read a column.
QVTRecord Sim4D::simulationRow(UINT64 id) const
{
    return m_simulations.isNull() || id == 0 ? QVTRecord() : m_simulations.findByID64(id);
}

void Sim4D::readSpeedFactor(const QVTRecord &row)
{
    // Days of the simulation per second of play; not checked here (play
    // refuses a factor that is not a finite number above 0).
    m_speedFactor = double(row.asInteger(QStringLiteral("duration"))) / double(row.asInteger(QStringLiteral("play_span")));
}

// Rereads the table and rebuilds the menu, keeping the current simulation if its row still exists.
// Schemes whose row is gone are deleted; the others keep their widgets and state.
void Sim4D::reloadSimulations()
{
    const QVariant property = ui->m_btnSimulation->property(kSimulationId);
    const UINT64 remembered = property.isValid() ? property.toULongLong() : 0;
    disconnect(ui->m_btnSimulation, &QToolButton::triggered, this,
               QOverload<QAction *>::of(&Sim4D::slotSimulationChanged));

    m_simulations = projectTable(QStringLiteral("simulation"));
    // The old menu actions serve as the list of earlier ids, so this loop has to run before
    // clearActions. A scheme leaves the stack and the map before it is deleted.
    for (QAction *action : ui->m_btnSimulation->menuActions()) {
        const UINT64 id = action->property(kSimulationId).toULongLong();
        if (!simulationRow(id).isNull() || !m_schemes.contains(id))
            continue;
        SimScheme *scheme = m_schemes.value(id);
        ui->m_simScheme->removeWidget(scheme);
        m_schemes.remove(id);
        delete scheme;
    }

    ui->m_btnSimulation->clearActions();
    addSimulationActions();
    // The first entry is the fallback. With rows 3, 5 and 8 and 5 remembered, 5 is checked; once
    // row 5 is deleted, 3 is checked and the window switches to it.
    QAction *toCheck = nullptr;
    for (QAction *action : ui->m_btnSimulation->menuActions()) {
        if (!toCheck)
            toCheck = action;
        if (action->property(kSimulationId).toULongLong() == remembered && remembered != 0) {
            toCheck = action;
            break;
        }
    }
    connect(ui->m_btnSimulation, &QToolButton::triggered, this, QOverload<QAction *>::of(&Sim4D::slotSimulationChanged),
            Qt::UniqueConnection);

    if (toCheck) {
        toCheck->setChecked(true);
        UINT64 id = toCheck->property(kSimulationId).toULongLong();
        // An unchanged id does not go through the full switch; only the speed factor and the
        // animation manager are brought up to date below, since the row may have been edited.
        if (id != remembered) {
            ui->m_btnSimulation->setProperty(kSimulationId, id);
            slotSimulationChanged(id);
        }
        const QVTRecord row = simulationRow(id);
        if (row.isNull())
            id = 0;
        else
            readSpeedFactor(row);
        m_animationManager->setSimulation(id);
    } else {
        ui->m_btnSimulation->setText(QStringLiteral("默认方案"));
        m_animationManager->setSimulation(0);
    }
}

void Sim4D::slotSimulationChanged(QAction *ac)
{
    if (!ac)
        return;
    const UINT64 id = ac->property(kSimulationId).toULongLong();
    // The property is set before the switch because currentScheme finds the scheme through it.
    ui->m_btnSimulation->setProperty(kSimulationId, id);
    slotSimulationChanged(id);
}

// Schemes are created on first use and then kept, so going back to one only raises it in the
// stack. A missing row leaves the speed factor as it was.
void Sim4D::slotSimulationChanged(UINT64 id)
{
    SimScheme *scheme = m_schemes.value(id);
    if (!scheme) {
        scheme = createScheme(id);
        ui->m_simScheme->addWidget(scheme);
    }
    ui->m_simScheme->setCurrentWidget(scheme);
    scheme->focusCurrentViewer();
    m_animationManager->setSimulation(id);
    const QVTRecord row = simulationRow(id);
    if (!row.isNull())
        readSpeedFactor(row);
    // The time range is shared by the simulations: the range selected in the timeline is applied
    // again to the scheme now shown. Without a valid end there is nothing to apply.
    QDateTime start, end;
    int type = 0;
    ui->m_timeLine->grid()->selection(start, end, type);
    if (end.isValid())
        applyTimeRange(start.date(), end.date());
}

// Makes the scheme, enters it in m_schemes and connects it to the window and the shared panels.
// The connections belong to this one scheme and end with it, so deleting it needs no disconnect.
SimScheme *Sim4D::createScheme(UINT64 id)
{
    SimScheme *scheme = m_schemeFactory(id);
    m_schemes.insert(id, scheme);
    connect(scheme, &SimScheme::sigSelectNodes, this, &Sim4D::slotSelectNodes, Qt::UniqueConnection);
    Sim4DPropertyPanel *panel = m_panels.propertyPanel.get();
    // The panel's widget is the context of the lambda, so the connection also ends when that
    // widget is destroyed.
    connect(scheme, &SimScheme::sigSelectNodes, panel->widget(),
            [panel](QHash<UINT64, EdoNode *> &hashNodes) { panel->SlotSelectionChanged(hashNodes); });
    connect(this, &Sim4D::sigDisplaySettingChanged, scheme, &SimScheme::slotDisplaySettingChanged, Qt::UniqueConnection);
    connect(m_schedulePlan, &SchedulePlan::sigRelateChanged, scheme, &SimScheme::slotRelateChanged, Qt::UniqueConnection);
    connect(m_schedulePlan, &SchedulePlan::sigPlanReset, scheme, &SimScheme::slotPlanReset, Qt::UniqueConnection);
    connect(m_schedulePlan, &SchedulePlan::sigSelectTaskModel, scheme, &SimScheme::slotSelectTaskModel,
            Qt::UniqueConnection);
    connect(m_schedulePlan, &SchedulePlan::sigPlanDateChanged, scheme, &SimScheme::slotPlanDateChanged,
            Qt::UniqueConnection);
    connect(m_relateEdoTree, &EdoTreeView::sigSelectedEDOIds, scheme, &SimScheme::slotHighLightEdos,
            Qt::UniqueConnection);

    const QVTTable viewers = projectTable(QStringLiteral("simulate_viewer"));
    if (!viewers.isNull()) {
        // The rows set the order in the menu and the map supplies the action for each row id. A
        // row for which the scheme has no action is passed over.
        const QMap<UINT64, QAction *> actions = scheme->viewerActions();
        const QVTRecordList rows = viewers.createRecordList(QStringLiteral("simulation_id = %1").arg(id));
        for (int i = 0; i < rows.count(); ++i)
            if (QAction *action = actions.value(rows.at(i).id64()))
                ui->m_btnMultiViewer->addAction(action, 0);
    }
    // Connected last, so focus changes emitted while the scheme is being built and its menu filled
    // do not reach the window.
    connect(scheme, &SimScheme::sigViewerFocusChanged, this, &Sim4D::slotViewerFocusChanged, Qt::UniqueConnection);
    return scheme;
}

UINT64 Sim4D::currentSimulationId() const
{
    // An unset property converts to 0, the value for no simulation.
    return ui->m_btnSimulation ? ui->m_btnSimulation->property(kSimulationId).toULongLong() : 0;
}

SimScheme *Sim4D::currentScheme() const
{
    return m_schemes.value(currentSimulationId(), nullptr);
}

// Asks the stack what is visible, while currentScheme goes by the id stored on the button. The two
// can differ for a moment during a switch, as the id is stored first.
SimScheme *Sim4D::shownScheme() const
{
    return ui->m_simScheme ? qobject_cast<SimScheme *>(ui->m_simScheme->currentWidget()) : nullptr;
}

void Sim4D::slotSimulationMgr()
{
    QDateTime start, end;
    int type = 0;
    ui->m_timeLine->grid()->selection(start, end, type);
    {
        // The inner block destroys the dialog before the reload. Its result is not looked at: the
        // tables are reread however it was closed.
        Sim4DModule::SimSchemeManagerDlg dialog(start.date(), end.date(), this);
        dialog.exec();
    }
    reloadSimulations();
}

// ---------------------------------------------------------------- cost source

void Sim4D::initCostSource()
{
    QAction *intermediary = ui->m_CostSource->addTextAction(QStringLiteral("中介成本"), true, 1);
    intermediary->setProperty("costSourceID", 1);
    QAction *business = ui->m_CostSource->addTextAction(QStringLiteral("商务成本"), true, 1);
    business->setProperty("costSourceID", 2);
    connect(ui->m_CostSource, &QToolButton::triggered, this, &Sim4D::slotCostSourceChanged, Qt::UniqueConnection);
    ui->m_acBillQty->setVisible(false);
    ui->m_acBillQty->setChecked(false);
    m_docks.value(QStringLiteral("billQty"))->setVisible(false);
    // Source 2 is the default. As elsewhere, checking the action does not trigger it, so the slot
    // is called by hand to pass the source to the plan and the curves.
    business->setChecked(true);
    slotCostSourceChanged(business);
}

void Sim4D::slotCostSourceChanged(QAction *ac)
{
    if (!ac)
        return;
    m_costSource = ac->property("costSourceID").toInt();
    KRVDockItem *billDock = m_docks.value(QStringLiteral("billQty"));
    if (m_costSource != 1 && m_costSource != 2)
        return;
    ui->m_CostSource->setText(ac->text());
    m_schedulePlan->setCostSource(m_costSource);
    m_panels.costCurve->setCostSource(m_costSource);
    m_panels.resCurve->setCostSource(m_costSource);
    if (m_costSource == 1) {
        ui->m_acBillQty->setVisible(true);
        // The bill dock belongs to source 1 only. Its action keeps its check mark while hidden, so
        // returning to source 1 shows the dock again if it was open before.
        billDock->setVisible(ui->m_acBillQty->isChecked());
        ProgressBar progress(nullptr, 0, 100);
        progress.UpdatePrompt(QStringLiteral("正在加载数据..."));
        progress.SetMaxRange(1);
        progress.ShowImmediately();
        // Rebuilt at each switch to source 1, because a sync under source 2 leaves this index
        // alone.
        m_panels.billQty->rebuildAllEdoIndex();
        progress.hide();
    } else {
        ui->m_acBillQty->setVisible(false);
        billDock->setVisible(false);
    }
}

// ----------------------------------------------------------------- cloud sync

void Sim4D::slotSyncEndUpdate()
{
    // Marked dirty before anything is reloaded, so that schemes refreshed below do not start from
    // schedule states of before the sync.
    ScheduleStateManager::instance()->setDirty();
    TimeLineGrid *grid = ui->m_timeLine->grid();
    QDateTime start, end;
    int type = 0;
    // The selection is saved, cleared for the time of the reload and set again once the current
    // scheme is settled. It is restored only if both ends are valid.
    grid->selection(start, end, type);
    grid->clearSelection();
    reloadSimulations();
    // If the reload left no current scheme although there are simulations, the first row is chosen
    // and its scheme created.
    if (!currentScheme() && !m_simulations.isNull() && m_simulations.recordCount() > 0) {
        const UINT64 id = m_simulations.records(0).id64();
        ui->m_btnSimulation->setProperty(kSimulationId, id);
        slotSimulationChanged(id);
    }
    if (start.isValid() && end.isValid())
        grid->setSelection(start, end, TimeLineDateType(type));
    // Runs after the reload, so schemes of deleted simulations are gone and only the remaining
    // ones are refreshed.
    for (SimScheme *scheme : qAsConst(m_schemes))
        scheme->refreshAfterSync();
    ui->m_btnMultiViewer->clearActions();
    if (SimScheme *scheme = currentScheme()) {
        addNewViewerAction();
        const QMap<UINT64, QAction *> actions = scheme->viewerActions();
        // Here the actions follow the map, that is, rising viewport id, behind the entry for a new
        // viewport. A null action is skipped.
        for (QAction *action : actions)
            if (action)
                ui->m_btnMultiViewer->addAction(action, 0);
    }
    refreshRelatedEdos();
    if (m_costSource == 1)
        m_panels.billQty->rebuildAllEdoIndex();
}

void Sim4D::slotSyncBeginUpdate()
{
}

void Sim4D::setToolButtonsEnabled(bool enabled)
{
    // Switches the listed tool buttons together. The casts give the list one common type, without
    // which the loop would not compile; a new button has to be added here to follow the others.
    for (QWidget *w : {static_cast<QWidget *>(ui->m_btnSimulation), static_cast<QWidget *>(ui->m_btnViewCtrl),
                       static_cast<QWidget *>(ui->m_btnMultiViewer), static_cast<QWidget *>(ui->m_btnTimeLineMode),
                       static_cast<QWidget *>(ui->m_stateStyle), static_cast<QWidget *>(ui->m_btnSimulationMgr),
                       static_cast<QWidget *>(ui->m_btnDisplaySetting), static_cast<QWidget *>(ui->m_btnExportVedio),
                       static_cast<QWidget *>(ui->m_btnScreenShot), static_cast<QWidget *>(ui->m_btnViewPoint),
                       static_cast<QWidget *>(ui->m_btnExportVrData), static_cast<QWidget *>(ui->m_CostSource)})
        w->setEnabled(enabled);
    // The timeline itself stays enabled; only its context menu follows, since entries there can
    // change the project time.
    ui->m_timeLine->setContextMenuEnabled(enabled);
}
