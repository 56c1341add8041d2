/*
 * Selects elements by click or rectangle, navigates with wheel and middle button, and edits a logo
 * picture through a context menu. Mouse events pass a fixed order of stages: a running logo move
 * takes them all, then navigation, and only the rest reaches hover, logo menu and picking. The
 * logo is remembered by id when its menu opens, and the menu's slots, the size dialog and the move
 * work on that id. Moving and resizing change just the overlay at first; the action's stored
 * values are written on confirmation.
 */
#include "AniSelectCommand.h"

#include "AdjustLogoSizeDlg.h"
#include "ModelViewerWidget.h"

#include <AniActionLogo.h>
#include <AniActionManager.h>
#include <MessageBoxes.h>
#include <PictureEntity.h>
#include <ViewerMenuLock.h>

#include <vgx/CViewer.h>
#include <vgx/CViewport.h>
#include <vgx/CVisualNode.h>

#include <QMenu>

#include <algorithm>

namespace {

constexpr int kLogoKind = 32;

} // namespace

AniSelectCommand::AniSelectCommand() : m_navigation(new Navigation(this)) {}

AniSelectCommand::~AniSelectCommand() = default;

int AniSelectCommand::Navigation::GetNavMode(const vgx::CMouseEventArgs &event)
{
    return event.IsShiftDown() ? vgx::NAV_PAN : vgx::NAV_ORBIT;
}

bool AniSelectCommand::Initial(int mode, void *context)
{
    m_widget = static_cast<ModelViewerWidget *>(context);
    return SelectCommand::Initial(mode, context);
}

int AniSelectCommand::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    if (isMovingLogo()) {
        handleLogoMove(event);
        return vgx::CMD_CONTINUE;
    }
    // Kept for applyPick, which is reached through pick callbacks that do not receive the event.
    m_ctrl = event.IsCtrlDown();
    m_shift = event.IsShiftDown();

    // Navigation: the wheel, and drags of the middle button.
    const auto type = event.Type();
    const bool middle = event.Buttons == vgx::CMouseEventArgs::BTN_MIDDLE;
    if (type == vgx::CEventArgs::EVT_MOUSE_WHEEL) {
        m_navigation->OnMouseEvent(event);
        return vgx::CMD_CONTINUE;
    }
    // A middle drag does not start while a selection rectangle is being drawn, so the two do not
    // mix.
    if (type == vgx::CEventArgs::EVT_MOUSE_DOWN && middle && !m_navigating && !IsDraggingRect()) {
        m_navigating = true;
        m_navigation->recentre();
        m_navigation->OnMouseEvent(event);
        return vgx::CMD_CONTINUE;
    }
    // Until the middle button is released, other events are swallowed, so a left click during the
    // drag selects nothing.
    if (m_navigating) {
        if (type == vgx::CEventArgs::EVT_MOUSE_MOVE)
            m_navigation->OnMouseEvent(event);
        else if (type == vgx::CEventArgs::EVT_MOUSE_UP && middle) {
            m_navigation->OnMouseEvent(event);
            m_navigating = false;
        }
        return vgx::CMD_CONTINUE;
    }

    if (type == vgx::CEventArgs::EVT_MOUSE_MOVE && Viewer() && m_widget) {
        // Over empty space the hit is null and is passed on as such.
        vgx::CVisualNode *hit = Viewer()->PickObject(event.X, event.Y, nullptr, NodeFilter(), 1, nullptr);
        m_widget->selectionSet().setHoverNode(CSceneNodePtr(hit));
    } else if (type == vgx::CEventArgs::EVT_MOUSE_UP && event.Buttons == vgx::CMouseEventArgs::BTN_RIGHT) {
        // Only a release over a logo is used up here; others go on to the base class.
        if (openLogoMenu(event))
            return vgx::CMD_CONTINUE;
    }
    return SelectCommand::OnMouseEvent(event);
}

int AniSelectCommand::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    if (event.Type() != vgx::CEventArgs::EVT_KEY_DOWN || event.KeyCode != 27)
        return vgx::CCommand::OnKeyEvent(event);
    vgx::CSelectCmd::OnKeyEvent(event); // drops a rectangle being dragged
    if (m_widget) {
        // Tested before the clear, after which the count would be 0 and the view would not be
        // marked dirty.
        if (m_widget->selectionSet().count() > 0)
            m_widget->setDirty();
        m_widget->selectionSet().clear();
    }
    if (isMovingLogo())
        endLogoMove(false);
    // Esc leaves the command running; the result of the base call is dropped.
    return vgx::CMD_CONTINUE;
}

void AniSelectCommand::applyPick(const QVector<CSceneNodePtr> &nodes)
{
    AniSelectionSet &set = m_widget->selectionSet();
    // Ctrl adds, Shift removes, neither replaces; with both held Ctrl wins. Callers have checked
    // m_widget.
    if (m_ctrl) {
        set.addNodes(nodes);
    } else if (m_shift) {
        set.removeNodes(nodes);
    } else {
        set.clear();
        set.addNodes(nodes);
    }
}

