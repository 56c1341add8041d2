/*
 * Runs CModelLoader on 3DS and OBJ files written into a temporary folder and inspects the scene
 * tree that comes back. Small fixtures build the bytes of a file, and the helpers flatten the tree
 * into its visual nodes and read triangles and boxes from them. A load ends either in a group node
 * for the caller to hold or in null, with the reason in LastError and in a Qt warning that
 * WarningCatcher collects. The tests go through materials, textures and the folder they resolve
 * in, placement, and broken files that must not spoil the next load.
 */
#include "vgx/CModelLoader.h"

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CShaderProgram.h>
#include <vgx/CTextureManager.h>
#include <vgx/CVisualNode.h>

#include "Chunk3ds.h"
#include "TempDir.h"

#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using vgx::CModelLoader;

using namespace testsupport;

// --- OBJ fixtures -------------------------------------------------------------

QByteArray cubeObj(const char *object, const char *material, float offset, int firstVertex)
{
    // Writes a unit cube shifted by offset along x. OBJ numbers vertices from 1 through the whole
    // file, so firstVertex is one more than the count of vertices before it: 1 for a first cube, 9
    // for a second.
    QByteArray out = QByteArray("o ") + object + "\n";
    // The bits of i are the coordinates, with bit 0 for x, bit 1 for y and bit 2 for z. For
    // example, i = 6 gives (0, 1, 1) and becomes vertex 7 of the cube.
    for (int i = 0; i < 8; ++i)
        out += QByteArray("v %1 %2 %3\n")
                   .replace("%1", QByteArray::number((i & 1) + offset))
                   .replace("%2", QByteArray::number((i & 2) / 2))
                   .replace("%3", QByteArray::number((i & 4) / 4));
    out += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    out += QByteArray("usemtl ") + material + "\n";
    // Corners count from 1 within the cube and run counter-clockwise seen from outside: 1, 3, 4, 2
    // is the face at z = 0, facing down.
    const int quads[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5},
                             {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
    // Each cube writes four texture coordinates for its eight vertices, so their numbering moves
    // on half as fast: firstVertex 9 gives (9 - 1) / 2 + 1 = 5.
    const int tfirst = (firstVertex - 1) / 2 + 1;
    for (const auto &q : quads) {
        out += "f";
        // In a second cube, corner 3 at k = 2 comes out as 11/7.
        for (int k = 0; k < 4; ++k)
            out += " " + QByteArray::number(q[k] + firstVertex - 1) + "/"
                   + QByteArray::number(k + tfirst);
        out += "\n";
    }
    return out;
}

// --- scene helpers ------------------------------------------------------------

std::vector<vgx::CVisualNode *> visualNodes(vgx::CSceneNode *node)
{
    std::vector<vgx::CVisualNode *> out;
    // Goes down depth first, so children are listed in their order and before the node itself. A
    // null node passes both casts as null and adds nothing. The lambda is kept in a std::function
    // because it has to call itself.
    std::function<void(vgx::CSceneNode *)> walk = [&](vgx::CSceneNode *n) {
        if (auto *g = dynamic_cast<vgx::CGroupNode *>(n))
            for (int i = 0; i < g->NumChildren(); ++i)
                walk(g->GetChild(i));
        if (auto *v = dynamic_cast<vgx::CVisualNode *>(n))
            out.push_back(v);
    };
    walk(node);
    return out;
}

vgx::CPrimitiveRenderable *primitive(vgx::CVisualNode *v, int i = 0)
{
    // Null when the renderable is of another kind.
    return dynamic_cast<vgx::CPrimitiveRenderable *>(v->GetRenderable(i));
}

int triangleCount(vgx::CVisualNode *v)
{
    int n = 0;
    // Counts three indices as one triangle, so it needs renderables that are all indexed triangle
    // lists; the cast is not checked here.
    for (int i = 0; i < v->GetRenderableCount(); ++i)
        n += int(primitive(v, i)->GetIndexArray().size() / 3);
    return n;
}

void expectBox(const vgx::CBox3f &box, vgx::CVec3f lo, vgx::CVec3f hi)
{
    // An invalid box ends the helper at once, as its corners would say nothing. The calling test
    // goes on.
    ASSERT_TRUE(box.IsValid());
    EXPECT_NEAR(box.Min().x, lo.x, 1e-5);
    EXPECT_NEAR(box.Min().y, lo.y, 1e-5);
    EXPECT_NEAR(box.Min().z, lo.z, 1e-5);
    EXPECT_NEAR(box.Max().x, hi.x, 1e-5);
    EXPECT_NEAR(box.Max().y, hi.y, 1e-5);
    EXPECT_NEAR(box.Max().z, hi.z, 1e-5);
}

// Collects the loader's warnings.
struct WarningCatcher
{
    // Qt takes a plain function as its message handler, which cannot carry an object, so the list
    // is static. Each new catcher empties it, so two of them must not overlap.
    static QStringList &messages()
    {
        static QStringList m;
        return m;
    }
    WarningCatcher() : previous(qInstallMessageHandler(&WarningCatcher::handle))
    {
        messages().clear();
    }
    // Puts back the handler that was in place before, so that messages after the scope go their
    // usual way.
    ~WarningCatcher() { qInstallMessageHandler(previous); }
    // Messages of other types are dropped while a catcher lives; they do not reach the previous
    // handler.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg)
            messages() << text;
    }
    QtMessageHandler previous;
};

