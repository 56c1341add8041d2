#include "NodeModelPacker.h"

#include "SoftwareThumbnail.h"

#include <velotrand/PackageWriter.h>

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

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

// +Y of the file becomes +Z of the scene, +Z becomes -Y.
const vgx::CMatrix4f kYUpToZUp(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
// +X of the file becomes +Z.
const vgx::CMatrix4f kXUpToZUp(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1);
// Upside down: a half turn about X.
const vgx::CMatrix4f kFlipZ(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);

// The turn that makes the scene as the reader hands it stand Z-up.
vgx::CMatrix4f uprightFrame(const aiScene *scene, const QString &suffix, bool yUpOption)
{
    // glTF is Y-up by definition; the reader turns Collada (whatever its
    // up_axis), 3DS and IFC into Y-up on their root.
    static const std::set<QString> yUpFormats = {QStringLiteral("gltf"), QStringLiteral("glb"),
                                                  QStringLiteral("dae"),  QStringLiteral("zae"),
                                                  QStringLiteral("3ds"),  QStringLiteral("ifc"),
                                                  QStringLiteral("ifczip")};
    if (yUpFormats.count(suffix)) return kYUpToZUp;
    if (suffix == QLatin1String("fbx")) {
        // FBX keeps its own axes and names the up axis in its settings.
        int32_t axis = 1, sign = 1;
        if (scene->mMetaData) {
            scene->mMetaData->Get("UpAxis", axis);
            scene->mMetaData->Get("UpAxisSign", sign);
        }
        vgx::CMatrix4f m = axis == 2 ? vgx::CMatrix4f() : axis == 0 ? kXUpToZUp : kYUpToZUp;
        return sign < 0 ? m * kFlipZ : m;
    }
    // OBJ, STL, PLY and the rest declare nothing: buildings are Z-up.
    return yUpOption ? kYUpToZUp : vgx::CMatrix4f();
}

// A node name that tells a user nothing: none, only the kind of item the
// IFC reader names its inner nodes by ("IfcMappedItem"), or the glTF
// reader's stand-in for a node without a name ("nodes[3]").
bool saysNothing(const QString &name)
{
    static const QRegularExpression kind(QStringLiteral("^(Ifc[A-Za-z]*|nodes\\[\\d+\\])$"));
    const QString t = name.trimmed();
    return t.isEmpty() || kind.match(t).hasMatch();
}

// Metres per length unit of the scene as the reader hands it, for the
// formats that declare their unit; 0 for those that declare none (OBJ, STL,
// PLY ...).
double declaredMetresPerUnit(const aiScene *scene, const QString &suffix)
{
    if (suffix == QLatin1String("fbx")) {
        // UnitScaleFactor: centimetres per unit (1 when the file says
        // nothing, as FBX counts in centimetres).
        double centimetres = 1.0;
        float single = 0.0f;
        if (scene->mMetaData) {
            if (!scene->mMetaData->Get("UnitScaleFactor", centimetres) &&
                scene->mMetaData->Get("UnitScaleFactor", single))
                centimetres = single;
        }
        return std::isfinite(centimetres) && centimetres > 0 ? centimetres / 100.0 : 0.01;
    }
    // glTF is in metres by definition; the reader scales Collada by its
    // <unit> and IFC by its length unit into metres.
    static const std::set<QString> metres = {QStringLiteral("gltf"), QStringLiteral("glb"), QStringLiteral("dae"),
                                              QStringLiteral("zae"),  QStringLiteral("ifc"), QStringLiteral("ifczip")};
    return metres.count(suffix) ? 1.0 : 0.0;
}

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

// The OBJ reader keeps an "o" name only up to its first space, merges
// objects whose names agree that far, and looks every "o" name up among all
// objects before it (quadratic in their number). So the reader gets a copy
// in which every object and group line is a group line named by its place
// ("g q<index>", each one a new object without a search), and the whole
// names are put back on the nodes.
struct ObjNames {
    std::vector<QString> whole;  // of the "o" and "g" lines, in file order
    QByteArray renamed;          // the copy for the reader; empty without such lines
};

ObjNames scanObj(const QString &path)
{
    ObjNames names;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return names;
    const qint64 size = f.size();
    const uchar *data = size > 0 ? f.map(0, size) : nullptr;
    if (!data) return names;
    const char *begin = reinterpret_cast<const char *>(data), *end = begin + size;
    std::vector<std::pair<size_t, size_t>> lines;  // offset and length of each naming line
    for (const char *p = begin; p < end;) {
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol) eol = end;
        if (eol - p > 2 && (p[0] == 'o' || p[0] == 'g') && (p[1] == ' ' || p[1] == '\t')) {
            names.whole.push_back(QString::fromUtf8(p + 2, int(eol - p - 2)).trimmed());
            lines.emplace_back(size_t(p - begin), size_t(eol - p));
        }
        p = eol + 1;
    }
    if (lines.empty()) return names;
    names.renamed.reserve(int(size + qint64(lines.size()) * 8));
    size_t from = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        names.renamed.append(begin + from, int(lines[i].first - from));
        names.renamed += "g q" + QByteArray::number(qulonglong(i));
        from = lines[i].first + lines[i].second;
    }
    names.renamed.append(begin + from, int(size_t(size) - from));
    return names;
}

