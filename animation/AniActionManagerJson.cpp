// The document's JSON form: writer, reader and the texture table.
#include "AniActionManager.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "AniActionTexture.h"
#include "AniJsonMembers.h"
#include "AnimationDocument.h"
#include "Animations.h"
#include "CompactJson.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <string_view>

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

namespace {

std::map<std::string, std::string> textureTable(const Json::Value &document)
{
    std::map<std::string, std::string> table;
    if (document.isObject() && document.isMember("Texture") && document["Texture"].isObject()) {
        const Json::Value &textures = document["Texture"];
        for (const std::string &name : textures.getMemberNames())
            if (textures[name].isConvertibleTo(Json::stringValue))
                table.emplace(name, textures[name].asString());
    }
    return table;
}

int storedKind(const Json::Value &object)
{
    // A kind left out reads as 0 for every object.
    static const char kKind[] = "aniType";
    const Json::Value *current = object.find(kKind, kKind + sizeof kKind - 1);
    const Json::Value &kindValue = current ? *current : object["m_aniType"];
    return kindValue.isConvertibleTo(Json::intValue) ? kindValue.asInt() : -1;
}

// One stored action object, the list's index-th; null for an unknown kind
// (its warning added to warnings). A movable object gives up its key frames.
AniAction *readAction(const Json::Value &object, Json::Value *movable, int index,
                      const std::map<std::string, std::string> &table, std::vector<std::string> &warnings)
{
    const int kind = storedKind(object);
    AniAction *action = createAniAction(kind, 0x80000000u, 0, {});
    if (!action) {
        warnings.push_back(QStringLiteral("animation document: action %1 of unknown kind %2 skipped")
                               .arg(index).arg(kind).toStdString());
        return nullptr;
    }
    try {
        action->setListIndex(index);
        if (!table.empty() && kind == AniKindTexture) {
            Json::Value resolved = object;
            resolveTextures(resolved, table);
            action->readJson(resolved);
        } else if (movable) {
            action->readJson(*movable);
        } else {
            action->fromJson(object);
        }
        // The class decides the kind: a stored object cannot turn one kind's
        // class into another kind.
        action->setAniType(kind);
        action->changed(false);
    } catch (...) {
        delete action;
        throw;
    }
    return action;
}

void deleteAll(std::vector<AniAction *> &actions)
{
    for (AniAction *a : actions)
        delete a;
    actions.clear();
}

// The stored compact text read straight into actions, without a value for
// the whole document: each action object is read into one reused value
// (its members' nodes stay from one action to the next) and its key frames
// are moved into the action. The other members of the document go into
// settings. False, with nothing kept, for whatever the plain reader
// declines or the actions' readers throw on: the general way then reads
// the text and reports.
class StoredTextReader
{
public:
    StoredTextReader(const char *b, const char *e) : m_reader(b, e) {}
    ~StoredTextReader() { deleteAll(m_read); }

    bool read(Json::Value &settings)
    {
        try {
            if (!readDocument(settings))
                return false;
            // Fluid actions wait for the picture table, which follows the
            // list in name order.
            const std::map<std::string, std::string> table = textureTable(settings);
            for (Deferred &d : m_deferred)
                m_read[d.slot] = readAction(d.object, nullptr, d.index, table, m_warnings);
        } catch (const Json::Exception &) {
            return false;
        }
        m_read.erase(std::remove(m_read.begin(), m_read.end(), nullptr), m_read.end());
        return true;
    }

    std::vector<AniAction *> take() { return std::move(m_read); }
    const std::vector<std::string> &warnings() const { return m_warnings; }

private:
    struct Deferred
    {
        size_t slot;
        int index;
        Json::Value object;
    };

    bool readDocument(Json::Value &settings)
    {
        if (!m_reader.take('{'))
            return false;
        settings = Json::Value(Json::objectValue);
        bool data = false;
        if (!m_reader.take('}')) {
            for (;;) {
                std::string_view name;
                if (!m_reader.memberName(name))
                    return false;
                if (name == "Data") {
                    if (data || !readList())
                        return false;
                    data = true;
                } else {
                    const Json::ArrayIndex before = settings.size();
                    Json::Value *member = settings.demand(name.data(), name.data() + name.size());
                    if (settings.size() == before || !m_reader.value(*member))
                        return false;
                }
                if (m_reader.take('}'))
                    break;
                if (!m_reader.take(','))
                    return false;
            }
        }
        return m_reader.atEnd();
    }

    bool readList()
    {
        if (!m_reader.take('['))
            return false;
        if (m_reader.take(']'))
            return true;
        Json::Value object(Json::objectValue);
        std::vector<const Json::Value *> given;
        for (int index = 0;; ++index) {
            if (!readObject(object, given))
                return false;
            const int kind = storedKind(object);
            if (kind == AniKindTexture) {
                m_deferred.push_back({m_read.size(), index, object});
                m_read.push_back(nullptr);
            } else if (AniAction *a = readAction(object, &object, index, {}, m_warnings)) {
                m_read.push_back(a);
            }
            if (m_reader.take(']'))
                return true;
            if (!m_reader.take(','))
                return false;
        }
    }

