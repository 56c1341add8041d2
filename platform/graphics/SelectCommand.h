#pragma once
#include <vgx/CRefPtr.h>
#include <vgx/CSelectCmd.h>
#include <vgx/CVisualNode.h>

#include <QPointer>
#include <QRubberBand>

#include <vector>

class EdoNode;
class ViewerBase;

// Skips what the view's picks must not find: nodes with a negative id,
// auxiliary (temporary type 1) nodes and nodes nothing of which is drawn
// (hidden, or fully transparent).
class AuxiliaryNodeFilter : public vgx::CVisualNodeFilter
{
public:
    bool Filter(vgx::CVisualNode *node) const override;
};

// Element selection in a viewer, registered as "Select": a click picks the
// element under the cursor, a drag the elements inside the rectangle (and
// those under its corners). Without keys the pick replaces the selection,
// Ctrl adds to it, Shift takes away from it; a click into empty space keeps
// it. Esc clears the selection. The context is the owning ViewerBase.
// While a drag is under way its rectangle is drawn over the view.
class SelectCommand : public vgx::CSelectCmd
{
public:
    SelectCommand();
    ~SelectCommand() override;

    bool Initial(int mode, void *context) override;
    void OnActivate(bool active) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;
    void PickObjectAtPt(const vgx::CVec2<int> &point) override;
    void PickObjectsByRect(const vgx::CVec2<int> &corner1, const vgx::CVec2<int> &corner2) override;

    ViewerBase *Owner() const { return m_owner; }
    vgx::CVisualNodeFilter *NodeFilter() const { return m_filter.get(); }

    // The element node a picked node belongs to (itself or an ancestor).
    static EdoNode *EdoNodeOf(vgx::CSceneNode *node);
    // The drag's rectangle over the view (null before the first drag).
    QRubberBand *rubberBand() const { return m_band; }

protected:
    void applyPick(const std::vector<EdoNode *> &nodes);
    // Shows the rectangle while dragging, hides it otherwise.
    void showRubberBand();

    ViewerBase *m_owner = nullptr;
    bool m_ctrl = false;
    bool m_shift = false;
    vgx::CRefPtr<AuxiliaryNodeFilter> m_filter;
    QPointer<QRubberBand> m_band;
};