// Hands the reader the renamed copy in place of the file itself.
class RenamedObjIO : public Assimp::DefaultIOSystem {
public:
    RenamedObjIO(std::string path, const QByteArray &bytes) : m_path(std::move(path)), m_bytes(bytes) {}
    Assimp::IOStream *Open(const char *file, const char *mode) override
    {
        if (m_path == file)
            return new Assimp::MemoryIOStream(reinterpret_cast<const uint8_t *>(m_bytes.constData()),
                                              size_t(m_bytes.size()), false);
        return DefaultIOSystem::Open(file, mode);
    }

private:
    std::string m_path;
    const QByteArray &m_bytes;
};

void restoreObjNames(const aiNode *n, const std::vector<QString> &whole,
                     std::unordered_map<const aiNode *, QString> &names)
{
    const char *name = n->mName.C_Str();
    if (name[0] == 'q' && name[1]) {
        char *rest = nullptr;
        const unsigned long long i = std::strtoull(name + 1, &rest, 10);
        if (rest && !*rest && i < whole.size()) names[n] = whole[size_t(i)];
    }
    for (unsigned i = 0; i < n->mNumChildren; ++i) restoreObjNames(n->mChildren[i], whole, names);
}

struct MeshNodeRef {
    const aiNode *node;
    vgx::CMatrix4f world;
};

void collectMeshNodes(const aiNode *n, const vgx::CMatrix4f &parent, std::vector<MeshNodeRef> &out)
{
    const vgx::CMatrix4f world = rowForm(n->mTransformation) * parent;
    if (n->mNumMeshes > 0) out.push_back({n, world});
    for (unsigned i = 0; i < n->mNumChildren; ++i) collectMeshNodes(n->mChildren[i], world, out);
}

