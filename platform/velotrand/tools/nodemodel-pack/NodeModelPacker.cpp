#include "NodeModelPacker.h"

#include "SoftwareThumbnail.h"

#include <velotrand/PackageWriter.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>

namespace velo_trand {

namespace {

// Row-vector form of assimp's column-vector matrix.
vgx::CMatrix4f rowForm(const aiMatrix4x4 &m)
{
    return vgx::CMatrix4f(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4,
                          m.d4);
}

vgx::CVec3f transformPoint(const vgx::CMatrix4f &m, const vgx::CVec3f &p)
{
    return {p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0),
            p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1),
            p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2)};
}

struct Element {
    int64_t id = 0;
    QString name;
};

// "12", "12-柱", "12_a", "12:a", "12.a" and "12 a" give the id 12 and the
// rest as the name; anything else has no id of its own.
bool splitName(const QString &nodeName, int64_t &id, QString &rest)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,18})(?:[-_:. ](.*))?$"));
    const QRegularExpressionMatch m = re.match(nodeName);
    if (!m.hasMatch()) return false;
    bool ok = false;
    id = m.captured(1).toLongLong(&ok);
    rest = m.captured(2);
    return ok;
}

struct Walker {
    const aiScene *scene;
    bool yUp;
    std::vector<std::pair<const aiNode *, vgx::CMatrix4f>> meshNodes;

    void walk(const aiNode *n, const vgx::CMatrix4f &parent)
    {
        const vgx::CMatrix4f world = rowForm(n->mTransformation) * parent;
        if (n->mNumMeshes > 0) meshNodes.emplace_back(n, world);
        for (unsigned i = 0; i < n->mNumChildren; ++i) walk(n->mChildren[i], world);
    }
};


// Largest texture file taken into a package.
constexpr qint64 kMaxTextureBytes = qint64(256) << 20;

// A texture is taken only from the model file's own folder (or below it),
// as a regular file of a bounded size: a model names any path it likes.
bool insideModelFolder(const QFileInfo &texture, const QFileInfo &model)
{
    const QString folder = QFileInfo(model.absolutePath()).canonicalFilePath();
    const QString file = texture.canonicalFilePath();
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'))
        && QFileInfo(file).isFile() && QFileInfo(file).size() <= kMaxTextureBytes;
}

} // namespace

