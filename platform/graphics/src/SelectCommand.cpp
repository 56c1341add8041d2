/*
 * Turns clicks and dragged rectangles into changes of the viewer's selection. The pick methods
 * lead each hit scene node up to its element's node and hand the result to applyPick, which
 * changes the selection set and emits the signals. The modifier keys noted at the last mouse event
 * decide whether a pick adds, removes or replaces. Without an owner, which Initial takes from its
 * context, picks change nothing.
 */
#include "SelectCommand.h"

#include "EdoNode.h"
#include "SelectionSet.h"
#include "ViewerBase.h"

#include <vgx/CRenderable.h>
#include <vgx/CStateSet.h>
#include <vgx/CViewer.h>

#include <QRect>
#include <QRubberBand>

#include <algorithm>

namespace {

// Nothing of the node is drawn: it or an ancestor is hidden, or every one of
// its renderables is fully transparent (an element faded out).
bool isUnseen(const vgx::CVisualNode *node)
{
    if (!node->IsEffectivelyVisible())
        return true;
    const int count = node->GetRenderableCount();
    // A node that draws nothing itself, such as one that only groups others, is not unseen;
    // without this test the empty loop would end in true.
    if (count == 0)
        return false;
    for (int i = 0; i < count; ++i) {
        const vgx::CRenderable *r = node->GetRenderable(i);
        // One renderable with no state set, or with any diffuse alpha above 0, is enough to count
        // the node as seen.
        const vgx::CStateSet *set = r ? r->GetStateSet() : nullptr;
        if (!set || set->GetDiffuse().a != 0)
            return false;
    }
    return true;
}

} // namespace

// True keeps the node out of the pick.
bool AuxiliaryNodeFilter::Filter(vgx::CVisualNode *node) const
{
    return !node || node->GetID() < 0 || node->GetTempNodeType() == vgx::CVisualNode::TEMP_AUXILIARY || isUnseen(node);
}

SelectCommand::SelectCommand() : m_filter(new AuxiliaryNodeFilter) {}

SelectCommand::~SelectCommand()
{
    delete m_band;
}

void SelectCommand::showRubberBand()
{
    if (!m_owner)
        return;
    if (!IsDraggingRect()) {
        if (m_band)
            m_band->hide();
        return;
    }
    if (!m_band)
        m_band = new QRubberBand(QRubberBand::Rectangle, m_owner);
    // A drag to the left or upwards gives a rectangle of negative size, which normalized() turns
    // round.
    m_band->setGeometry(QRect(QPoint(m_start.x, m_start.y), QPoint(m_current.x, m_current.y)).normalized());
    m_band->show();
}

bool SelectCommand::Initial(int mode, void *context)
{
    // The cast is unchecked: the context must be a ViewerBase pointer, as
    // ViewerBase::executeSelectCommand passes it.
    m_owner = static_cast<ViewerBase *>(context);
    return vgx::CSelectCmd::Initial(mode, context);
}

void SelectCommand::OnActivate(bool active)
{
    vgx::CSelectCmd::OnActivate(active);
    if (m_owner)
        m_owner->changeCursor(ViewerBase::CURSOR_ARROW);
    if (!active && m_band)
        m_band->hide();
}

int SelectCommand::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    // Key code 27 is Escape. It empties the selection, and the base command still gets the event
    // afterwards.
    if (event.Type() == vgx::CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27 && m_owner) {
        SelectionSet *set = m_owner->getSelectionSet();
        if (set->Count() > 0) {
            // Clear emits selectionChanged itself, so only the viewer's signal, with an empty
            // table, is left to send.
            set->Clear(true);
            QHash<quint64, EdoNode *> none;
            emit m_owner->sigSelectNodes(none);
            m_owner->setDirty();
        }
    }
    const int result = vgx::CSelectCmd::OnKeyEvent(event);
    showRubberBand();
    return result;
}

int SelectCommand::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    // Stored before the base command runs, so that a pick made during its handling sees the keys
    // of this event.
    m_ctrl = event.IsCtrlDown();
    m_shift = event.IsShiftDown();
    const int result = vgx::CSelectCmd::OnMouseEvent(event);
    showRubberBand();
    return result;
}

// Climbs from the node itself through its parents, since a hit is usually a part of the content
// below the element's node. Gives null for a null node or one outside any element.
EdoNode *SelectCommand::EdoNodeOf(vgx::CSceneNode *node)
{
    for (; node; node = node->GetParent())
        if (auto *e = dynamic_cast<EdoNode *>(node))
            return e;
    return nullptr;
}

void SelectCommand::PickObjectAtPt(const vgx::CVec2<int> &point)
{
    if (!Viewer())
        return;
    EdoNode *hit = EdoNodeOf(Viewer()->PickObject(point.x, point.y, nullptr, m_filter.get(), 1, nullptr));
    // A click on empty space leaves the selection as it was.
    if (hit)
        applyPick({hit});
}

void SelectCommand::PickObjectsByRect(const vgx::CVec2<int> &c1, const vgx::CVec2<int> &c2)
{
    if (!Viewer())
        return;
    std::vector<vgx::CSceneNode *> inside;
    Viewer()->PickObject(std::min(c1.x, c2.x), std::min(c1.y, c2.y), std::max(c1.x, c2.x), std::max(c1.y, c2.y),
                         inside, m_filter.get());
    // What lies under the two corners joins what the rectangle found. Either pick may give null,
    // which EdoNodeOf passes on as null.
    inside.push_back(Viewer()->PickObject(c1.x, c1.y, nullptr, m_filter.get()));
    inside.push_back(Viewer()->PickObject(c2.x, c2.y, nullptr, m_filter.get()));
    std::vector<EdoNode *> nodes;
    for (vgx::CSceneNode *n : inside) {
        EdoNode *e = EdoNodeOf(n);
        // Several parts of one element lead to the same node, which is taken once.
        if (e && std::find(nodes.begin(), nodes.end(), e) == nodes.end())
            nodes.push_back(e);
    }
    if (!nodes.empty())
        applyPick(nodes);
}

void SelectCommand::applyPick(const std::vector<EdoNode *> &nodes)
{
    if (!m_owner)
        return;
    SelectionSet *set = m_owner->getSelectionSet();
    // Ctrl wins when both keys are down.
    if (m_ctrl) {
        for (EdoNode *n : nodes)
            set->AddNode(n, false);
    } else if (m_shift) {
        for (EdoNode *n : nodes)
            set->RemoveNode(n, false);
    } else {
        set->Clear(false);
        for (EdoNode *n : nodes)
            set->AddNode(n, false);
    }
    // The changes above are silent, so a pick of fifty elements is announced once and not fifty
    // times.
    emit set->selectionChanged();
    QHash<quint64, EdoNode *> selected = set->GetAllSelectedNodes();
    emit m_owner->sigSelectNodes(selected);
    m_owner->setDirty();
}