bool finite(const aiVector3D &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const vgx::CMatrix4f &m)
{
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

class ReadProgress : public Assimp::ProgressHandler {
public:
    explicit ReadProgress(const std::function<void(int)> &report) : m_report(report) {}
    bool Update(float percentage) override
    {
        // The reader's share is the first 80 percent.
        const int p = std::clamp(int(percentage * 80.0f), 0, 80);
        if (p != m_last && m_report) m_report(p);
        m_last = p;
        return true;
    }

private:
    const std::function<void(int)> &m_report;
    int m_last = -1;
};

// The bytes of a texture the model file holds itself, and the file name it
// had (or "embedded-<index>.<kind>" when it had none).
bool embeddedImage(const aiTexture *t, int index, QString &name, QByteArray &bytes)
{
    QString own = QString::fromUtf8(t->mFilename.C_Str());
    own.replace(QLatin1Char('\\'), QLatin1Char('/'));
    own = QFileInfo(own).fileName();
    if (own == QLatin1String("..") || own.startsWith(QLatin1Char('*'))) own.clear();
    if (t->mHeight == 0) {
        // Compressed: mWidth bytes of an image file.
        if (!t->pcData || t->mWidth == 0) return false;
        bytes = QByteArray(reinterpret_cast<const char *>(t->pcData), int(t->mWidth));
        QString hint = QString::fromLatin1(t->achFormatHint).toLower();
        hint.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
        if (hint.isEmpty()) hint = QStringLiteral("png");
        name = !own.isEmpty() && !QFileInfo(own).suffix().isEmpty() ? own
                                                                     : QStringLiteral("embedded-%1.%2").arg(index).arg(hint);
        return true;
    }
    // Raw texels (BGRA bytes).
    QImage image(int(t->mWidth), int(t->mHeight), QImage::Format_ARGB32);
    if (image.isNull()) return false;
    for (unsigned y = 0; y < t->mHeight; ++y)
        for (unsigned x = 0; x < t->mWidth; ++x) {
            const aiTexel &c = t->pcData[y * t->mWidth + x];
            image.setPixel(int(x), int(y), qRgba(c.r, c.g, c.b, c.a));
        }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return false;
    name = QStringLiteral("embedded-%1.png").arg(index);
    return true;
}

const QString kNoSurfaces = QStringLiteral("模型文件 %1 中没有可显示的面（只有点、线或空的网格）。请在建模软件中把模型导出为"
                                           "网格或实体后再上传。");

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

// The file a model names as its texture, in the model's folder: the path as
// written (relative to the model), then its file name alone in the model's
// folder, each matched without regard to letter case, as models made on
// Windows name their files. Empty when neither is there.
QString findTexture(const QString &written, const QFileInfo &model)
{
    QString path = written;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QDir folder(model.absolutePath());
    const bool rooted = path.startsWith(QLatin1Char('/')) || (path.size() > 1 && path.at(1) == QLatin1Char(':'));
    // Follows the segments from the folder; a segment missing as written is
    // looked for among the folder's entries in any letter case.
    auto follow = [&folder](const QStringList &segments) -> QString {
        QString at = folder.absolutePath();
        for (const QString &segment : segments) {
            if (segment.isEmpty() || segment == QLatin1String(".")) continue;
            if (segment == QLatin1String("..")) return {};
            const QDir dir(at);
            if (dir.exists(segment)) {
                at = dir.filePath(segment);
                continue;
            }
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            const auto it = std::find_if(entries.begin(), entries.end(), [&segment](const QString &e) {
                return e.compare(segment, Qt::CaseInsensitive) == 0;
            });
            if (it == entries.end()) return {};
            at = dir.filePath(*it);
        }
        return at;
    };
    QStringList candidates;
    if (rooted)
        candidates << path;
    else
        candidates << follow(path.split(QLatin1Char('/')));
    candidates << follow({path.section(QLatin1Char('/'), -1)});
    for (const QString &c : candidates)
        if (!c.isEmpty() && insideModelFolder(QFileInfo(c), model)) return QFileInfo(c).absoluteFilePath();
    return {};
}

// A DirectDraw Surface texture (no Qt reader takes them) as PNG bytes,
// turned by ImageMagick's convert from a copy under a name of our own, so
// that nothing in the model's file name reaches the program but a file.
// Empty when it cannot be turned.
QByteArray ddsAsPng(const QString &file)
{
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in.dds")), out = work.filePath(QStringLiteral("out.png"));
    if (!work.isValid() || !QFile::copy(file, in)) return {};
    QProcess convert;
    convert.start(QStringLiteral("convert"), {QStringLiteral("dds:") + in, QStringLiteral("png:") + out});
    if (!convert.waitForFinished(60000)) {
        convert.kill();
        convert.waitForFinished();
        return {};
    }
    QFile png(out);
    if (convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0 || !png.open(QIODevice::ReadOnly))
        return {};
    return png.readAll();
}

// Volume and surface of an element's triangles in world space. The
// volume counts only when the triangles close: welded by position, every
// edge a to b has its edge b to a (closed shells, one orientation).
class ElementSolid {
public:
    void add(const vgx::CVec3f &a, const vgx::CVec3f &b, const vgx::CVec3f &c)
    {
        const uint32_t ia = vertex(a), ib = vertex(b), ic = vertex(c);
        edge(ia, ib);
        edge(ib, ic);
        edge(ic, ia);
        const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z, cx = c.x, cy = c.y, cz = c.z;
        // signed volume of the tetrahedron with the origin
        m_volume += (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6.0;
        const double ux = bx - ax, uy = by - ay, uz = bz - az, vx = cx - ax, vy = cy - ay, vz = cz - az;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        m_area += std::sqrt(nx * nx + ny * ny + nz * nz) / 2.0;
    }
    bool closed() const
    {
        if (m_edges.empty()) return false;
        for (const auto &[e, n] : m_edges) {
            const auto back = m_edges.find((e << 32) | (e >> 32));
            if (back == m_edges.end() || back->second != n) return false;
        }
        return true;
    }
    double volume() const { return std::abs(m_volume); }
    double area() const { return m_area; }

private:
    uint32_t vertex(const vgx::CVec3f &p)
    {
        uint32_t bits[3];
        std::memcpy(bits, &p.x, 4);
        std::memcpy(bits + 1, &p.y, 4);
        std::memcpy(bits + 2, &p.z, 4);
        const std::array<uint32_t, 3> key{bits[0], bits[1], bits[2]};
        return m_vertices.emplace(key, uint32_t(m_vertices.size())).first->second;
    }
    void edge(uint32_t a, uint32_t b) { ++m_edges[(uint64_t(a) << 32) | b]; }

    struct KeyHash {
        size_t operator()(const std::array<uint32_t, 3> &k) const
        {
            return (size_t(k[0]) * 73856093u) ^ (size_t(k[1]) * 19349663u) ^ (size_t(k[2]) * 83492791u);
        }
    };
    std::unordered_map<std::array<uint32_t, 3>, uint32_t, KeyHash> m_vertices;
    std::unordered_map<uint64_t, int> m_edges;
    double m_volume = 0, m_area = 0;
};

} // namespace

NodeModelPacker::Result NodeModelPacker::Pack(const QString &modelFile, const QString &packageDir,
                                              const Options &options)
{
    Result result;
    const QFileInfo info(modelFile);
    if (!info.isFile()) {
        result.error = QStringLiteral("找不到模型文件 %1，请确认它还在原来的文件夹中。").arg(info.fileName());
        return result;
    }
    if (info.size() == 0) {
        result.error = QStringLiteral("模型文件 %1 是空的（0 字节），请在建模软件中重新导出后再上传。").arg(info.fileName());
        return result;
    }
    const QString suffix = info.suffix().toLower();
    auto report = [&options](int percent) {
        if (options.progress) options.progress(percent);
    };
    report(0);

    const std::string path = QFile::encodeName(info.absoluteFilePath()).toStdString();
    Assimp::Importer importer;
    ObjNames objNames;
    if (suffix == QLatin1String("obj")) {
        objNames = scanObj(info.absoluteFilePath());
        if (!objNames.renamed.isEmpty()) importer.SetIOHandler(new RenamedObjIO(path, objNames.renamed));
    }
    importer.SetProgressHandler(new ReadProgress(options.progress)); // owned by the importer
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Zero-area triangles go, as in the model loader.
    importer.SetPropertyBool(AI_CONFIG_PP_FD_REMOVE, true);
    const aiScene *scene = importer.ReadFile(
        path, aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_GenNormals | aiProcess_JoinIdenticalVertices |
            aiProcess_FindDegenerates | aiProcess_ValidateDataStructure);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        // The reader's own words are for developers: the user is told what
        // is wrong with the file and what to do, in the dialog's language.
        const QString reason = QString::fromUtf8(importer.GetErrorString());
        // How the reader says that it found nothing to draw.
        static const QRegularExpression nothingToShow(
            QStringLiteral("no meshes|no faces|no vertices|too small|empty"), QRegularExpression::CaseInsensitiveOption);
        if (!importer.IsExtensionSupported(("." + suffix).toStdString()))
            result.error = QStringLiteral("无法识别模型文件 %1 的格式。请在建模软件中导出为 OBJ、FBX、glTF/GLB、DAE、3DS、"
                                          "STL、PLY 或 IFC 文件后再上传。")
                               .arg(info.fileName());
        else if (scene || nothingToShow.match(reason).hasMatch())
            result.error = kNoSurfaces.arg(info.fileName());
        else
            result.error = QStringLiteral("模型文件 %1 已损坏或内容不完整，无法读取。请在建模软件中重新导出后再上传。")
                               .arg(info.fileName());
        return result;
    }
    report(80);

    std::unordered_map<const aiNode *, QString> wholeNames;
    if (!objNames.renamed.isEmpty()) restoreObjNames(scene->mRootNode, objNames.whole, wholeNames);
    auto nodeName = [&wholeNames](const aiNode *n) {
        const auto it = wholeNames.find(n);
        return it != wholeNames.end() ? it->second : QString::fromUtf8(n->mName.C_Str());
    };

    // A declared unit turns into metres here; the others are taken in the
    // unit the caller names.
    const double declaredUnit = declaredMetresPerUnit(scene, suffix);
    vgx::CMatrix4f frame = uprightFrame(scene, suffix, options.yUp);
    if (declaredUnit > 0 && declaredUnit != 1.0) {
        const float f = float(declaredUnit);
        frame = frame * vgx::CMatrix4f::Scaling(vgx::CVec3f(f, f, f));
    }
    std::vector<MeshNodeRef> meshNodes;
    collectMeshNodes(scene->mRootNode, frame, meshNodes);

    // Nothing that is not a finite number may reach the package.
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh *m = scene->mMeshes[i];
        for (unsigned v = 0; v < m->mNumVertices; ++v)
            if (!finite(m->mVertices[v]) || (m->mNormals && !finite(m->mNormals[v])) ||
                (m->mTextureCoords[0] && !finite(m->mTextureCoords[0][v]))) {
                result.error = QStringLiteral("模型文件 %1 中网格“%2”的第 %3 个顶点的坐标不是有效数字（无穷大或 NaN），"
                                              "无法转化。请在建模软件中修复该网格后重新导出。")
                                   .arg(info.fileName(), QString::fromUtf8(m->mName.C_Str()))
                                   .arg(v + 1);
                return result;
            }
    }
    for (const MeshNodeRef &r : meshNodes)
        if (!finite(r.world)) {
            result.error = QStringLiteral("模型文件 %1 中“%2”的位置不是有效数字（无穷大或 NaN），无法转化。"
                                          "请在建模软件中修复它的位置后重新导出。")
                               .arg(info.fileName(), nodeName(r.node));
            return result;
        }

    PackageWriter writer;
    // Textures the file holds itself, each copied once under its own name.
    std::map<const aiTexture *, std::string> embedded;
    std::set<QString> textureNames;
    auto embeddedName = [&](const aiTexture *t) -> std::string {
        if (const auto it = embedded.find(t); it != embedded.end()) return it->second;
        int index = 0;
        while (index < int(scene->mNumTextures) && scene->mTextures[index] != t) ++index;
        QString name;
        QByteArray bytes;
        std::string id;
        if (embeddedImage(t, index, name, bytes)) {
            // A name another texture took gets one of its own.
            if (!textureNames.insert(name).second) {
                name = QStringLiteral("embedded-%1.%2").arg(index).arg(QFileInfo(name).suffix());
                textureNames.insert(name);
            }
            writer.AddTexture(name, bytes);
            id = name.toStdString();
        }
        return embedded[t] = id;
    };
    // Materials.
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        const aiMaterial *m = scene->mMaterials[i];
        PackageWriter::MaterialData spec;
        aiColor4D c(0.8f, 0.8f, 0.8f, 1.0f);
        aiGetMaterialColor(m, AI_MATKEY_COLOR_DIFFUSE, &c);
        auto byte = [](float v) { return uint32_t(std::clamp(std::isfinite(v) ? v : 0.8f, 0.0f, 1.0f) * 255.0f + 0.5f); };
        spec.color = (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
        float opacity = 1.0f;
        if (aiGetMaterialFloat(m, AI_MATKEY_OPACITY, &opacity) == AI_SUCCESS && std::isfinite(opacity))
            spec.opacity = std::clamp(opacity, 0.0f, 1.0f);
        aiString tex;
        if (m->GetTexture(aiTextureType_DIFFUSE, 0, &tex) == AI_SUCCESS && tex.length > 0) {
            if (const aiTexture *t = scene->GetEmbeddedTexture(tex.C_Str())) {
                spec.diffuseMap = embeddedName(t);
            } else if (tex.data[0] != '*') {
                const QString written = QString::fromUtf8(tex.C_Str());
                const QString found = findTexture(written, info);
                QFile f(found);
                QString bare = QFileInfo(found).fileName();
                const bool dds = QFileInfo(found).suffix().compare(QLatin1String("dds"), Qt::CaseInsensitive) == 0;
                if (dds) bare = QFileInfo(found).completeBaseName() + QStringLiteral(".png");
                QByteArray bytes;
                if (!found.isEmpty() && f.open(QIODevice::ReadOnly)) bytes = dds ? ddsAsPng(found) : f.readAll();
                if (!bytes.isEmpty()) {
                    if (textureNames.insert(bare).second) writer.AddTexture(bare, bytes);
                    spec.diffuseMap = bare.toStdString();
                } else {
                    QString name = written;
                    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
                    name = name.section(QLatin1Char('/'), -1);
                    if (!name.isEmpty() && !result.missingTextures.contains(name)) result.missingTextures << name;
                }
            }
        }
        writer.AddMaterial("mat" + std::to_string(i), spec);
    }

    // Meshes, shared by every node that names them.
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh *m = scene->mMeshes[i];
        PackageWriter::MeshData spec;
        spec.positions.reserve(m->mNumVertices);
        for (unsigned v = 0; v < m->mNumVertices; ++v)
            spec.positions.emplace_back(m->mVertices[v].x, m->mVertices[v].y, m->mVertices[v].z);
        if (m->mNormals)
            for (unsigned v = 0; v < m->mNumVertices; ++v)
                spec.normals.emplace_back(m->mNormals[v].x, m->mNormals[v].y, m->mNormals[v].z);
        // The reader gives v = 0 at the picture's bottom row, the scene's
        // textures hold the top row at v = 0.
        if (m->mTextureCoords[0])
            for (unsigned v = 0; v < m->mNumVertices; ++v)
                spec.texCoords.emplace_back(m->mTextureCoords[0][v].x, 1.0f - m->mTextureCoords[0][v].y);
        spec.faces.reserve(size_t(m->mNumFaces) * 3);
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            if (m->mFaces[f].mNumIndices != 3) continue;
            for (int k = 0; k < 3; ++k) spec.faces.push_back(m->mFaces[f].mIndices[k]);
        }
        writer.AddMesh("m" + std::to_string(i), std::move(spec));
    }
    report(85);

    // One element per node that shows triangles. A name's leading number is
    // the element id while no earlier node took it; every other node gets a
    // fresh id after the highest one and keeps its whole name.
    auto showsTriangles = [scene](const aiNode *n) {
        for (unsigned k = 0; k < n->mNumMeshes; ++k)
            if (scene->mMeshes[n->mMeshes[k]]->mNumFaces > 0) return true;
        return false;
    };
    std::vector<MeshNodeRef> visible;
    for (const MeshNodeRef &r : meshNodes)
        if (showsTriangles(r.node)) visible.push_back(r);
    if (visible.empty()) {
        result.error = kNoSurfaces.arg(info.fileName());
        return result;
    }
    std::vector<int64_t> ids(visible.size(), 0);
    std::vector<QString> names(visible.size());
    std::set<int64_t> taken;
    int64_t highest = 0;
    // A node whose name says nothing takes the name of its nearest ancestor
    // that has one (the model file's name when none has), numbered where
    // several take the same.
    std::vector<bool> borrowed(visible.size(), false);
    std::map<QString, int> borrowers;
    for (size_t i = 0; i < visible.size(); ++i) {
        const QString name = nodeName(visible[i].node);
        int64_t id = 0;
        QString rest;
        if (splitName(name, id, rest) && id > 0 && taken.insert(id).second) {
            ids[i] = id;
            names[i] = rest;
            highest = std::max(highest, id);
        } else {
            names[i] = name;
        }
        if (!saysNothing(names[i])) continue;
        names[i] = info.completeBaseName();
        for (const aiNode *up = visible[i].node->mParent; up && up->mParent; up = up->mParent)
            if (!saysNothing(nodeName(up))) {
                names[i] = nodeName(up);
                break;
            }
        borrowed[i] = true;
        ++borrowers[names[i]];
    }
    std::map<QString, int> numbered;
    for (size_t i = 0; i < visible.size(); ++i)
        if (borrowed[i] && borrowers[names[i]] > 1)
            names[i] = QStringLiteral("%1 (%2)").arg(names[i]).arg(++numbered[names[i]]);
    for (size_t i = 0; i < visible.size(); ++i)
        if (ids[i] == 0) ids[i] = ++highest;
    std::map<int64_t, QString> elements;
    for (size_t i = 0; i < visible.size(); ++i) elements.emplace(ids[i], names[i]);
    for (const auto &[id, name] : elements) writer.AddElement(id, name);

    SoftwareThumbnail thumb;
    std::vector<int> top;
    const double unit = declaredUnit > 0 ? 1.0 : options.metresPerUnit;
    for (size_t i = 0; i < visible.size(); ++i) {
        const aiNode *node = visible[i].node;
        const vgx::CMatrix4f &world = visible[i].world;
        // Each element's welding maps live only while its triangles are
        // counted.
        ElementSolid solid;
        for (unsigned k = 0; k < node->mNumMeshes; ++k) {
            const unsigned meshIndex = node->mMeshes[k];
            const aiMesh *m = scene->mMeshes[meshIndex];
            if (m->mNumFaces == 0) continue;
            PackageWriter::NodeSpec spec;
            spec.type = "MeshNode";
            spec.userId = std::to_string(ids[i]);
            spec.transform = world;
            spec.meshId = "m" + std::to_string(meshIndex);
            spec.materialId = "mat" + std::to_string(m->mMaterialIndex);
            for (unsigned v = 0; v < m->mNumVertices; ++v)
                spec.box.AddPoint(vgx::CVec3f(m->mVertices[v].x, m->mVertices[v].y, m->mVertices[v].z));
            top.push_back(writer.AddNode(std::move(spec)));
            ++result.meshNodes;

            QColor color(0xCC, 0xCC, 0xCC);
            aiColor4D c;
            if (aiGetMaterialColor(scene->mMaterials[m->mMaterialIndex], AI_MATKEY_COLOR_DIFFUSE, &c) == AI_SUCCESS &&
                std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b))
                color = QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                         std::clamp(c.b, 0.0f, 1.0f));
            for (unsigned f = 0; f < m->mNumFaces; ++f) {
                const aiFace &face = m->mFaces[f];
                if (face.mNumIndices != 3) continue;
                ++result.triangles;
                vgx::CVec3f p[3];
                for (int j = 0; j < 3; ++j) {
                    const aiVector3D &v = m->mVertices[face.mIndices[j]];
                    p[j] = transformPoint(world, vgx::CVec3f(v.x, v.y, v.z));
                }
                solid.add(p[0], p[1], p[2]);
                if (options.thumbnail) thumb.AddTriangle(p[0], p[1], p[2], color);
            }
        }
        // Closed elements get their volume and surface.
        if (solid.closed()) {
            writer.AddQuantity({ids[i], QStringLiteral("TJ"), QStringLiteral("体积"), QStringLiteral("m3"),
                                solid.volume() * unit * unit * unit, 1});
            writer.AddQuantity({ids[i], QStringLiteral("MJ"), QStringLiteral("面积"), QStringLiteral("m2"),
                                solid.area() * unit * unit, 2});
        }
    }
    writer.AddScene("s1", top);
    if (options.thumbnail) writer.SetThumbnail(thumb.Render(96));
    report(90);

    if (QString why; !writer.Write(packageDir, &why)) {
        result.error = QStringLiteral("模型文件 %1 已读取，但转化结果无法保存（%2）。请检查磁盘空间和项目文件夹的写入权限。")
                           .arg(info.fileName(), why);
        return result;
    }
    result.elements = int(elements.size());
    result.ok = true;
    report(100);
    return result;
}

} // namespace velo_trand