void AniSelectCommand::PickObjectAtPt(const vgx::CVec2<int> &point)
{
    if (!Viewer() || !m_widget)
        return;
    vgx::CVisualNode *hit = Viewer()->PickObject(point.x, point.y, nullptr, NodeFilter(), 1, nullptr);
    if (!hit)
        return; // a click into empty space keeps the selection
    applyPick({CSceneNodePtr(hit)});
    if (m_widget->selectionSet().count() > 0)
        m_widget->setDirty();
}

void AniSelectCommand::PickObjectsByRect(const vgx::CVec2<int> &c1, const vgx::CVec2<int> &c2)
{
    if (!Viewer() || !m_widget)
        return;
    std::vector<vgx::CSceneNode *> inside;
    // The drag may run in either direction: corners (300, 50) and (100, 200) are passed as 100,
    // 50, 300, 200.
    Viewer()->PickObject(std::min(c1.x, c2.x), std::min(c1.y, c2.y), std::max(c1.x, c2.x), std::max(c1.y, c2.y),
                         inside, NodeFilter(), 1, nullptr);
    // What lies under the two drag corners is picked as well, so a node can turn up twice; the
    // loop below keeps its first entry and skips nulls.
    for (const vgx::CVec2<int> &corner : {c1, c2})
        if (vgx::CVisualNode *hit = Viewer()->PickObject(corner.x, corner.y, nullptr, NodeFilter(), 1, nullptr))
            inside.push_back(hit);
    QVector<CSceneNodePtr> nodes;
    for (vgx::CSceneNode *node : inside)
        if (node && std::none_of(nodes.begin(), nodes.end(), [&](const CSceneNodePtr &n) { return n.get() == node; }))
            nodes.append(CSceneNodePtr(node));
    // An empty rectangle keeps the selection, as a click into empty space does.
    if (nodes.isEmpty())
        return;
    applyPick(nodes);
    m_widget->setDirty();
}

int AniSelectCommand::viewHeight() const
{
    return ActiveViewport() ? ActiveViewport()->Height() : 0;
}

// Looked up again on each call, as the manager may drop the action between events. Another kind of
// action under that id gives null.
AniActionLogo *AniSelectCommand::currentLogo() const
{
    if (!m_currentLogoId)
        return nullptr;
    auto *logo = dynamic_cast<AniActionLogo *>(AniActionManager::instance()->action(m_currentLogoId));
    return logo && logo->aniType() == kLogoKind ? logo : nullptr;
}

void AniSelectCommand::endLogoMove(bool keep)
{
    AniActionLogo *logo = currentLogo();
    PictureEntity *overlay = logo ? logo->pictureEntity() : nullptr;
    // Cleared before the overlay test, so the move ends even when the logo has lost its overlay.
    m_movingLogo = false;
    if (!overlay)
        return;
    if (keep) {
        logo->setPosition(overlay->getPos());
    } else {
        overlay->SetPos(logo->position());
        SetDirty();
    }
}

bool AniSelectCommand::handleLogoMove(const vgx::CMouseEventArgs &event)
{
    AniActionLogo *logo = currentLogo();
    PictureEntity *overlay = logo ? logo->pictureEntity() : nullptr;
    vgx::CViewport *viewport = ActiveViewport();
    if (!overlay || !viewport)
        return false;
    switch (event.Type()) {
    case vgx::CEventArgs::EVT_MOUSE_MOVE: {
        const float w = float(viewport->Width()), h = float(viewport->Height());
        if (w > 0 && h > 0) {
            // Positions are fractions of the viewport with y counted from the bottom: in an 800 by
            // 600 view the mouse at (200, 150) gives (0.25, 0.75).
            overlay->SetPos({float(event.X) / w, (h - float(event.Y)) / h});
            SetDirty();
        }
        return true;
    }
    case vgx::CEventArgs::EVT_MOUSE_DOWN:
        // Left keeps the new place, right restores the stored one; either press ends the move.
        if (event.Buttons == vgx::CMouseEventArgs::BTN_LEFT)
            endLogoMove(true);
        else if (event.Buttons == vgx::CMouseEventArgs::BTN_RIGHT)
            endLogoMove(false);
        return true;
    default:
        return true;
    }
}

