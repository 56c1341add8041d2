/*
 * Holds a camera's position, direction, up vector and lens values, and derives the view and
 * projection matrices from them. Setters drop unusable input without a change; accepted changes
 * end in changed(), which marks the camera dirty, takes a new view stamp and then notifies. The
 * helper functions set standard view directions and place a camera so that a box fits, working
 * through the camera's public setters. Matrices are in row-vector form, and the camera looks along
 * its own negative z.
 */
#include "vgx/CCamera.h"

#include "vgx/SceneStamp.h"

#include <algorithm>
#include <cmath>

namespace vgx {

namespace {

constexpr float kPi = 3.14159265358979f;

CVec3f perpendicularTo(const CVec3f &d)
{
    // Projects a world axis off d, which must have unit length. Z serves unless d lies within
    // about 26 degrees of it, where the remainder would get short; d = (0, 0, -1) gives (0, 1, 0).
    const CVec3f a = std::fabs(d.z) < 0.9f ? CVec3f(0, 0, 1) : CVec3f(0, 1, 0);
    return (a - d * a.Dot(d)).Normalized();
}

bool finite(const CVec3f &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

void CCamera::changed()
{
    m_dirty = true;
    m_stamp = SceneStamp::BumpView();
    Notify(0);
}

void CCamera::SetDirty()
{
    changed();
}

CVec3f CCamera::RightDirection() const
{
    CVec3f r = m_direction.Cross(m_up).Normalized();
    // Up can be parallel to the direction, since SetUpDirection may store it unprojected; the
    // cross product is then zero and a substitute up is used.
    if (r.SquaredLength() == 0) r = m_direction.Cross(perpendicularTo(m_direction)).Normalized();
    return r;
}

void CCamera::SetPosition(const CVec3f &p)
{
    if (!finite(p)) return;
    m_position = p;
    changed();
}

void CCamera::SetDirection(const CVec3f &d)
{
    const CVec3f n = d.Normalized();
    if (n.SquaredLength() == 0 || !finite(n)) return;
    m_direction = n;
    // Keep up perpendicular; pick another when it became parallel.
    CVec3f up = m_up - n * m_up.Dot(n);
    // For a unit up this is the squared sine of the angle between up and the direction, so the
    // substitute comes in below about a millionth of a radian.
    m_up = up.SquaredLength() > 1e-12f ? up.Normalized() : perpendicularTo(n);
    changed();
}

void CCamera::SetUpDirection(const CVec3f &u, bool orthogonalize)
{
    CVec3f up = u.Normalized();
    if (up.SquaredLength() == 0 || !finite(up)) return;
    if (orthogonalize) {
        up = up - m_direction * up.Dot(m_direction);
        up = up.SquaredLength() > 1e-12f ? up.Normalized() : perpendicularTo(m_direction);
    }
    m_up = up;
    changed();
}

void CCamera::LookAt(const CVec3f &eye, const CVec3f &target, const CVec3f &up)
{
    if (!finite(eye) || !finite(target)) return;
    m_position = eye;
    CVec3f d = (target - eye).Normalized();
    // With eye and target at the same point the old direction stays, but the position still moves.
    if (d.SquaredLength() > 0) m_direction = d;
    CVec3f u = up - m_direction * up.Dot(m_direction);
    // A zero or NaN up fails this comparison too and gets the substitute.
    m_up = u.SquaredLength() > 1e-12f ? u.Normalized() : perpendicularTo(m_direction);
    changed();
}

void CCamera::SetType(int t) { m_type = t; changed(); }
void CCamera::SetFovY(float d) { if (d > 0 && d < 180) { m_fovY = d; changed(); } }
void CCamera::SetOrthoHeight(float h) { if (h > 0 && std::isfinite(h)) { m_orthoHeight = h; changed(); } }

void CCamera::SetNearFar(float n, float f)
{
    // The negated comparisons also turn away NaN, which fails every ordered comparison.
    if (!(n > 0) || !(f > n) || !std::isfinite(f)) return;
    m_near = n;
    m_far = f;
    changed();
}

void CCamera::SetAspect(float a)
{
    // An unchanged aspect returns early, so setting it repeatedly causes no new stamp or
    // notification.
    if (!(a > 0) || !std::isfinite(a) || a == m_aspect) return;
    m_aspect = a;
    changed();
}

CMatrix4f CCamera::GetViewMatrix() const
{
    const CVec3f f = m_direction;
    const CVec3f r = RightDirection();
    // Up is rebuilt from right and forward, so the basis stays orthonormal even if m_up is not
    // perpendicular to the direction.
    const CVec3f u = r.Cross(f);
    const CVec3f &e = m_position;
    return CMatrix4f(r.x, u.x, -f.x, 0, r.y, u.y, -f.y, 0, r.z, u.z, -f.z, 0, -r.Dot(e), -u.Dot(e), f.Dot(e), 1);
}

CMatrix4f CCamera::GetProjectionMatrix() const
{
    const float n = m_near, f = m_far;
    CMatrix4f p;
    if (IsOrtho()) {
        const float h = m_orthoHeight / 2, w = h * m_aspect;
        p(0, 0) = 1 / w;
        p(1, 1) = 1 / h;
        p(2, 2) = -2 / (f - n);
        p(3, 2) = -(f + n) / (f - n);
        return p;
    }
    // Dividing by 360 converts degrees to radians and halves the angle at once: a field of 90
    // degrees gives t = 1.
    const float t = 1.0f / std::tan(m_fovY * kPi / 360.0f);
    p(0, 0) = t / m_aspect;
    p(1, 1) = t;
    // Maps view depth to the GL range: a point on the near plane ends at -1 and one on the far
    // plane at 1, after division by w, which is the distance in front of the eye.
    p(2, 2) = -(f + n) / (f - n);
    p(2, 3) = -1;
    p(3, 2) = -2 * f * n / (f - n);
    p(3, 3) = 0;
    return p;
}

void CCamera::FitNearFar(const CBox3f &box, float minimumNear)
{
    if (!box.IsValid()) return;
    const CVec3f c = box.Center();
    const float r = std::max(box.Diagonal() / 2, 1e-3f);
    const float d = (c - m_position).Dot(m_direction);
    float farP = d + r * 1.5f;
    float nearP = d - r * 1.5f;
    // Keeps far / near at 100000 or less for depth precision. With radius 2 and the centre 10
    // ahead, near is 7 and far 13. A box behind a perspective eye can leave far below near, which
    // the test below repairs.
    if (!IsOrtho()) nearP = std::max(nearP, std::max(minimumNear, farP * 1e-5f));
    // Orthographic views may keep geometry behind the eye (negative near).
    if (farP <= nearP) farP = nearP + r * 2 + 1;
    // Written directly because SetNearFar refuses the negative near that an orthographic view may
    // have here.
    m_near = nearP;
    m_far = farP;
    changed();
}

void CCamera::RotateInWorldBase(float angle, const CVec3f &axis, const CVec3f &pivot)
{
    const CMatrix4f r = CMatrix4f::Rotation(angle * kPi / 180.0f, axis, pivot);
    // Direction and up are turned without the pivot, which matters just for the position. The
    // angle is in degrees.
    const CMatrix4f rv = CMatrix4f::Rotation(angle * kPi / 180.0f, axis);
    m_position = r.TransformPoint(m_position);
    m_direction = rv.TransformVector(m_direction).Normalized();
    m_up = rv.TransformVector(m_up).Normalized();
    changed();
}

void CCamera::RotateInWorld(float angle, const CVec3f &axis, const CVec3f &pivot)
{
    RotateInWorldBase(angle, axis, pivot);
}

void CCamera::PivotAroundPoint(float a1, float a2, const CVec3f &pivot)
{
    const CVec3f right = RightDirection();
    const CMatrix4f r = CMatrix4f::Rotation(a1, {0, 0, 1}, pivot);
    m_position = r.TransformPoint(m_position);
    m_direction = r.TransformVector(m_direction).Normalized();
    m_up = r.TransformVector(m_up).Normalized();
    // The second turn is about the right vector as the first turn left it, so the tilt follows the
    // camera. Both angles go to Rotation unconverted and are therefore radians, unlike in
    // RotateInWorldBase.
    const CVec3f right2 = r.TransformVector(right);
    const CMatrix4f r2 = CMatrix4f::Rotation(a2, right2, pivot);
    m_position = r2.TransformPoint(m_position);
    m_direction = r2.TransformVector(m_direction).Normalized();
    m_up = r2.TransformVector(m_up).Normalized();
    changed();
}

void CCameraHelper::ViewPointDirections(int vp, CVec3f &dir, CVec3f &up)
{
    const float s = 1.0f / std::sqrt(3.0f);
    up = {0, 0, 1};
    switch (vp) {
    case VP_FRONT: dir = {0, 1, 0}; break;
    case VP_BACK: dir = {0, -1, 0}; break;
    case VP_LEFT: dir = {1, 0, 0}; break;
    case VP_RIGHT: dir = {-1, 0, 0}; break;
    case VP_TOP: dir = {0, 0, -1}; up = {0, 1, 0}; break;
    case VP_BOTTOM: dir = {0, 0, 1}; up = {0, 1, 0}; break;
    case VP_NE_ISO: dir = {-s, -s, -s}; break;
    case VP_SE_ISO: dir = {-s, s, -s}; break;
    case VP_NW_ISO: dir = {s, -s, -s}; break;
    case VP_SW_ISO: dir = {s, s, -s}; break;
    default: dir = {0, 1, 0}; break;
    }
    // Tilts up to be perpendicular to the slanted direction: for VP_NE_ISO it becomes about
    // (-0.41, -0.41, 0.82). The range test needs the four iso values to be adjacent.
    if (vp >= VP_NE_ISO && vp <= VP_SW_ISO) up = (up - dir * up.Dot(dir)).Normalized();
}

void CCameraHelper::ZoomToBox(CCamera *camera, const CBox3f &box, float margin)
{
    if (!camera || !box.IsValid()) return;
    const CVec3f c = box.Center();
    const float r = std::max(box.Diagonal() / 2, 1e-3f) * margin;
    float dist;
    if (camera->IsOrtho()) {
        dist = r * 3;
        // In a view narrower than high the width is the limit: aspect 0.5 doubles the height so
        // that the width is still 2 * r.
        camera->SetOrthoHeight(2 * r / std::min(1.0f, camera->GetAspect()));
    } else {
        const float half = camera->GetFovY() * kPi / 360.0f;
        const float halfMin = camera->GetAspect() < 1 ? std::atan(std::tan(half) * camera->GetAspect()) : half;
        // Sine, not tangent, since the view's sides must touch the sphere around the box: a half
        // angle of 30 degrees gives 2 * r.
        dist = r / std::sin(halfMin);
    }
    camera->SetPosition(c - camera->Direction() * dist);
    // Must follow SetPosition, because the depths are measured from the new position.
    camera->FitNearFar(box, r * 1e-3f);
}

void CCameraHelper::ResetOrthoCameraPostionAndCulling(CCamera *camera, const CBox3f &box, float distance,
                                                      float minimumNear)
{
    if (!camera || !box.IsValid()) return;
    const CVec3f c = box.Center();
    const float r = std::max(box.Diagonal() / 2, 1e-3f);
    const float d = std::max(distance, r * 2);
    camera->SetPosition(c - camera->Direction() * d);
    // As d is at least 2 * r, near is at least r / 2 and SetNearFar accepts it. Radius 2 with
    // distance 0 gives d = 4, near 1 and far 7.
    const float n = std::max(minimumNear, d - r * 1.5f);
    camera->SetNearFar(n, std::max(n * 2, d + r * 1.5f));
}

} // namespace vgx