NodeModelPacker::Result NodeModelPacker::Pack(const QString &modelFile, const QString &packageDir,
                                              const Options &options)
{
    Result result;
    const QFileInfo info(modelFile);
    if (!info.isFile()) {
        result.error = QStringLiteral("%1: no such file").arg(modelFile);
        return result;
    }
    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const aiScene *scene = importer.ReadFile(
        QFile::encodeName(info.absoluteFilePath()).toStdString(),
        aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_GenNormals | aiProcess_JoinIdenticalVertices |
            aiProcess_ValidateDataStructure);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        result.error = QStringLiteral("%1: cannot be read as a model (%2)")
                           .arg(modelFile, QString::fromUtf8(importer.GetErrorString()));
        return result;
    }

    PackageWriter writer;
    // Materials.
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        const aiMaterial *m = scene->mMaterials[i];
        PackageWriter::MaterialSpec spec;
        aiColor4D c(0.8f, 0.8f, 0.8f, 1.0f);
        aiGetMaterialColor(m, AI_MATKEY_COLOR_DIFFUSE, &c);
        auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        spec.color = (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
        float opacity = 1.0f;
        if (aiGetMaterialFloat(m, AI_MATKEY_OPACITY, &opacity) == AI_SUCCESS)
            spec.opacity = std::clamp(opacity, 0.0f, 1.0f);
        aiString tex;
        if (m->GetTexture(aiTextureType_DIFFUSE, 0, &tex) == AI_SUCCESS && tex.length > 0 && tex.data[0] != '*') {
            QString path = QString::fromUtf8(tex.C_Str());
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QFileInfo texInfo(QDir::isAbsolutePath(path) ? path : info.absolutePath() + QLatin1Char('/') + path);
            QFile f(texInfo.absoluteFilePath());
            const QString bare = texInfo.fileName();
            if (!bare.isEmpty() && bare != QLatin1String("..") && insideModelFolder(texInfo, info)
                && f.open(QIODevice::ReadOnly)) {
                writer.AddTexture(bare, f.readAll());
                spec.diffuseMap = bare.toStdString();
            }
        }
        writer.AddMaterial("mat" + std::to_string(i), spec);
    }

    // Meshes, shared by every node that names them.
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh *m = scene->mMeshes[i];
        PackageWriter::MeshSpec spec;
        spec.positions.reserve(m->mNumVertices);
        for (unsigned v = 0; v < m->mNumVertices; ++v)
            spec.positions.emplace_back(m->mVertices[v].x, m->mVertices[v].y, m->mVertices[v].z);
        if (m->mNormals)
            for (unsigned v = 0; v < m->mNumVertices; ++v)
                spec.normals.emplace_back(m->mNormals[v].x, m->mNormals[v].y, m->mNormals[v].z);
        if (m->mTextureCoords[0])
            for (unsigned v = 0; v < m->mNumVertices; ++v)
                spec.texCoords.emplace_back(m->mTextureCoords[0][v].x, m->mTextureCoords[0][v].y);
        spec.faces.reserve(size_t(m->mNumFaces) * 3);
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            if (m->mFaces[f].mNumIndices != 3) continue;
            for (int k = 0; k < 3; ++k) spec.faces.push_back(m->mFaces[f].mIndices[k]);
        }
        writer.AddMesh("m" + std::to_string(i), std::move(spec));
    }

    Walker walker{scene, options.yUp, {}};
    vgx::CMatrix4f base;
    if (options.yUp) base = vgx::CMatrix4f::Rotation(float(M_PI / 2), vgx::CVec3f(1, 0, 0));
    walker.walk(scene->mRootNode, base);
    if (walker.meshNodes.empty()) {
        result.error = QStringLiteral("%1: the model holds no triangles").arg(modelFile);
        return result;
    }

    // Element ids: explicit ones first, then the others numbered after them.
    std::map<QString, Element> byName;
    int64_t highest = 0;
    for (const auto &[node, world] : walker.meshNodes) {
        const QString name = QString::fromUtf8(node->mName.C_Str());
        int64_t id = 0;
        QString rest;
        if (splitName(name, id, rest)) {
            byName[name] = Element{id, rest};
            highest = std::max(highest, id);
        }
    }
    for (const auto &[node, world] : walker.meshNodes) {
        const QString name = QString::fromUtf8(node->mName.C_Str());
        if (!byName.count(name)) byName[name] = Element{++highest, name};
    }
    std::map<int64_t, QString> elements;
    for (const auto &[name, e] : byName) elements.emplace(e.id, e.name);
    for (const auto &[id, name] : elements) writer.AddElement(id, name);

    SoftwareThumbnail thumb;
    std::vector<int> top;
    for (const auto &[node, world] : walker.meshNodes) {
        const Element &e = byName[QString::fromUtf8(node->mName.C_Str())];
        for (unsigned k = 0; k < node->mNumMeshes; ++k) {
            const unsigned meshIndex = node->mMeshes[k];
            const aiMesh *m = scene->mMeshes[meshIndex];
            PackageWriter::NodeSpec spec;
            spec.type = "MeshNode";
            spec.userId = std::to_string(e.id);
            spec.transform = world;
            spec.meshId = "m" + std::to_string(meshIndex);
            spec.materialId = "mat" + std::to_string(m->mMaterialIndex);
            for (unsigned v = 0; v < m->mNumVertices; ++v)
                spec.box.AddPoint(vgx::CVec3f(m->mVertices[v].x, m->mVertices[v].y, m->mVertices[v].z));
            top.push_back(writer.AddNode(std::move(spec)));
            ++result.meshNodes;

            QColor color(0xCC, 0xCC, 0xCC);
            aiColor4D c;
            if (aiGetMaterialColor(scene->mMaterials[m->mMaterialIndex], AI_MATKEY_COLOR_DIFFUSE, &c) == AI_SUCCESS)
                color = QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                         std::clamp(c.b, 0.0f, 1.0f));
            for (unsigned f = 0; f < m->mNumFaces; ++f) {
                const aiFace &face = m->mFaces[f];
                if (face.mNumIndices != 3) continue;
                ++result.triangles;
                if (!options.thumbnail) continue;
                vgx::CVec3f p[3];
                for (int j = 0; j < 3; ++j) {
                    const aiVector3D &v = m->mVertices[face.mIndices[j]];
                    p[j] = transformPoint(world, vgx::CVec3f(v.x, v.y, v.z));
                }
                thumb.AddTriangle(p[0], p[1], p[2], color);
            }
        }
    }
    writer.AddScene("s1", top);
    if (options.thumbnail) writer.SetThumbnail(thumb.Render(96));

    if (!writer.Write(packageDir, &result.error)) return result;
    result.elements = int(elements.size());
    result.ok = true;
    return result;
}

} // namespace velo_trand