// --- tests --------------------------------------------------------------------

TEST(ModelLoader, ThreeDsObjectsBecomeVisualNodesWithTheirMaterials)
{
    testsupport::TempDir dir;
    const QString path = dir.write(
        "u/u.3ds", file3ds({material3ds("Red", QColor(255, 0, 0)),
                            material3ds("Green", QColor(0, 255, 0)),
                            box3ds("BoxA", "Red", 0, 0, 0, 1, 2, 3),
                            box3ds("BoxB", "Green", 5, 0, 0, 6, 1, 1)}));

    vgx::CRefPtr<vgx::CGroupNode> root(CModelLoader::LoadModel(
        CModelLoader::FORMAT_3DS, path.toStdWString(), false, false, true, 1.0f, nullptr, nullptr,
        false));
    ASSERT_TRUE(root) << CModelLoader::LastError().toStdString();
    // The one reference is that of the CRefPtr: the loader keeps none, so the model lives only as
    // long as its caller holds it.
    EXPECT_EQ(root->RefCount(), 1);
    // Without centring or turning, and at scale 1, there is nothing to place and the root stays
    // without a transform.
    EXPECT_EQ(root->GetTransform(), nullptr);

    const auto nodes = visualNodes(root.get());
    ASSERT_EQ(nodes.size(), 2u);
    // The colours are gathered first and then searched, so the test does not depend on the order
    // of the nodes.
    std::vector<vgx::CColor> colours;
    for (vgx::CVisualNode *v : nodes) {
        // Six faces of two triangles each.
        EXPECT_EQ(triangleCount(v), 12);
        vgx::CPrimitiveRenderable *r = primitive(v);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetPrimitiveType(), vgx::PRIM_TRIANGLES);
        EXPECT_EQ(r->GetNormalArray().size(), r->GetVertexArray().size());
        ASSERT_NE(r->GetStateSet(), nullptr);
        colours.push_back(r->GetStateSet()->GetDiffuse());
        ASSERT_NE(r->GetStateSet()->GetShaderProgram(), nullptr);
        EXPECT_EQ(r->GetStateSet()->GetShaderProgram()->GetName(), "GPUTwoSideLighting");
    }
    EXPECT_NE(std::find(colours.begin(), colours.end(), vgx::CColor(255, 0, 0, 255)), colours.end());
    EXPECT_NE(std::find(colours.begin(), colours.end(), vgx::CColor(0, 255, 0, 255)), colours.end());
    // BoxA spans (0, 0, 0) to (1, 2, 3) and BoxB (5, 0, 0) to (6, 1, 1); together they reach (6,
    // 2, 3).
    expectBox(root->GetBoundingBox(), {0, 0, 0}, {6, 2, 3});
}

