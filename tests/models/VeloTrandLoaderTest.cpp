/*
 * Checks the VeloTrand loader through its results: a typical test describes a model with
 * PackageWriter, writes it as a package into a temporary directory, loads it back and walks the
 * resulting node tree. load() makes that round trip and returns the tree with the captured console
 * output, where the loader reports its errors. Small cast helpers turn generic scene nodes into
 * the expected classes and give null on a mismatch. The numbers AddNode returns link children,
 * symbols and scenes, so a node has to be added before whatever refers to it. The pipe parameter
 * reader and the node classes are also tested without a package.
 */
#include "GroupNodeAni.h"
#include "VeloTrandLoader.h"
#include "VisualNodeAni.h"

#include <velotrand/PackageWriter.h>

#include "TempDir.h"

#include <vgx/CBufferData.h>
#include <vgx/CPrimitiveRenderable.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using velo_trand::PackageWriter;
using vgx::CMatrix4f;
using vgx::CRefPtr;
using vgx::CVec3f;

namespace {

// The tests here never add "mat" with AddMaterial, so a node that keeps the default also relies on
// the loader accepting a material id it cannot find.
PackageWriter::NodeSpec meshNode(const char *id, const char *mesh, const char *material = "mat")
{
    PackageWriter::NodeSpec n;
    n.type = "MeshNode";
    n.userId = id;
    n.meshId = mesh;
    n.materialId = material;
    return n;
}

// Leaves the shape's own data to the caller: a pipe still needs its parameters text, a box its
// box.
PackageWriter::NodeSpec pgeom(const char *id, const char *kind)
{
    PackageWriter::NodeSpec n;
    n.type = "PGeomNode";
    n.userId = id;
    n.geometryType = kind;
    n.materialId = "mat";
    return n;
}

// The smallest mesh that loads: one face whose indices 0 to 2 cover the three positions. It
// carries no normals, so the loader has to compute them unless a test fills them in.
PackageWriter::MeshData triangle()
{
    PackageWriter::MeshData m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.faces = {0, 1, 2};
    return m;
}

// Keeps the package directory alive as long as the tree read from it. Members are destroyed in
// reverse order, so the root is released before the directory object goes.
struct Loaded {
    testsupport::TempDir dir;
    CRefPtr<GroupNodeAni> root;
    std::string output;
};

// Writes the package, loads it and returns the tree, the directory and the printed text together.
// A failed load is not an error here: root is then null, and each caller asserts what it expects.
std::unique_ptr<Loaded> load(const PackageWriter &w)
{
    auto l = std::make_unique<Loaded>();
    const QString pkg = l->dir.file(QStringLiteral("NodeModel/42"));
    QString error;
    EXPECT_TRUE(w.Write(pkg, &error)) << error.toStdString();
    // Capturing starts after the write, so output holds what was printed during the load and
    // nothing from PackageWriter.
    testing::internal::CaptureStdout();
    GroupNodeAni *r = loadVeloTrandScene(pkg.toStdString());
    l->output = testing::internal::GetCapturedStdout();
    if (r) {
        EXPECT_EQ(r->RefCount(), 0); // the caller takes the first reference
    }
    // Takes the first reference to the tree. Until this line nothing owns it, which is why the
    // count above has to be 0; a loader that returned 1 would leave the tree undeleted when root
    // lets go.
    l->root = r;
    return l;
}

VisualNodeAni *visual(vgx::CSceneNode *n) { return dynamic_cast<VisualNodeAni *>(n); }
GroupNodeAni *group(vgx::CSceneNode *n) { return dynamic_cast<GroupNodeAni *>(n); }
// Gives null for a node of another class, for one without exactly one renderable and for a
// renderable of another type, so one ASSERT_TRUE on the result covers these cases.
vgx::CPrimitiveRenderable *prim(vgx::CSceneNode *n)
{
    auto *v = visual(n);
    return v && v->GetRenderableCount() == 1 ? dynamic_cast<vgx::CPrimitiveRenderable *>(v->GetRenderable(0)) : nullptr;
}

// Multiplies the point as a row vector, with the translation in row 3. With the box matrix tested
// below, (0.5, 0.5, 0.5) goes to (0.5*2+101, 0.5*4+2, 0.5*6+3) = (102, 4, 6).
CVec3f apply(const CMatrix4f &m, const CVec3f &p)
{
    return {p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0), p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1),
            p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2)};
}

