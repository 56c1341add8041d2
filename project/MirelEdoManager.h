#pragma once
// The program's element manager: the graphics library's manager filled
// with the elements of the project's node models and the placed 3D-max
// models. The element store of each node-model file's translation
// ("NodeModel/<translate_file_id>/property/velotrand.db" in the project
// folder) gives the elements with their flow segments, slices,
// quantities, rebar and properties. Each "max3d_edo" record becomes an
// element on floor 111 whose graphic object is the scene node of its
// "max3d_file" model, placed by the record's "transformation" text.
#include <EdoManager.h>

#include <QHash>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <vgx/CGroupNode.h>
#include <vgx/CRefPtr.h>

#include <memory>
#include <vector>

namespace XSQLite {
class XSqlDatabase;
}

class MirelEdoManager : public EdoManager
{
public:
    static constexpr quint64 kFloorId = 111;
    static constexpr int kElementTypeId = 50000;

    // The one manager, made the graphics library's current one.
    static EdoManager *instance();
    static void release();

    ~MirelEdoManager() override;

    void loadEdoRecord() override;
    void loadGraphicObjects(AllEdos &edos) override;
    void loadMax3dGeometry(Edo *edo) override;

    using EdoManager::addEdo;
    // The element of a new "max3d_edo" record, filed like the others.
    Edo *addEdo(const QVTRecord &record);
    // The scene node of the model with this unique id (unpacked from its
    // ".7z" when only that is there), loaded once; null when missing.
    vgx::CSceneNode *modelFileNode(quint64 uniqueId);

    // Names the other folders use for the same operations.
    vgx::CSceneNode *placedModelSceneNode(quint64 uniqueId) { return modelFileNode(uniqueId); }
    void loadPlacedModelGraphic(Edo *edo) { loadMax3dGeometry(edo); }
    void loadGraphics(AllEdos &edos) { loadGraphicObjects(edos); }

private:
    MirelEdoManager() = default;
    void loadNodeModelElements();
    void loadMax3dEdos();
    static void fillEdo(Edo *edo, const QVTRecord &record);
    QVTTable fileTable();
    QVTTable edoTable();

    QHash<quint64, vgx::CRefPtr<vgx::CGroupNode>> m_nodes;
    QVTTable m_fileTable;
    QVTTable m_edoTable;
    // the element stores read, open while the manager lives
    std::vector<std::unique_ptr<XSQLite::XSqlDatabase>> m_stores;
};
