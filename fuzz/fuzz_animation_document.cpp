// Reads arbitrary bytes as an animation document, both as JSON and as the
// gzip stream of the stored text, loads what parses and plays it at the
// key times of every action: nothing may crash or throw, a refused value
// leaves the document empty, and what loads writes back to a text that
// reads back to the same text. Read straight from a stored text, the bytes
// give what the general way gives, and the plain JSON reader reads only
// what JsonCpp reads, to the same value.
#include <AniActionManager.h>
#include <AnimationDocument.h>
#include <Animations.h>
#include <CompactJson.h>

#include "FuzzSupport.h"

#include <Global.h>

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <json/json.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const AniNodeList &elements()
{
    static const AniNodeList nodes = [] {
        AniNodeList out;
        for (uint32_t id = 0; id < 4; ++id) {
            vgx::CRefPtr<vgx::CVisualNode> node(new vgx::CVisualNode);
            node->Tag().SetObjID(id);
            vgx::CRefPtr<vgx::CPrimitiveRenderable> r(new vgx::CPrimitiveRenderable(7, 1, false));
            const float x = float(id) * 2;
            r->SetVertexArray({{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}, {x, 0, 1}}, true);
            r->SetIndexArray({0, 1, 2, 0, 2, 3}, true);
            node->AddRenderable(r.get());
            out.emplace_back(node.get());
        }
        return out;
    }();
    return nodes;
}

void fresh(AniActionManager *doc)
{
    doc->clear();
    doc->rebuildNodeMap(elements());
}

QString storedText(AniActionManager *doc)
{
    Json::Value value;
    doc->saveDocument(value);
    return encodeAnimationDocument(value);
}

void loadAndPlay(const Json::Value &value)
{
    AniActionManager *doc = AniActionManager::instance();
    fresh(doc);
    if (!doc->loadDocument(value)) {
        if (!doc->allActions().empty())
            std::abort();
        return;
    }
    int played = 0;
    for (AniAction *a : doc->allActions()) {
        if (!a || ++played > 64)
            continue;
        doc->applyAt(a->startTime());
        doc->applyAt(a->startTime() / 2 + a->endTime() / 2);
        doc->applyAt(a->endTime());
    }
    doc->refreshOverlays();
    const QString first = storedText(doc);
    Json::Value again;
    if (!decodeAnimationDocument(first, again))
        std::abort();
    fresh(doc);
    if (!doc->loadDocument(again))
        std::abort();
    const QString second = storedText(doc);
    if (second != first) {
        // Both documents as JSON, so the differing member can be found.
        Json::Value a, b;
        decodeAnimationDocument(first, a);
        decodeAnimationDocument(second, b);
        std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", a.toStyledString().c_str(), b.toStyledString().c_str());
        std::abort();
    }
    fresh(doc);
}

// The stored text read straight into the document and through a value.
void readBothWays(const QString &stored)
{
    AniActionManager *doc = AniActionManager::instance();
    fresh(doc);
    Json::Value value;
    const bool general = decodeAnimationDocument(stored, value) && doc->loadDocument(value);
    const QString generalText = general ? doc->encodedDocument() : QString();
    const size_t generalCount = doc->allActions().size();
    fresh(doc);
    const bool straight = doc->loadStoredText(stored);
    const QString straightText = straight ? doc->encodedDocument() : QString();
    if (straight != general || straightText != generalText || doc->allActions().size() != generalCount)
        std::abort();
    fresh(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    // Pictures and textures of the documents land in a folder of our own.
    static QTemporaryDir project;
    Singleton<Global>::instance()->projectAppDir = project.path() + QLatin1Char('/');
    Animations::instance()->registerNodes(elements());
    const char *begin = reinterpret_cast<const char *>(data);

    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(begin, begin + size, &value, &errors);
    } catch (const Json::Exception &) {
    }
    if (parsed)
        loadAndPlay(value);
    Json::Value plain;
    if (readPlainJson(begin, begin + size, plain) &&
        (!parsed || !(plain == value) || compactJsonText(plain) != compactJsonText(value)))
        std::abort();
    readBothWays(encodeAnimationText(std::string(begin, size)));

    // The bytes as the compressed stream of a stored text.
    const QByteArray stream = QByteArray::fromRawData(begin, int(size));
    Json::Value decoded;
    if (decodeAnimationDocument(QString::fromLatin1(stream.toBase64()), decoded))
        loadAndPlay(decoded);
    return 0;
}