TEST(ModelLoader, ObjObjectsWithMaterialLibraryAndTexture)
{
    testsupport::TempDir dir;
    QImage texture(8, 8, QImage::Format_RGB32);
    texture.fill(Qt::yellow);
    // Body is opaque and plain; Lens is half transparent and has a texture, so each material takes
    // its own branch in the loop below.
    dir.write("Template/Camera.mtl", "newmtl Body\nKd 0.2 0.4 0.6\nd 1\n"
                                     "newmtl Lens\nKd 1 1 1\nd 0.5\nmap_Kd wood.png\n");
    ASSERT_TRUE(texture.save(dir.file("Template/wood.png")));
    const QString path = dir.write(
        "Template/Camera.obj",
        "mtllib Camera.mtl\n" + cubeObj("Body", "Body", 0, 1) + cubeObj("Lens", "Lens", 3, 9));

    vgx::CRefPtr<vgx::CGroupNode> root(
        CModelLoader::LoadModel(CModelLoader::FORMAT_OBJ, path.toStdWString(), false, false, true,
                                1.0f, nullptr, nullptr, false));
    ASSERT_TRUE(root) << CModelLoader::LastError().toStdString();
    const auto nodes = visualNodes(root.get());
    ASSERT_EQ(nodes.size(), 2u);
    // The second cube starts at x = 3 and is one wide, hence 4.
    expectBox(root->GetBoundingBox(), {0, 0, 0}, {4, 1, 1});

    int textured = 0;
    for (vgx::CVisualNode *v : nodes) {
        EXPECT_EQ(triangleCount(v), 12);
        vgx::CPrimitiveRenderable *r = primitive(v);
        vgx::CStateSet *s = r->GetStateSet();
        ASSERT_NE(s, nullptr);
        // The nodes are told apart by their texture, not by their place in the list.
        if (s->GetTextureStateCount() == 0) {
            // Kd times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153, with d 1 as alpha 255.
            EXPECT_EQ(s->GetDiffuse(), vgx::CColor(51, 102, 153, 255));
            EXPECT_FALSE(s->IsTransparent());
            continue;
        }
        ++textured;
        EXPECT_EQ(s->GetShaderProgram()->GetName(), "GPUTwoSideLightingTextured");
        // The d of 0.5 gives 127.5, rounded up to 128.
        EXPECT_EQ(s->GetDiffuse().a, 128);
        EXPECT_TRUE(s->IsTransparent());
        EXPECT_FALSE(s->IsDepthWriteEnabled());
        const vgx::CTextureState *ts = s->GetTextureState(0);
        ASSERT_NE(ts, nullptr);
        EXPECT_EQ(ts->GetTextureName(), dir.file("Template/wood.png"));
        ASSERT_NE(ts->GetTexture(), nullptr);
        EXPECT_TRUE(ts->GetTexture()->IsValid());
        EXPECT_EQ(r->GetTextureArray(0).size(), r->GetVertexArray().size());
    }
    // Makes sure that the textured branch was taken, and by one node only; otherwise its checks
    // could be skipped unnoticed.
    EXPECT_EQ(textured, 1);
}

TEST(ModelLoader, MissingTextureIsReportedAndTheModelStillLoads)
{
    testsupport::TempDir dir;
    const QString path = dir.write(
        "u/u.3ds", file3ds({material3ds("T", Qt::white, "TEX\\brick.jpg"),
                            box3ds("B", "T", 0, 0, 0, 1, 1, 1)}));
    // Must stand before the load, or the warning would go to the usual handler and be missed.
    WarningCatcher catcher;
    vgx::CRefPtr<vgx::CGroupNode> root(CModelLoader::LoadModel(0, path.toStdWString()));
    ASSERT_TRUE(root);
    const auto nodes = visualNodes(root.get());
    ASSERT_EQ(nodes.size(), 1u);
    const vgx::CTextureState *ts = primitive(nodes[0])->GetStateSet()->GetTextureState(0);
    ASSERT_NE(ts, nullptr);
    // The backslash in the stored name is read as a folder separator, and the name is resolved
    // from the folder of the model.
    EXPECT_EQ(ts->GetTextureName(), dir.file("u/TEX/brick.jpg"));
    ASSERT_NE(ts->GetTexture(), nullptr);
    // The texture object exists but has no valid image, so code that uses it has to ask IsValid
    // and not just test for null.
    EXPECT_FALSE(ts->GetTexture()->IsValid());
    EXPECT_TRUE(WarningCatcher::messages().join('\n').contains("brick.jpg"));
}