    // The next object into object, reusing the members it has: members of
    // the object before that this one lacks are taken out.
    bool readObject(Json::Value &object, std::vector<const Json::Value *> &given)
    {
        if (m_reader.peek() != '{')
            return false;
        m_reader.take('{');
        given.clear();
        // Objects of one kind list the same members in the same order: the
        // next member of the object before is tried first.
        Json::ValueIterator next = object.begin();
        if (!m_reader.take('}')) {
            for (;;) {
                std::string_view name;
                if (!m_reader.memberName(name))
                    return false;
                Json::Value *member = nullptr;
                if (next != object.end()) {
                    const char *end = nullptr;
                    const char *key = next.memberName(&end);
                    if (std::string_view(key, size_t(end - key)) == name) {
                        member = &*next;
                        ++next;
                    }
                }
                if (!member)
                    member = object.demand(name.data(), name.data() + name.size());
                if (std::find(given.begin(), given.end(), member) != given.end())
                    return false;
                given.push_back(member);
                if (!m_reader.value(*member))
                    return false;
                if (m_reader.take('}'))
                    break;
                if (!m_reader.take(','))
                    return false;
            }
        }
        if (object.size() != given.size()) {
            std::vector<std::string> stale;
            for (auto it = object.begin(); it != object.end(); ++it)
                if (std::find(given.begin(), given.end(), &*it) == given.end())
                    stale.push_back(it.name());
            for (const std::string &name : stale)
                object.removeMember(name);
        }
        return true;
    }

    PlainJsonReader m_reader;
    std::vector<AniAction *> m_read;
    std::vector<Deferred> m_deferred;
    std::vector<std::string> m_warnings;
};

} // namespace

std::vector<AniAction *> AniActionManager::readActions(const Json::Value &document, int &version, bool &byPart,
                                                       Json::Value *movable)
{
    std::vector<AniAction *> result;
    const Json::Value *list = &document;
    std::map<std::string, std::string> table;
    if (document.isArray()) {
        version = 0;
    } else {
        readSettings(document, version, byPart);
        static const Json::Value none;
        list = document.isObject() && document.isMember("Data") ? &document["Data"] : &none;
        table = textureTable(document);
    }
    if (!list->isArray())
        return result;
    std::vector<std::string> warnings;
    try {
        for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
            Json::Value *object = movable && list != &document ? &(*movable)["Data"][i] : nullptr;
            if (AniAction *a = readAction((*list)[i], object, int(i), table, warnings))
                result.push_back(a);
            for (const std::string &w : warnings)
                qWarning("%s", w.c_str());
            warnings.clear();
        }
    } catch (...) {
        deleteAll(result);
        throw;
    }
    return result;
}

void AniActionManager::readSettings(const Json::Value &document, int &version, bool &byPart)
{
    version = document.isObject() && document.isMember("Version") ? document["Version"].asInt() : 0;
    byPart = document.isObject() && document.isMember("ByPart") && document["ByPart"].asInt() != 0;
}

bool AniActionManager::loadStoredText(const QString &text)
{
    const QByteArray json = inflateAnimationText(text);
    if (json.isEmpty())
        return false;
    StoredTextReader reader(json.constData(), json.constData() + json.size());
    Json::Value settings;
    // What reading the actions announces is held until the whole text has
    // read: when it does not, the general way announces its own.
    std::vector<std::pair<AniEvent, AniAction *>> held;
    struct Holding
    {
        std::vector<std::pair<AniEvent, AniAction *>> *&slot;
        ~Holding() { slot = nullptr; }
    } holding{m_heldEvents};
    m_heldEvents = &held;
    const bool read = reader.read(settings);
    m_heldEvents = nullptr;
    if (read) {
        for (const std::string &w : reader.warnings())
            qWarning("%s", w.c_str());
        // In list order, as the general way reads: fluid actions were read last.
        std::stable_sort(held.begin(), held.end(), [](const auto &a, const auto &b) {
            return (a.second ? a.second->listIndex() : -1) < (b.second ? b.second->listIndex() : -1);
        });
        for (const auto &e : held)
            notify(e.first, e.second);
        std::vector<AniAction *> actions = reader.take();
        return loadActions(settings, [&](int &version, bool &byPart) {
            readSettings(settings, version, byPart);
            return std::move(actions);
        });
    }
    Json::Value document;
    return parseAnimationJson(json, document) && loadDocument(std::move(document));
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
    return loadActions(document, [&](int &version, bool &byPart) { return readActions(document, version, byPart); });
}

bool AniActionManager::loadDocument(Json::Value &&document)
{
    return loadActions(document, [&](int &version, bool &byPart) {
        return readActions(document, version, byPart, &document);
    });
}

bool AniActionManager::loadActions(const Json::Value &document,
                                   const std::function<std::vector<AniAction *>(int &, bool &)> &readList)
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
        read = readList(version, byPart);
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