void expectNear(const CVec3f &a, const CVec3f &b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace

// The root's children follow the order in which scenes were added, then the node order inside each
// scene: "second" gives 2 and 3, "first" gives 1. Neither the scene names nor the order of AddNode
// decides.
TEST(VeloTrandLoader, TwoMainScenesShareOneRootInSceneOrder)
{
    PackageWriter w;
    w.AddMesh("m", triangle());
    const int a = w.AddNode(meshNode("1", "m"));
    const int b = w.AddNode(meshNode("2", "m"));
    const int c = w.AddNode(meshNode("3", "m"));
    w.AddScene("second", {b, c});
    w.AddScene("first", {a});
    // Not a main scene. Were it loaded as well, node 1 would turn up again as a fourth child.
    w.AddScene("unused", {a}, false);
    auto l = load(w);
    ASSERT_TRUE(l->root);
    EXPECT_TRUE(l->root->name.isEmpty());
    ASSERT_EQ(l->root->NumChildren(), 3);
    EXPECT_EQ(visual(l->root->GetChild(0))->name, QStringLiteral("2"));
    EXPECT_EQ(visual(l->root->GetChild(1))->name, QStringLiteral("3"));
    EXPECT_EQ(visual(l->root->GetChild(2))->name, QStringLiteral("1"));
}

TEST(VeloTrandLoader, NothingLoadableGivesNull)
{
    {
        PackageWriter w;
        w.AddScene("s", {}, false); // no main scene at all
        EXPECT_FALSE(load(w)->root);
    }
    {
        // A path where no package exists. It bypasses load(), which would write one first.
        testsupport::TempDir dir;
        testing::internal::CaptureStdout();
        EXPECT_EQ(loadVeloTrandScene(dir.file(QStringLiteral("absent")).toStdString()), nullptr);
        testing::internal::GetCapturedStdout();
    }
}

// A main scene that cannot be found costs only its own nodes: the error names it and loading goes
// on with the next. The package is edited by hand after writing, so load() is of no use here.
TEST(VeloTrandLoader, MissingSceneIsReportedAndTheOthersLoad)
{
    PackageWriter w;
    w.AddMesh("m", triangle());
    w.AddScene("real", {w.AddNode(meshNode("5", "m"))});
    testsupport::TempDir dir;
    const QString pkg = dir.file(QStringLiteral("p"));
    ASSERT_TRUE(w.Write(pkg, nullptr));
    // A main scene id the model has no scene for, listed first.
    QFile f(pkg + QStringLiteral("/resource/model/model.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    // Putting the unknown id first matters: a loader that gave up at the first failure would
    // return no children, while with "real" first it could still pass.
    o[QStringLiteral("mainScenes")] = QJsonArray{QStringLiteral("ghost"), QStringLiteral("real")};
    // Cuts the old text away so that no tail of it remains behind the new JSON. QFile also moves
    // its position back to the new end, so the write starts at 0.
    f.resize(0);
    f.write(QJsonDocument(o).toJson());
    // Flushes the buffered text to disk; the loader opens the file on its own and has to see the
    // new contents.
    f.close();
    testing::internal::CaptureStdout();
    CRefPtr<GroupNodeAni> root = loadVeloTrandScene(pkg.toStdString());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->NumChildren(), 1);
    EXPECT_NE(out.find("Error: Scene is null - ghost\n"), std::string::npos) << out;
}

// Three nodes draw one mesh. Buffers have to be separate for each renderable so that one can be
// altered alone, whereas the state set is shared by nodes with the same material.
TEST(VeloTrandLoader, SharedMeshesGiveEveryRenderableItsOwnBuffers)
{
    PackageWriter w;
    w.AddMesh("m", triangle());
    w.AddMaterial("red", {0xFF0000, 1.0f, ""});
    w.AddMaterial("blue", {0x0000FF, 1.0f, ""});
    auto n1 = meshNode("1", "m", "red");
    n1.transform = CMatrix4f::Translation(CVec3f(10, 0, 0));
    auto n2 = meshNode("2", "m", "blue");
    n2.transform = CMatrix4f::Translation(CVec3f(0, 20, 0));
    auto n3 = meshNode("3", "m", "red");
    w.AddScene("s", {w.AddNode(n1), w.AddNode(n2), w.AddNode(n3)});
    auto l = load(w);
    ASSERT_TRUE(l->root);
    ASSERT_EQ(l->root->NumChildren(), 3);
    vgx::CPrimitiveRenderable *r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = prim(l->root->GetChild(i));
        ASSERT_TRUE(r[i]);
        EXPECT_EQ(r[i]->GetPrimitiveType(), 5);
        EXPECT_EQ(r[i]->GetVertexDeclaration(), 7);
        EXPECT_EQ(r[i]->GetVertexBufferData()->GetData(), triangle().positions);
        EXPECT_EQ(r[i]->GetIndexBufferData()->GetData(), triangle().faces);
        // Held by the renderable alone once the load is over.
        EXPECT_EQ(r[i]->GetVertexBufferData()->RefCount(), 1);
        EXPECT_EQ(r[i]->GetIndexBufferData()->RefCount(), 1);
    }
    EXPECT_NE(r[0]->GetVertexBufferData(), r[1]->GetVertexBufferData());
    EXPECT_NE(r[1]->GetIndexBufferData(), r[2]->GetIndexBufferData());
    // Changing one copy leaves the others.
    r[0]->GetVertexBufferData()->GetData()[0] = CVec3f(9, 9, 9);
    EXPECT_EQ(r[1]->GetVertexBufferData()->GetData()[0], CVec3f(0, 0, 0));
    // Elements 12 and 13 hold the x and y translation. Each node keeps its own transform although
    // the mesh is the same.
    EXPECT_EQ(l->root->GetChild(0)->GetTransform()->m[12], 10.0f);
    EXPECT_EQ(l->root->GetChild(1)->GetTransform()->m[13], 20.0f);
    // Nodes 1 and 3 are both "red" and get the same state set object, node 2 is "blue" and gets
    // another. A colour is packed as 0xRRGGBB, so 0x0000FF comes out with blue at 255.
    EXPECT_EQ(r[0]->GetStateSet(), r[2]->GetStateSet());
    EXPECT_NE(r[0]->GetStateSet(), r[1]->GetStateSet());
    EXPECT_EQ(r[1]->GetStateSet()->GetDiffuse().b, 255);
}

// Normals in the package are passed on unchanged; without them each triangle writes its normal to
// its three vertices, and a later triangle overwrites an earlier one instead of being averaged
// with it.
TEST(VeloTrandLoader, NormalsAreGivenOrComputedLastTriangleWinning)
{
    PackageWriter w;
    PackageWriter::MeshData given = triangle();
    given.normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    w.AddMesh("given", given);
    PackageWriter::MeshData computed;
    // Triangle 0 lies flat; triangle 1 is degenerate and shares vertex 2;
    // vertex 4 is used by neither and keeps the zero normal.
    computed.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 2, 0}, {5, 5, 5}};
    // The second triangle uses vertices 2, 3, 2, so both its edges are (0,-1,0) and their cross
    // product is zero.
    computed.faces = {0, 1, 2, 2, 3, 2};
    w.AddMesh("computed", computed);
    w.AddScene("s", {w.AddNode(meshNode("1", "given")), w.AddNode(meshNode("2", "computed"))});
    auto l = load(w);
    ASSERT_TRUE(l->root);
    EXPECT_EQ(prim(l->root->GetChild(0))->GetNormalArray(), given.normals);
    const auto &n = prim(l->root->GetChild(1))->GetNormalArray();
    ASSERT_EQ(n.size(), 5u);
    // (P0 - P1) x (P2 - P1) for (0,0,0), (1,0,0), (0,1,0) points down.
    EXPECT_EQ(n[0], CVec3f(0, 0, -1));
    EXPECT_EQ(n[1], CVec3f(0, 0, -1));
    // Triangle 0 first wrote (0,0,-1) here, then the degenerate triangle replaced it with zero.
    // Dividing by the zero length would give NaN, which fails this comparison too.
    EXPECT_EQ(n[2], CVec3f(0, 0, 0));
    EXPECT_EQ(n[3], CVec3f(0, 0, 0));
    EXPECT_EQ(n[4], CVec3f(0, 0, 0));
}

