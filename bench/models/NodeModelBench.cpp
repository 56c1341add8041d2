// Loads and bakes a node-model package of a generated building of 100,000
// elements and compares the time with assimp reading the same geometry,
// with the same sharing of meshes, from a binary glTF into its own
// structures. The building has storeys of columns, beams and windows that
// share a few meshes each, and slabs, walls (some with openings), stairs and
// pipes whose meshes are each their own, in several materials. Prints the
// size, the times, the ratio (goal: at most 1.5, and at most 5 s) and the
// peak memory of the load against the bytes of the vertex and index data
// the loaded model holds, one copy per element (goal: at most 2).
#include "BenchTiming.h"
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
#include <cmath>
#include <iterator>
#include <numeric>
#include <random>
#include <malloc.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

// At 45 elements a bay and 96 bays a storey, a storey holds 4320, so this makes 24 storeys, the
// last with the remaining 640.
constexpr int kElements = 100000;

using vgx::CVec3f;

// Triangle geometry in the making: p and n run in parallel, one normal per position, and f holds
// three indices per triangle. box() and tube() append, so one mesh can be put together from
// several calls.
struct Mesh
{
    std::vector<CVec3f> p, n;
    std::vector<uint32_t> f;

    // A box with flat normals: 24 vertices, 36 indices.
    void box(CVec3f lo, CVec3f hi)
    {
        // Each 0 or 1 picks the low or the high bound on its axis. The corners of a face run
        // counter-clockwise seen from outside, so the winding agrees with the normal at the same
        // position in the next table; change both together.
        static const int faces[6][4][3] = {
            {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
            {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}},
            {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}};
        static const CVec3f normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
        for (int k = 0; k < 6; ++k) {
            // Taken before the face's vertices are added, so the indices are right in a mesh that
            // already has content.
            const uint32_t base = uint32_t(p.size());
            for (const auto &c : faces[k]) {
                p.emplace_back(c[0] ? hi.x : lo.x, c[1] ? hi.y : lo.y, c[2] ? hi.z : lo.z);
                n.push_back(normals[k]);
            }
            // Splits the quad into corners 0, 1, 2 and 0, 2, 3. The first face of a second box
            // thus gets 24, 25, 26 and 24, 26, 27.
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) f.push_back(base + i);
        }
    }
    // A tube along x with smooth sides, closed by flat ends.
    void tube(float length, float radius, int segments)
    {
        const uint32_t base = uint32_t(p.size());
        // Goes one step past the last segment, so the seam has two pairs of vertices and the
        // triangles need no wrap-around. With 12 segments the side has 26 vertices and the two
        // ends add 13 each, 52 in all.
        for (int s = 0; s <= segments; ++s) {
            const float a = 6.2831853f * float(s) / float(segments);
            // A unit vector, so it serves as the smooth normal as well as the direction to scale
            // by the radius.
            const CVec3f dir(0, std::cos(a), std::sin(a));
            p.push_back(dir * radius);
            p.push_back(dir * radius + CVec3f(length, 0, 0));
            n.push_back(dir);
            n.push_back(dir);
        }
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            // Vertices alternate between the end at x = 0 (even offsets) and the far end (odd), so
            // k to k + 3 are the corners of one strip, wound to face outward.
            const uint32_t k = base + 2 * s;
            for (uint32_t i : {k, k + 2, k + 1, k + 1, k + 2, k + 3}) f.push_back(i);
        }
        // The ends repeat the rim's positions because their normals point along x; sharing
        // vertices with the side would smooth the edge.
        for (int end = 0; end < 2; ++end) {
            const uint32_t centre = uint32_t(p.size());
            p.emplace_back(end ? length : 0.0f, 0.0f, 0.0f);
            n.emplace_back(end ? 1.0f : -1.0f, 0.0f, 0.0f);
            for (int s = 0; s < segments; ++s) {
                const float a = 6.2831853f * float(s) / float(segments);
                p.push_back(CVec3f(end ? length : 0.0f, 0, 0) + CVec3f(0, std::cos(a), std::sin(a)) * radius);
                n.emplace_back(end ? 1.0f : -1.0f, 0.0f, 0.0f);
            }
            for (uint32_t s = 0; s < uint32_t(segments); ++s) {
                // The rim is not doubled here, so the modulo joins the last segment to the first
                // rim vertex.
                const uint32_t a = centre + 1 + s, b = centre + 1 + (s + 1) % uint32_t(segments);
                f.push_back(centre);
                // The end at x = 0 faces the other way, so its triangles run in the opposite
                // order.
                f.push_back(end ? a : b);
                f.push_back(end ? b : a);
            }
        }
    }
    // Three floats for a position, three for a normal and four bytes per index: a box takes 24 *
    // 24 + 36 * 4 = 720 bytes.
    size_t bytes() const { return p.size() * 12 + n.size() * 12 + f.size() * 4; }
};

