/*
 * Fills the element manager from two sources and loads placed-model geometry on demand.
 * loadEdoRecord() runs the base loading, then files the elements of the node-model stores, then an
 * element for each max3d_edo record not filed yet. Those last elements start without geometry:
 * loadMax3dGeometry() finds the scene node through the file id kept in chunkID and applies the
 * matrix of the record. Scene nodes, table handles and open stores are kept until the manager is
 * deleted.
 */
#include "MirelEdoManager.h"

#include "Matrix4Text.h"
#include "MirelProject.h"
#include "ZipFile.h"

#include <CommonServices.h>
#include <EdoPropertyAndQuantity.h>
#include <EdoStore.h>
#include <Global.h>
#include <KRVCommon.h>
#include <XSqlDatabase.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <vgx/CModelLoader.h>

#include <algorithm>

namespace {

// The destructor resets this, so it stays right however the manager is deleted.
MirelEdoManager *s_manager = nullptr;

} // namespace

EdoManager *MirelEdoManager::instance()
{
    if (!s_manager) {
        s_manager = new MirelEdoManager;
        EdoManager::s_pSelf = s_manager;
    }
    return s_manager;
}

void MirelEdoManager::release()
{
    delete s_manager;
    s_manager = nullptr;
}

MirelEdoManager::~MirelEdoManager()
{
    clear();
    // The source lambda holds a plain pointer to the first store. The stores close after this
    // body, when m_stores is destroyed, so the source has to be withdrawn here.
    if (!m_stores.empty())
        EdoPropertyAndQuantity::setDatabaseSource(nullptr);
    if (s_manager == this)
        s_manager = nullptr;
    if (EdoManager::s_pSelf == this)
        EdoManager::s_pSelf = nullptr;
}

QVTTable MirelEdoManager::fileTable()
{
    // A null handle is not kept: the lookup is repeated on the next call until it finds the table.
    if (m_fileTable.isNull())
        m_fileTable = MirelProject::instance()->table(QStringLiteral("max3d_file"));
    return m_fileTable;
}

QVTTable MirelEdoManager::edoTable()
{
    if (m_edoTable.isNull())
        m_edoTable = MirelProject::instance()->table(QStringLiteral("max3d_edo"));
    return m_edoTable;
}

void MirelEdoManager::loadEdoRecord()
{
    EdoManager::loadEdoRecord();
    loadNodeModelElements();
    loadMax3dEdos();
}

void MirelEdoManager::loadNodeModelElements()
{
    const QVTTable files = CommonServices::table(QStringLiteral("node_model_file"));
    if (files.isNull())
        return;
    const QString folder = Singleton<Global>::instance()->projectAppDir + QStringLiteral("NodeModel/");
    // Several file records can name the same translation; the set keeps its store from being
    // loaded twice.
    QSet<QString> read;
    for (int i = 0; i < files.recordCount(); ++i) {
        // the id names a folder: digits only
        const QString id = files.records(i).asString(QStringLiteral("translate_file_id"));
        // Twenty digits is the longest decimal form of an unsigned 64-bit number.
        if (id.isEmpty() || id.size() > 20 || read.contains(id) ||
            !std::all_of(id.begin(), id.end(), [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }))
            continue;
        read.insert(id);
        const QString path = folder + id + QStringLiteral("/property/velotrand.db");
        if (!QFileInfo(path).isFile())
            continue;
        auto store = std::make_unique<XSQLite::XSqlDatabase>();
        if (!store->Open(path.toStdString(), false) || loadEdoStore(store.get(), this) < 0)
            continue;
        // The last argument is false for the first store and true for later ones, so a store may
        // join m_stores only after this call.
        EdoPropertyAndQuantity::instance()->loadEdoPropAndQty(store.get(), this, !m_stores.empty());
        m_stores.push_back(std::move(store));
    }
    if (!m_stores.empty()) {
        // Growth of the vector moves the unique_ptrs but not the databases they own, so the
        // captured pointer stays good as long as m_stores lives.
        XSQLite::XSqlDatabase *first = m_stores.front().get();
        EdoPropertyAndQuantity::setDatabaseSource([first] { return first; });
    }
}

void MirelEdoManager::loadGraphicObjects(AllEdos &edos)
{
    EdoManager::loadGraphicObjects(edos);
}

