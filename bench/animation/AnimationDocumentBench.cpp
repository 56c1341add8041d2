// Stored form of the animation document: saving and encoding a document of
// 10,000 actions, and decoding and loading it again, each against 100 ms
// and against twice the floor: JsonCpp writing (reading) the same JSON text
// plus zlib deflating (inflating) its bytes once.
#include <AniActionDim.h>
#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniActionSubtitle.h>
#include <AniActionTransfrom.h>
#include <AnimationDocument.h>
#include <Animations.h>
#include <TransformKey.h>

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <json/json.h>
#include <zlib.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kActions = 10000;
constexpr int kElements = 2000;
constexpr int kRounds = 7;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()> &fn)
{
    const auto start = Clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

AniNodeList makeElements()
{
    AniNodeList nodes;
    for (int i = 0; i < kElements; ++i) {
        vgx::CRefPtr<vgx::CVisualNode> node(new vgx::CVisualNode);
        node->Tag().SetObjID(uint32_t(i));
        vgx::CRefPtr<vgx::CPrimitiveRenderable> r(new vgx::CPrimitiveRenderable(7, 1, false));
        const float x = float(i % 50) * 3, y = float(i / 50) * 3;
        r->SetVertexArray({{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}, {x, y, 1}}, true);
        r->SetIndexArray({0, 1, 2, 0, 2, 3}, true);
        node->AddRenderable(r.get());
        nodes.emplace_back(node.get());
    }
    return nodes;
}

// A workspace-like mix: groups of transform, colour and fade actions with
// some subtitles and dimensions. Made unregistered and read in as one
// document: adding them one by one re-applies the growing document each
// time.
void buildDocument(AniActionManager *doc)
{
    const int kinds[] = {AniKindMove, AniKindRotate, AniKindColor, AniKindFadeIn, AniKindFadeOut,
                         AniKindTwinkle, AniKindGrow, AniKindSubtitle, AniKindDistanceDim, AniKindScale};
    Json::Value data(Json::arrayValue);
    uint32_t group = 0;
    for (int i = 0; i < kActions; ++i) {
        const uint32_t id = uint32_t(i) + 1;
        std::unique_ptr<AniAction> a;
        if (i % 100 == 0) {
            a.reset(new AniAction(0));
            a->setGroup(true);
            a->setName(QStringLiteral("组 %1").arg(i / 100));
            a->setId(id);
            group = id;
        } else {
            a.reset(createAniAction(kinds[i % 10], uint32_t(i) * 10u, int(group), {}));
            a->setId(id);
            a->setParentId(group);
            a->setName(QStringLiteral("动作 %1").arg(i));
            if (auto *t = dynamic_cast<AniActionTransfrom *>(a.get())) {
                TransformKey k;
                initTransformKey(k, false);
                k.time = a->endTime();
                k.pivot.position = {float(i), 2.5f, -1.25f};
                k.rotateAngle = 0.5f;
                t->setTransformKey(k);
            }
            if (auto *s = dynamic_cast<AniActionSubtitle *>(a.get()))
                s->setContent(QStringLiteral("第 %1 段字幕").arg(i));
            if (auto *d = dynamic_cast<AniActionDim *>(a.get()))
                d->setPoints({{0, 0, 0}, {float(i), 0, 0}, {0, 0, 500}});
        }
        Json::Value object;
        a->toJson(object);
        object["vecRelationNode"] = QStringLiteral("%1,%2").arg(i % kElements).arg((i * 7) % kElements).toStdString();
        data.append(object);
    }
    Json::Value document(Json::objectValue);
    document["Data"] = data;
    document["Version"] = 1;
    doc->loadDocument(document);
}

std::string styled(const Json::Value &v)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, v);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AniActionManager *doc = AniActionManager::instance();
    const AniNodeList nodes = makeElements();
    doc->rebuildNodeMap(nodes);
    Animations::instance()->registerNodes(nodes);
    buildDocument(doc);

    Json::Value document;
    doc->saveDocument(document);
    const QString text = encodeAnimationDocument(document);
    const std::string json = styled(document);
    std::printf("document: %d actions, %zu bytes of JSON, %d characters stored\n", kActions, json.size(),
                int(text.size()));

    std::vector<double> encode, decode, writeFloor, readFloor;
    for (int round = 0; round < kRounds; ++round) {
        QString encoded;
        encode.push_back(timeMs([&] {
            Json::Value value;
            doc->saveDocument(value);
            encoded = encodeAnimationDocument(value);
        }));
        if (encoded != text) {
            std::printf("FAIL: encoding is not deterministic\n");
            return 1;
        }
        std::vector<Bytef> packed;
        writeFloor.push_back(timeMs([&] {
            const std::string written = styled(document);
            uLongf size = compressBound(uLong(written.size()));
            packed.resize(size);
            compress2(packed.data(), &size, reinterpret_cast<const Bytef *>(written.data()), uLong(written.size()),
                      Z_DEFAULT_COMPRESSION);
            packed.resize(size);
        }));

        decode.push_back(timeMs([&] {
            Json::Value value;
            decodeAnimationDocument(text, value);
            doc->clear();
            doc->rebuildNodeMap(nodes);
            doc->loadDocument(value);
        }));
        if (int(doc->allActions().size()) != kActions) {
            std::printf("FAIL: %d actions read back\n", int(doc->allActions().size()));
            return 1;
        }
        readFloor.push_back(timeMs([&] {
            std::string plain(json.size(), '\0');
            uLongf size = uLongf(plain.size());
            uncompress(reinterpret_cast<Bytef *>(&plain[0]), &size, packed.data(), uLong(packed.size()));
            Json::CharReaderBuilder builder;
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            Json::Value value;
            std::string errors;
            reader->parse(plain.data(), plain.data() + size, &value, &errors);
        }));
    }

    const double e = median(encode), d = median(decode), we = median(writeFloor), rd = median(readFloor);
    std::printf("encode (save + styled JSON + gzip + Base64): %.1f ms; floor (JsonCpp write + zlib): %.1f ms; "
                "ratio %.2f\n", e, we, e / we);
    std::printf("decode (Base64 + gunzip + parse + load): %.1f ms; floor (zlib + JsonCpp read): %.1f ms; "
                "ratio %.2f\n", d, rd, d / rd);
    const bool ok = e <= 100 && d <= 100 && e <= 2 * we && d <= 2 * rd;
    std::printf("%s: each within 100 ms and at most 2x its floor\n", ok ? "PASS" : "FAIL");
    doc->clear();
    return ok ? 0 : 1;
}
