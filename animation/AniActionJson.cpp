// The stored JSON form of an action, apart from its behaviour.
#include "AniAction.h"

#include "AniActionManager.h"
#include "AniJsonMembers.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

template <class T>
void appendNumber(std::string &out, T v)
{
    // Sixteen characters hold any 32-bit integer, the longest being -2147483648 with 11, so the
    // error code of to_chars is not looked at.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));
}

// An element id of the stored list: plain digits read here, anything else
// as QString reads it.
uint32_t readObjectId(const char *b, const char *e, bool &ok)
{
    // Ten digits cannot overflow the 64-bit sum, so the range is checked once at the end:
    // 4294967295 is accepted and 4294967296 is not. An empty range would pass as 0, so the caller
    // has to sort out empty parts itself.
    if (e - b <= 10 && std::all_of(b, e, [](char c) { return c >= '0' && c <= '9'; })) {
        uint64_t v = 0;
        for (const char *p = b; p != e; ++p)
            v = v * 10 + uint64_t(*p - '0');
        ok = v <= UINT32_MAX;
        return ok ? uint32_t(v) : 0;
    }
    return QString::fromUtf8(b, int(e - b)).toUInt(&ok);
}

} // namespace

// The member list exists once, in writeMembers. As that is virtual, members added by a derived
// action, such as the follow target, reach the tree as well.
void AniAction::toJson(Json::Value &object) const
{
    AniJsonTreeMembers members(object);
    writeMembers(members);
}

void AniAction::writeMembers(AniJsonMembers &out) const
{
    const QByteArray name = m_strName.toUtf8();
    out.text("strName", std::string_view(name.constData(), size_t(name.size())));
    out.unsignedInteger("unID", m_unID);
    out.unsignedInteger("parentID", m_parentID);
    out.boolean("bGroup", m_bGroup);
    out.boolean("bEnabled", m_bEnabled);
    out.boolean("bLoop", m_bLoop);
    out.boolean("bRecp", m_bRecp);
    out.integer("aniType", m_aniType);
    out.integer("orderType", m_orderType);
    // A group writes an empty frame map even if it holds key frames of its own.
    static const KeyFrameMap none;
    out.keyFrames("mapKeyFrameData", m_bGroup ? none : m_mapKeyFrameData.get());
    std::string ids;
    for (const AniNodePtr &node : m_vecRelationNode)
        if (node) {
            if (!ids.empty())
                ids += ',';
            appendNumber(ids, aniObjectId(node.get()));
        }
    out.text("vecRelationNode", ids);
    // An empty order is left out altogether, because fromJson would read an empty text as a list
    // with a single 0.
    if (!m_vecOrder.empty()) {
        std::string order;
        for (int32_t v : m_vecOrder) {
            if (!order.empty())
                order += ',';
            appendNumber(order, v);
        }
        out.text("vecOrder", order);
    }
}

// Does the work of fromJson but moves the key-frame data out of the object instead of copying it,
// so the object comes back without its frames. Older layouts and frame lists of an unexpected
// shape go to fromJson untouched.
void AniAction::readJson(Json::Value &object)
{
    static const char kFrames[] = "mapKeyFrameData";
    if (!object.isObject() || object.isMember("m_strName") || !object.isMember(kFrames)) {
        fromJson(object);
        return;
    }
    Json::Value &frames = object[kFrames];
    // Every frame is checked before the first one is taken, because find() accepts just objects
    // and null, and the fallback needs the object whole.
    if (!frames.isArray() ||
        !std::all_of(frames.begin(), frames.end(), [](const Json::Value &frame) { return frame.isObject(); })) {
        fromJson(object);
        return;
    }
    // The frames as fromJson reads them; it then finds none left.
    Json::Value taken;
    taken.swap(frames);
    static const char timeKey[] = "time";
    static const char dataKey[] = "data";
    for (Json::Value &frame : taken) {
        const Json::Value *time = frame.find(timeKey, timeKey + sizeof timeKey - 1);
        Json::Value data;
        // find() returns a pointer to const, but the value belongs to the local, non-const tree,
        // so the cast is allowed and the swap saves a deep copy.
        if (const Json::Value *found = frame.find(dataKey, dataKey + sizeof dataKey - 1))
            data.swap(*const_cast<Json::Value *>(found));
        KeyFrame kf(time ? time->asUInt() : 0u, std::move(data));
        m_mapKeyFrameData[kf.time] = std::move(kf);
    }
    // fromJson adds to the frame map without clearing it, so the frames stored above stay. The
    // call is virtual, which lets derived actions read their own members too.
    fromJson(object);
}

