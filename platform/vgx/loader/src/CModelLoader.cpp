/*
 * Reads a .3ds or .obj file through assimp and rebuilds it as a tree of scene nodes, renderables
 * and state sets. LoadModel checks its arguments, imports the file, lets SceneBuilder walk the
 * node tree, then puts rotation, scale and centring on a root node of its own. The builder copies
 * geometry out of the imported scene and makes each material's state set when a mesh first asks
 * for it. Failures go through failLoad, which leaves the reason for LastError and gives null.
 */
#include "vgx/CModelLoader.h"

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CShaderProgram.h>
#include <vgx/CStateSet.h>
#include <vgx/CTextureManager.h>
#include <vgx/CVisualNode.h>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vgx {

namespace {

// One text per thread, so loads running in parallel don't overwrite each other's reason. It has to
// be read on the thread that did the load, before that thread starts another, which clears it.
thread_local QString t_lastError;

// Returns a null of LoadModel's own type so that a failing check can record, log and leave in one
// statement.
CGroupNode *failLoad(const QString &path, const QString &why)
{
    t_lastError = why;
    qWarning("Model loader: %s: %s", qUtf8Printable(QDir::toNativeSeparators(path)),
             qUtf8Printable(why));
    return nullptr;
}

// Clamps before scaling, since a value outside 0 to 1 would otherwise wrap in the cast. Halves
// round up: 0.5 gives 127.5 and so 128.
uint8_t toByte(float v)
{
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

CColor toColor(const aiColor4D &c, float opacity)
{
    return CColor(toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a * opacity));
}

// assimp matrices act on column vectors (translation in the last column);
// ours on row vectors, so the layout is the transpose.
CMatrix4f toMatrix(const aiMatrix4x4 &a)
{
    return CMatrix4f(a.a1, a.b1, a.c1, a.d1, a.a2, a.b2, a.c2, a.d2, a.a3, a.b3, a.c3, a.d3, a.a4,
                     a.b4, a.c4, a.d4);
}

// A texture name of a model file as a path inside the model's folder: a
// relative name that stays inside is kept; any other (absolute, a drive,
// leaving through "..") becomes its file name in the folder. "" when no
// usable name is left.
QString textureInsideFolder(const QString &folder, QString name)
{
    // Backslashes go first so that names written on Windows split into folders on every platform:
    // "C:\maps\wood.png" ends up as wood.png in the model's folder.
    name.replace('\\', '/');
    const QString root = QDir::cleanPath(folder);
    const bool rooted = name.startsWith('/') || (name.size() > 1 && name.at(1) == ':');
    if (!rooted) {
        const QString joined = QDir::cleanPath(root + '/' + name);
        // The slash in the comparison matters: without it "../carpet/a.png" would count as inside
        // a folder named "car".
        if (joined.startsWith(root + '/'))
            return joined;
    }
    const QString base = name.section('/', -1);
    // A colon is refused here because "C:wood.png" has no slash to cut at and would keep its
    // drive.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..") || base.contains(':'))
        return QString();
    return root + '/' + base;
}

// Converts one imported scene. It only borrows the aiScene, so the importer owning that must
// outlive the builder; the nodes it makes keep nothing that points into it.
class SceneBuilder {
public:
    SceneBuilder(const aiScene &scene, const QString &folder, bool textures)
        : m_scene(scene), m_folder(folder), m_textures(textures)
    {
        m_materials.resize(scene.mNumMaterials);
    }

    // Recurses depth first. A leaf becomes a visual node, or null without meshes; a node with
    // children becomes a group, even if all of them turn out empty, so a non-null result does not
    // prove there is anything to draw.
    CSceneNode *build(const aiNode &node)
    {
        const bool hasMeshes = node.mNumMeshes > 0;
        if (node.mNumChildren == 0) {
            if (!hasMeshes)
                return nullptr; // an empty dummy, camera or light node
            CVisualNode *visual = new CVisualNode;
            addMeshes(*visual, node);
            setTransform(*visual, node);
            return visual;
        }
        CGroupNode *group = new CGroupNode;
        if (hasMeshes) {
            // The node's own meshes sit in a child without a transform, because the group already
            // carries it for them and the children alike.
            CVisualNode *visual = new CVisualNode;
            addMeshes(*visual, node);
            group->AddChild(visual);
        }
        for (unsigned i = 0; i < node.mNumChildren; ++i)
            if (CSceneNode *child = build(*node.mChildren[i]))
                group->AddChild(child);
        setTransform(*group, node);
        return group;
    }

    int renderableCount() const { return m_renderables; }

private:
    static void setTransform(CSceneNode &target, const aiNode &node)
    {
        if (!node.mTransformation.IsIdentity())
            target.SetTransform(toMatrix(node.mTransformation));
    }

    void addMeshes(CVisualNode &visual, const aiNode &node)
    {
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            const unsigned index = node.mMeshes[i];
            if (index >= m_scene.mNumMeshes)
                continue;
            if (CPrimitiveRenderable *r = renderable(*m_scene.mMeshes[index])) {
                visual.AddRenderable(r);
                ++m_renderables;
            }
        }
    }

