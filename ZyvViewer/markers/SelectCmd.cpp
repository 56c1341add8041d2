/*
 * Sends a click in the viewer either to the page's overlay, when a record marker is under the
 * pixel, or on to the element pick of the base command. Targets are filed in one static hash keyed
 * by page widget. The command looks its target up in Initial and keeps the raw pointer for later
 * key and pick events, so a page must be filed before Initial runs.
 */
#include "SelectCmd.h"

#include "ImageMarkerNode.h"
#include "MarkerPickTarget.h"
#include "ViewerBase.h"

#include <QHash>
#include <vgx/CViewer.h>

namespace {
QHash<QWidget *, MarkerPickTarget *> &targets()
{
    static QHash<QWidget *, MarkerPickTarget *> t;
    return t;
}
} // namespace

MarkerPickTarget::~MarkerPickTarget()
{
    // A target may be filed under several pages, so the walk does not stop at the first match;
    // erase already returns the next iterator.
    for (auto it = targets().begin(); it != targets().end();) {
        if (it.value() == this)
            it = targets().erase(it);
        else
            ++it;
    }
}

void MarkerPickTarget::registerFor(QWidget *page, MarkerPickTarget *target)
{
    if (!page)
        return;
    if (target)
        targets().insert(page, target);
    else
        targets().remove(page);
}

MarkerPickTarget *MarkerPickTarget::findFrom(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (MarkerPickTarget *t = targets().value(w))
            return t;
    return nullptr;
}

SelectCmd::SelectCmd() = default;

SelectCmd::~SelectCmd() = default;

bool SelectCmd::Initial(int mode, void *context)
{
    // The cast checks nothing: the context must have been passed as a ViewerBase pointer, or be
    // null.
    auto *owner = static_cast<ViewerBase *>(context);
    m_pOverlay = owner ? MarkerPickTarget::findFrom(owner->parentWidget()) : nullptr;
    return SelectCommand::Initial(mode, context);
}

int SelectCmd::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    if (event.Type() == vgx::CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27 && m_pOverlay)
        m_pOverlay->onMarkerPicked(nullptr);
    return SelectCommand::OnKeyEvent(event);
}

void SelectCmd::PickObjectsByRect(const vgx::CVec2<int> &corner1, const vgx::CVec2<int> &corner2)
{
    SelectCommand::PickObjectsByRect(corner1, corner2);
}

std::vector<vgx::RaySceneQueryResult> SelectCmd::pickAll(const vgx::CVec2<int> &point)
{
    if (!Viewer())
        return {};
    return Viewer()->PickObjectEX(point.x, point.y, true, 0, nullptr, 1, nullptr);
}

void SelectCmd::pickElementAt(const vgx::CVec2<int> &point)
{
    SelectCommand::PickObjectAtPt(point);
}

void SelectCmd::PickObjectAtPt(const vgx::CVec2<int> &point)
{
    if (m_pOverlay) {
        // The first marker in the hit list wins, even behind an element; without one the click
        // falls through to the element pick.
        for (const vgx::RaySceneQueryResult &hit : pickAll(point)) {
            if (auto *marker = dynamic_cast<ImageMarkerNode *>(hit.node)) {
                m_pOverlay->onMarkerPicked(marker);
                return;
            }
        }
    }
    pickElementAt(point);
}
