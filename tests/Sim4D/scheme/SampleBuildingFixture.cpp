/*
 * Turns the project's single translated model into elements, one per direct child of the scene
 * root, and groups their ids by storey. The storey comes from the height of a node's bounding box
 * and picks the floor from m_floors. That list must therefore be filled first, storey 1 in front,
 * as the tower loader does before it loads the elements.
 */
#include "SampleBuildingFixture.h"

#include "VeloTrandLoader.h"

#include <EdoManager.h>
#include <Global.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>

std::map<int, std::vector<quint64>> SampleBuildingFixture::loadSampleElements()
{
    const QVTTable files = project()->table(QStringLiteral("node_model_file"));
    EXPECT_EQ(files.recordCount(), 1);
    const QString package = Singleton<Global>::instance()->projectAppDir + QStringLiteral("NodeModel/")
                            + files.records(0).asString(QStringLiteral("translate_file_id"));
    m_root = loadVeloTrandScene(package.toStdString());
    EXPECT_TRUE(m_root);
    std::map<int, std::vector<quint64>> byFloor;
    // EXPECT_TRUE does not stop the function, so a failed load has to leave here before the root
    // is used.
    if (!m_root)
        return byFloor;
    EdoManager *manager = MirelEdoManager::instance();
    for (int i = 0; i < m_root->NumChildren(); ++i) {
        vgx::CSceneNode *node = m_root->GetChild(i);
        const vgx::CBox3f box = node->GetBoundingBox();
        // The lower edge decides: z = 7200 gives int(2.01) + 1 = 3. The 0.01 is a slack of 36 mm,
        // so 7190 still counts as storey 3. Nodes below ground go to storey 1, those above the top
        // to 11.
        const int storey = qBound(1, int(box.Min().z / 3600.0f + 0.01f) + 1, 11);
        const quint64 id = 1000000 + quint64(i);
        auto *edo = new Edo(id, m_floors.at(size_t(storey - 1)));
        edo->setTypeId(1001);
        edo->setSpecialtyId(1);
        edo->setChunkID(QStringLiteral("sample"));
        edo->setGraphicObject(manager->createMax3dGraphObj(id, node));
        manager->addEdo(edo);
        byFloor[storey].push_back(id);
    }
    return byFloor;
}

std::map<int, std::vector<quint64>> SampleBuildingFixture::loadSampleTower()
{
    const quint64 tower = building(QStringLiteral("样例楼"), 1);
    for (int s = 1; s <= 11; ++s)
        m_floors.push_back(floor(tower, QStringLiteral("%1层").arg(s), s));
    return loadSampleElements();
}
