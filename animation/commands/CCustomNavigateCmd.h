#pragma once
#include <vgx/CNavigateCmd.h>
#include <vgx/CVec3.h>

// The animation view's own navigation: left or middle drag orbits about
// the pivot or pans (as GetNavMode reads the drag), the wheel zooms to the
// point under the cursor. The pivot follows the model point under a press
// when the viewer options ask for an automatically adjusted rotate centre,
// else it is the home pivot, the centre of the scene when the command
// started (Esc puts it back there). Base of the animation editing commands
// that keep the view navigable while they work; their handlers call these
// explicitly. Every handler returns 0: navigation never ends a command.
class CCustomNavigateCmd : public vgx::CNavigateCmd
{
public:
    CCustomNavigateCmd();
    ~CCustomNavigateCmd() override;

    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;
    void SetCursorByNavMode() override;

    const vgx::CVec3f &homePivot() const { return m_homePivot; }

    // Parameter t of the ray o + t d on the plane through p with normal n;
    // false when the ray runs parallel to the plane.
    static bool planeRayParameter(const vgx::CVec3f &p, const vgx::CVec3f &n, const vgx::CVec3f &o,
                                  const vgx::CVec3f &d, float &t);

protected:
    void resetHomePivot();
    void press(const vgx::CMouseEventArgs &event);
    void move(const vgx::CMouseEventArgs &event);
    void release(const vgx::CMouseEventArgs &event);
    void wheel(const vgx::CMouseEventArgs &event);

    vgx::CVec3f m_homePivot;
};

vgx::CCommand *createCustomNavigateCmd();