void AniAction::fromJson(const Json::Value &object)
{
    // The older layout is told by this one member. Its reader builds an object without it and
    // calls AniAction::fromJson again, so the second call goes on past this test.
    if (object.isMember("m_strName")) {
        AniActionManager::instance()->readLegacyAction(object, this);
        return;
    }
    // One pass over the members (a document holds thousands of actions);
    // absent members read as null does.
    static const Json::Value null;
    // vecOrder starts as a null pointer, unlike the others: a JSON null would read as empty text
    // and put one 0 into the order.
    const Json::Value *name = &null, *id = &null, *parent = &null, *group = &null, *enabled = &null, *loop = &null,
                      *pingPong = &null, *kind = &null, *order = &null, *vecOrder = nullptr, *frames = &null,
                      *relatedNodes = &null;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The end pointer gives the key's length, so each name is compared in place without
        // building a string. Unknown members are passed over.
        const char *end = nullptr;
        const char *key = it.memberName(&end);
        const std::string_view k(key, size_t(end - key));
        const Json::Value *v = &*it;
        if (k == "strName")
            name = v;
        else if (k == "unID")
            id = v;
        else if (k == "parentID")
            parent = v;
        else if (k == "bGroup")
            group = v;
        else if (k == "bEnabled")
            enabled = v;
        else if (k == "bLoop")
            loop = v;
        else if (k == "bRecp")
            pingPong = v;
        else if (k == "aniType")
            kind = v;
        else if (k == "orderType")
            order = v;
        else if (k == "vecOrder")
            vecOrder = v;
        else if (k == "mapKeyFrameData")
            frames = v;
        else if (k == "vecRelationNode")
            relatedNodes = v;
    }
    m_strName = QString::fromStdString(name->asString());
    m_unID = id->asUInt();
    m_parentID = parent->asUInt();
    m_bGroup = group->asBool();
    m_bEnabled = enabled->asBool();
    m_bLoop = loop->asBool();
    m_bRecp = pingPong->asBool();
    m_aniType = kind->asInt();
    m_orderType = int32_t(order->asUInt());
    if (vecOrder) {
        // Empty parts are kept so that later entries hold their positions: "3,,1" becomes 3, 0, 1.
        const QStringList parts =
            QString::fromStdString(vecOrder->asString()).split(QLatin1Char(','), Qt::KeepEmptyParts);
        for (const QString &p : parts)
            m_vecOrder.push_back(p.toInt());
    }
    if (!frames->isNull()) {
        for (Json::ArrayIndex i = 0; i < frames->size(); ++i) {
            const Json::Value &frame = (*frames)[i];
            KeyFrame kf(frame["time"].asUInt(), frame["data"]);
            // Frames are keyed by time, so of two frames with one time the later in the list
            // replaces the earlier.
            m_mapKeyFrameData[kf.time] = std::move(kf);
        }
    }
    const std::string related = relatedNodes->asString();
    if (!related.empty()) {
        AniActionManager *doc = AniActionManager::instance();
        // There is one id more than there are commas: "12,7,30" has two commas and reserves room
        // for three nodes.
        m_vecRelationNode.reserve(m_vecRelationNode.size() + size_t(std::count(related.begin(), related.end(), ',')) + 1);
        const char *b = related.data(), *const end = b + related.size();
        while (b != end) {
            const char *comma = std::find(b, end, ',');
            bool ok = false;
            // An empty part leaves ok false and is skipped. Ids that match no node of the document
            // are dropped as well, so the nodes must be in the document before its actions are
            // read.
            const uint32_t objectId = b == comma ? 0 : readObjectId(b, comma, ok);
            if (ok)
                if (vgx::CSceneNode *node = doc->nodeById(objectId))
                    m_vecRelationNode.emplace_back(node);
            b = comma == end ? end : comma + 1;
        }
    }
}
