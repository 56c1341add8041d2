#include "AnimationDocument.h"

#include "AniAction.h"
#include "CompactJson.h"
#include "GzipHelpers.h"

#include <json/json.h>

#include <QByteArray>

#include <algorithm>
#include <memory>
#include <sstream>
#include <unordered_map>

QString encodeAnimationDocument(const Json::Value &document, bool *tooLarge)
{
    if (document.isNull()) {
        if (tooLarge)
            *tooLarge = false;
        return QString();
    }
    return encodeAnimationText(compactJsonText(document), tooLarge);
}

QString encodeAnimationText(const std::string &text, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (qint64(text.size()) > kMaxAnimationDocumentBytes) {
        if (tooLarge)
            *tooLarge = true;
        return QString();
    }
    const QByteArray packed = gzipCompress(QByteArray::fromRawData(text.data(), int(text.size())));
    return QString::fromLatin1(packed.toBase64());
}

bool decodeAnimationDocument(const QString &text, Json::Value &document)
{
    const QByteArray json = inflateAnimationText(text);
    return !json.isEmpty() && parseAnimationJson(json, document);
}

QByteArray inflateAnimationText(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    return gzipUncompress(QByteArray::fromBase64(text.toLatin1()), kMaxAnimationDocumentBytes);
}

bool parseAnimationJson(const QByteArray &json, Json::Value &document)
{
    // The stored text is plain compact JSON; anything else goes to JsonCpp.
    if (readPlainJson(json.constData(), json.constData() + json.size(), document))
        return true;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    try {
        if (!reader->parse(json.constData(), json.constData() + json.size(), &parsed, &errors))
            return false;
    } catch (const Json::Exception &) {
        return false;
    }
    document.swap(parsed);
    return true;
}

std::vector<AniAction *> actionsInTreeOrder(const std::map<uint32_t, AniAction *> &actions, size_t *unreachable)
{
    std::vector<AniAction *> sorted;
    sorted.reserve(actions.size());
    for (const auto &entry : actions)
        if (entry.second)
            sorted.push_back(entry.second);
    std::stable_sort(sorted.begin(), sorted.end(), [](const AniAction *a, const AniAction *b) {
        if (a->listIndex() != b->listIndex())
            return a->listIndex() < b->listIndex();
        return a->id() > b->id();
    });

    // Children of each parent in the sorted order.
    std::unordered_map<uint32_t, std::vector<AniAction *>> children;
    for (AniAction *a : sorted)
        children[a->parentId()].push_back(a);

    std::vector<AniAction *> result;
    result.reserve(sorted.size());
    std::unordered_map<const AniAction *, bool> taken;
    auto takeChildrenOf = [&](uint32_t parent) {
        auto it = children.find(parent);
        if (it == children.end())
            return;
        for (AniAction *c : it->second)
            if (!taken[c]) {
                taken[c] = true;
                result.push_back(c);
            }
    };
    takeChildrenOf(0);
    for (size_t i = 0; i < result.size() && result.size() < sorted.size(); ++i)
        if (result[i]->id() != 0)
            takeChildrenOf(result[i]->id());
    const size_t reached = result.size();
    for (AniAction *a : sorted)
        if (!taken[a])
            result.push_back(a);
    if (unreachable)
        *unreachable = result.size() - reached;
    return result;
}