// A pipe or box is drawn as a shared kind of unit shape, and its size and place lie wholly in the
// node's transform. The test therefore maps points of the unit shape through that matrix.
TEST(VeloTrandLoader, PipesAndBoxesArePlacedPrototypes)
{
    struct Case {
        const char *params;
        CVec3f start, end;
        float d;
    };
    // The directions differ on purpose: along +z, along x, straight down -z, where a rotation
    // taken from a cross product with z has no axis, and oblique with length 13, from 9 + 16 + 144
    // = 169.
    const std::vector<Case> pipes = {
        {"{\"d\":0.2,\"s\": [0,0,0],\"e\":[0,0,10]}", {0, 0, 0}, {0, 0, 10}, 0.2f},
        {"{\"d\":0.5,\"s\": [1,2,3],\"e\":[5,2,3]}", {1, 2, 3}, {5, 2, 3}, 0.5f},
        {"{\"d\":1,\"s\": [0,0,4],\"e\":[0,0,0]}", {0, 0, 4}, {0, 0, 0}, 1.0f},
        {"{\"d\":0.3,\"s\": [0,0,0],\"e\":[3,4,12]}", {0, 0, 0}, {3, 4, 12}, 0.3f},
    };
    PackageWriter w;
    std::vector<int> nodes;
    for (const Case &c : pipes) {
        auto n = pgeom("p", "pipe");
        n.parameters = c.params;
        nodes.push_back(w.AddNode(n));
    }
    auto box = pgeom("b", "box");
    box.box = vgx::CBox3f(CVec3f(0, 0, 0), CVec3f(2, 4, 6));
    box.transform = CMatrix4f::Translation(CVec3f(100, 0, 0));
    nodes.push_back(w.AddNode(box));
    nodes.push_back(w.AddNode(pgeom("c", "cone")));
    auto bad = pgeom("x", "pipe");
    // Has none of the expected fields, so reading it fails and the node is dropped.
    bad.parameters = "d=1";
    nodes.push_back(w.AddNode(bad));
    w.AddScene("s", nodes);
    auto l = load(w);
    ASSERT_TRUE(l->root);
    // The cone and the unreadable pipe give nothing.
    ASSERT_EQ(l->root->NumChildren(), int(pipes.size()) + 1);
    for (size_t i = 0; i < pipes.size(); ++i) {
        SCOPED_TRACE(pipes[i].params);
        const CMatrix4f &t = *l->root->GetChild(int(i))->GetTransform();
        const CVec3f s = pipes[i].start, e = pipes[i].end;
        // The prototype's axis ends go to the pipe's ends (either way round:
        // the cylinder is symmetric), its rim to d/2 around the axis.
        const CVec3f lo = apply(t, CVec3f(0, 0, -0.5f)), hi = apply(t, CVec3f(0, 0, 0.5f));
        const bool forward = (lo - s).Length() < 1e-4f;
        expectNear(forward ? lo : hi, s);
        expectNear(forward ? hi : lo, e);
        expectNear(apply(t, CVec3f(0, 0, 0)), (s + e) * 0.5f);
        const CVec3f rim = apply(t, CVec3f(0.5f, 0, 0)) - (s + e) * 0.5f;
        EXPECT_NEAR(rim.Length(), pipes[i].d / 2, 1e-5f);
        // A rim offset at right angles to the axis shows that the rotation did not shear the
        // shape. The tolerance is wider because the product grows with the pipe's length, up to 13
        // here.
        EXPECT_NEAR(rim.Dot(e - s), 0.0f, 1e-4f);
        auto *r = prim(l->root->GetChild(int(i)));
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->GetNormalArray().empty());
        EXPECT_GT(r->GetIndexBufferData()->GetIndexCount(), 0u);
    }
    const CMatrix4f &z = *l->root->GetChild(0)->GetTransform();
    // For a pipe along +z the matrix is a plain scale and shift: 0.2 across, 10 along, centre at z
    // = 5. The end at -0.5 goes to -0.5*10+5 = 0.
    EXPECT_FLOAT_EQ(z(0, 0), 0.2f);
    EXPECT_FLOAT_EQ(z(1, 1), 0.2f);
    EXPECT_FLOAT_EQ(z(2, 2), 10.0f);
    EXPECT_FLOAT_EQ(z(3, 2), 5.0f);

    const CMatrix4f &b = *l->root->GetChild(int(pipes.size()))->GetTransform();
    // The scale is the box size (2,4,6). The last row is the box centre (1,2,3) moved by the
    // node's own (100,0,0).
    EXPECT_EQ(b, CMatrix4f(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 6, 0, 101, 2, 3, 1));
    auto *br = prim(l->root->GetChild(int(pipes.size())));
    ASSERT_TRUE(br);
    // Four separate corners on each of six faces make 24 vertices; two triangles a face make 12 *
    // 3 = 36 indices.
    EXPECT_EQ(br->GetVertexBufferData()->GetVertexCount(), 24u);
    EXPECT_EQ(br->GetIndexBufferData()->GetIndexCount(), 36u);
    const vgx::CBox3f unit = br->GetLocalBoundingBox();
    EXPECT_EQ(unit.Min(), CVec3f(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(unit.Max(), CVec3f(0.5f, 0.5f, 0.5f));
}

// The text is not parsed as JSON: values are taken by where they stand, and one that is no number
// counts as 0. A missing field or vector component makes the whole read fail.
TEST(VeloTrandLoader, PipeParameterTextIsReadByPosition)
{
    struct Case {
        const char *text;
        bool ok;
        float d;
        CVec3f s, e;
    };
    const std::vector<Case> cases = {
        {"{\"d\":0.2,\"s\": [0,0,0],\"e\":[0,0,10]}", true, 0.2f, {0, 0, 0}, {0, 0, 10}},
        {"{\"d\":1.5e1,\"s\": [-1,2.5,3],\"e\":[4,5,6]}", true, 15.0f, {-1, 2.5f, 3}, {4, 5, 6}},
        {"{\"d\":x,\"s\": [a,1,b],\"e\":[1,1,1]}", true, 0.0f, {0, 1, 0}, {1, 1, 1}},
        {"{\"d\":0.2,\"s\": [0,0,0]}", false, 0, {}, {}},
        {"{\"d\":0.2}", false, 0, {}, {}},
        {"", false, 0, {}, {}},
        {"{\"d\":0.2,\"s\": [0,0],\"e\":[0,0,10]}", false, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value no case expects, so the 0 expected for "x" has to be written by the
        // reader.
        float d = -1;
        CVec3f s, e;
        EXPECT_EQ(VeloTrandLoader::readPipeParameters(c.text, d, s, e), c.ok);
        // After a failed read the outputs are left unchecked; callers should not use them.
        if (!c.ok) continue;
        EXPECT_FLOAT_EQ(d, c.d);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(e, c.e);
    }
}

TEST(VeloTrandLoader, GroupsCellsSymbolsAndUnknownNodes)
{
    PackageWriter w;
    w.AddMesh("m", triangle());
    // Used both as a child of the cell and as the symbol's content, to show that each use builds a
    // node of its own.
    const int leaf = w.AddNode(meshNode("7", "m"));
    const int odd = w.AddNode([] {
        PackageWriter::NodeSpec n;
        n.type = "Lamp";
        n.userId = "8";
        return n;
    }());
    PackageWriter::NodeSpec cell;
    cell.type = "CellNode";
    cell.userId = "";
    // The unknown node stands first, so the leaf is reached only if the loader skips it and
    // carries on.
    cell.children = {odd, leaf};
    cell.transform = CMatrix4f::Translation(CVec3f(0, 0, 3));
    const int cellNode = w.AddNode(cell);
    PackageWriter::NodeSpec g;
    g.type = "GroupNode";
    g.userId = "G";
    g.children = {cellNode};
    const int groupNode = w.AddNode(g);
    w.AddSymbol("sym", leaf);
    PackageWriter::NodeSpec inst;
    inst.type = "SymbolInstance";
    inst.userId = "I";
    inst.symbolId = "sym";
    inst.transform = CMatrix4f::Translation(CVec3f(1, 0, 0));
    PackageWriter::NodeSpec lost = inst;
    // Same instance with a symbol id that was never added; it must not leave an empty group
    // behind.
    lost.symbolId = "missing";
    w.AddScene("s", {groupNode, w.AddNode(inst), w.AddNode(lost)});
    auto l = load(w);
    ASSERT_TRUE(l->root);
    EXPECT_NE(l->output.find("Error: unknown node type!Lamp"), std::string::npos) << l->output;

    ASSERT_EQ(l->root->NumChildren(), 2); // the lost instance builds nothing
    GroupNodeAni *gg = group(l->root->GetChild(0));
    ASSERT_TRUE(gg);
    EXPECT_EQ(gg->name, QStringLiteral("G"));
    ASSERT_EQ(gg->NumChildren(), 1);
    GroupNodeAni *cg = group(gg->GetChild(0));
    ASSERT_TRUE(cg);
    EXPECT_TRUE(cg->name.isEmpty());
    EXPECT_EQ(cg->GetTransform()->m[14], 3.0f);
    // The unknown sibling is skipped, the mesh after it is built.
    ASSERT_EQ(cg->NumChildren(), 1);
    EXPECT_EQ(visual(cg->GetChild(0))->name, QStringLiteral("7"));

    // An instance becomes a group with the instance's id and transform, holding a freshly built
    // copy of the symbol's node.
    GroupNodeAni *ig = group(l->root->GetChild(1));
    ASSERT_TRUE(ig);
    EXPECT_EQ(ig->name, QStringLiteral("I"));
    EXPECT_EQ(ig->GetTransform()->m[12], 1.0f);
    ASSERT_EQ(ig->NumChildren(), 1);
    EXPECT_EQ(visual(ig->GetChild(0))->name, QStringLiteral("7"));
    // A separate node from the one in the group.
    EXPECT_NE(ig->GetChild(0), cg->GetChild(0));
}

TEST(VeloTrandLoader, MissingOrDamagedMeshesSkipOnlyTheirNode)
{
    PackageWriter w;
    w.AddMesh("m", triangle());
    PackageWriter::MeshData bad = triangle();
    // Index 7 is out of range, as three positions allow 0 to 2. The loader has to reject the mesh
    // before anything reads a vertex with it.
    bad.faces = {0, 1, 7};
    w.AddMesh("bad", bad);
    w.AddScene("s", {w.AddNode(meshNode("1", "nope")), w.AddNode(meshNode("2", "bad")),
                     w.AddNode(meshNode("3", "m", "no-such-material"))});
    auto l = load(w);
    ASSERT_TRUE(l->root);
    ASSERT_EQ(l->root->NumChildren(), 1);
    EXPECT_EQ(visual(l->root->GetChild(0))->name, QStringLiteral("3"));
    // An unknown material still draws.
    EXPECT_EQ(prim(l->root->GetChild(0))->GetStateSet()->GetDiffuse().a, 255);
}

// Code that looks for animatable nodes can tell them by dynamic_cast: a plain visual node fails
// the cast, even though it is a scene node like the others.
TEST(VeloTrandLoader, AnimatableNodesAreOnlyTheLoadersOwn)
{
    CRefPtr<vgx::CVisualNode> plain = new vgx::CVisualNode();
    CRefPtr<vgx::CSceneNode> ani = new VisualNodeAni();
    EXPECT_FALSE(dynamic_cast<VisualNodeAni *>(plain.get()));
    EXPECT_TRUE(dynamic_cast<VisualNodeAni *>(ani.get()));
    EXPECT_TRUE(static_cast<VisualNodeAni *>(ani.get())->name.isEmpty());
    CRefPtr<GroupNodeAni> g = new GroupNodeAni();
    EXPECT_TRUE(g->name.isEmpty());
    EXPECT_TRUE(g->AddChild(ani.get()));
    EXPECT_EQ(ani->GetParent(), g.get());
}
