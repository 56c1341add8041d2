/*
 * Unpacks a model package into a folder beside it and then checks it, builds a scene from it or
 * extracts a converted file. The scene path walks the geometry index row by row: each row's bytes
 * are read from the geometry file, parsed into a geometry, tessellated into arrays, repaired and
 * wrapped in a node with its material, name and placement. A row that cannot be used is skipped
 * and the rest still load. The index cursor owns the file handle that the reader works on, so the
 * reader is closed first.
 */
#include "QemtModelAnalyze.h"

#include "CQEMTMesh.h"
#include "CRenderGeo.h"
#include "GeoIndexCursor.h"
#include "GroupNodeAni.h"
#include "ImportMaterialManager.h"
#include "MappedFileReader.h"
#include "QemtGeometry.h"
#include "VisualNodeAni.h"

#include <IdHelpers.h>
#include <KRVCommon.h>
#include <QemtAnalyser.h>

#include <vgx/CMeshParameter.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CTextureHelper.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstring>

namespace {

// Largest geometry of one element read from a package.
constexpr int64_t kMaxElementBytes = int64_t(256) << 20;
const QString kTvr = QStringLiteral("TVR");

// Sets folder for the caller as well as returning the result. Null covers a missing holder or
// analyser, a path too short to yield a folder, and a folder that cannot be created.
std::unique_ptr<IQemtResult> unpackPackage(QemtModelAnalyze *holder, const QString &packagePath, QString &folder)
{
    if (!holder || !holder->analyser())
        return nullptr;
    folder = QemtModelAnalyze::packageFolder(packagePath);
    if (folder.isEmpty() || !forceDirectories(folder))
        return nullptr;
    return holder->analyser()->unpack(packagePath, folder);
}

// The leading unsigned decimal number of the text; 0 when none.
uint64_t leadingNumber(const QString &text)
{
    uint64_t n = 0;
    for (const QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            break;
        // "12_oak.png" gives 1, then 1 * 10 + 2 = 12, and stops at the underscore.
        n = n * 10 + uint64_t(c.unicode() - '0');
    }
    return n;
}

// Texture names come from the package: only their file-name component is
// joined to the folder.
uint64_t registerTexture(const QString &folder, const QString &texture)
{
    // Backslashes are turned first because QFileInfo does not split on them on every platform:
    // "maps\7.png" must give "7.png".
    const QString name = QFileInfo(QString(texture).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return 0;
    const uint64_t id = leadingNumber(name);
    ImportMaterialManager::instance().setTexturePath(id, QDir(folder).filePath(name));
    return id;
}

// Returns a new object without a reference of its own; the loader puts it straight into a CRefPtr.
// The texture path is registered here as a side effect, and textureId 0 stands for a row without a
// texture.
ImportMaterialInfo *materialOf(const vgx::CGeometry *geometry, const GeoRecord &row, const QString &folder)
{
    if (auto *render = dynamic_cast<const CRenderGeo *>(geometry)) {
        const CRenderState &s = render->renderState();
        auto *info = new ImportMaterialInfo;
        info->kind = 1;
        info->textureId = row.texture.isEmpty() ? 0 : registerTexture(folder, row.texture);
        // This flag reaches beyond the material: the loader uses it to choose between line and
        // triangle indices, and it selects the line colour as diffuse below.
        info->lines = s.primitiveType == 2;
        info->linePattern = s.linePattern;
        info->lineWidth = s.lineWidth;
        info->stippleFactor = s.stippleFactor;
        info->shininess = s.shininess;
        info->lineStyle = s.lineStyle;
        info->stateFlag = s.flags != 0;
        info->diffuse = info->lines ? s.lineColor : s.surfaceColor;
        info->ambient = s.ambient;
        info->specular = s.specular;
        info->emissive = s.emissive;
        return info;
    }
    // Rows without a material description are drawn in their own colour.
    auto *info = new ImportMaterialInfo;
    info->kind = 2;
    info->textureId = row.texture.isEmpty() ? 0 : registerTexture(folder, row.texture);
    info->diffuse = info->ambient = vgx::CColor::FromInteger(row.color);
    info->stateFlag = true;
    return info;
}

// Looks through one render geometry at most. A mesh inside a group does not count, so its
// coordinates are reformatted like those of library shapes.
bool keepsOwnTexCoords(const vgx::CGeometry *g)
{
    if (dynamic_cast<const CQEMTMesh *>(g))
        return true;
    auto *render = dynamic_cast<const CRenderGeo *>(g);
    return render && dynamic_cast<const CQEMTMesh *>(render->child());
}

// The scene library draws only consistent arrays: one normal and one
// texture coordinate per position, indices within the positions.
void makeConsistent(std::vector<vgx::CVec3f> &positions, std::vector<vgx::CVec3f> &normals,
                    std::vector<uint32_t> &indices, size_t per, std::vector<vgx::CVec2f> &texCoords)
{
    // resize works both ways: missing normals are filled with +Z and surplus ones are cut off.
    normals.resize(positions.size(), vgx::CVec3f(0, 0, 1));
    texCoords.resize(positions.size());
    const uint32_t n = uint32_t(positions.size());
    std::vector<uint32_t> kept;
    kept.reserve(indices.size());
    // Whole primitives are kept or dropped, since removing a single index would shift all that
    // follow. With 4 positions, triangle (0, 1, 4) goes entirely; with 7 indices in threes, the
    // seventh is left out.
    for (size_t i = 0; i + per <= indices.size(); i += per) {
        bool ok = true;
        for (size_t k = 0; k < per; ++k)
            ok = ok && indices[i + k] < n;
        if (ok)
            kept.insert(kept.end(), indices.begin() + long(i), indices.begin() + long(i + per));
    }
    indices.swap(kept);
}

// The root handed to a caller that takes the first reference.
GroupNodeAni *unreferenced(vgx::CRefPtr<GroupNodeAni> &root)
{
    // release gives up the pointer with its count untouched, then UnrefNoDelete takes that count
    // back without deleting. Afterwards the CRefPtr is empty and the node lives until its receiver
    // references and releases it.
    GroupNodeAni *out = root.release();
    out->UnrefNoDelete();
    return out;
}

} // namespace

QemtModelAnalyze *QemtModelAnalyze::instance()
{
    // Created on the first call and kept for the life of the process, so the pointer stays valid
    // during shutdown too.
    static QemtModelAnalyze *holder = new QemtModelAnalyze(createQemtAnalyser());
    return holder;
}

QemtModelAnalyze::QemtModelAnalyze(std::unique_ptr<IQemtAnalyser> analyser) : m_analyser(std::move(analyser)) {}

QemtModelAnalyze::~QemtModelAnalyze() = default;

QString QemtModelAnalyze::packageFolder(const QString &packagePath)
{
    // Cuts the last five characters whatever they are: "m/box.qemt" becomes "m/box". Five
    // characters or fewer give an empty string, which unpackPackage refuses.
    return packagePath.size() > 5 ? packagePath.left(packagePath.size() - 5) : QString();
}

bool QemtModelAnalyze::checkPackage(const QString &packagePath)
{
    QString folder;
    // The check is a real unpack, so it leaves the package's files in the folder.
    const std::unique_ptr<IQemtResult> result = unpackPackage(this, packagePath, folder);
    return result && result->properties().contains(kTvr, Qt::CaseSensitive);
}

GroupNodeAni *loadQemtScene(QemtModelAnalyze *holder, const QString &packagePath)
{
    QString folder;
    const std::unique_ptr<IQemtResult> result = unpackPackage(holder, packagePath, folder);
    if (!result)
        return nullptr;
    qint64 modelNumber = 0;
    // A package without a model number gives null, while one whose index cannot be opened gives an
    // empty root, so callers can tell the two apart.
    if (!result->modelNumber(modelNumber))
        return nullptr;
    vgx::CRefPtr<GroupNodeAni> root(new GroupNodeAni);
    const QString geoFile = findGeoFile(folder, modelNumber);
    // Names are hashed by element id so that each row finds its own without a search; for a
    // repeated id the last name wins.
    QHash<int64_t, QString> names;
    for (const auto &item : result->elementNames())
        names.insert(item.first, item.second);

    std::unique_ptr<GeoIndexCursor> cursor = openGeoIndex(folder, geoFile);
    if (!cursor)
        return unreferenced(root);
    MappedFileReader reader(cursor->handle(), true);
    QByteArray bytes;
    GeoRecord row;
    while (cursor->handle() >= 0 && cursor->nextRecord(row) == 0) {
        // Offsets and lengths come from the package: a range outside the
        // geometry file, or larger than any element, skips the row.
        if (row.offset < 0 || row.length <= 0 || row.length > kMaxElementBytes || uint64_t(row.offset) > reader.size() ||
            uint64_t(row.length) > reader.size() - uint64_t(row.offset))
            continue;
        // The range is known to lie inside the file here: with a size of 100 and an offset of 90,
        // a length of 20 exceeds the 10 left and the row was skipped. Comparing with the remainder
        // avoids a sum that could overflow.
        reader.seek(uint64_t(row.offset));
        // The buffer only grows and is reused between rows, so it may hold older bytes past this
        // row's end. Pass row.length on, never bytes.size(). The size cap keeps the cast to int in
        // range.
        if (bytes.size() < row.length)
            bytes.resize(int(row.length));
        if (reader.read(bytes.data(), size_t(row.length)) != size_t(row.length))
            continue;
        vgx::CRefPtr<vgx::CGeometry> geometry(vgx::CGeometry::CreateGeometry(bytes.constData(), row.length));
        if (!geometry)
            geometry = readOwnGeometryFromBuffer(bytes.constData(), row.length);
        if (!geometry)
            continue;

        // The CRefPtr frees the material if the row is dropped further down for having no
        // positions.
        vgx::CRefPtr<ImportMaterialInfo> info(materialOf(geometry.get(), row, folder));
        std::vector<vgx::CVec3f> positions, normals;
        std::vector<uint32_t> triangles, lines;
        std::vector<vgx::CVec2f> texCoords;
        const double maxAngle = 0.5235987755982989;
        if (!vgx::CMeshParameter(100, maxAngle, 3, false)
                 .GetMeshAndLines(geometry.get(), positions, normals, triangles, lines, 0.0, texCoords))
            meshAndLinesOf(geometry.get(), 100, maxAngle, positions, normals, triangles, &lines, 0.0, &texCoords);
        // This test decides whether tessellation worked, because meshAndLinesOf answers false even
        // after adding a mesh.
        if (positions.empty())
            continue;
        if (!keepsOwnTexCoords(geometry.get()))
            vgx::CTextureHelper::FormatTextureCoords(texCoords, {1000, 1000}, {0, 0}, {1, 0});
        const bool asLines = info->lines;
        // A line geometry may carry its segments as line indices only.
        std::vector<uint32_t> indices = asLines && triangles.empty() ? lines : triangles;
        // Must come before the arrays are moved into the renderable, and needs the same primitive
        // size as the type set there: 2 for lines, 3 for triangles.
        makeConsistent(positions, normals, indices, asLines ? 2 : 3, texCoords);

        vgx::CRefPtr<VisualNodeAni> node(new VisualNodeAni);
        // An id without a listed name leaves the node's name empty.
        node->name = names.value(row.id);
        if (row.hasPlacement) {
            vgx::CMatrix4f m;
            for (int i = 0; i < 16; ++i)
                m[i] = float(row.placement[i]);
            node->SetTransform(m);
        }
        auto *renderable = new vgx::CPrimitiveRenderable(7, 1, false);
        // From here on the arrays belong to the renderable and the local vectors must not be read
        // again.
        renderable->SetVertexArray(std::move(positions), true);
        renderable->SetNormalArray(std::move(normals));
        renderable->SetIndexArray(std::move(indices), true);
        renderable->SetPrimitiveType(asLines ? vgx::PRIM_LINES : vgx::PRIM_TRIANGLES);
        renderable->SetTextureArray(0, std::move(texCoords));
        ImportMaterialInfo *handed = info.get();
        handed->Ref(); // stateSetFor takes this reference over
        renderable->SetStateSet(ImportMaterialManager::instance().stateSetFor(handed));
        node->AddRenderable(renderable);
        root->AddChild(node.get());
    }
    // The reader uses the cursor's handle, so it has to let go before closeGeoIndex.
    reader.close();
    closeGeoIndex(cursor);
    return unreferenced(root);
}

QString convertQemtToQbp(QemtModelAnalyze *holder, const QString &packagePath)
{
    QString folder;
    const std::unique_ptr<IQemtResult> result = unpackPackage(holder, packagePath, folder);
    if (!result)
        return QString();
    const QStringList files = result->producedFiles();
    // When several files were produced, the last one listed is taken.
    const QString produced = files.isEmpty() ? QString() : files.last();
    if (produced.isEmpty())
        return QString();
    const QFileInfo package(packagePath);
    // The new id keeps repeated conversions apart: "box.qemt" becomes "box_<id>.qbp" in the
    // package's own directory.
    const QString target = package.dir().filePath(
        QStringLiteral("%1_%2.qbp").arg(package.completeBaseName()).arg(GlobalUtils::newId64()));
    return copyFile(produced, target, false) ? target : QString();
}

bool checkMeshFile(const QString &path)
{
    QFile f(path);
    // A file that holds nothing beyond the 12-byte header is refused, as is a missing one, whose
    // size is 0.
    if (f.size() <= 12 || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(12);
    if (head.size() != 12 || !head.startsWith("XMSBMESH"))
        return false;
    uint32_t version = 0;
    // The version follows the 8-byte tag and is read in the machine's byte order; memcpy avoids an
    // unaligned access. On a little-endian machine the bytes 02 00 00 00 pass.
    std::memcpy(&version, head.constData() + 8, 4);
    return version == 2;
}