    // Copies one mesh into an indexed renderable. Each check that can give null comes before the
    // object is created, so nothing has to be freed on those paths.
    CPrimitiveRenderable *renderable(const aiMesh &mesh)
    {
        int type;
        unsigned corners;
        if (mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) {
            type = PRIM_TRIANGLES;
            corners = 3;
        } else if (mesh.mPrimitiveTypes & aiPrimitiveType_LINE) {
            type = PRIM_LINES;
            corners = 2;
        } else {
            return nullptr; // points only
        }
        if (mesh.mNumVertices == 0)
            return nullptr;

        std::vector<CVec3f> positions(mesh.mNumVertices);
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            positions[v] = CVec3f(mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z);
        std::vector<uint32_t> indices;
        indices.reserve(size_t(mesh.mNumFaces) * corners);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace &face = mesh.mFaces[f];
            if (face.mNumIndices != corners)
                continue; // another primitive kind sorted into its own mesh
            for (unsigned k = 0; k < corners; ++k)
                indices.push_back(face.mIndices[k]);
        }
        if (indices.empty())
            return nullptr;

        CPrimitiveRenderable *r = new CPrimitiveRenderable;
        r->SetPrimitiveType(type);
        r->SetVertexArray(std::move(positions));
        r->SetIndexArray(std::move(indices));
        // Normals and texture coordinates are sized by the vertex count because the one index
        // array addresses them together with the positions.
        if (mesh.mNormals) {
            std::vector<CVec3f> normals(mesh.mNumVertices);
            for (unsigned v = 0; v < mesh.mNumVertices; ++v)
                normals[v] = CVec3f(mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z);
            r->SetNormalArray(std::move(normals));
        }
        if (mesh.mTextureCoords[0]) {
            // The importer's v = 0 is the picture's bottom row; textures hold
            // the top row at v = 0.
            std::vector<CVec2f> uv(mesh.mNumVertices);
            for (unsigned v = 0; v < mesh.mNumVertices; ++v)
                uv[v] = CVec2f(mesh.mTextureCoords[0][v].x, 1.0f - mesh.mTextureCoords[0][v].y);
            r->SetTextureArray(0, std::move(uv));
        }
        if (mesh.mMaterialIndex < m_materials.size())
            r->SetStateSet(material(mesh.mMaterialIndex));
        return r;
    }

    // One state set per file material, shared by its meshes.
    CStateSet *material(unsigned index)
    {
        // A reference into the vector, so filling the slot below is what lets the next mesh with
        // this material find it. The vector must not be resized meanwhile.
        CRefPtr<CStateSet> &slot = m_materials[index];
        if (slot)
            return slot.get();
        const aiMaterial &m = *m_scene.mMaterials[index];
        CStateSet *s = new CStateSet;
        slot = s;

        // Get leaves its argument alone when the file lacks the key, so these starting values are
        // the defaults: opaque and light grey.
        float opacity = 1.0f;
        m.Get(AI_MATKEY_OPACITY, opacity);
        aiColor4D c(0.8f, 0.8f, 0.8f, 1.0f);
        m.Get(AI_MATKEY_COLOR_DIFFUSE, c);
        s->SetDiffuse(toColor(c, opacity));
        // Ambient falls back to the diffuse colour when it is missing or black, as black would
        // leave faces turned from the lamp without any light.
        aiColor4D ambient = c;
        if (m.Get(AI_MATKEY_COLOR_AMBIENT, ambient) == AI_SUCCESS && ambient.r + ambient.g + ambient.b > 0)
            s->SetAmbient(toColor(ambient, opacity));
        else
            s->SetAmbient(toColor(c, opacity));
        aiColor4D specular;
        if (m.Get(AI_MATKEY_COLOR_SPECULAR, specular) == AI_SUCCESS)
            s->SetSpecular(toColor(specular, 1.0f));
        float shininess = 0;
        // 0 to 128 is the range OpenGL accepts for a material's shininess.
        if (m.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS)
            s->SetShininess(std::clamp(shininess, 0.0f, 128.0f));
        s->SetLightingEnabled(true);

        int twoSided = 0;
        m.Get(AI_MATKEY_TWOSIDED, twoSided);
        s->SetFaceMode(twoSided ? FACE_BOTH : FACE_FRONT);
        s->SetLightModelTwoSided(twoSided != 0);
        // Depth writes are off so that a see-through surface doesn't hide what is drawn behind it
        // later. Only the material's opacity decides this: transparency in the texture alone gets
        // just the alpha test below.
        if (opacity < 1.0f) {
            s->SetSceneBlending(BLEND_ALPHA);
            s->SetDepthWriteEnabled(false);
        }

        aiString file;
        QString name;
        if (m_textures && m.GetTexture(aiTextureType_DIFFUSE, 0, &file) == AI_SUCCESS && file.length > 0
            && file.data[0] != '*') // '*' = embedded
            name = textureInsideFolder(m_folder, QString::fromUtf8(file.C_Str()));
        const bool textured = !name.isEmpty();
        if (textured) {
            CTextureState *ts = s->CreateTextureState(0);
            ts->SetTextureName(name);
            ts->SetTexture(CTextureManager::GetInstance().GetTexture(name, true));
            s->SetAlphaTestFunction(CMP_GREATER);
            s->SetAlphaTestReferenceValue(0.1f);
        }
        s->SetShaderProgram(CShaderProgramManager::GetInstance().GetOrCreate(
            textured ? QStringLiteral("GPUTwoSideLightingTextured") : QStringLiteral("GPUTwoSideLighting")));
        return s;
    }

    const aiScene &m_scene;
    QString m_folder;
    bool m_textures;
    std::vector<CRefPtr<CStateSet>> m_materials;
    int m_renderables = 0;
};

} // namespace