// mesh is an index into Building::meshes, material must be an id from kMaterials, and at is
// relative to the storey, without its height.
struct Element
{
    int mesh;
    const char *material;
    CVec3f at;
};

// A building of storeys on a grid of bays, as the elements of a model
// converted from design software come: the meshes (shared ones first) and
// per storey its elements, placed by translation within the storey.
struct Building
{
    std::vector<Mesh> meshes;
    std::vector<std::vector<Element>> storeys;
    float storeyHeight = 3600;
    // The first this many meshes are the ones several elements may use; each mesh behind them
    // belongs to one element.
    int shared = 0;

    size_t elementCount() const
    {
        size_t n = 0;
        for (const auto &s : storeys)
            n += s.size();
        return n;
    }
};

// Fills the storeys bay by bay until the requested number of elements is placed, drawing the sizes
// of the single-use meshes from one random sequence.
Building makeBuilding(int elements)
{
    Building b;
    // A fixed seed, so repeated runs measure the same building. Adding or reordering calls to
    // uniform changes the sizes that follow.
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto add = [&](Mesh m) {
        b.meshes.push_back(std::move(m));
        return int(b.meshes.size()) - 1;
    };
    // Shared: three column sections, beams both ways, a window, a door.
    const float bay = 7200, h = b.storeyHeight;
    // Sections 500, 650 and 800 wide. The columns stop at 2900, where the beams begin, which reach
    // up to 3500.
    int column[3];
    for (int k = 0; k < 3; ++k) {
        Mesh m;
        const float half = 250.0f + 75.0f * float(k);
        m.box({-half, -half, 0}, {half, half, h - 700});
        column[k] = add(std::move(m));
    }
    Mesh beamX, beamY;
    beamX.box({0, -150, h - 700}, {bay, 150, h - 100});
    beamY.box({-150, 0, h - 700}, {150, bay, h - 100});
    const int beam[2] = {add(std::move(beamX)), add(std::move(beamY))};
    Mesh window;
    window.box({0, -60, 900}, {1800, 60, 960});
    window.box({0, -60, 2340}, {1800, 60, 2400});
    window.box({0, -60, 960}, {60, 60, 2340});
    window.box({1740, -60, 960}, {1800, 60, 2340});
    window.box({870, -40, 960}, {930, 40, 2340});
    window.box({60, -10, 960}, {1740, 10, 2340});
    const int windowMesh = add(std::move(window));
    Mesh door;
    door.box({0, -50, 0}, {1000, 50, 2100});
    door.box({-60, -70, 0}, {0, 70, 2160});
    door.box({1000, -70, 0}, {1060, 70, 2160});
    const int doorMesh = add(std::move(door));
    // Has to be read before the first unique mesh is added; main counts the uses of shared meshes
    // by this boundary.
    b.shared = int(b.meshes.size());

    // Bays per storey and storeys: 45 elements a bay.
    const int nx = 12, ny = 8;
    const int perStorey = nx * ny * 45;
    // Rounds up, so a part-filled storey counts: 104319 / 4320 gives 24.
    const int storeys = std::max(1, (elements + perStorey - 1) / perStorey);
    int left = elements;
    for (int s = 0; s < storeys && left > 0; ++s) {
        std::vector<Element> e;
        // Once the budget is used up, further calls do nothing, so a bay can be cut off halfway
        // and the total still comes out exactly as asked.
        auto place = [&](int mesh, const char *material, CVec3f at) {
            if (left > 0) {
                e.push_back({mesh, material, at});
                --left;
            }
        };
        auto unique = [&](Mesh m, const char *material, CVec3f at) {
            // Tested before the mesh is added; otherwise meshes that no element uses would end up
            // in both files.
            if (left > 0)
                place(add(std::move(m)), material, at);
        };
        // Heavier columns further down: of 24 storeys, the first 8 get the 800 section, the next 8
        // the 650 and the rest the 500.
        const int section = s < storeys / 3 ? 2 : s < 2 * storeys / 3 ? 1 : 0;
        for (int i = 0; i < nx && left > 0; ++i)
            for (int j = 0; j < ny && left > 0; ++j) {
                const CVec3f corner(float(i) * bay, float(j) * bay, 0);
                place(column[section], "concrete", corner);
                place(beam[0], "concrete", corner);
                place(beam[1], "concrete", corner);
                {
                    Mesh slab;
                    // The random thickness of 100 to 200 gives each slab its own geometry, so the
                    // meshes cannot simply be shared.
                    slab.box({150, 150, h - 120}, {bay - 150, bay - 150, h - 120 + uniform(100, 200)});
                    unique(std::move(slab), "slab", corner);
                }
                // Walls along the bay's edge, every one its own length.
                for (int w = 0; w < 8; ++w) {
                    Mesh wall;
                    // Eight walls start 900 apart and are 700 to 880 long, which leaves a gap
                    // before the next one.
                    const float x0 = float(w) * bay / 8, len = bay / 8 - uniform(20, 200);
                    // Walls 0, 3 and 6 have the opening: a pier of a fifth of the length on either
                    // side and a lintel from 2400 to 2900 between them.
                    if (w % 3 == 0) {
                        // With an opening: three boxes around it.
                        wall.box({x0, -100, 0}, {x0 + len * 0.2f, 100, h - 700});
                        wall.box({x0 + len * 0.8f, -100, 0}, {x0 + len, 100, h - 700});
                        wall.box({x0 + len * 0.2f, -100, 2400}, {x0 + len * 0.8f, 100, h - 700});
                    } else {
                        wall.box({x0, -100, 0}, {x0 + len, 100, h - 700});
                    }
                    unique(std::move(wall), w % 2 ? "brick" : "block", corner);
                }
                for (int w = 0; w < 12; ++w)
                    place(windowMesh, w % 4 == 3 ? "glass" : "aluminium",
                          corner + CVec3f(float(w % 4) * 1800, 0, 0));
                for (int d = 0; d < 4; ++d)
                    place(doorMesh, "timber", corner + CVec3f(1200 + float(d) * 1400, bay / 2, 0));
                // Pipes of their own lengths and sizes; one bay in four has a stair.
                for (int k = 0; k < 16; ++k) {
                    Mesh pipe;
                    // 12, 16 or 20 segments in turn, so vertex counts vary between the pipes as
                    // well as dimensions.
                    pipe.tube(uniform(800, bay), uniform(20, 120), 12 + 4 * (k % 3));
                    unique(std::move(pipe), k % 2 ? "pipe" : "duct", corner + CVec3f(0, 300 + float(k) * 400, h - 900));
                }
                // 24 of the 96 bays get a stair, the others a rail. Either way it is one element,
                // which keeps the count at 45 a bay, the figure perStorey is built on.
                if ((i + j) % 4 == 0) {
                    Mesh stair;
                    const float rise = (h - 700) / 16;
                    // Each step is a box from the floor up to its own height, rising by 181.25
                    // until the sixteenth reaches 2900.
                    for (int st = 0; st < 16; ++st)
                        stair.box({float(st) * 280, 0, 0}, {float(st) * 280 + 280 + uniform(0, 5), 1200, rise * float(st + 1)});
                    unique(std::move(stair), "concrete", corner + CVec3f(1000, 3000, 0));
                } else {
                    Mesh rail;
                    rail.box({0, 0, 0}, {uniform(1000, 3000), 50, 1100});
                    unique(std::move(rail), "steel", corner + CVec3f(500, 6000, 0));
                }
            }
        b.storeys.push_back(std::move(e));
    }
    return b;
}

