// Stored form of the animation document: saving and encoding a document of
// 10,000 actions, and decoding and loading it again (the stored text read
// straight into the document, as the callers read it), each against 100 ms
// and against twice the floor: JsonCpp writing (reading) the same JSON text
// as is stored (compact) plus zlib deflating (inflating) its bytes once. The
// decode counts the clearing of the document read before, as opening a
// document clears the one open. The indented text older files hold is timed
// as well: readers take both.
#include <AniActionDim.h>
#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniActionSubtitle.h>
#include <AniActionTransfrom.h>
#include <AnimationDocument.h>
#include <Animations.h>
#include <GzipHelpers.h>
#include <TransformKey.h>

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <json/json.h>
#include <zlib.h>

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <ctime>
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

double cpuNowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall and CPU time of one run: the machine may be shared, and the CPU time
// of this thread is what other load disturbs least.
struct Timing
{
    std::vector<double> wall, cpu;
    void add(const std::function<void()> &fn)
    {
        const double c0 = cpuNowMs();
        const auto start = Clock::now();
        fn();
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cpu.push_back(cpuNowMs() - c0);
    }
    double wallMs() const { return median(wall); }
    double cpuMs() const { return median(cpu); }
};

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
            a.reset(new AniAction(AniKindPlain));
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

std::string written(const Json::Value &v, const char *indentation)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = indentation;
    builder["emitUTF8"] = true;
    return Json::writeString(builder, v);
}

// The stored JSON text.
std::string compact(const Json::Value &v)
{
    return written(v, "");
}

