/*
 * Builds the layer of counters, filter page, detail panels and marker buttons that lies over the
 * viewer, and passes user input between them and the markers in the scene. Buttons open a detail
 * panel or toggle one kind of marker; a picked marker opens its panel, and a record chosen in a
 * panel highlights its markers. Markers need a scene, which setViewer tries to obtain and
 * toggleMarkers tries again. The left region has two pages, 0 for the counters and 1 for the
 * filter, and much of the collapsing logic depends on which is up. The owning page calls
 * syncGeometry to keep the layer in place.
 */
#include "ZyvViewerOverlay.h"

#include "BlueprintProblemWgt.h"
#include "BuildFloorTreeWidget.h"
#include "CommentsDescription.h"
#include "CommentsManagerWgt.h"
#include "CustomStyleComboBox.h"
#include "DisclosureManagerWgt.h"
#include "ElementQuantityWgt.h"
#include "FormManagerWgt.h"
#include "Global.h"
#include "LightPoint.h"
#include "NodeModelManagerWgt.h"
#include "ProductScheduleWgt.h"
#include "ProjectFileManagerWgt.h"
#include "QualitySafetyManagerWgt.h"
#include "SchemeManagerWgt.h"
#include "SyncServer.h"
#include "ViewerBase.h"
#include "ViewerToolBar.h"
#include "ZyvViewerOverlayForm.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <vgx/CScene.h>

ZyvViewerOverlay *ZyvViewerOverlay::s_pInstance = nullptr;

namespace {

const QString kDigitsFamily = QStringLiteral("DS-Digital");

} // namespace

