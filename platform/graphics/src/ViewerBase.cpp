/*
 * Hosts the 3D view: it passes viewer events to a command manager, owns the selection and files
 * the element nodes by floor and id. Events enter at OnViewerEvent and go to the commands, with
 * the select command as the one to fall back on. loadNode files nodes and hangs them under one
 * common group, the lookups read the table, and clearEdoNodes empties both. The table holds plain
 * pointers, so a node that leaves the scene must leave the table too, or the entry may dangle.
 */
#include "ViewerBase.h"
#include "ViewerToolBar.h"

#include "Edo.h"
#include "EdoManager.h"
#include "EdoNode.h"
#include "SelectCommand.h"
#include "SelectionSet.h"
#include "ViewerMenuLock.h"

#include <vgx/CCamera.h>
#include <vgx/CCommand.h>
#include <vgx/CImage.h>
#include <vgx/CScene.h>
#include <vgx/CVisualNode.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QOpenGLContext>
#include <QToolBar>

#include <algorithm>

namespace {

// Runs for each viewer built; once the name is known, later calls change nothing.
void registerSelectCommand()
{
    vgx::CCommand::Factory &factory = vgx::CCommand::GetFactory();
    if (factory.IsRegistered(L"Select"))
        return; // a registration of the program wins
    vgx::XCreatorRecord<std::wstring> record;
    record.name = L"Select";
    record.creator = []() -> vgx::IBase * { return new SelectCommand; };
    factory.Register(L"Select", record);
}

// Notices menus popping up while a command handles a right click.
class MenuWatcher : public QObject
{
public:
    // Installed on the application, so a menu is noticed whoever its parent is, for as long as the
    // watcher is in scope.
    MenuWatcher() { qApp->installEventFilter(this); }
    ~MenuWatcher() override { qApp->removeEventFilter(this); }
    bool shown = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<QMenu *>(o))
            shown = true;
        // The event goes on to its receiver; the watcher only looks.
        return false;
    }
};

} // namespace

ViewerBase::ViewerBase(QWidget *parent)
    : vgx::CViewerWidget(parent), m_commands(viewer()), m_selection(new SelectionSet)
{
    // Must come before the executeSelectCommand below, which may ask the factory for this name.
    registerSelectCommand();
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    viewer()->SetCommandManager(&m_commands);
    // The pivot marker shows while an orbit drags.
    viewer()->Options().SetAnchorSphereVisibility(true);
    viewer()->Options().SetAnchorSphereOnlyWhileNavigating(true);
    // Both callbacks capture this, so the destructor takes them back.
    m_commands.SetIdleCommandStarter([this] { executeSelectCommand(); });
    m_commands.SetCursorHandler([this](int shape) { setCursor(Qt::CursorShape(shape)); });
    executeSelectCommand();
}

ViewerBase::~ViewerBase()
{
    // Commands may still reach the widget while they end.
    viewer()->SetCommandManager(nullptr);
    // Taken away before the commands are removed, or emptying the manager could start a new select
    // command during teardown.
    m_commands.SetIdleCommandStarter(nullptr);
    m_commands.SetCursorHandler(nullptr);
    m_commands.RemoveAllCommands();
    // Uses the viewer and the selection, so it has to run while both still exist.
    clearEdoNodes();
    // The GL resources are released by the base's destructor; the
    // context's own notice would come too late, while QOpenGLWidget dies.
    if (context())
        QObject::disconnect(context(), nullptr, this, nullptr);
}

bool ViewerBase::executeCommand(const QString &name, void *userData, int mode)
{
    return m_commands.ExecuteCommand(name.toStdWString(), userData, mode);
}

// Ignores its arguments and starts the default select command with this viewer as context. Returns
// false when no default is named or selecting is switched off.
bool ViewerBase::executeSelectCommand(const QString &, void *, int)
{
    if (m_defaultSelect.isEmpty() || !m_selectEnabled)
        return false;
    return executeCommand(m_defaultSelect, this, 0);
}