// The ids must cover the names used in makeBuilding, as the package's nodes refer to materials by
// them. The glTF carries no materials.
const struct
{
    const char *id;
    uint32_t color;
    float opacity;
} kMaterials[] = {{"concrete", 0xB4B4B4, 1.0f}, {"slab", 0xA0A0A0, 1.0f}, {"brick", 0xB05030, 1.0f},
                  {"block", 0xD0C8B0, 1.0f}, {"glass", 0x80C0E0, 0.35f}, {"aluminium", 0xC8C8D0, 1.0f},
                  {"timber", 0x8B5A2B, 1.0f}, {"pipe", 0x3060C0, 1.0f}, {"duct", 0x909090, 1.0f},
                  {"steel", 0x8090A0, 1.0f}};

// Reads a figure in kB from the process status. The key must include the colon; stoll skips the
// blanks after it and stops at the unit. A key that is not found gives 0.
long long rssKb(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size()));
    return 0;
}

// On Linux, writing 5 here sets the peak resident size (VmHWM) back to the current one, so a later
// reading does not include the peaks of earlier work. The temporary stream closes, and so writes,
// at the end of the statement.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Both sides warm alike: the median of the runs after the first.
double warmOf(int runs, const std::function<void()> &work)
{
    // One of the runs is the first and does not count, so warmOf(2, ...) executes the work twice
    // and returns the second time.
    return benchtiming::firstAndWarm(runs - 1, work).warm;
}

