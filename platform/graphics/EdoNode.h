#pragma once
#include <vgx/CGroupNode.h>
#include <vgx/CPlaneCoef.h>
#include <vgx/CRefPtr.h>
#include <vgx/CStateSet.h>

#include <optional>

class Edo;

// Scene node of one element: a group whose children are its visual nodes.
// A temporary state set (highlight, schedule colour) is laid over the
// element as the group's node state set and taken off again without
// touching the renderables' own sets.
class EdoNode : public vgx::CGroupNode
{
public:
    explicit EdoNode(Edo *edo = nullptr) : m_edo(edo) {}

    Edo *getEdo() const { return m_edo; }
    void setEdo(Edo *edo) { m_edo = edo; }

    void setHide(bool hide) { SetVisible(!hide); }
    bool isHide() const { return !IsVisible(); }

    void setTempStateSet(vgx::CStateSet *s);
    void restoreStateSet();
    vgx::CStateSet *tempStateSet() const { return m_temp.get(); }
    void setClipPlane(double a, double b, double c, double d);
    void removeClipPlane();
    std::optional<vgx::CPlaneCoef> getClipPlane() const { return m_clip; }

protected:
    ~EdoNode() override = default;

private:
    void rebuild();

    Edo *m_edo;
    vgx::CRefPtr<vgx::CStateSet> m_temp;
    std::optional<vgx::CPlaneCoef> m_clip;
};