void ViewerBase::changeStateType(DefaultStateType type)
{
    m_stateType = type;
    setDirty();
}

// Ends a command other than the default select one and puts select back in its place. With select
// active, or no command at all, nothing happens.
void ViewerBase::stopCurrentCommand(int result)
{
    if (!m_commands.GetActiveCommand() || m_commands.IsCommandActive(m_defaultSelect.toStdWString()))
        return;
    m_commands.RemoveActiveCommand(result);
    executeSelectCommand();
}

void ViewerBase::setDirty()
{
    viewer()->SetDirty();
}

void ViewerBase::changeCursor(int kind)
{
    switch (kind) {
    case CURSOR_CROSS: setCursor(Qt::CrossCursor); break;
    case CURSOR_OPEN_HAND: setCursor(Qt::OpenHandCursor); break;
    case CURSOR_CLOSED_HAND: setCursor(Qt::ClosedHandCursor); break;
    case CURSOR_POINTING: setCursor(Qt::PointingHandCursor); break;
    // CURSOR_ARROW and unknown kinds end up here.
    default: setCursor(Qt::ArrowCursor); break;
    }
}

// The bar is built on the first call, later calls return at once, and the argument is not used.
void ViewerBase::initToobar(int)
{
    if (m_toolBar)
        return;
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("viewerToolBar"));
    // Over the picture: a dark bar with light text, whatever the palette.
    m_toolBar->setAutoFillBackground(true);
    // The buttons are drawn by the sheet in every state: the style's own
    // hover panel is light and would hide the light text.
    m_toolBar->setStyleSheet(QStringLiteral(
        "QToolBar#viewerToolBar { background-color: rgb(38, 52, 82); border: none; }"
        "QToolBar#viewerToolBar QToolButton { color: rgb(240, 240, 240); background-color: transparent;"
        " border: 1px solid transparent; border-radius: 2px; padding: 2px 4px; }"
        "QToolBar#viewerToolBar QToolButton:hover { background-color: rgb(62, 90, 140);"
        " border-color: rgb(110, 150, 210); }"
        "QToolBar#viewerToolBar QToolButton:pressed { background-color: rgb(30, 60, 110); }"));
    for (const ViewerToolAction &a : viewerToolActions()) {
        // Copied into the lambda, so the button does not depend on the list entry after the loop.
        const auto run = a.run;
        m_toolBar->addAction(tr(a.text), this, [this, run] { run(this); });
    }
    m_toolBar->adjustSize();
}

// Only remembered for pageToolBar(); it is separate from the bar that initToobar builds.
void ViewerBase::setToobar(ViewerToolBar *bar)
{
    m_pageToolBar = bar;
}

ViewerToolBar *ViewerBase::pageToolBar() const
{
    return m_pageToolBar;
}

