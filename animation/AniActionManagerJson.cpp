// The document's JSON form: writer, reader and the texture table.
#include "AniActionManager.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "AniActionTexture.h"
#include "AniJsonMembers.h"
#include "AnimationDocument.h"
#include "Animations.h"
#include "CompactJson.h"

#include <json/json.h>

#include <QtDebug>

#include <map>

namespace {

const char *const kFrames = "mapKeyFrameData";
const char *const kLegacyFrames = "m_mapKeyFrameTrans";

bool isTextureKind(const AniAction *a)
{
    return a->aniType() == AniKindTexture && dynamic_cast<const AniActionTexture *>(a);
}

// Puts the table's contents back in place of their digests in a fluid
// action's key frames.
void resolveTextures(Json::Value &object, const std::map<std::string, std::string> &table)
{
    const bool legacy = object.isMember(kLegacyFrames);
    Json::Value &frames = object[legacy ? kLegacyFrames : kFrames];
    if (!frames.isArray())
        return;
    for (Json::ArrayIndex i = 0; i < frames.size(); ++i) {
        Json::Value &frame = frames[i];
        if (!frame.isObject())
            continue;
        Json::Value *holder = legacy ? &frame : &frame["data"];
        if (!holder->isObject() || !holder->isMember("content") || !(*holder)["content"].isString())
            continue;
        const std::string key = (*holder)["content"].asString();
        if (key.empty())
            continue;
        auto it = table.find(key);
        if (it != table.end())
            (*holder)["content"] = it->second;
    }
}

} // namespace

uint32_t AniActionManager::freshId() const
{
    if (m_unNextID != 0 && !m_mapAction.count(m_unNextID))
        return m_unNextID;
    uint32_t id = 1;
    for (const auto &entry : m_mapAction) {
        if (entry.first > id)
            break;
        if (entry.first == id)
            ++id;
    }
    return id;
}

void AniActionManager::writeDocumentMembers(AniJsonMembers &out)
{
    size_t unreachable = 0;
    const std::vector<AniAction *> ordered = actionsInTreeOrder(m_mapAction, &unreachable);
    // The pictures of fluid actions, once each, under their digests.
    Json::Value textures;
    for (AniAction *a : ordered) {
        // A group writes no key frames: no picture of it is referred to.
        if (!isTextureKind(a) || a->isGroup())
            continue;
        const QString content = static_cast<const AniActionTexture *>(a)->content();
        if (content.isEmpty())
            continue;
        const std::string key = AniActionTexture::contentKey(content).toStdString();
        if (!textures.isMember(key))
            textures[key] = content.toStdString();
    }
    // Actions whose parent chain never reaches the top are written at the
    // top level rather than lost.
    if (unreachable)
        qWarning("animation document: %d actions outside the tree written at the top level", int(unreachable));
    out.value("Texture", textures);
    out.actions("Data", ordered, ordered.size() - unreachable);
    out.integer("Version", 1);
    out.integer("ByPart", m_bByPart ? 1 : 0);
    if (!m_skyData.isNull())
        out.value("SkyData", m_skyData);
    out.value("texttospeech", m_ttsSetting.toJsonObject());
    m_nVersion = 1;
}

void AniActionManager::saveDocument(Json::Value &document)
{
    AniJsonTreeMembers members(document);
    writeDocumentMembers(members);
}

QString AniActionManager::encodedDocument(bool *tooLarge)
{
    CompactJsonWriter out;
    AniJsonTextMembers members(out);
    writeDocumentMembers(members);
    members.finish();
    return encodeAnimationText(out.text(), tooLarge);
}

std::vector<AniAction *> AniActionManager::readActions(const Json::Value &document, int &version, bool &byPart)
{
    std::vector<AniAction *> result;
    const Json::Value *list = &document;
    std::map<std::string, std::string> table;
    if (document.isArray()) {
        version = 0;
    } else {
        version = document.isObject() && document.isMember("Version") ? document["Version"].asInt() : 0;
        static const Json::Value none;
        list = document.isObject() && document.isMember("Data") ? &document["Data"] : &none;
        if (document.isObject() && document.isMember("Texture") && document["Texture"].isObject()) {
            const Json::Value &textures = document["Texture"];
            for (const std::string &name : textures.getMemberNames())
                if (textures[name].isConvertibleTo(Json::stringValue))
                    table.emplace(name, textures[name].asString());
        }
        byPart = document.isObject() && document.isMember("ByPart") && document["ByPart"].asInt() != 0;
    }
    if (!list->isArray())
        return result;
    try {
        for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
            const Json::Value &object = (*list)[i];
            // A kind left out reads as 0 for every object.
            static const char kKind[] = "aniType";
            const Json::Value *current = object.find(kKind, kKind + sizeof kKind - 1);
            const Json::Value &kindValue = current ? *current : object["m_aniType"];
            const int kind = kindValue.isConvertibleTo(Json::intValue) ? kindValue.asInt() : -1;
            AniAction *action = createAniAction(kind, 0x80000000u, 0, {});
            if (!action) {
                qWarning("animation document: action %u of unknown kind %d skipped", unsigned(i), kind);
                continue;
            }
            result.push_back(action);
            action->setListIndex(int(i));
            if (!table.empty() && kind == AniKindTexture) {
                Json::Value resolved = object;
                resolveTextures(resolved, table);
                action->fromJson(resolved);
            } else {
                action->fromJson(object);
            }
            // The class decides the kind: a stored object cannot turn one
            // kind's class into another kind.
            action->setAniType(kind);
            action->changed(false);
        }
    } catch (...) {
        for (AniAction *a : result)
            delete a;
        throw;
    }
    return result;
}

