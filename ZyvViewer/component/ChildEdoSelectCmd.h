#pragma once
// Picks child elements in the composite-element window's view: a click or
// band replaces the highlighted children, Ctrl adds, Shift removes, Esc or
// a click on nothing clears.
#include "ChildHighlightTarget.h"

#include <QObject>
#include <vgx/CSelectCmd.h>
#include <vector>

class ChildEdoSelectCmd : public QObject, public vgx::CSelectCmd
{
    Q_OBJECT
public:
    ChildEdoSelectCmd();
    ~ChildEdoSelectCmd() override;

    // param: the window (a ChildHighlightTarget).
    bool Initial(int mode, void *param) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;
    void PickObjectsByRect(const vgx::CVec2<int> &corner1, const vgx::CVec2<int> &corner2) override;
    void PickObjectAtPt(const vgx::CVec2<int> &point) override;

    ChildHighlightTarget *owner() const { return m_pOwner; }
    void setOwner(ChildHighlightTarget *owner) { m_pOwner = owner; }

protected:
    // The viewer's picks; tests give their own.
    virtual vgx::CSceneNode *pickAt(const vgx::CVec2<int> &point);
    virtual std::vector<vgx::CSceneNode *> pickIn(const vgx::CVec2<int> &corner1, const vgx::CVec2<int> &corner2);
    virtual void redraw();

private:
    void addPicked(vgx::CSceneNode *node);
    void removePicked(vgx::CSceneNode *node);

    bool m_bCtrlDown = false;
    bool m_bShiftDown = false;
    ChildHighlightTarget *m_pOwner = nullptr;
};