// Shows the text in a label at the lower left of the view, made on first need; an empty text hides
// it.
void ViewerBase::setHint(const QString &text)
{
    if (text.isEmpty()) {
        if (m_hint)
            m_hint->hide();
        return;
    }
    if (!m_hint) {
        m_hint = new QLabel(this);
        m_hint->setObjectName(QStringLiteral("viewerHint"));
        m_hint->setStyleSheet(QStringLiteral(
            "QLabel { color: white; background-color: rgba(20, 30, 60, 200); padding: 4px 8px; }"));
        // Clicks and drags on the hint reach the view below it.
        m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_hint->setText(text);
    // Wrapped inside the view when the view is narrow.
    m_hint->setWordWrap(false);
    m_hint->setMaximumWidth(QWIDGETSIZE_MAX);
    m_hint->adjustSize();
    // In a view 300 wide, a hint of 400 exceeds 284, so it is wrapped at 284 and its height
    // follows from that width. The floor of 40 keeps the width usable when the view is narrower
    // than 56.
    if (m_hint->width() > width() - 16) {
        m_hint->setWordWrap(true);
        m_hint->setFixedWidth(std::max(40, width() - 16));
        m_hint->setFixedHeight(m_hint->heightForWidth(m_hint->width()));
    } else {
        m_hint->setMinimumSize(0, 0);
        m_hint->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    // Keeps 8 from the left and bottom edges: a hint 30 high in a view 600 high sits at 562. One
    // taller than the view starts at the top.
    m_hint->move(8, std::max(0, height() - m_hint->height() - 8));
    m_hint->show();
    m_hint->raise();
}

QString ViewerBase::hint() const
{
    // isHidden() tells whether the label itself was hidden, so the text is still reported while
    // the whole view is not on screen.
    return m_hint && !m_hint->isHidden() ? m_hint->text() : QString();
}

void ViewerBase::setViewPoint(int viewPoint)
{
    vgx::CCamera *camera = viewer()->GetCamera();
    if (!camera)
        return;
    vgx::CVec3f direction, up;
    vgx::CCameraHelper::ViewPointDirections(viewPoint, direction, up);
    camera->SetDirection(direction);
    camera->SetUpDirection(up, true);
    // Comes last, because what fits the view depends on the new direction.
    zoomAllToScene();
}

void ViewerBase::zoomAllToScene()
{
    viewer()->ZoomAll();
    setDirty();
}

vgx::CImage *ViewerBase::createOffscreenBuffer(int width, int height)
{
    return viewer()->CreateOffscreenImage(width, height);
}

bool ViewerBase::createScreenShot(const QString &path)
{
    // The picture is taken in device pixels: a view of 800 by 600 at a ratio of 1.5 gives 1200 by
    // 900.
    const qreal r = devicePixelRatioF();
    vgx::CRefPtr<vgx::CImage> image(createOffscreenBuffer(int(width() * r), int(height() * r)));
    return image && image->ToQImage().save(path, "JPG");
}

void ViewerBase::enableMultiRenderPackage(bool on)
{
    viewer()->EnableMultiRenderPackage(on);
}

// Mouse events are reported as handled whether or not a command took them, other events only if
// one did. A right button release may also open the context menu, after the commands have had it.
bool ViewerBase::OnViewerEvent(vgx::CEventArgs &event)
{
    const auto type = event.Type();
    // Relies on the mouse event types being consecutive in the enum, from the press to the wheel.
    const bool mouse = type >= vgx::CEventArgs::EVT_MOUSE_DOWN && type <= vgx::CEventArgs::EVT_MOUSE_WHEEL;
    if (type == vgx::CEventArgs::EVT_MOUSE_DOWN)
        emit clicked(this);

    // The type is tested first, so the cast is made only for a mouse event.
    const bool rightUp = type == vgx::CEventArgs::EVT_MOUSE_UP
                         && static_cast<vgx::CMouseEventArgs &>(event).Buttons == vgx::CMouseEventArgs::BTN_RIGHT;
    if (!rightUp)
        return m_commands.DispatchEvent(event) || mouse;

    // Read before the dispatch, since a command may change the lock while it handles the release;
    // both values count below.
    const int lockBefore = ViewerMenuLock::m_lock;
    bool commandMenu = false;
    {
        // The block ends the watch before this viewer opens its own menu.
        MenuWatcher watcher;
        m_commands.DispatchEvent(event);
        commandMenu = watcher.shown;
    }
    // A lock of 2, set before or during the release, holds back this one menu and is reset.
    // Another nonzero value also holds it back but stays in force.
    if (ViewerMenuLock::m_lock == 2 || lockBefore == 2) {
        ViewerMenuLock::m_lock = 0; // shut once
        return true;
    }
    if (m_menuEnabled && ViewerMenuLock::m_lock == 0 && lockBefore == 0 && !commandMenu && !actions().isEmpty()) {
        const auto &m = static_cast<vgx::CMouseEventArgs &>(event);
        // Turns device pixels into Qt's logical ones: at a ratio of 2, (400, 300) becomes (200,
        // 150).
        const qreal r = devicePixelRatioF();
        showContextMenu(QPoint(int(m.X / r), int(m.Y / r)));
    }
    return true;
}

void ViewerBase::showContextMenu(const QPoint &pos)
{
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu has to delete itself when closed. The actions are only
    // shown in it and stay with their owner.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(actions());
    menu->popup(mapToGlobal(pos));
}

// Null for an unknown floor or id, and also for an id that loadEdoNodeCache entered without a
// node.
EdoNode *ViewerBase::getEdoNode(quint64 floor, quint64 id) const
{
    const auto nodes = m_edoNodes.constFind(floor);
    return nodes == m_edoNodes.cend() ? nullptr : nodes->value(id, nullptr);
}

// The result is keyed by id alone: if floors share an id, one of their nodes remains, and hash
// order decides which.
ViewerBase::EdoNodeHash ViewerBase::getEdosFromIds(const QSet<quint64> &ids) const
{
    // Each floor's nodes or the ids, whichever is fewer, are walked and
    // looked up in the other.
    EdoNodeHash out;
    for (const EdoNodeHash &floor : m_edoNodes) {
        // With 10 ids and a floor of 5000 nodes this costs 10 lookups instead of 5000.
        if (floor.size() < ids.size()) {
            for (auto it = floor.begin(); it != floor.end(); ++it)
                if (it.value() && ids.contains(it.key()))
                    out.insert(it.key(), it.value());
        } else {
            for (quint64 id : ids)
                if (EdoNode *node = floor.value(id, nullptr))
                    out.insert(id, node);
        }
    }
    return out;
}

// Only nodes hung in a tree count: one without a parent is not drawn, whatever its own visible
// flag says.
QSet<quint64> ViewerBase::getAllVisibleEdos() const
{
    QSet<quint64> ids;
    for (const EdoNodeHash &floor : m_edoNodes)
        for (auto it = floor.begin(); it != floor.end(); ++it)
            if (it.value() && it.value()->GetParent() && it.value()->IsEffectivelyVisible())
                ids.insert(it.key());
    return ids;
}

// Enters a null slot for each element of the manager that has none yet, and leaves loaded nodes
// alone. Readers of the table must therefore expect null nodes.
void ViewerBase::loadEdoNodeCache()
{
    EdoManager *manager = EdoManager::instance();
    if (!manager)
        return;
    const EdoManager::AllEdos &all = manager->getAllEdo();
    for (auto floor = all.begin(); floor != all.end(); ++floor) {
        if (floor.key() == kPlacedModelFloor)
            continue;
        EdoNodeHash &nodes = m_edoNodes[floor.key()];
        for (auto it = floor.value().begin(); it != floor.value().end(); ++it)
            if (!nodes.contains(it.key()))
                nodes.insert(it.key(), nullptr);
    }
}

// Makes the group once and hangs it under the current scene root whenever it is not there yet.
// Without a scene it is returned detached, and a later call attaches it.
vgx::CGroupNode *ViewerBase::edoRoot()
{
    vgx::CGroupNode *root = viewer()->Scene() ? viewer()->Scene()->GetRootNode() : nullptr;
    if (!m_edoRoot)
        m_edoRoot = new vgx::CGroupNode;
    if (root && m_edoRoot->GetParent() != root)
        root->AddChild(m_edoRoot.get());
    return m_edoRoot.get();
}

namespace {

void copyNodeState(const vgx::CSceneNode &from, vgx::CSceneNode &to)
{
    if (const vgx::CMatrix4f *m = from.GetTransform())
        to.SetTransform(*m);
    to.SetVisible(from.IsVisible());
    to.SetID(from.GetID());
    to.Tag() = from.Tag();
    to.SetPriority(from.GetPriority());
    to.SetNodeStateSet(from.GetNodeStateSet());
}

// A copy of a (shared) model tree for one element: own nodes, renderables
// drawing the model's data with the model's sets until the element lays
// its own. Picks then lead to the element, and its looks stay its own.
vgx::CSceneNode *mirrorOf(vgx::CSceneNode *source)
{
    if (auto *visual = dynamic_cast<vgx::CVisualNode *>(source)) {
        auto *copy = new vgx::CVisualNode;
        copyNodeState(*visual, *copy);
        copy->SetTempNodeType(visual->GetTempNodeType());
        for (int i = 0; i < visual->GetRenderableCount(); ++i)
            if (vgx::CRenderable *r = visual->GetRenderable(i))
                copy->AddRenderable(new vgx::CRefRenderable(r));
        return copy;
    }
    if (auto *group = dynamic_cast<vgx::CGroupNode *>(source)) {
        auto *copy = new vgx::CGroupNode;
        copyNodeState(*group, *copy);
        // Works down the tree; a child of a kind that cannot be copied gives null and is left out.
        for (int i = 0; i < group->TraversalChildCount(); ++i)
            if (vgx::CSceneNode *child = mirrorOf(group->TraversalChild(i)))
                copy->AddChild(child);
        return copy;
    }
    return nullptr;
}

vgx::CSceneNode *contentOf(const Edo *edo)
{
    IGraphicObject *graphic = edo ? edo->getGraphicObject() : nullptr;
    return graphic && graphic->GetNode() ? mirrorOf(graphic->GetNode()) : nullptr;
}

} // namespace

// The copy belongs to no parent yet. Null if the source is null or neither a visual nor a group
// node.
vgx::CSceneNode *ViewerBase::copyModelTree(vgx::CSceneNode *source)
{
    return source ? mirrorOf(source) : nullptr;
}

// Files each node under its element's floor, fills it with content if it has none and hangs it in
// the scene. The outer keys only group the chunks and are not used.
void ViewerBase::loadNode(const QHash<QString, EdoNodeHash> &nodes)
{
    for (const EdoNodeHash &chunk : nodes) {
        for (auto it = chunk.begin(); it != chunk.end(); ++it) {
            EdoNode *node = it.value();
            if (!node)
                continue;
            // A node without an element is filed under floor 0, where clearTransparencyExcept
            // looks for it as well.
            const quint64 floor = node->getEdo() ? node->getEdo()->floor() : 0;
            // A reference into the table, so nothing may be inserted there before the slot is
            // written.
            EdoNode *&slot = m_edoNodes[floor][it.key()];
            if (slot && slot != node) {
                // Keeps the replaced node alive while it leaves the selection and the scene; if
                // nobody else holds it, it is freed at the end of this block.
                vgx::CRefPtr<EdoNode> old(slot);
                m_selection->RemoveNode(old.get(), false);
                old->SetParent(nullptr);
            }
            slot = node;
            // A node that already has children is left as it is, so loading it again does not
            // double its geometry.
            if (node->NumChildren() == 0)
                if (vgx::CSceneNode *content = contentOf(node->getEdo()))
                    node->AddChild(content);
            // A node already in place is not attached or animated a second time.
            if (node->GetParent() != edoRoot()) {
                edoRoot()->AddChild(node);
                createAnimation(node);
            }
        }
    }
    setDirty();
}

void ViewerBase::clearEdoNodes()
{
    // Comes first, so that the highlights are cleared and the selection's references dropped
    // before nodes are detached.
    m_selection->Clear(false);
    QSet<EdoNode *> seen;
    for (const EdoNodeHash &floor : qAsConst(m_edoNodes))
        for (EdoNode *node : floor) {
            // A node may be filed in several slots and be freed after the first, so a repeated
            // pointer is only compared here and never followed.
            if (!node || seen.contains(node))
                continue;
            seen.insert(node);
            vgx::CRefPtr<EdoNode> hold(node); // frees a node nobody else holds
            if (node->GetParent())
                node->SetParent(nullptr);
        }
    // Until this point the table may hold pointers to freed nodes, so nothing in the loop may read
    // nodes through it.
    m_edoNodes.clear();
    setDirty();
}