void MirelEdoManager::fillEdo(Edo *edo, const QVTRecord &record)
{
    edo->setId(record.id64());
    edo->setName(record.asString(QStringLiteral("name")));
    edo->setFloor(kFloorId);
    edo->setTypeId(kElementTypeId);
    edo->setTypeName(QStringLiteral("普通模型"));
    edo->setSpecialtyName(QStringLiteral("3DMax模型"));
    edo->setSpecialtyId(50);
    // loadMax3dGeometry() turns this decimal text back into the number that modelFileNode() looks
    // up as unique_id.
    edo->setChunkID(QString::number(record.asUInt64(QStringLiteral("max3d_file_id"))));
}

void MirelEdoManager::loadMax3dEdos()
{
    const QVTTable table = edoTable();
    // an element filed before (and perhaps held elsewhere) stays
    for (int i = 0; i < table.recordCount(); ++i)
        if (!getEdo(kFloorId, table.records(i).id64()))
            addEdo(table.records(i));
}

Edo *MirelEdoManager::addEdo(const QVTRecord &record)
{
    if (record.isNull())
        return nullptr;
    Edo *edo = new Edo;
    fillEdo(edo, record);
    // This is the base class overload, made visible by the using declaration in the class.
    addEdo(edo);
    return edo;
}

// Failures are not cached, so a model whose file turns up later is found by the next call. The
// cache holds a reference to the node, which keeps the returned plain pointer valid while the
// manager lives.
vgx::CSceneNode *MirelEdoManager::modelFileNode(quint64 uniqueId)
{
    const auto cached = m_nodes.constFind(uniqueId);
    if (cached != m_nodes.cend())
        return cached->get();
    const QVTTable files = fileTable();
    const QVTRecord file = files.isNull() ? QVTRecord() : files.locate(QStringLiteral("unique_id"), QVariant(uniqueId));
    if (file.isNull())
        return nullptr;
    // The extension names the format; anything else in it is refused.
    const QString ext = extractFileExt(file.asString(QStringLiteral("file_name")));
    static const QRegularExpression plainExt(QStringLiteral("^\\.[A-Za-z0-9]+$"));
    if (!plainExt.match(ext).hasMatch())
        return nullptr;
    const QString folder = QStringLiteral("%1max3d_file/%2/").arg(Singleton<Global>::instance()->projectAppDir).arg(uniqueId);
    // Id 42 with the file name "chair.OBJ" gives "max3d_file/42/42.OBJ" in the project folder.
    const QString path = folder + QString::number(uniqueId) + ext;
    if (!QFileInfo::exists(path)) {
        const QString archive = folder + QString::number(uniqueId) + QStringLiteral(".7z");
        if (QFileInfo::exists(archive)) {
            ZipFile zip;
            zip.setArchivePath(archive);
            zip.setExtractPending();
            zip.extract(folder);
        }
        // Whether the extraction worked is judged only by the model file being there now.
        if (!QFileInfo::exists(path))
            return nullptr;
    }
    // Any extension other than .obj, in upper or lower case, is read as 3DS.
    const int format = ext.compare(QStringLiteral(".obj"), Qt::CaseInsensitive) == 0 ? vgx::CModelLoader::FORMAT_OBJ
                                                                                   : vgx::CModelLoader::FORMAT_3DS;
    vgx::CRefPtr<vgx::CGroupNode> node(
        vgx::CModelLoader::LoadModel(format, path, false, false, true, 1.0f, nullptr, nullptr, false));
    if (!node)
        return nullptr;
    m_nodes.insert(uniqueId, node);
    return node.get();
}

void MirelEdoManager::loadMax3dGeometry(Edo *edo)
{
    if (!edo || edo->isLoad())
        return;
    vgx::CSceneNode *node = modelFileNode(edo->chunkID().toULongLong());
    // Returning here or further down leaves the element unloaded, so a later call tries again;
    // setLoad(true) comes only after the graphic object is set.
    if (!node)
        return;
    const QVTTable table = edoTable();
    const QVTRecord record = table.isNull() ? QVTRecord() : table.findByID64(edo->id());
    if (record.isNull())
        return;
    IGraphicObject *graphic = createMax3dGraphObj(edo->id(), node);
    if (!graphic)
        return;
    // Empty text leaves the graphic with the transformation it was created with.
    const QString text = record.asString(QStringLiteral("transformation"));
    if (!text.isEmpty())
        graphic->SetTransformation(vgx::CMatrix4d(parseMatrix4Text(text.toLatin1()).data()));
    edo->setGraphicObject(graphic);
    edo->setLoad(true);
}