// Actions whose parent chain never reaches the top (a parent that is not
// there, or parents in a loop) become top-level actions, where the writer
// puts them: the views show them, and what loads writes back the same.
void AniActionManager::adoptUnreachableActions()
{
    for (;;) {
        size_t unreachable = 0;
        const std::vector<AniAction *> ordered = actionsInTreeOrder(m_mapAction, &unreachable);
        if (unreachable == 0)
            return;
        const size_t first = ordered.size() - unreachable;
        bool adopted = false;
        for (size_t i = first; i < ordered.size(); ++i) {
            if (!liveAction(ordered[i]->parentId())) {
                ordered[i]->setParentId(0);
                adopted = true;
            }
        }
        // Only loops are left: one member of one of them goes to the top.
        if (!adopted)
            ordered[first]->setParentId(0);
    }
}

bool AniActionManager::loadDocument(const Json::Value &document)
{
    const uint32_t nextBefore = m_unNextID;
    const Json::Value skyBefore = m_skyData;
    const TTSSetting ttsBefore = m_ttsSetting;
    const bool byPartBefore = m_bByPart;
    const int versionBefore = m_nVersion;
    std::vector<AniAction *> read;
    std::vector<uint32_t> registered;
    try {
        m_unNextID = 0;
        if (!document.isArray() && document.isObject() && document.isMember("SkyData"))
            m_skyData = document["SkyData"];
        if (!document.isArray())
            m_ttsSetting.fromJson(document);
        int version = m_nVersion;
        bool byPart = m_bByPart;
        read = readActions(document, version, byPart);
        m_nVersion = version;
        m_bByPart = byPart;

        uint32_t highest = 0;
        for (const auto &entry : m_mapAction)
            highest = std::max(highest, entry.first);
        std::vector<AniAction *> duplicates;
        for (AniAction *a : read) {
            const uint32_t id = a->id();
            // A second action under one id, or one without an id, gets a
            // fresh id once all others are in: both are kept.
            if (id == 0 || m_mapAction.count(id)) {
                duplicates.push_back(a);
                continue;
            }
            putAction(id, a);
            registered.push_back(id);
            highest = std::max(highest, id);
            notify(EventAdded, a);
        }
        m_unNextID = highest == UINT32_MAX ? 0 : highest + 1;
        for (AniAction *a : duplicates) {
            const uint32_t id = freshId();
            qWarning("animation document: action id %u given twice, the later one is now %u", a->id(), id);
            a->setId(id);
            putAction(id, a);
            registered.push_back(id);
            m_unNextID = id == UINT32_MAX ? 0 : std::max(m_unNextID, id + 1);
            notify(EventAdded, a);
        }
        read.clear();
        if (m_unNextID == 0)
            m_unNextID = freshId();
        adoptUnreachableActions();
        rebuildFollowLinks();
        applyAt(0, true, true, false);
        return true;
    } catch (const Json::Exception &e) {
        qWarning("animation document not read: %s", e.what());
    }
    // Back to the document as it was: nothing of the value stays.
    for (AniAction *a : read) {
        auto it = m_mapAction.find(a->id());
        if (it == m_mapAction.end() || it->second != a)
            delete a;
    }
    for (uint32_t id : registered) {
        AniAction *a = m_mapAction[id];
        dropAction(id);
        notify(EventRemoved, a);
        delete a;
    }
    m_unNextID = nextBefore;
    m_skyData = skyBefore;
    m_ttsSetting = ttsBefore;
    m_bByPart = byPartBefore;
    m_nVersion = versionBefore;
    rebuildFollowLinks();
    Animations::instance()->restoreAll();
    applyAt(m_unCurTime, true, true, false);
    return false;
}
