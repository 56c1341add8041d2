// Loads and bakes a node-model package of 100,000 mesh elements (a grid of
// elements of two boxes each, 2.4 million triangles) and compares the time
// with assimp reading the same geometry from a binary glTF into its own
// structures. Prints the times, the ratio (goal: at most 1.5, and at most
// 5 s) and the peak memory of the load against the bytes of the vertex and
// index data (goal: at most 2).
#include "GroupNodeAni.h"
#include "VeloTrandLoader.h"
#include "VisualNodeAni.h"

#include <velotrand/ModelManager.h>
#include <velotrand/PackageWriter.h>

#include <vgx/CBufferData.h>
#include <vgx/CPrimitiveRenderable.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr int kElements = 100000;
constexpr int kColumns = 400;

using vgx::CVec3f;

// Two boxes (a column and its cap), flat normals: 48 vertices, 72 indices.
void elementMesh(std::vector<CVec3f> &p, std::vector<CVec3f> &n, std::vector<uint32_t> &f)
{
    auto box = [&](CVec3f lo, CVec3f hi) {
        static const int faces[6][4][3] = {
            {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
            {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}},
            {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}};
        static const CVec3f normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
        for (int k = 0; k < 6; ++k) {
            const uint32_t base = uint32_t(p.size());
            for (const auto &c : faces[k]) {
                p.emplace_back(c[0] ? hi.x : lo.x, c[1] ? hi.y : lo.y, c[2] ? hi.z : lo.z);
                n.push_back(normals[k]);
            }
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) f.push_back(base + i);
        }
    };
    box({0, 0, 0}, {400, 400, 3000});
    box({-100, -100, 3000}, {500, 500, 3300});
}

CVec3f place(int i) { return {float(i % kColumns) * 1000.0f, float(i / kColumns) * 1000.0f, 0.0f}; }

long long rssKb(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size()));
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// World transforms into the arrays, nodes back to the identity: what the
// animation document does to a loaded model before animating it.
void bake(vgx::CGroupNode *group, const vgx::CMatrix4f &parent)
{
    for (int i = 0; i < group->NumChildren(); ++i) {
        vgx::CSceneNode *child = group->GetChild(i);
        const vgx::CMatrix4f world = child->GetTransform() ? *child->GetTransform() * parent : parent;
        if (auto *g = dynamic_cast<vgx::CGroupNode *>(child)) {
            bake(g, world);
        } else if (auto *v = dynamic_cast<VisualNodeAni *>(child)) {
            for (int r = 0; r < v->GetRenderableCount(); ++r) {
                auto *pr = dynamic_cast<vgx::CPrimitiveRenderable *>(v->GetRenderable(r));
                if (!pr) continue;
                for (CVec3f &p : pr->GetVertexBufferData()->GetData())
                    p = {p.x * world(0, 0) + p.y * world(1, 0) + p.z * world(2, 0) + world(3, 0),
                         p.x * world(0, 1) + p.y * world(1, 1) + p.z * world(2, 1) + world(3, 1),
                         p.x * world(0, 2) + p.y * world(1, 2) + p.z * world(2, 2) + world(3, 2)};
                for (CVec3f &n : pr->GetNormalArray())
                    n = CVec3f(n.x * world(0, 0) + n.y * world(1, 0) + n.z * world(2, 0),
                               n.x * world(0, 1) + n.y * world(1, 1) + n.z * world(2, 1),
                               n.x * world(0, 2) + n.y * world(1, 2) + n.z * world(2, 2))
                            .Normalized();
            }
        }
        child->ClearTransform();
    }
}

