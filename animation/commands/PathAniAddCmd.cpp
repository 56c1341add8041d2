/*
 * Turns clicks in the 3D view into key frames of a new path action that stays outside the document
 * until it is finished. Initial creates the action and seeds the point list with the centre of the
 * selected elements; mouse events and menu slots then edit that list, and the red symbol is
 * redrawn from it. slotFinish converts the points to keys and hands the action to the document.
 * Until then the command owns the action, so a null action pointer means there is nothing left to
 * build or delete.
 */
#include "PathAniAddCmd.h"

#include "AniCommandHost.h"
#include "AniEditCommandHost.h"
#include "ModelViewerWidget.h"
#include "TransformEditPanel.h"
#include "TransformEditState.h"

#include <AniActionManager.h>
#include <AniActionTransfrom.h>
#include <PathSymbol.h>

#include <vgx/CEventArgs.h>
#include <vgx/CGroupNode.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <cmath>

PathAniAddCmd::PathAniAddCmd()
{
    m_menu = new QMenu;
    m_finishAction = m_menu->addAction(QStringLiteral("完成"));
    m_delPrePtAction = m_menu->addAction(QStringLiteral("删除前一点"));
    m_modelPosAction = m_menu->addAction(QStringLiteral("取模型位置"));
    // The items are not checkable, so Qt never emits toggled for them by itself. OnMouseEvent
    // emits it for the item chosen in the menu, which is what runs these slots.
    connect(m_finishAction, &QAction::toggled, this, &PathAniAddCmd::slotFinish);
    connect(m_delPrePtAction, &QAction::toggled, this, &PathAniAddCmd::slotDelPrePt);
    connect(m_modelPosAction, &QAction::toggled, this, &PathAniAddCmd::slotModelPos);
}

PathAniAddCmd::~PathAniAddCmd()
{
    // The scene's root node holds the symbol once a mouse event has attached it, so it has to be
    // detached here or the red line would stay in the view.
    if (m_pathSymbol && m_pathSymbol->GetParent()) m_pathSymbol->GetParent()->RemoveChild(m_pathSymbol.get());
    if (Viewer()) Viewer()->SetDirty();
    // The menu has no parent widget, so the command deletes it; its three actions go with it as
    // its children.
    delete m_menu;
    // An action never handed to the document is the command's.
    delete m_action;
}

vgx::CCommand *createPathAniAddCmd()
{
    return new PathAniAddCmd;
}

bool PathAniAddCmd::screenPointOnHorizontalPlane(vgx::CViewer *viewer, int x, int y, double height, vgx::CVec3f &point)
{
    // Solves for the ray parameter at which z equals the height. With a.z = 10, b.z = -10 and
    // height 5, dz is -20 and t is -5 / -20 = 0.25, a quarter of the way from a to b. The
    // parameter is not limited to 0..1, so the hit may lie outside the segment a-b. On failure the
    // point is left at the origin.
    point = {0, 0, 0};
    if (!viewer) return false;
    vgx::CVec3f a, b;
    viewer->ScreenToRay(float(x), float(y), a, b);
    const double dz = double(b.z) - double(a.z);
    if (std::fabs(dz) < 1e-6) return false;
    const double t = (height - double(a.z)) / dz;
    point = {float(a.x + t * (double(b.x) - a.x)), float(a.y + t * (double(b.y) - a.y)), float(height)};
    return true;
}

bool PathAniAddCmd::Initial(int mode, void *context)
{
    AniActionManager *doc = AniActionManager::instance();
    if (doc->currentTime() == 0) doc->applyAt(0, true, true, false);
    positionEditBusy = true;
    // The context must be an AniCommandHost pointer passed as void*, since the cast cannot check
    // it. The edit host is optional: without one, the steps for the panel and the editors are
    // skipped.
    m_page = static_cast<AniCommandHost *>(context);
    m_editHost = dynamic_cast<AniEditCommandHost *>(m_page);
    TransformEditPanel *panel = m_editHost ? m_editHost->positionPanel() : nullptr;
    if (panel) panel->hidePathSymbol();
    if (m_page && m_page->viewerWidget()) {
        m_action = new AniActionTransfrom;
        m_action->setAniType(AniKindPath);
        const AniAction *current = doc->currentAction();
        // The new action goes inside the current action when that is a group, otherwise beside it
        // under the same parent; with no current action the parent id is 0.
        m_action->setParentId(current ? (current->isGroup() ? current->id() : current->parentId()) : 0);
        m_action->setName(QStringLiteral("<新动作>"));
        const QVector<CSceneNodePtr> selected = m_page->viewerWidget()->selectionSet().selectedNodes();
        m_action->setRelatedNodes(AniNodeList(selected.begin(), selected.end()));
        if (m_editHost) m_editHost->setEditorsEnabled(false);
        // The first point is the elements' own centre, so the path starts where they are now and
        // its height sets the plane for the clicks that follow.
        m_points.push_back(doc->nodesCenter(m_action->relatedNodes()));
        m_pathSymbol = new PathSymbol;
        m_pathSymbol->Init(400);
        m_pathSymbol->Update(m_points, vgx::CColor::Red);
        m_pathSymbol->SetVisible(true);
    }
    const bool result = vgx::CNavigateCmd::Initial(mode, context);
    clearPositionEditBusy();
    return result;
}

int PathAniAddCmd::OnExecuting()
{
    CCustomNavigateCmd::OnExecuting();
    return vgx::CMD_CONTINUE;
}

void PathAniAddCmd::OnActivate(bool active)
{
    vgx::CNavigateCmd::OnActivate(active);
}