// The indented text of older files.
std::string styled(const Json::Value &v)
{
    return written(v, "   ");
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
    const std::string json = compact(document);
    // The stored text is JsonCpp's compact text of the document, packed.
    const QString text = encodeAnimationText(json);
    if (doc->encodedDocument() != text || encodeAnimationDocument(document) != text) {
        std::printf("FAIL: the stored text is not JsonCpp's compact text of the document\n");
        return 1;
    }
    const std::string json1 = styled(document);
    const QString olderText = QString::fromLatin1(
        gzipCompress(QByteArray::fromRawData(json1.data(), int(json1.size()))).toBase64());
    std::printf("size: %d actions on %d elements; %zu bytes of compact JSON stored as %d characters (indented: "
                "%zu bytes, %d characters)\n", kActions, kElements, json.size(), int(text.size()), json1.size(),
                int(olderText.size()));

    Timing encode, decode, throughValue, writeFloor, readFloor, decodeText, load, clearing, saveOnly, writeOnly, packOnly, decodeOlder;
    for (int round = 0; round < kRounds; ++round) {
        QString encoded;
        encode.add([&] { encoded = doc->encodedDocument(); });
        if (encoded != text) {
            std::printf("FAIL: encoding is not deterministic\n");
            return 1;
        }
        // The way through a value: the document into JSON, and JSON to text.
        Json::Value saved;
        saveOnly.add([&] { doc->saveDocument(saved); });
        writeOnly.add([&] { (void)compact(saved); });
        packOnly.add([&] { (void)encodeAnimationText(json); });
        std::vector<Bytef> packed;
        writeFloor.add([&] {
            const std::string out = compact(document);
            uLongf size = compressBound(uLong(out.size()));
            packed.resize(size);
            compress2(packed.data(), &size, reinterpret_cast<const Bytef *>(out.data()), uLong(out.size()),
                      Z_DEFAULT_COMPRESSION);
            packed.resize(size);
        });

        // The decode as one run: the document read before cleared, then the
        // text read. Its parts (the clearing, text to JSON, JSON into the
        // document) are timed apart as well, to show where the time goes.
        bool loaded = false;
        decode.add([&] {
            doc->clear();
            doc->rebuildNodeMap(nodes);
            loaded = doc->loadStoredText(text);
        });
        if (!loaded || int(doc->allActions().size()) != kActions) {
            std::printf("FAIL: %d actions read back\n", int(doc->allActions().size()));
            return 1;
        }
        clearing.add([&] {
            doc->clear();
            doc->rebuildNodeMap(nodes);
        });
        doc->loadStoredText(text);
        if (round == 0 && doc->encodedDocument() != text) {
            std::printf("FAIL: the document read back does not write its stored text\n");
            return 1;
        }
        // The way through a value, as older callers read: the same document.
        doc->clear();
        doc->rebuildNodeMap(nodes);
        throughValue.add([&] {
            Json::Value value;
            decodeAnimationDocument(text, value);
            doc->loadDocument(value);
        });
        if (round == 0 && doc->encodedDocument() != text) {
            std::printf("FAIL: the document read through a value does not write its stored text\n");
            return 1;
        }
        doc->clear();
        doc->rebuildNodeMap(nodes);
        Json::Value value;
        decodeText.add([&] { decodeAnimationDocument(text, value); });
        Json::Value older;
        decodeOlder.add([&] { decodeAnimationDocument(olderText, older); });
        if (older != value) {
            std::printf("FAIL: the indented text reads differently\n");
            return 1;
        }
        doc->clear();
        doc->rebuildNodeMap(nodes);
        load.add([&] { doc->loadDocument(value); });
        readFloor.add([&] {
            std::string plain(json.size(), '\0');
            uLongf size = uLongf(plain.size());
            uncompress(reinterpret_cast<Bytef *>(&plain[0]), &size, packed.data(), uLong(packed.size()));
            Json::CharReaderBuilder builder;
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            Json::Value parsed;
            std::string errors;
            reader->parse(plain.data(), plain.data() + size, &parsed, &errors);
        });
    }

    // Median of each; judged by CPU time (wall time swings with the load of
    // a shared machine), both printed.
    std::printf("encode (compact JSON written from the document + gzip + Base64): CPU %.1f ms, wall %.1f ms; floor (JsonCpp write + "
                "zlib): CPU %.1f ms, wall %.1f ms; ratio CPU %.2f (goal <= 2: %s), wall %.2f\n",
                encode.cpuMs(), encode.wallMs(), writeFloor.cpuMs(), writeFloor.wallMs(),
                encode.cpuMs() / writeFloor.cpuMs(), encode.cpuMs() <= 2 * writeFloor.cpuMs() ? "met" : "not met",
                encode.wallMs() / writeFloor.wallMs());
    std::printf("  of which gzip + Base64: CPU %.1f ms; not used: the document into a JsonCpp value CPU %.1f ms, "
                "JsonCpp's value to compact text CPU %.1f ms\n", packOnly.cpuMs(), saveOnly.cpuMs(), writeOnly.cpuMs());
    std::printf("decode (the document read before cleared, Base64 + gunzip, the text read straight into the document): "
                "CPU %.1f ms, wall %.1f ms; floor (zlib + JsonCpp read): CPU %.1f ms, wall %.1f ms; ratio CPU %.2f "
                "(goal <= 2: %s), wall %.2f\n",
                decode.cpuMs(), decode.wallMs(), readFloor.cpuMs(), readFloor.wallMs(),
                decode.cpuMs() / readFloor.cpuMs(), decode.cpuMs() <= 2 * readFloor.cpuMs() ? "met" : "not met",
                decode.wallMs() / readFloor.wallMs());
    std::printf("  the way through a JsonCpp value (not judged): CPU %.1f ms; of which text to JSON: CPU %.1f ms, "
                "wall %.1f ms; JSON into the document: CPU %.1f ms, wall %.1f ms\n", throughValue.cpuMs(),
                decodeText.cpuMs(), decodeText.wallMs(), load.cpuMs(), load.wallMs());
    std::printf("  older indented text to JSON (not judged): CPU %.1f ms, wall %.1f ms\n", decodeOlder.cpuMs(),
                decodeOlder.wallMs());
    std::printf("  of the decode, clearing the document read before: CPU %.1f ms, wall %.1f ms\n", clearing.cpuMs(),
                clearing.wallMs());
    const double e = encode.cpuMs(), d = decode.cpuMs();
    const bool ratioOk = e <= 2 * writeFloor.cpuMs() && d <= 2 * readFloor.cpuMs();
    const bool ok = ratioOk && e <= 100 && d <= 100;
    std::printf("%s: each within 100 ms and at most 2x its floor (ratios %s; 100 ms: encode %s, decode %s)\n",
                ok ? "PASS" : "FAIL", ratioOk ? "met" : "not met", e <= 100 ? "met" : "not met",
                d <= 100 ? "met" : "not met");
    doc->clear();
    return ok ? 0 : 1;
}