bool ZyvViewerOverlay::isChildOverlay()
{
    // Wayland does not let a client place its own top-level windows on the screen, so there the
    // overlay stays a child widget instead of a floating tool window.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

ZyvViewerOverlay::ZyvViewerOverlay(QWidget *parent) : QWidget(parent), m_form(new ZyvViewerOverlayForm)
{
    // addApplicationFont gives -1 when the file cannot be loaded; the default family name is then
    // kept, and likewise if the file names no family.
    const int font = QFontDatabase::addApplicationFont(Global::instance()->appDir + QStringLiteral("led.ttf"));
    m_ledFamily = font >= 0 ? QFontDatabase::applicationFontFamilies(font).value(0, kDigitsFamily) : kDigitsFamily;
    setMouseTracking(true);
    m_form->setupUi(this);
    // The digits font is whatever family the file brings.
    if (m_ledFamily != kDigitsFamily)
        for (QWidget *w : findChildren<QWidget *>())
            if (w->font().family() == kDigitsFamily) {
                QFont f = w->font();
                f.setFamily(m_ledFamily);
                w->setFont(f);
            }
    connectForm();

    // Window flags are set before show(), because changing them hides a visible widget.
    if (!isChildOverlay()) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    show();
    // The lights start hidden and come up on hover or when the regions collapse.
    m_form->m_leftLight->hide();
    m_form->m_rightLight->hide();

    ViewerToolBar *bar = m_form->m_viewerToolbar;
    bar->setDirection(Qt::Horizontal);
    QString style = bar->styleSheet();
    // These replacements match exact text: if the tool bar's style sheet is worded differently,
    // they silently do nothing.
    style.replace(QLatin1String("border:1px;"), QLatin1String("border:none;"));
    style.replace(QLatin1String("background-color: rgba(0, 0, 0, 190);"),
                  QLatin1String("background-color: rgba(0, 0, 0, 100);"));
    bar->setStyleSheet(style);

    m_lightTimer = new QTimer(this);
    connect(m_lightTimer, &QTimer::timeout, this, &ZyvViewerOverlay::slotLightUpdate);
    // Ticks every 100 ms, ten steps of the pulse a second. The first tick needs the event loop, so
    // the pulse set below is in place by then.
    m_lightTimer->start(100);
    m_pulse = LightPulse();

    // Fills the counters once now; the connection below repeats it on each data update.
    slotUpdateView();
    connect(SyncServer::instance(), &SyncServer::sigUpdateZyvViewerData, this, &ZyvViewerOverlay::slotUpdateView);
    s_pInstance = this;
    // The map may hold other widgets, which the cast skips. Each panel found reports a change of
    // its current record, so that the matching markers light up.
    for (QWidget *w : ComponentWidgetBase::s_mapWidgets)
        if (auto *panel = qobject_cast<ComponentWidgetBase *>(w))
            connect(panel, &ComponentWidgetBase::sigSelectionChanged, this, &ZyvViewerOverlay::slotSelectionChanged);
    m_form->m_cbxNoStart->setClearEnabled(false);
    m_form->m_cbxNoRelate->setClearEnabled(false);
    switchFilterPage(false);
    m_form->m_btnShowFilterWidget->show();
    // From here on the selection command can find this overlay by walking up from the viewer to
    // the page.
    if (parent)
        MarkerPickTarget::registerFor(parent, this);
}

ZyvViewerOverlay::~ZyvViewerOverlay()
{
    if (m_lightTimer->isActive())
        m_lightTimer->stop();
    // A newer overlay may have taken the static pointer, so it is reset only if it still names
    // this one.
    if (s_pInstance == this)
        s_pInstance = nullptr;
    // Without a parent nothing was filed, and registerFor ignores the null page.
    MarkerPickTarget::registerFor(parentWidget(), nullptr);
    ComponentWidgetBase::s_mapWidgets.clear();
    delete m_form;
}

void ZyvViewerOverlay::connectForm()
{
    ZyvViewerOverlayForm *f = m_form;
    using O = ZyvViewerOverlay;
    // Takes slots without parameters, so the checked state that clicked carries is dropped.
    const auto clicked = [this](QAbstractButton *b, void (O::*slot)()) { connect(b, &QAbstractButton::clicked, this, slot); };
    clicked(f->toolButton, &O::slotElementQuantity);
    clicked(f->m_btnClose, &O::slotCloseDetailUI);
    clicked(f->m_rightLight, &O::slotExpand);
    clicked(f->m_leftLight, &O::slotExpand);
    // The buttons of one group share a slot: each opens the same panel, whichever count was
    // clicked.
    for (QAbstractButton *b : {f->m_formWaitSign, f->m_formSigned, f->m_fromExecuted})
        clicked(b, &O::slotFormManager);
    for (QAbstractButton *b : {f->m_discloureWait, f->m_discloureComplete, f->m_discloureExcuted})
        clicked(b, &O::slotDiscloureManager);
    clicked(f->m_btnNodeModel, &O::slotNodeModelManager);
    clicked(f->m_btnComments, &O::slotCommentsManager);
    for (QAbstractButton *b : {f->m_qualityWaitChange, f->m_qualityWaitReview, f->m_qualityWaitVerify})
        clicked(b, &O::slotQualityManager);
    for (QAbstractButton *b : {f->m_safetyWaitChange, f->m_safetyWaitReview, f->m_safetyWaitVerify})
        clicked(b, &O::slotSafetyManager);
    clicked(f->toolButton_3, &O::slotQuantitySafetyClicked);
    clicked(f->toolButton_2, &O::slotQuantitySafetyClicked);
    clicked(f->m_projectFile, &O::slotProjectFileManager);
    clicked(f->m_btnProductSchedule, &O::slotProductSchedule);
    clicked(f->toolButton_5, &O::slotProjectFile);
    clicked(f->toolButton_6, &O::slotNodeModel);
    clicked(f->toolButton_7, &O::slotIntegrate);
    clicked(f->toolButton_9, &O::slotDisclosure);
    clicked(f->toolButton_10, &O::slotIntegrationMark);
    clicked(f->m_btnShowFilterWidget, &O::slotShowFilterWidget);
    clicked(f->toolButton_18, &O::slotHideFilterWidget);
    clicked(f->toolButton_4, &O::slotScheme);
    for (QAbstractButton *b : {f->m_schemeUnstarted, f->m_schemeProcessing, f->m_schemeEnded})
        clicked(b, &O::slotSchemeManager);
}

void ZyvViewerOverlay::setFollowWidget(QWidget *widget)
{
    m_follow = widget;
}

void ZyvViewerOverlay::setViewer(ViewerBase *viewer)
{
    m_viewer = viewer;
    // The result may be ignored, since toggleMarkers tries again if the viewer has no scene yet.
    ensureScene();
}

bool ZyvViewerOverlay::ensureScene()
{
    if (m_markers.hasScene())
        return true;
    if (!m_viewer || !m_viewer->viewer()->Scene())
        return false;
    // The callback holds a guarded pointer instead of this, so a late call after the viewer is
    // gone does nothing.
    QPointer<ViewerBase> viewer = m_viewer;
    m_markers.setScene(m_viewer->viewer()->Scene()->GetRootOcttreeNode(), [viewer] {
        if (viewer) {
            viewer->viewer()->SetDirty();
            viewer->update();
        }
    });
    return true;
}

void ZyvViewerOverlay::syncGeometry()
{
    if (!m_follow)
        return;
    // A tool window is placed in screen coordinates, a child in its parent's. With the viewer at
    // (300, 200) on the screen and the page at (280, 150), a child overlay goes to (20, 50).
    QPoint p = m_follow->mapToGlobal(QPoint(0, 0));
    if (!isWindow() && parentWidget())
        p = parentWidget()->mapFromGlobal(p);
    // The page calls this on each of its paint events, so an unchanged geometry must end here.
    if (p == pos() && size() == m_follow->size())
        return;
    setGeometry(p.x(), p.y(), m_follow->width(), m_follow->height());
}

bool ZyvViewerOverlay::isFilterPageShown() const
{
    return m_form->m_leftRegion->currentIndex() == 1;
}

void ZyvViewerOverlay::setVisibleFloors(const QSet<quint64> &floors)
{
    m_markers.setVisibleFloors(floors);
}

void ZyvViewerOverlay::markerPicked(ImageMarkerNode *marker)
{
    // A null marker, from Esc or an empty pick, is passed on as well.
    m_markers.pick(marker, [this](ComponentWidgetBase *panel) { showDetailPanel(panel); });
}

void ZyvViewerOverlay::switchFilterPage(bool show)
{
    ZyvViewerOverlayForm *f = m_form;
    // isHidden() equal to show means the settings are in the wrong state; otherwise they are left
    // alone.
    if (f->elementDisplaySetting->isHidden() == show)
        f->elementDisplaySetting->setVisible(show);
    const int page = f->m_leftRegion->currentIndex();
    // If the wanted page is already up, gaps, widths and lights stay as they are.
    if ((show && page == 1) || (!show && page == 0))
        return;
    if (show) {
        f->m_leftRegion->setCurrentIndex(1);
        f->m_leftLight->hide();
        // The filter page is shown even while the right region is collapsed.
        f->m_leftRegion->show();
        return;
    }
    f->m_leftRegion->setCurrentIndex(0);
    f->m_leftLight->show();
    // The counters collapse together with the right region, so on return they take over its state.
    f->m_leftRegion->setVisible(!f->m_rightRegion->isHidden());
    if (f->m_leftRegion->isHidden())
        return;
    // Sets the same wide layout as the page's hover code, gaps 0 and panels 280, so the next Leave
    // event brings both sides back to 30 and 250.
    f->leftGap->changeSize(0, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    f->rightGap->changeSize(0, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    f->horizontalLayout_5->invalidate();
    f->m_rightLight->show();
    f->m_leftWidget->setMaximumWidth(280);
    f->m_rightWidget->setMaximumWidth(280);
    f->m_leftWidget->setFixedWidth(280);
}

void ZyvViewerOverlay::showDetailPanel(ComponentWidgetBase *panel)
{
    if (!panel)
        return;
    m_form->m_bottomRegion->show();
    m_form->m_titleText->setText(panel->widgetName());
    // The panel must already be a page of the stack. It is initialised on every opening, after it
    // has become the current page.
    m_form->m_stackedWidget->setCurrentWidget(panel);
    panel->init();
}

void ZyvViewerOverlay::slotSelectionChanged()
{
    // sender() is null when the slot is called directly, and the call then has no effect.
    auto *panel = qobject_cast<ComponentWidgetBase *>(sender());
    if (!panel)
        return;
    // The panel's name selects the kind of marker, so it must match the kind the markers were
    // built under.
    m_markers.highlightRecord(panel->widgetName(), panel->currentRecordId());
}

void ZyvViewerOverlay::slotElementQuantity() { showDetailPanel(m_form->m_elementQuantity); }
void ZyvViewerOverlay::slotFormManager() { showDetailPanel(m_form->m_formManager); }
void ZyvViewerOverlay::slotDiscloureManager() { showDetailPanel(m_form->m_disclosureManager); }
void ZyvViewerOverlay::slotNodeModelManager() { showDetailPanel(m_form->m_nodeModelManager); }
void ZyvViewerOverlay::slotCloseDetailUI() { m_form->m_bottomRegion->hide(); }
void ZyvViewerOverlay::slotCommentsManager() { showDetailPanel(m_form->m_commentsManager); }
void ZyvViewerOverlay::slotQualityManager() { showDetailPanel(m_form->m_qualityManager); }
void ZyvViewerOverlay::slotSafetyManager() { showDetailPanel(m_form->m_safetyManager); }
void ZyvViewerOverlay::slotBlueprintProblem() { showDetailPanel(m_form->m_blueprintProblem); }
void ZyvViewerOverlay::slotProjectFileManager() { showDetailPanel(m_form->m_projectFileManager); }
void ZyvViewerOverlay::slotSchemeManager() { showDetailPanel(m_form->m_schemeManager); }
void ZyvViewerOverlay::slotProductSchedule() { showDetailPanel(m_form->m_productSchedule); }

void ZyvViewerOverlay::slotExpand()
{
    ZyvViewerOverlayForm *f = m_form;
    // Only the counters page collapses with the right region; an open filter page stays visible.
    const bool onCounters = f->m_leftRegion->currentIndex() == 0;
    if (!f->m_rightRegion->isHidden()) {
        f->m_rightRegion->hide();
        // The two lights carry opposite pictures for the same state, so both icons change on each
        // toggle.
        f->m_rightLight->setIcon(QIcon(QStringLiteral(":/Res/Pic/collapse.png")));
        if (onCounters)
            f->m_leftRegion->hide();
        f->m_leftLight->setIcon(QIcon(QStringLiteral(":/Res/Pic/expand.png")));
    } else {
        f->m_rightRegion->show();
        f->m_rightLight->setIcon(QIcon(QStringLiteral(":/Res/Pic/expand.png")));
        if (onCounters)
            f->m_leftRegion->show();
        f->m_leftLight->setIcon(QIcon(QStringLiteral(":/Res/Pic/collapse.png")));
    }
}

void ZyvViewerOverlay::slotLightUpdate()
{
    // The right light speaks for both, since the left one may be hidden alone while the filter
    // page is up. No step is taken while it is hidden, so the pulse resumes where it stopped.
    if (m_form->m_rightLight->isHidden())
        return;
    const int v = m_pulse.step();
    // Both lights get the same value and so pulse in step.
    m_form->m_leftLight->setAlphaOffset(v);
    m_form->m_rightLight->setAlphaOffset(v);
}

void ZyvViewerOverlay::slotUpdateView()
{
    const QMap<QString, int> counts = recountOverlayCounters();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (auto *b = findChild<QToolButton *>(it.key()))
            b->setText(QString::number(it.value()));
}

void ZyvViewerOverlay::toggleMarkers(QObject *button, const QString &kind)
{
    const bool on = RecordMarkers::toggleButtonFlag(qobject_cast<QToolButton *>(button));
    // Tried on each click because the viewer may have gained its scene since setViewer.
    if (!ensureScene())
        return;
    m_markers.rebuild(kind, on);
}

void ZyvViewerOverlay::slotBlueprint() { toggleMarkers(sender(), QStringLiteral("图纸问题")); }

void ZyvViewerOverlay::slotQuantitySafetyClicked()
{
    QObject *button = sender();
    // toolButton_3 means safety; any other sender is taken as quality.
    toggleMarkers(button, button == m_form->toolButton_3 ? QStringLiteral("安全管理") : QStringLiteral("质量管理"));
}

void ZyvViewerOverlay::slotProjectFile() { toggleMarkers(sender(), QStringLiteral("项目资料")); }
void ZyvViewerOverlay::slotNodeModel() { toggleMarkers(sender(), QStringLiteral("节点模型")); }
void ZyvViewerOverlay::slotIntegrate() { toggleMarkers(sender(), QStringLiteral("变更表单")); }
void ZyvViewerOverlay::slotDisclosure() { toggleMarkers(sender(), QStringLiteral("交底管理")); }
void ZyvViewerOverlay::slotIntegrationMark() { toggleMarkers(sender(), QStringLiteral("批注管理")); }
void ZyvViewerOverlay::slotScheme() { toggleMarkers(sender(), QStringLiteral("方案管理")); }

void ZyvViewerOverlay::slotShowFilterWidget()
{
    // The button that opens the filter page is hidden while that page is up; slotHideFilterWidget
    // brings it back.
    switchFilterPage(true);
    m_form->m_btnShowFilterWidget->hide();
}

void ZyvViewerOverlay::slotHideFilterWidget()
{
    switchFilterPage(false);
    m_form->m_btnShowFilterWidget->show();
}
