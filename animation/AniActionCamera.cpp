/*
 * Moves the viewer's camera to the view for a given frame. applyFrame receives two indices into
 * samples() and a ratio between them, then looks up the raw key frame data by each sample's time.
 * If both keys have a "CameraSpeed", orbitEye computes the eye on a circle; otherwise the two
 * stored poses are interpolated. A static registration ties the class to its kind, and the factory
 * function ignores the times it is given.
 */
#include "AniActionCamera.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "Animations.h"
#include "GeometryHelpers.h"
#include "KeyFrameCodecs.h"
#include "TransformMath.h"

#include <vgx/CCamera.h>
#include <vgx/CViewer.h>

#include <algorithm>
#include <cmath>

namespace {

AniAction *createCamera(int kind, uint32_t, uint32_t, bool)
{
    // A new camera action has no key frames: the workspace takes them
    // from the view.
    return new AniActionCamera(kind);
}

const AniActionKindRegistration s_registration({AniKindCamera}, &createCamera);

} // namespace

AniActionCamera::AniActionCamera(int aniType) : AniActionTransfrom(aniType)
{
    // Set after the base constructor has run, so these values replace whatever it chose.
    m_holdBeforeFirst = false;
    m_holdAfterLast = false;
}

AniActionCamera::~AniActionCamera() = default;

AniAction *AniActionCamera::clone() const
{
    return new AniActionCamera(*this);
}

vgx::CVec3f AniActionCamera::orbitEye(const vgx::CVec3f &eye0, const vgx::CVec3f &q, uint32_t segmentMs, int speed,
                                      float ratio)
{
    // A segment of 2500 ms counts as 2 + 1 = 3, so at speed 10 it turns 30 degrees at ratio 1 and
    // 15 at ratio 0.5. The product is taken in 64 bits because a long segment at a high speed
    // could overflow an int.
    const float theta = float(int64_t(segmentMs / 1000 + 1) * speed) * 0.0174532922222222f * ratio;
    const vgx::CMatrix4f turn = AniMath::rotationAboutAxis(vgx::CVec3f(0, 0, 0), vgx::CVec3f(0, 0, 1), theta);
    // The matrix turns about the origin, so the offset from q is turned and q added back. The axis
    // is z, so the eye keeps its height.
    return q + turn.TransformVector(eye0 - q);
}

bool AniActionCamera::applyFrame(uint32_t, float ratio, int keyA, int keyB)
{
    vgx::CViewer *viewer = Animations::instance()->viewer();
    vgx::CCamera *camera = viewer ? viewer->GetCamera() : nullptr;
    const std::vector<TransformKey> &s = samples();
    if (!camera || s.empty())
        return true;
    const int last = int(s.size()) - 1;
    if (keyA < 0 || keyB < 0 || keyA > last || keyB > last)
        return true;
    const TransformKey &a = s[size_t(keyA)], &b = s[size_t(keyB)];
    const auto ka = m_mapKeyFrameData.find(a.time), kb = m_mapKeyFrameData.find(b.time);
    const Json::Value none;
    // These are references, so none must outlive them. Its null value fails the isObject() test
    // below when a sample's time has no key frame.
    const Json::Value &da = ka != m_mapKeyFrameData.end() ? ka->second.data : none;
    const Json::Value &db = kb != m_mapKeyFrameData.end() ? kb->second.data : none;

    if (da.isObject() && db.isObject() && da.isMember("CameraSpeed") && db.isMember("CameraSpeed")) {
        const KeyFrame fa(a.time, da), fb(b.time, db);
        const int speedA = fa.intValue("CameraSpeed"), speedB = fb.intValue("CameraSpeed");
        const int heightA = fa.intValue("CameraHeight"), heightB = fb.intValue("CameraHeight");
        // Speed and height are cut to whole numbers: speeds 10 and 15 at ratio 0.5 give 12.
        const int speed = int(std::trunc(float(speedB - speedA) * ratio + float(speedA)));
        const int height = int(std::trunc(float(heightB - heightA) * ratio + float(heightA)));
        const vgx::CVec3f q =
            parseVec3(fa.textValue("CameraDir")) * (1.0f - ratio) + parseVec3(fb.textValue("CameraDir")) * ratio;
        // The circle starts from key A's x and y. Key B's position plays no part here; it
        // contributes its speed, height and look-at point.
        const vgx::CVec3f eye0(a.locationTransform.position.x, a.locationTransform.position.y, float(height));
        // Played backwards the segment runs from the later key: its length
        // is the distance between the two times either way.
        const uint32_t segment = b.time >= a.time ? b.time - a.time : a.time - b.time;
        camera->LookAt(orbitEye(eye0, q, segment, speed, ratio), q, vgx::CVec3f(0, 0, 1));
    } else {
        const GlobalUtils::CameraPose va{a.locationTransform.position, a.locationTransform.axis1,
                                         a.locationTransform.axis2};
        const GlobalUtils::CameraPose vb{b.locationTransform.position, b.locationTransform.axis1,
                                         b.locationTransform.axis2};
        GlobalUtils::CameraPose v;
        GlobalUtils::interpolateCameraPose(va, std::clamp(ratio, 0.0f, 1.0f), vb, v);
        // Twice: each call may bend the others' vectors.
        for (int i = 0; i < 2; ++i) {
            camera->SetPosition(v.eye);
            camera->SetUpDirection(v.up, true);
            camera->SetDirection(v.direction);
        }
    }
    camera->SetDirty();
    return true;
}
