#pragma once
#include <vgx/CBox3.h>
#include <vgx/CMatrix4.h>
#include <vgx/CReferenced.h>
#include <vgx/CVec3.h>
#include <vgx/XSubject.h>

#include <cstdint>

namespace vgx {

// Camera: eye position, viewing direction and up direction in world space,
// perspective (type 0) or orthographic (type 1). Every change notifies the
// observers (event 0), including projection and viewport-size changes.
// Matrices use the row-vector convention: world * view * projection.
class CCamera : public CReferenced, public XSubject {
public:
    enum EnType { PERSPECTIVE = 0, ORTHOGRAPHIC = 1 };

    CCamera() = default;

    const CVec3f &Position() const { return m_position; }
    const CVec3f &Direction() const { return m_direction; }
    const CVec3f &UpDirection() const { return m_up; }
    CVec3f RightDirection() const;
    void SetPosition(const CVec3f &p);
    // Zero directions are ignored.
    void SetDirection(const CVec3f &d);
    // orthogonalize: make up perpendicular to the direction.
    void SetUpDirection(const CVec3f &u, bool orthogonalize = true);
    void LookAt(const CVec3f &eye, const CVec3f &target, const CVec3f &up);

    int Type() const { return m_type; }
    void SetType(int t);
    bool IsOrtho() const { return m_type == ORTHOGRAPHIC; }
    // Vertical field of view in degrees (perspective).
    void SetFovY(float degrees);
    float GetFovY() const { return m_fovY; }
    // World height of the view (orthographic).
    void SetOrthoHeight(float h);
    float GetOrthoHeight() const { return m_orthoHeight; }
    void SetNearFar(float n, float f);
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }
    void SetAspect(float a);
    float GetAspect() const { return m_aspect; }

    CMatrix4f GetViewMatrix() const;
    CMatrix4f GetProjectionMatrix() const;
    // Near and far planes fitted around a world box (keeps the ratio sane).
    void FitNearFar(const CBox3f &box, float minimumNear = 0.01f);

    // Turns about an axis through a pivot; degrees.
    void RotateInWorldBase(float angle, const CVec3f &axis, const CVec3f &pivot);
    void RotateInWorld(float angle, const CVec3f &axis, const CVec3f &pivot);
    // Orbit: a1 radians about the world Z axis, a2 radians about the
    // camera's right axis, both through the pivot.
    void PivotAroundPoint(float a1, float a2, const CVec3f &pivot);

    void SetDirty();
    void ClearDirty() { m_dirty = false; }
    bool IsDirty() const { return m_dirty; }
    // The scene stamp of the camera's last change.
    uint64_t Stamp() const { return m_stamp; }

protected:
    ~CCamera() override = default;

private:
    void changed();
    CVec3f m_position{0, -10, 0};
    CVec3f m_direction{0, 1, 0};
    CVec3f m_up{0, 0, 1};
    int m_type = PERSPECTIVE;
    float m_fovY = 45.0f;
    float m_orthoHeight = 10.0f;
    float m_near = 0.1f, m_far = 10000.0f;
    float m_aspect = 1.0f;
    bool m_dirty = true;
    uint64_t m_stamp = 0;
};

// View points: 0 front, 1 back, 2 left, 3 right, 4 top, 5 bottom, 6 NE,
// 7 SE, 8 NW, 9 SW isometric.
enum EnViewPoint {
    VP_FRONT = 0,
    VP_BACK,
    VP_LEFT,
    VP_RIGHT,
    VP_TOP,
    VP_BOTTOM,
    VP_NE_ISO,
    VP_SE_ISO,
    VP_NW_ISO,
    VP_SW_ISO,
};

class CCameraHelper {
public:
    // Looks at the box from a distance that fits it (orthographic height
    // fitted too) and sets near/far around it, near at least minimumNear.
    static void ResetOrthoCameraPostionAndCulling(CCamera *camera, const CBox3f &box, float distance,
                                                  float minimumNear);
    // Direction and up of a view point (Z up; front looks along +Y).
    static void ViewPointDirections(int viewPoint, CVec3f &direction, CVec3f &up);
    // Moves the camera so the box fills the view, keeping the direction.
    static void ZoomToBox(CCamera *camera, const CBox3f &box, float margin = 1.1f);
};

} // namespace vgx