TEST(ModelLoader, TextureNamesResolveInsideTheModelFolder)
{
    testsupport::TempDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    // real images outside the model's folder that a name could reach
    ASSERT_TRUE(image.save(dir.file("outside.png")));
    ASSERT_TRUE(image.save(dir.file("abs.png")));
    ASSERT_TRUE(QDir().mkpath(dir.file("m/sub")));
    ASSERT_TRUE(image.save(dir.file("m/sub/in.png")));
    const QString absolute = dir.file("abs.png");
    const struct {
        QString name;
        QString expected; // "" for no texture
        bool valid;
    } cases[] = {
        {"sub/in.png", dir.file("m/sub/in.png"), true},
        {"sub\\..\\sub\\in.png", dir.file("m/sub/in.png"), true},
        {"../outside.png", dir.file("m/outside.png"), false},
        {"sub/../../outside.png", dir.file("m/outside.png"), false},
        {absolute, dir.file("m/abs.png"), false},
        {"C:\\maps\\in.png", dir.file("m/in.png"), false},
        {"..", "", false},
        {"C:", "", false},
    };
    // A name that stays within the folder keeps its path, even with a step up and back. One that
    // leaves it, or starts from a root or drive, is cut to its last part: "../outside.png" becomes
    // m/outside.png, which does not exist, so the texture is invalid although the real image lies
    // one level up. Of ".." and "C:" no file name is left, so the material gets no texture at all.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Cases can end at the same path, as the first two do. Clearing the manager makes each
        // load read its image anew and not answer from the case before.
        vgx::CTextureManager::GetInstance().Clear();
        dir.write("m/m.mtl", "newmtl T\nKd 1 1 1\nmap_Kd " + c.name.toUtf8() + "\n");
        const QString path = dir.write("m/m.obj", "mtllib m.mtl\n" + cubeObj("B", "T", 0, 1));
        vgx::CRefPtr<vgx::CGroupNode> root(CModelLoader::LoadModel(CModelLoader::FORMAT_OBJ, path, false, false, true, 1.0f,
                                                                   nullptr, nullptr, false));
        ASSERT_TRUE(root) << CModelLoader::LastError().toStdString();
        const auto nodes = visualNodes(root.get());
        ASSERT_EQ(nodes.size(), 1u);
        const vgx::CStateSet *s = primitive(nodes[0])->GetStateSet();
        if (c.expected.isEmpty()) {
            EXPECT_EQ(s->GetTextureStateCount(), 0);
            continue;
        }
        ASSERT_EQ(s->GetTextureStateCount(), 1);
        const vgx::CTextureState *ts = s->GetTextureState(0);
        EXPECT_EQ(ts->GetTextureName(), c.expected);
        ASSERT_NE(ts->GetTexture(), nullptr);
        EXPECT_EQ(ts->GetTexture()->IsValid(), c.valid);
    }
}

TEST(ModelLoader, PlacementFlagsCentreTurnAndScale)
{
    testsupport::TempDir dir;
    const QString path = dir.write(
        "m.3ds", file3ds({material3ds("M", Qt::gray), box3ds("B", "M", 2, 2, 0, 4, 6, 2)}));
    // centre, Y-up to Z-up, scale 10: box (2..4, 2..6, 0..2) centred is
    // (-1..1, -2..2, -1..1), turned about +X gives y' = -z, z' = y.
    vgx::CRefPtr<vgx::CGroupNode> root(CModelLoader::LoadModel(
        CModelLoader::FORMAT_3DS, path.toStdWString(), true, true, true, 10.0f));
    ASSERT_TRUE(root);
    ASSERT_NE(root->GetTransform(), nullptr);
    // Scaling by 10 comes on top of the turn: x and y run from -10 to 10, and z, which took over
    // the long y side, from -20 to 20.
    expectBox(root->GetBoundingBox(), {-10, -10, -20}, {10, 10, 20});
}