QString CModelLoader::LastError()
{
    return t_lastError;
}

CGroupNode *CModelLoader::LoadModel(int format, const std::wstring &path, bool centerModel,
                                    bool swapYZ, bool loadTextures, float scale,
                                    IObserver *observer, void *animationManager,
                                    bool loadAnimations)
{
    return LoadModel(format, QString::fromStdWString(path), centerModel, swapYZ, loadTextures,
                     scale, observer, animationManager, loadAnimations);
}

// The observer, animation manager and animation flag are accepted but ignored. On success the node
// comes back with no reference held.
CGroupNode *CModelLoader::LoadModel(int format, const QString &rawPath, bool centerModel,
                                    bool swapYZ, bool loadTextures, float scale, IObserver *,
                                    void *, bool)
{
    t_lastError.clear();
    QString path = rawPath;
    path.replace('\\', '/');
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (format == FORMAT_3DS) {
        if (suffix != QLatin1String("3ds"))
            return failLoad(path, QStringLiteral("not a .3ds file"));
    } else if (format == FORMAT_OBJ) {
        if (suffix != QLatin1String("obj"))
            return failLoad(path, QStringLiteral("not an .obj file"));
    } else {
        return failLoad(path, QStringLiteral("unknown model format %1").arg(format));
    }
    if (!info.isFile())
        return failLoad(path, QStringLiteral("file not found"));
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return failLoad(path, QStringLiteral("invalid scale"));

    // Owns the imported scene and frees it on return, so it has to be declared before the builder.
    Assimp::Importer importer;
    // Lines and points go to meshes of their own; degenerate faces are dropped.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT);
    importer.SetPropertyBool(AI_CONFIG_PP_FD_REMOVE, true);
    const aiScene *scene = importer.ReadFile(
        info.absoluteFilePath().toUtf8().constData(),
        aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals
            | aiProcess_SortByPType | aiProcess_FindDegenerates | aiProcess_FindInvalidData
            | aiProcess_ValidateDataStructure);
    if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode)
        return failLoad(path, QString::fromUtf8(importer.GetErrorString()));

    aiNode &top = *scene->mRootNode;
    if (format == FORMAT_3DS) {
        // The importer turns the Z-up file into Y-up on its root; undo that
        // so the model keeps its own axes.
        const aiMatrix4x4 backToZUp(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
        // Multiplied from the left so that it acts after the importer's own turn: (x, y, z)
        // becomes (x, -z, y), which takes up from Y back to Z.
        top.mTransformation = backToZUp * top.mTransformation;
    }
    SceneBuilder builder(*scene, info.absolutePath(), loadTextures);
    // Holding the tree by reference lets the early return below free it.
    CRefPtr<CGroupNode> root(new CGroupNode);
    if (CSceneNode *tree = builder.build(top))
        root->AddChild(tree);
    if (builder.renderableCount() == 0)
        return failLoad(path, QStringLiteral("no meshes"));

    // With row vectors the left factor acts first: rotation, then scale, then centring. The
    // quarter turn, unlike a plain exchange of Y and Z, does not mirror the model.
    CMatrix4f placement;
    if (swapYZ)
        placement = CMatrix4f::Rotation(float(M_PI / 2), CVec3f(1, 0, 0));
    if (scale != 1.0f)
        placement = placement * CMatrix4f::Scaling(CVec3f(scale, scale, scale));
    if (centerModel) {
        // Set before measuring so that the centre is that of the turned and scaled model. A box
        // from 10 to 30 along x has its centre at 20 and is moved by -20, to lie from -10 to 10.
        root->SetTransform(placement);
        const CBox3f box = root->GetAllBoundingBoxWithInvisible();
        if (box.IsValid())
            placement = placement * CMatrix4f::Translation(-box.Center());
    }
    if (placement.IsIdentity())
        root->ClearTransform();
    else
        root->SetTransform(placement);
    // New objects carry no reference: the caller takes the first one.
    CGroupNode *result = root.release();
    result->UnrefNoDelete();
    return result;
}

} // namespace vgx