bool AniSelectCommand::openLogoMenu(const vgx::CMouseEventArgs &event)
{
    vgx::CViewport *viewport = ActiveViewport();
    if (!viewport || !m_widget)
        return false;
    auto *logo = dynamic_cast<AniActionLogo *>(AniActionManager::instance()->logoAt(
        QPoint(event.X, event.Y), viewport->Width(), viewport->Height()));
    if (!logo)
        return false;
    // Set before the menu opens, because its slots find their logo through this id.
    m_currentLogoId = logo->id();
    if (!m_menu) {
        m_menu.reset(new QMenu);
        m_actAdjustPos = m_menu->addAction(QStringLiteral("调整位置"));
        m_actAdjustSize = m_menu->addAction(QStringLiteral("调整大小"));
        m_actRemove = m_menu->addAction(QStringLiteral("删除"));
        // These actions are not checkable, so Qt does not emit toggled itself; the emit after
        // exec() runs the chosen slot.
        connect(m_actAdjustPos, &QAction::toggled, this, &AniSelectCommand::slotAdjustPos);
        connect(m_actAdjustSize, &QAction::toggled, this, &AniSelectCommand::slotAdjustSize);
        connect(m_actRemove, &QAction::toggled, this, &AniSelectCommand::slotRemoveLogo);
    }
    // Held at 1 while the menu is open and the chosen slot runs.
    ViewerMenuLock::m_lock = 1;
    // mapToGlobal expects logical pixels: at ratio 1.5 the event point (300, 150) becomes (200,
    // 100).
    const qreal ratio = m_widget->devicePixelRatioF();
    QAction *chosen = m_menu->exec(m_widget->mapToGlobal(QPoint(int(event.X / ratio), int(event.Y / ratio))));
    if (chosen)
        emit chosen->toggled(true);
    ViewerMenuLock::m_lock = 0;
    return true;
}

// The chosen logo's overlay follows the mouse from here on.
void AniSelectCommand::slotAdjustPos()
{
    if (currentLogo() && currentLogo()->pictureEntity())
        m_movingLogo = true;
}

void AniSelectCommand::slotAdjustSize()
{
    AniActionLogo *logo = currentLogo();
    if (!logo)
        return;
    // Built once and reused; repeating the connections would deliver each signal twice.
    if (!m_sizeDlg) {
        m_sizeDlg.reset(new AdjustLogoSizeDlg(m_widget));
        m_sizeDlg->setWindowModality(Qt::ApplicationModal);
        connect(m_sizeDlg.get(), &AdjustLogoSizeDlg::sigWidthHeightChanged, this,
                &AniSelectCommand::slotWidthHeightChanged);
        connect(m_sizeDlg.get(), &AdjustLogoSizeDlg::sigOk, this, &AniSelectCommand::slotOk);
        connect(m_sizeDlg.get(), &AdjustLogoSizeDlg::sigCancel, this, &AniSelectCommand::slotCancel);
    }
    const QSize size = logo->size();
    m_sizeDlg->setLogoSize(size.width(), size.height());
    m_sizeDlg->show();
}

namespace {

// The overlay at the size of a view 666 pixels high, scaled to the view.
void showOverlaySize(PictureEntity *overlay, int width, int height)
{
    // On a view 999 pixels high, 200 by 100 is shown as 300 by 150.
    const double h = AniActionManager::instance()->overlayViewHeight();
    vgx::CVec2f pos;
    int w0 = 0, h0 = 0;
    // Read for the position alone, which SetData needs back unchanged.
    overlay->GetData(pos, w0, h0);
    overlay->SetData(pos, overlay->GetPath().toStdWString(), int(width * h / 666.0), int(height * h / 666.0));
}

} // namespace

// Preview only: the overlay is resized and the action keeps its stored size until slotOk.
void AniSelectCommand::slotWidthHeightChanged(int width, int height)
{
    AniActionLogo *logo = currentLogo();
    PictureEntity *overlay = logo ? logo->pictureEntity() : nullptr;
    if (!overlay)
        return;
    vgx::CVec2f pos;
    int w = 0, h = 0;
    overlay->GetData(pos, w, h);
    if (w == width && h == height)
        return;
    showOverlaySize(overlay, width, height);
    SetDirty();
}

void AniSelectCommand::slotOk()
{
    AniActionLogo *logo = currentLogo();
    if (!logo || !logo->pictureEntity() || !m_sizeDlg)
        return;
    int width = 0, height = 0;
    m_sizeDlg->logoSize(width, height);
    // Compared with the stored size, in the same units as the dialog's: the
    // overlay shows the live preview in view pixels, which on a view 666
    // pixels high equal the typed size and would drop the edit.
    if (logo->size() != QSize(width, height)) {
        logo->setSize(QSize(width, height));
        if (PictureEntity *overlay = logo->pictureEntity())
            showOverlaySize(overlay, width, height);
    }
    SetDirty();
}

void AniSelectCommand::slotCancel()
{
    // The preview did not write to the action, so its stored size needs no restoring.
    if (AniActionLogo *logo = currentLogo())
        logo->changed(true);
}

void AniSelectCommand::slotRemoveLogo()
{
    AniActionLogo *logo = currentLogo();
    if (!logo)
        return;
    if (askQuestion(QStringLiteral("是否删除？"), QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
        return;
    AniActionManager::instance()->removeAction(logo->id());
    // With the id cleared, later slot calls find no logo and do nothing.
    m_currentLogoId = 0;
    m_movingLogo = false;
}