TEST(ModelLoader, BackslashPathsAreAccepted)
{
    testsupport::TempDir dir;
    dir.write("max3d_file/u/u.3ds",
              file3ds({material3ds("M", Qt::gray), box3ds("B", "M", 0, 0, 0, 1, 1, 1)}));
    // Forward slashes from the temporary folder and backslashes are mixed in one path.
    const QString path = dir.path() + "\\max3d_file\\u\\u.3ds";
    vgx::CRefPtr<vgx::CGroupNode> root(CModelLoader::LoadModel(0, path.toStdWString()));
    EXPECT_TRUE(root);
}

// One kind of file the loader has to refuse. The format is a plain int, so that a value outside
// the known formats can be passed too, and name ends up in the name of the test.
struct BrokenCase
{
    const char *name;
    int format;
    const char *file;
    std::function<QByteArray()> content; // null: the file is not written
};

class ModelLoaderRefuses : public testing::TestWithParam<BrokenCase>
{
};

TEST_P(ModelLoaderRefuses, NullWithAWarningAndTheNextLoadStillWorks)
{
    const BrokenCase c = GetParam();
    testsupport::TempDir dir;
    // Without content only the path is made up, which gives the case of a file that does not
    // exist.
    const QString path = c.content ? dir.write(c.file, c.content()) : dir.file(c.file);
    {
        // The inner scope ends the catching before the good file is loaded, so the list holds only
        // warnings about the broken one.
        WarningCatcher catcher;
        vgx::CGroupNode *node = CModelLoader::LoadModel(c.format, path.toStdWString());
        EXPECT_EQ(node, nullptr);
        EXPECT_FALSE(CModelLoader::LastError().isEmpty());
        ASSERT_FALSE(WarningCatcher::messages().isEmpty());
        // The warning has to name the file, or nobody could tell which of several models was
        // skipped.
        EXPECT_TRUE(WarningCatcher::messages().join('\n').contains(QFileInfo(c.file).fileName()));
    }
    // A broken file is skipped; a good one loads after it.
    const QString good = dir.write(
        "good.3ds", file3ds({material3ds("M", Qt::gray), box3ds("B", "M", 0, 0, 0, 1, 1, 1)}));
    vgx::CRefPtr<vgx::CGroupNode> ok(CModelLoader::LoadModel(0, good.toStdWString()));
    EXPECT_TRUE(ok);
    // A successful load clears the error of the one before, so LastError speaks of the latest load
    // only.
    EXPECT_TRUE(CModelLoader::LastError().isEmpty());
}

QByteArray goodBox()
{
    // An intact file. It serves whole where just the format is wrong, and cut to 40 bytes as the
    // truncated one.
    return file3ds({material3ds("M", Qt::gray), box3ds("B", "M", 0, 0, 0, 1, 1, 1)});
}

// The last two cases use intact 3DS data, once read as OBJ and once with format 7, so the format
// alone causes the refusal. The OBJ with bad indices has two vertices and a face that asks for a
// seventh. GoogleTest builds test names from the name field, so it has to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    BrokenFiles, ModelLoaderRefuses,
    testing::Values(
        BrokenCase{"Missing", 0, "absent.3ds", nullptr},
        BrokenCase{"Empty3ds", 0, "empty.3ds", [] { return QByteArray(); }},
        BrokenCase{"Garbage3ds", 0, "noise.3ds", [] { return QByteArray(300, '\x5a'); }},
        BrokenCase{"Truncated3ds", 0, "cut.3ds", [] { return goodBox().left(40); }},
        BrokenCase{"NoMeshes3ds", 0, "bare.3ds",
                   [] { return file3ds({material3ds("M", Qt::gray)}); }},
        BrokenCase{"EmptyObj", 1, "Camera.obj", [] { return QByteArray("# nothing\n"); }},
        BrokenCase{"ObjWithBadIndices", 1, "bad.obj",
                   [] { return QByteArray("v 0 0 0\nv 1 0 0\nf 1 2 7\n"); }},
        BrokenCase{"FormatDisagreesWithName", 1, "box.3ds", goodBox},
        BrokenCase{"UnknownFormat", 7, "box.3ds", goodBox}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