// World transforms into the arrays, nodes back to the identity: what the
// animation document does to a loaded model before animating it.
void bake(vgx::CGroupNode *group, const vgx::CMatrix4f &parent)
{
    for (int i = 0; i < group->NumChildren(); ++i) {
        vgx::CSceneNode *child = group->GetChild(i);
        // Vectors are rows, so the child's own matrix comes first and the translation sits in row
        // 3. A child without a transform takes over its parent's.
        const vgx::CMatrix4f world = child->GetTransform() ? *child->GetTransform() * parent : parent;
        if (auto *g = dynamic_cast<vgx::CGroupNode *>(child)) {
            bake(g, world);
        } else if (auto *v = dynamic_cast<VisualNodeAni *>(child)) {
            for (int r = 0; r < v->GetRenderableCount(); ++r) {
                auto *pr = dynamic_cast<vgx::CPrimitiveRenderable *>(v->GetRenderable(r));
                if (!pr) continue;
                // Changes the arrays in place, so each element must own its copy; an array shared
                // by two nodes would be moved twice. In storey 1, an element at (7200, 0, 0) has
                // its vertex (10, 0, 0) moved to (7210, 0, 3600).
                for (CVec3f &p : pr->GetVertexBufferData()->GetData())
                    p = {p.x * world(0, 0) + p.y * world(1, 0) + p.z * world(2, 0) + world(3, 0),
                         p.x * world(0, 1) + p.y * world(1, 1) + p.z * world(2, 1) + world(3, 1),
                         p.x * world(0, 2) + p.y * world(1, 2) + p.z * world(2, 2) + world(3, 2)};
                // Directions ignore the translation row. The nodes of this building are only
                // translated, so the normals come out as they went in, but the work is still done
                // and timed.
                for (CVec3f &n : pr->GetNormalArray())
                    n = CVec3f(n.x * world(0, 0) + n.y * world(1, 0) + n.z * world(2, 0),
                               n.x * world(0, 1) + n.y * world(1, 1) + n.z * world(2, 1),
                               n.x * world(0, 2) + n.y * world(1, 2) + n.z * world(2, 2))
                            .Normalized();
            }
        }
        // The placement is now in the vertices; leaving it on the node would apply it a second
        // time.
        child->ClearTransform();
    }
}