int PathAniAddCmd::OnDeactivate(bool active)
{
    return vgx::CNavigateCmd::OnDeactivate(active);
}

void PathAniAddCmd::updateSymbol(const std::vector<vgx::CVec3f> &points)
{
    if (m_pathSymbol) m_pathSymbol->Update(points, vgx::CColor::Red);
    if (Viewer()) Viewer()->SetDirty();
}

QAction *PathAniAddCmd::execMenu()
{
    return m_menu->exec(QCursor::pos());
}

int PathAniAddCmd::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    // No action exists when Initial found no view, or once slotFinish has handed it over; the
    // command then cancels itself.
    if (!m_action) return vgx::CMD_CANCELLED;
    // Attached at the first mouse event that finds a viewer with a scene; the parent test keeps
    // later events from adding it again.
    if (m_pathSymbol && !m_pathSymbol->GetParent() && Viewer() && Viewer()->Scene())
        Viewer()->Scene()->GetRootNode()->AddChild(m_pathSymbol.get());
    if (event.Type() == vgx::CEventArgs::EVT_MOUSE_UP && event.Buttons == vgx::CMouseEventArgs::BTN_RIGHT) {
        if (QAction *chosen = execMenu()) emit chosen->toggled(true);
        return vgx::CMD_CONTINUE;
    }
    // The height comes from the last point, so successive clicks stay level. A centre added by
    // slotModelPos sets the height for the clicks after it.
    const double h = m_points.empty() ? 0.0 : double(m_points.back().z);
    vgx::CVec3f p;
    if (!screenPointOnHorizontalPlane(Viewer(), event.X, event.Y, h, p)) return vgx::CMD_CONTINUE;
    p.z = m_points.empty() ? AniActionManager::instance()->nodesCenter(m_action->relatedNodes()).z : m_points.back().z;
    if (event.Type() == vgx::CEventArgs::EVT_MOUSE_DOWN && event.Buttons == vgx::CMouseEventArgs::BTN_LEFT) {
        m_points.push_back(p);
        m_delPrePtAction->setEnabled(!m_points.empty());
        updateSymbol(m_points);
        return vgx::CMD_CONTINUE;
    }
    // The cursor's point goes into a copy only, so moving the mouse redraws the line without
    // adding to m_points. The event is then passed on, so navigation still receives what was not
    // used here.
    std::vector<vgx::CVec3f> rubber = m_points;
    rubber.push_back(p);
    updateSymbol(rubber);
    return CCustomNavigateCmd::OnMouseEvent(event);
}

int PathAniAddCmd::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    if (event.Type() == vgx::CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27) return vgx::CMD_CANCELLED;
    return CCustomNavigateCmd::OnKeyEvent(event);
}

void PathAniAddCmd::slotDelPrePt()
{
    // The starting centre can be removed too. With the list empty the item is disabled until a
    // click or slotModelPos adds a point.
    if (!m_points.empty()) m_points.pop_back();
    updateSymbol(m_points);
    m_delPrePtAction->setEnabled(!m_points.empty());
}

void PathAniAddCmd::slotModelPos()
{
    if (!m_action) return;
    m_points.push_back(AniActionManager::instance()->nodesCenter(m_action->relatedNodes()));
    updateSymbol(m_points);
    m_delPrePtAction->setEnabled(!m_points.empty());
}

void PathAniAddCmd::slotFinish()
{
    if (!m_page || !Viewer() || !m_action) return;
    PositionEditBusyScope busy;
    m_page->blockViewSignals(true);
    AniActionManager *doc = AniActionManager::instance();
    const uint32_t t0 = doc->currentTime();
    for (size_t i = 0; i < m_points.size(); ++i) {
        // Started at 1000 ms, three points get their keys at 1000, 3000 and 5000 ms.
        const uint32_t t = t0 + 2000 * uint32_t(i);
        // The action is not in the document yet: the centre is where the
        // other actions put the elements at that time.
        doc->applyAt(t, true, true, false);
        const vgx::CVec3f c = doc->nodesCenter(m_action->relatedNodes());
        TransformKey key;
        initTransformKey(key, true);
        key.time = t;
        // The key stores an offset from the centre at that time, not a world position: a point at
        // (5, 0, 2) with the centre at (1, 0, 2) gives (4, 0, 0).
        key.pivot.position = m_points[i] - c;
        m_action->setTransformKey(key);
    }
    // Sampling the centres moved the scene through the later times, so it is put back to the
    // starting time before the action is added.
    doc->applyAt(t0, true, true, false);
    const uint32_t id = doc->addAction(m_action, true);
    m_page->selectAniAction(id, 1);
    m_page->blockViewSignals(false);
    // The document has the action now. Clearing the pointer keeps OnCancel and the destructor from
    // deleting it.
    m_action = nullptr;
    m_page->updateAniActionUI();
    // Ended as finished; the view starts the selection again at once (the
    // menu may have been used outside an event of the view).
    if (!m_ended && m_page->viewerWidget()) m_page->viewerWidget()->stopCurrentCommand(vgx::CMD_FINISHED);
}

void PathAniAddCmd::OnFinish()
{
    // Undoes the disabling done in Initial. OnCancel comes through here as well, so the editors
    // are enabled again on both ways out.
    if (m_editHost) m_editHost->setEditorsEnabled(true);
    if (TransformEditPanel *panel = m_editHost ? m_editHost->positionPanel() : nullptr) panel->hidePathSymbol();
    m_ended = true;
}

void PathAniAddCmd::OnCancel()
{
    OnFinish();
    delete m_action;
    m_action = nullptr;
}