// A binary glTF of the same elements: one mesh per element with its own
// copy of the arrays, one node per element with its translation.
bool writeGlb(const std::string &path, const std::vector<CVec3f> &p, const std::vector<CVec3f> &n,
              const std::vector<uint32_t> &f)
{
    const size_t posBytes = p.size() * 12, idxBytes = f.size() * 4;
    QByteArray bin;
    bin.reserve(int((posBytes * 2 + idxBytes) * kElements));
    for (int i = 0; i < kElements; ++i) bin.append(reinterpret_cast<const char *>(p.data()), int(posBytes));
    for (int i = 0; i < kElements; ++i) bin.append(reinterpret_cast<const char *>(n.data()), int(posBytes));
    for (int i = 0; i < kElements; ++i) bin.append(reinterpret_cast<const char *>(f.data()), int(idxBytes));
    vgx::CBox3f box;
    for (const CVec3f &v : p) box.AddPoint(v);

    QByteArray j;
    j += "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[";
    for (int i = 0; i < kElements; ++i) j += (i ? "," : "") + QByteArray::number(i);
    j += "]}],\"nodes\":[";
    for (int i = 0; i < kElements; ++i) {
        const CVec3f at = place(i);
        j += (i ? ",{" : "{") + QByteArray("\"name\":\"") + QByteArray::number(i + 1) + "\",\"mesh\":" +
             QByteArray::number(i) + ",\"translation\":[" + QByteArray::number(at.x) + "," + QByteArray::number(at.y) +
             "," + QByteArray::number(at.z) + "]}";
    }
    j += "],\"meshes\":[";
    for (int i = 0; i < kElements; ++i)
        j += (i ? "," : "") + QByteArray("{\"primitives\":[{\"attributes\":{\"POSITION\":") + QByteArray::number(3 * i) +
             ",\"NORMAL\":" + QByteArray::number(3 * i + 1) + "},\"indices\":" + QByteArray::number(3 * i + 2) + "}]}";
    j += "],\"accessors\":[";
    const QByteArray minMax = "\"min\":[" + QByteArray::number(box.Min().x) + "," + QByteArray::number(box.Min().y) + "," +
                              QByteArray::number(box.Min().z) + "],\"max\":[" + QByteArray::number(box.Max().x) + "," +
                              QByteArray::number(box.Max().y) + "," + QByteArray::number(box.Max().z) + "]";
    for (int i = 0; i < kElements; ++i) {
        j += (i ? "," : "") + QByteArray("{\"bufferView\":0,\"byteOffset\":") + QByteArray::number(qulonglong(posBytes * i)) +
             ",\"componentType\":5126,\"count\":" + QByteArray::number(int(p.size())) + ",\"type\":\"VEC3\"," + minMax + "}";
        j += ",{\"bufferView\":1,\"byteOffset\":" + QByteArray::number(qulonglong(posBytes * i)) +
             ",\"componentType\":5126,\"count\":" + QByteArray::number(int(n.size())) + ",\"type\":\"VEC3\"}";
        j += ",{\"bufferView\":2,\"byteOffset\":" + QByteArray::number(qulonglong(idxBytes * i)) +
             ",\"componentType\":5125,\"count\":" + QByteArray::number(int(f.size())) + ",\"type\":\"SCALAR\"}";
    }
    const qulonglong allPos = qulonglong(posBytes) * kElements, allIdx = qulonglong(idxBytes) * kElements;
    j += "],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" + QByteArray::number(allPos) +
         ",\"target\":34962},{\"buffer\":0,\"byteOffset\":" + QByteArray::number(allPos) + ",\"byteLength\":" +
         QByteArray::number(allPos) + ",\"target\":34962},{\"buffer\":0,\"byteOffset\":" + QByteArray::number(allPos * 2) +
         ",\"byteLength\":" + QByteArray::number(allIdx) + ",\"target\":34963}],\"buffers\":[{\"byteLength\":" +
         QByteArray::number(qulonglong(bin.size())) + "}]}";
    while (j.size() % 4) j += ' ';
    while (bin.size() % 4) bin += '\0';

    QFile out(QString::fromStdString(path));
    if (!out.open(QIODevice::WriteOnly)) return false;
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    u32(0x46546C67); // "glTF"
    u32(2);
    u32(uint32_t(12 + 8 + j.size() + 8 + bin.size()));
    u32(uint32_t(j.size()));
    u32(0x4E4F534A); // JSON
    out.write(j);
    u32(uint32_t(bin.size()));
    u32(0x004E4942); // BIN
    out.write(bin);
    return out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir dir;
    QElapsedTimer setup;
    setup.start();
    std::vector<CVec3f> p, n;
    std::vector<uint32_t> f;
    elementMesh(p, n, f);

    const QString package = dir.path() + QStringLiteral("/NodeModel/1");
    {
        velo_trand::PackageWriter w;
        std::vector<int> nodes;
        nodes.reserve(kElements);
        for (int i = 0; i < kElements; ++i) {
            const std::string id = std::to_string(i + 1);
            w.AddMesh("m" + id, {p, f, {}, n});
            velo_trand::PackageWriter::NodeSpec node;
            node.type = "MeshNode";
            node.userId = id;
            node.meshId = "m" + id;
            node.materialId = i % 3 == 0 ? "concrete" : "steel";
            node.transform = vgx::CMatrix4f::Translation(place(i));
            nodes.push_back(w.AddNode(std::move(node)));
        }
        w.AddMaterial("concrete", {0xB4B4B4, 1.0f, ""});
        w.AddMaterial("steel", {0x8090A0, 1.0f, ""});
        w.AddScene("s1", nodes);
        QString error;
        if (!w.Write(package, &error)) {
            std::fprintf(stderr, "package: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("package written in %.1f s\n", double(setup.elapsed()) / 1000);
    const std::string glb = (dir.path() + QStringLiteral("/grid.glb")).toStdString();
    if (!writeGlb(glb, p, n, f)) return 1;
    std::printf("glTF written in %.1f s\n", double(setup.elapsed()) / 1000);

    const double triangles = double(f.size() / 3) * kElements;
    const double dataBytes = double(p.size() * 12 + n.size() * 12 + f.size() * 4) * kElements;
    std::printf("elements %d, triangles %.0f, vertex and index data %.1f MB\n", kElements, triangles, dataBytes / 1e6);

    long long peakDeltaKb = 0, heldDeltaKb = 0;
    const double loadMs = bestOf(2, [&] {
        // Memory freed by earlier work goes back first, so the growth is
        // this load's alone; measured on the first run.
        malloc_trim(0);
        const long long before = rssKb("VmRSS:");
        resetPeak();
        vgx::CRefPtr<GroupNodeAni> root = loadVeloTrandScene(package.toStdString());
        if (!root || root->NumChildren() != kElements) std::fprintf(stderr, "load failed\n");
        bake(root.get(), vgx::CMatrix4f());
        if (peakDeltaKb == 0) {
            peakDeltaKb = rssKb("VmHWM:") - before;
            heldDeltaKb = rssKb("VmRSS:") - before;
        }
    });

    const double assimpMs = bestOf(2, [&] {
        Assimp::Importer importer;
        const aiScene *s = importer.ReadFile(glb, 0);
        if (!s || s->mNumMeshes != unsigned(kElements)) std::fprintf(stderr, "assimp read failed\n");
    });

    const double attachMs = bestOf(2, [&] {
        velo_trand::ModelManager manager;
        velo_trand::AttachSceneContext context;
        if (!manager.AttachModel((package + QStringLiteral("/resource/model")).toStdString(), context))
            std::fprintf(stderr, "attach failed\n");
    });
    std::printf("of which reading the model description: %.0f ms\n", attachMs);
    std::printf("assimp reading the binary glTF: %.0f ms\n", assimpMs);
    std::printf("node-model load and bake:       %.0f ms (goal <= 5000 ms)\n", loadMs);
    std::printf("ratio load+bake / assimp:       %.2f (goal <= 1.5)\n", loadMs / assimpMs);
    std::printf("peak memory of the load:        %.1f MB = %.2f x the vertex and index data (goal <= 2)\n",
                double(peakDeltaKb) * 1024 / 1e6, double(peakDeltaKb) * 1024 / dataBytes);
    std::printf("memory held by the loaded model: %.1f MB = %.2f x\n", double(heldDeltaKb) * 1024 / 1e6,
                double(heldDeltaKb) * 1024 / dataBytes);
    return 0;
}