// A binary glTF of the same building: each mesh once, a node per storey
// with its height, a node per element with the storey's mesh and its
// translation.
bool writeGlb(const std::string &path, const Building &b)
{
    QByteArray bin;
    std::vector<size_t> offsets;
    for (const Mesh &m : b.meshes) {
        // Each mesh is stored as positions, normals and indices back to back. Its start is enough
        // to work out the other two offsets in the accessors below.
        offsets.push_back(size_t(bin.size()));
        // Relies on CVec3f being three packed floats, 12 bytes.
        bin.append(reinterpret_cast<const char *>(m.p.data()), int(m.p.size() * 12));
        bin.append(reinterpret_cast<const char *>(m.n.data()), int(m.n.size() * 12));
        bin.append(reinterpret_cast<const char *>(m.f.data()), int(m.f.size() * 4));
    }
    // Nine significant digits are enough for a float to read back unchanged.
    auto num = [](double v) { return QByteArray::number(v, 'g', 9); };
    QByteArray j;
    j += "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[";
    for (size_t s = 0; s < b.storeys.size(); ++s)
        j += (s ? "," : "") + QByteArray::number(qulonglong(s));
    j += "]}],\"nodes\":[";
    // Nodes are numbered by their position in the array: storeys first, then the elements storey
    // by storey. With 24 storeys, the children of storey 0 start at 24 and those of storey 1 at
    // 4344.
    size_t next = b.storeys.size();
    for (size_t s = 0; s < b.storeys.size(); ++s) {
        j += (s ? ",{" : "{") + QByteArray("\"name\":\"storey ") + QByteArray::number(qulonglong(s)) +
             "\",\"translation\":[0,0," + num(double(s) * double(b.storeyHeight)) + "],\"children\":[";
        for (size_t e = 0; e < b.storeys[s].size(); ++e)
            j += (e ? "," : "") + QByteArray::number(qulonglong(next + e));
        next += b.storeys[s].size();
        j += "]}";
    }
    // The elements must be written in the same order in which the children were numbered above.
    // The names count from 1, like the user ids in the package.
    int id = 0;
    for (const auto &storey : b.storeys)
        for (const Element &e : storey)
            j += ",{\"name\":\"" + QByteArray::number(++id) + "\",\"mesh\":" + QByteArray::number(e.mesh) +
                 ",\"translation\":[" + num(double(e.at.x)) + "," + num(double(e.at.y)) + "," + num(double(e.at.z)) + "]}";
    j += "],\"meshes\":[";
    // Mesh m owns accessors 3m, 3m + 1 and 3m + 2, so mesh 2 uses 6, 7 and 8; the loop over the
    // accessors has to emit them in that order.
    for (size_t m = 0; m < b.meshes.size(); ++m)
        j += (m ? "," : "") + QByteArray("{\"primitives\":[{\"attributes\":{\"POSITION\":") +
             QByteArray::number(qulonglong(3 * m)) + ",\"NORMAL\":" + QByteArray::number(qulonglong(3 * m + 1)) +
             "},\"indices\":" + QByteArray::number(qulonglong(3 * m + 2)) + "}]}";
    j += "],\"accessors\":[";
    for (size_t m = 0; m < b.meshes.size(); ++m) {
        const Mesh &mesh = b.meshes[m];
        // glTF requires the bounds on position accessors, which is why the normals go without.
        vgx::CBox3f box;
        for (const CVec3f &v : mesh.p)
            box.AddPoint(v);
        const QByteArray minMax = "\"min\":[" + num(double(box.Min().x)) + "," + num(double(box.Min().y)) + "," +
                                  num(double(box.Min().z)) + "],\"max\":[" + num(double(box.Max().x)) + "," +
                                  num(double(box.Max().y)) + "," + num(double(box.Max().z)) + "]";
        const size_t o = offsets[m];
        j += (m ? "," : "") + QByteArray("{\"bufferView\":0,\"byteOffset\":") + QByteArray::number(qulonglong(o)) +
             ",\"componentType\":5126,\"count\":" + QByteArray::number(qulonglong(mesh.p.size())) +
             ",\"type\":\"VEC3\"," + minMax + "}";
        // The normals follow the positions and the indices follow both: for a box of 24 vertices
        // they start 288 and 576 bytes after the mesh. Component type 5126 is float, 5125 unsigned
        // int.
        j += ",{\"bufferView\":0,\"byteOffset\":" + QByteArray::number(qulonglong(o + mesh.p.size() * 12)) +
             ",\"componentType\":5126,\"count\":" + QByteArray::number(qulonglong(mesh.n.size())) + ",\"type\":\"VEC3\"}";
        j += ",{\"bufferView\":1,\"byteOffset\":" + QByteArray::number(qulonglong(o + mesh.p.size() * 24)) +
             ",\"componentType\":5125,\"count\":" + QByteArray::number(qulonglong(mesh.f.size())) +
             ",\"type\":\"SCALAR\"}";
    }
    // Two views over the one buffer: the vertex arrays and the indices.
    const QByteArray all = QByteArray::number(qulonglong(bin.size()));
    // Both views span the whole buffer, so the accessors' byte offsets count from its start.
    j += "],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" + all +
         "},{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" + all + "}],\"buffers\":[{\"byteLength\":" + all + "}]}";
    while (j.size() % 4) j += ' ';
    while (bin.size() % 4) bin += '\0';

    QFile out(QString::fromStdString(path));
    if (!out.open(QIODevice::WriteOnly)) return false;
    // Writes in the machine's byte order; the format is little-endian, so this needs a
    // little-endian host.
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    u32(0x46546C67); // "glTF"
    u32(2);
    // The total length covers the 12-byte file header and two chunks, each with 8 bytes of length
    // and type. It is computed after the padding, as chunks must end on a multiple of four.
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
    // Unbuffered, so each progress line shows up as soon as its step is done.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir dir;
    QElapsedTimer setup;
    setup.start();
    const Building building = makeBuilding(kElements);
    const int elements = int(building.elementCount());

    const QString package = dir.path() + QStringLiteral("/NodeModel/1");
    {
        // The writer lives in its own block, so its copy of the building is released before memory
        // is measured.
        velo_trand::PackageWriter w;
        for (size_t m = 0; m < building.meshes.size(); ++m) {
            const Mesh &mesh = building.meshes[m];
            // The index in the name ties the package's mesh to Element::mesh; the empty third
            // member lies between the indices and the normals.
            w.AddMesh("m" + std::to_string(m), {mesh.p, mesh.f, {}, mesh.n});
        }
        for (const auto &mat : kMaterials)
            w.AddMaterial(mat.id, {mat.color, mat.opacity, ""});
        std::vector<int> storeys;
        int id = 0;
        for (size_t s = 0; s < building.storeys.size(); ++s) {
            std::vector<int> children;
            for (const Element &e : building.storeys[s]) {
                velo_trand::PackageWriter::NodeSpec node;
                node.type = "MeshNode";
                node.userId = std::to_string(++id);
                node.meshId = "m" + std::to_string(e.mesh);
                node.materialId = e.material;
                node.transform = vgx::CMatrix4f::Translation(e.at);
                // Children go in before their storey, because the group lists the numbers that
                // AddNode returns for them.
                children.push_back(w.AddNode(std::move(node)));
            }
            velo_trand::PackageWriter::NodeSpec group;
            group.userId = "storey " + std::to_string(s + 1);
            group.transform = vgx::CMatrix4f::Translation(CVec3f(0, 0, float(s) * building.storeyHeight));
            group.children = std::move(children);
            storeys.push_back(w.AddNode(std::move(group)));
        }
        w.AddScene("s1", storeys);
        QString error;
        if (!w.Write(package, &error)) {
            std::fprintf(stderr, "package: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("package written in %.1f s\n", double(setup.elapsed()) / 1000);
    const std::string glb = (dir.path() + QStringLiteral("/grid.glb")).toStdString();
    if (!writeGlb(glb, building)) return 1;
    std::printf("glTF written in %.1f s\n", double(setup.elapsed()) / 1000);

    // The loaded model holds one copy of the arrays per element.
    double triangles = 0, dataBytes = 0, storedBytes = 0;
    std::vector<int> uses(building.meshes.size());
    for (const auto &storey : building.storeys)
        for (const Element &e : storey) {
            triangles += double(building.meshes[size_t(e.mesh)].f.size() / 3);
            // Counts a mesh once per element that uses it, which is what the loaded model holds;
            // storedBytes below counts it once, as in the package.
            dataBytes += double(building.meshes[size_t(e.mesh)].bytes());
            ++uses[size_t(e.mesh)];
        }
    for (const Mesh &m : building.meshes)
        storedBytes += double(m.bytes());
    const int sharedUses = std::accumulate(uses.begin(), uses.begin() + building.shared, 0);
    std::printf("size: building of %zu storeys, %d elements, %zu meshes (%d shared by %d elements, the rest each its "
                "own), %zu materials, %.0f triangles; vertex and index data %.1f MB in the package, %.1f MB loaded\n",
                building.storeys.size(), elements, building.meshes.size(), building.shared, sharedUses,
                std::size(kMaterials), triangles, storedBytes / 1e6, dataBytes / 1e6);

    long long peakDeltaKb = 0, heldDeltaKb = 0;
    // The model is released at the end of the lambda, so freeing it is timed as well, just as the
    // importer's destructor is in the assimp run.
    const double loadMs = warmOf(2, [&] {
        // Memory freed by earlier work goes back first, so the growth is
        // this load's alone; measured on the first run.
        malloc_trim(0);
        const long long before = rssKb("VmRSS:");
        // Comes after the trim and the first reading, so that the peak starts from the same level
        // as before.
        resetPeak();
        vgx::CRefPtr<GroupNodeAni> root = loadVeloTrandScene(package.toStdString());
        if (!root || root->NumChildren() != int(building.storeys.size())) std::fprintf(stderr, "load failed\n");
        bake(root.get(), vgx::CMatrix4f());
        // Zero means not measured yet, so the second, timed run skips this. Both readings come
        // after bake and while root still holds the model.
        if (peakDeltaKb == 0) {
            peakDeltaKb = rssKb("VmHWM:") - before;
            heldDeltaKb = rssKb("VmRSS:") - before;
        }
    });

    const double assimpMs = warmOf(2, [&] {
        Assimp::Importer importer;
        const aiScene *s = importer.ReadFile(glb, 0);
        // Each glTF mesh has one primitive and no post-processing is requested, so assimp should
        // report as many meshes as the building has.
        if (!s || s->mNumMeshes != unsigned(building.meshes.size())) std::fprintf(stderr, "assimp read failed\n");
    });

    // Timed separately from the full load, to show how much of it goes into attaching the model
    // description.
    const double attachMs = warmOf(2, [&] {
        velo_trand::ModelManager manager;
        velo_trand::AttachSceneContext context;
        if (!manager.AttachModel((package + QStringLiteral("/resource/model")).toStdString(), context))
            std::fprintf(stderr, "attach failed\n");
    });
    std::printf("of which reading the model description: %.0f ms\n", attachMs);
    std::printf("assimp reading the binary glTF: %.0f ms\n", assimpMs);
    using benchtiming::verdict;
    std::printf("node-model load and bake:       %.0f ms (goal <= 5000 ms: %s)\n", loadMs, verdict(loadMs <= 5000));
    std::printf("ratio load+bake / assimp:       %.2f (goal <= 1.5: %s)\n", loadMs / assimpMs,
                verdict(loadMs / assimpMs <= 1.5));
    // The kernel's kB are 1024 bytes, while the printed MB are 10^6, like the data sizes above.
    std::printf("peak memory of the load:        %.1f MB = %.2f x the vertex and index data (goal <= 2: %s)\n",
                double(peakDeltaKb) * 1024 / 1e6, double(peakDeltaKb) * 1024 / dataBytes,
                verdict(double(peakDeltaKb) * 1024 / dataBytes <= 2));
    std::printf("memory held by the loaded model: %.1f MB = %.2f x\n", double(heldDeltaKb) * 1024 / 1e6,
                double(heldDeltaKb) * 1024 / dataBytes);
    return 0;
}
