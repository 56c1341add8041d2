// Reader of the older action layout (members named "m_..."): the object is
// turned into one of the current layout, which the action then reads as
// any other. Older documents are read, never written.
#include "AniActionManager.h"

#include "AniActionKinds.h"
#include "KeyFrameCodecs.h"
#include "TransformKey.h"

#include <json/json.h>

#include <QStringList>

#include <cmath>

namespace {

// The text holds nine numbers: position, axis1 and axis2, three each. Null counts as convertible
// to a string in JsonCpp, so it is tested separately to return the fallback frame.
TransformFrame frameFrom(const Json::Value &text, const TransformFrame &absent)
{
    if (!text.isConvertibleTo(Json::stringValue) || text.isNull())
        return absent;
    const std::array<float, 9> v = parseFloat9(text.asString());
    TransformFrame f;
    f.position = {v[0], v[1], v[2]};
    f.axis1 = {v[3], v[4], v[5]};
    f.axis2 = {v[6], v[7], v[8]};
    return f;
}

// asString throws for arrays and objects, so those give an empty text here.
std::string textOf(const Json::Value &v)
{
    return v.isConvertibleTo(Json::stringValue) ? v.asString() : std::string();
}

// The frame starts out with the data collected so far, so settings put in before the call, as for
// jitter, travel along with the transform.
void putTransformKey(const TransformKey &key, Json::Value &data)
{
    KeyFrame frame(key.time, data);
    key.toKeyFrame(frame);
    data = frame.data;
}

// The key-frame data of the current layout for one older key of a kind;
// null data for a follow action, false when the kind keeps no key frames.
bool convertKey(int kind, const Json::Value &old, Json::Value &data)
{
    TransformKey key;
    // Supplies the values for pivot, location and scale that the older key leaves out. The key's
    // time is not set here, as the caller stores it beside the data.
    initTransformKey(key, false);
    data = Json::Value(Json::objectValue);
    switch (kind) {
    case AniKindPosition:
    case AniKindMove:
    case AniKindRotate:
    case AniKindScale:
    case AniKindPath:
        key.pivot = frameFrom(old["pivot"], key.pivot);
        key.locationTransform = frameFrom(old["locationTransform"], key.locationTransform);
        if (old.isMember("scale"))
            key.scale = parseVec3(textOf(old["scale"]));
        putTransformKey(key, data);
        return true;
    case AniKindCamera:
        key.locationTransform = frameFrom(old["locationTransform"], key.locationTransform);
        putTransformKey(key, data);
        // The older layout keeps the camera settings in members shared with other kinds: amplitude
        // becomes the height and twinkleCount the speed. A positive rate marks them as present; a
        // missing rate reads as null, counts as 0 and leaves all three out.
        if (old["rate"].isConvertibleTo(Json::intValue) && old["rate"].asInt() > 0) {
            data["CameraHeight"] = old["amplitude"];
            data["CameraSpeed"] = old["twinkleCount"];
            data["CameraDir"] = old["dir"];
        }
        return true;
    case AniKindFadeIn:
    case AniKindFadeOut:
        data["transparency"] = old["transparency"];
        return true;
    case AniKindColor:
        data["color"] = old["color"];
        return true;
    case AniKindTwinkle:
        data["color"] = old["color"];
        data["times"] = old["twinkleCount"];
        return true;
    case AniKindJitter:
        data["dir"] = old["dir"];
        data["amplitude"] = old["amplitude"];
        data["rate"] = old["rate"];
        putTransformKey(key, data);
        return true;
    case AniKindGrow:
        data["isGrow"] = old["isGrow"];
        // The older key holds the start position under rate, with 0 when it is missing.
        data["startPos"] = old.isMember("rate") ? old["rate"] : Json::Value(0);
        data["dir"] = old["dir"];
        return true;
    case AniKindSubtitle: {
        // The older position has three components; x and y are kept and z is dropped.
        const vgx::CVec3f p = parseVec3(textOf(old["position"]));
        data["pos"] = formatVec2(vgx::CVec2f(p.x, p.y));
        // text takes precedence over content when the key has both.
        data["content"] = old.isMember("text") ? old["text"] : old["content"];
        // Members missing from the older key are still written here, with null as their value.
        for (const char *k : {"color", "bgColor", "fontSize", "effectTime", "effectType"})
            data[k] = old[k];
        data["isText2Speech"] = old.isMember("isText2Speech") ? old["isText2Speech"] : Json::Value(false);
        data["isTextEqSpeechTime"] =
            old.isMember("isTextEqSpeechTime") ? old["isTextEqSpeechTime"] : Json::Value(false);
        return true;
    }
    case AniKindDistanceDim:
    case AniKindAngleDim:
    case AniKindTextDim:
        data["content"] = old.isMember("text") ? old["text"] : Json::Value(textOf(old["content"]));
        data["color"] = old["color"];
        data["fontSize"] = old["fontSize"];
        // Several settings change their name here: bgColor becomes the twinkle colour,
        // twinkleCount the twinkle setting and isGrow the fade flag. Each has its own default for
        // keys without it.
        data["twinkleColor"] =
            old.isMember("bgColor") ? old["bgColor"] : Json::Value(Json::UInt(vgx::CColor::Yellow.ToInteger()));
        data["twinkle"] = old.isMember("twinkleCount") ? old["twinkleCount"] : Json::Value(0);
        data["fadeInOut"] = old.isMember("isGrow") ? old["isGrow"] : Json::Value(false);
        data["ptList"] = old["ptList"];
        // An older key's line width is kept wherever it has one.
        data["lineWidth"] = old.isMember("lineWidth") ? old["lineWidth"] : Json::Value(1);
        // Set to 1000 whatever the older key contains.
        data["effectTime"] = 1000;
        return true;
    case AniKindPicture:
    case AniKindLogo: {
        data["content"] = old["content"];
        // The older key packs the layout of the picture into a transform: the position's x and y
        // give the place, and axis1's x and y give the size, cut to whole numbers, so 120.9
        // becomes 120.
        const TransformFrame f = frameFrom(old["locationTransform"], TransformFrame());
        data["pos"] = formatVec2(vgx::CVec2f(f.position.x, f.position.y));
        data["size"] = formatSize(QSize(int(std::trunc(f.axis1.x)), int(std::trunc(f.axis1.y))));
        return true;
    }
    case AniKindTexture: {
        const TransformFrame f = frameFrom(old["locationTransform"], key.locationTransform);
        data["content"] = old["content"];
        // Here the shared members stand for other things again: rate is the speed, amplitude the
        // rotation and isGrow the gobalTime flag. The offset comes from the transform's position,
        // and of the scale x and y are kept.
        data["speed"] = old["rate"];
        data["rotate"] = old["amplitude"];
        data["dirRotate"] = 0;
        data["posOffset"] = formatVec2(vgx::CVec2f(f.position.x, f.position.y));
        const vgx::CVec3f s = parseVec3(textOf(old["scale"]));
        data["scale"] = formatVec2(vgx::CVec2f(s.x, s.y));
        data["gobalTime"] = old["isGrow"];
        return true;
    }
    case AniKindFollow:
        // Null data with a true result keeps the key itself, and with it the time span of the
        // action. The target id is read by AniActionFollow::fromJson.
        data = Json::Value();
        return true;
    default:
        return false;
    }
}

// Older lists name nodes by key text or by object id, depending on the model. Either way the
// result lists the object ids of the nodes found, which fromJson can look up; parts that match no
// node are left out.
QString relatedIds(const Json::Value &text, const AniActionManager &doc)
{
    QStringList ids;
    for (const QString &part : QString::fromStdString(textOf(text)).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        vgx::CSceneNode *node = nullptr;
        if (doc.isKeyTextModel()) {
            node = doc.nodeByKey(part);
        } else {
            bool ok = false;
            const uint32_t id = part.toUInt(&ok);
            node = ok ? doc.nodeById(id) : nullptr;
        }
        if (node)
            ids << QString::number(aniObjectId(node));
    }
    return ids.join(QLatin1Char(','));
}

Json::Value convertLegacyAction(const Json::Value &old, const AniAction &action, const AniActionManager &doc)
{
    Json::Value o(Json::objectValue);
    o["strName"] = textOf(old["m_strName"]);
    o["unID"] = old["m_unID"].asUInt();
    o["parentID"] = old["m_parentID"].asUInt();
    o["bGroup"] = old["m_bGroup"].asBool();
    o["bEnabled"] = old["m_bEnabled"].asBool();
    o["bLoop"] = old["m_bLoop"].asBool();
    o["bRecp"] = old["m_bRecp"].asBool();
    const int kind = old["m_aniType"].asInt();
    o["aniType"] = kind;
    // Without the member, the action's present order type is passed on, since fromJson would read
    // a missing one as 0.
    o["orderType"] = old.isMember("m_orderType") ? old["m_orderType"].asUInt() : Json::UInt(action.orderType());
    // An empty order is not passed on, because fromJson would turn it into a single 0.
    if (old.isMember("m_vecOrder") && !textOf(old["m_vecOrder"]).empty())
        o["vecOrder"] = textOf(old["m_vecOrder"]);
    const Json::Value &keys = old["m_mapKeyFrameTrans"];
    Json::Value frames(Json::arrayValue);
    if (keys.isArray()) {
        // Keys with one time replace each other: the later one stays.
        std::map<uint32_t, Json::Value> byTime;
        for (Json::ArrayIndex i = 0; i < keys.size(); ++i) {
            const Json::Value &key = keys[i];
            Json::Value data;
            // Keys of kinds that convertKey rejects, plain actions and groups among them, are
            // dropped here, so such an action ends up without key frames.
            if (!key.isObject() || !convertKey(kind, key, data))
                continue;
            byTime[key["time"].asUInt()] = data;
        }
        for (auto &entry : byTime) {
            Json::Value frame(Json::objectValue);
            frame["time"] = Json::UInt(entry.first);
            frame["data"] = std::move(entry.second);
            frames.append(std::move(frame));
        }
    }
    // Null instead of an empty array makes fromJson skip the frames.
    o["mapKeyFrameData"] = frames.empty() ? Json::Value() : frames;
    o["vecRelationNode"] = relatedIds(old["m_vecRelationNode"], doc).toStdString();
    return o;
}

// The initializer runs for its side effect: it hands the reader to AniActionManager during static
// initialization, before any document is read from main. The constant itself carries no
// information.
const bool s_installed = [] {
    AniActionManager::setLegacyActionReader([](const Json::Value &object, AniAction *action) {
        const Json::Value current = convertLegacyAction(object, *action, *AniActionManager::instance());
        // The qualified call bypasses overrides. An override such as the follow action's has
        // already called down to this point and reads its own members from the older object
        // afterwards; a virtual call would run it a second time on the converted object, which
        // lacks them.
        action->AniAction::fromJson(current);
    });
    return true;
}();

} // namespace
