/*
 * Tests how the element manager turns table rows into placed 3D models. Rows of max3d_edo become
 * elements, each pointing to a max3d_file row whose model file lies in the project folder; the
 * manager loads that file into a scene node that elements share. Elements must be created from the
 * records before their graphics are loaded. A model that cannot be found gives a null node and
 * leaves its element unloaded.
 */
#include "ProjectFixture.h"

#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <ZipFile.h>

#include <Global.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVT.h>

namespace {

// A small valid OBJ model: three corners and one face, whose corner numbers start at 1.
const QByteArray kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

} // namespace

class MirelEdoManagerTest : public ProjectFixture
{
protected:
    // The project must be open before the folder and table handles are taken, since both come from
    // it.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen();
        folder = Singleton<Global>::instance()->projectAppDir + QStringLiteral("max3d_file/");
        files = project()->table(QStringLiteral("max3d_file"));
        edos = project()->table(QStringLiteral("max3d_edo"));
    }
    // Writes the model as <id>/<id><ext> below the model folder, so 7 and ".obj" give 7/7.obj. A
    // failed assertion here leaves only this helper, not the calling test.
    void writeModel(quint64 id, const QString &ext)
    {
        const QString dir = folder + QString::number(id);
        QDir().mkpath(dir);
        QFile f(dir + QLatin1Char('/') + QString::number(id) + ext);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kTriangle);
    }
    // Looked up on each call rather than kept in a field, because closing the project makes the
    // instance null.
    MirelEdoManager *manager() { return static_cast<MirelEdoManager *>(MirelEdoManager::instance()); }

    QString folder;
    QVTTable files, edos;
};

TEST_F(MirelEdoManagerTest, CreatedAtOpenAndReleasedAtClose)
{
    ASSERT_NE(EdoManager::instance(), nullptr);
    EXPECT_EQ(EdoManager::instance(), MirelEdoManager::instance());
    project()->close();
    EXPECT_EQ(EdoManager::instance(), nullptr);
}

TEST_F(MirelEdoManagerTest, PlacedModelsBecomeElementsSharingOneNode)
{
    // The row names another path, yet the model is found as 7/7.obj: the file is located by its
    // ID, not by the path stored here.
    appendRow(files, {{"unique_id", 7}, {"name", "塔吊"}, {"file_name", "C:/lib/crane.obj"}});
    writeModel(7, QStringLiteral(".obj"));
    const QVTRecord a = appendRow(edos, {{"name", "A"}, {"max3d_file_id", 7},
                                   {"transformation", "Matrix4=[(2 0 0 0),(0 2 0 0),(0 0 2 0),(10 20 30 1)]"}});
    // Without a transformation the element gets the identity placement, checked below by 1 in
    // entry 0 and 0 in entry 12.
    const QVTRecord b = appendRow(edos, {{"name", "B"}, {"max3d_file_id", 7}});
    // No file row has ID 8. The element is still created and counted among the three, but stays
    // unloaded.
    const QVTRecord c = appendRow(edos, {{"name", "C"}, {"max3d_file_id", 8}});
    manager()->loadEdoRecord();

    Edo *ea = manager()->getEdo(MirelEdoManager::kFloorId, a.id64());
    ASSERT_NE(ea, nullptr);
    EXPECT_EQ(ea->name(), QStringLiteral("A"));
    EXPECT_EQ(ea->typeId(), 50000);
    EXPECT_EQ(ea->typeName(), QStringLiteral("普通模型"));
    EXPECT_EQ(ea->specialtyName(), QStringLiteral("3DMax模型"));
    EXPECT_EQ(ea->specialtyId(), 50);
    EXPECT_EQ(ea->chunkID(), QStringLiteral("7"));
    EXPECT_EQ(manager()->getAllEdo().value(MirelEdoManager::kFloorId).size(), 3);

    manager()->loadGraphicObjects(manager()->getAllEdo());
    Edo *eb = manager()->getEdo(b.id64());
    Edo *ec = manager()->getEdo(c.id64());
    ASSERT_TRUE(ea->isLoad());
    ASSERT_TRUE(eb->isLoad());
    EXPECT_FALSE(ec->isLoad()); // no model record
    // Both elements show the same node, so the model is loaded once; what differs between them is
    // the placement held by each graphic object.
    EXPECT_EQ(ea->getGraphicObject()->GetNode(), eb->getGraphicObject()->GetNode());
    EXPECT_EQ(ea->getGraphicObject()->GetNode(), manager()->modelFileNode(7));
    const vgx::CMatrix4d pa = ea->getGraphicObject()->GetPlacement();
    EXPECT_DOUBLE_EQ(pa.m[0], 2);
    EXPECT_DOUBLE_EQ(pa.m[12], 10);
    EXPECT_DOUBLE_EQ(pa.m[14], 30);
    EXPECT_DOUBLE_EQ(eb->getGraphicObject()->GetPlacement().m[12], 0);
    EXPECT_DOUBLE_EQ(eb->getGraphicObject()->GetPlacement().m[0], 1);
}

TEST_F(MirelEdoManagerTest, UnpacksAModelThatIsOnlyArchived)
{
    appendRow(files, {{"unique_id", 9}, {"name", "吊车"}, {"file_name", "car.obj"}});
    writeModel(9, QStringLiteral(".obj"));
    const QString dir = folder + QStringLiteral("9");
    ZipFile zip;
    zip.setArchivePath(dir + QStringLiteral("/9.7z"));
    zip.setWorkingFolder(dir);
    zip.addFile(QStringLiteral("9.obj"));
    zip.setPending();
    ASSERT_TRUE(zip.compress()) << zip.errorText().toStdString();
    // Removing the loose file leaves only 9.7z, so the node can be had only by unpacking the
    // archive.
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/9.obj")));

    vgx::CSceneNode *node = manager()->modelFileNode(9);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/9.obj")));
    // With the unpacked file deleted again, getting the same pointer shows that the second request
    // is answered from the cache.
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/9.obj")));
    EXPECT_EQ(manager()->modelFileNode(9), node); // from the cache
}

TEST_F(MirelEdoManagerTest, MissingOrOddModelsGiveNoNode)
{
    // Three ways to have no model: ID 3 has a row but no file, ID 4 has a file name whose ending
    // would lead out of the folder, and ID 5 has no row.
    appendRow(files, {{"unique_id", 3}, {"file_name", "none.obj"}});
    appendRow(files, {{"unique_id", 4}, {"file_name", "x.obj/../../../etc"}});
    EXPECT_EQ(manager()->modelFileNode(3), nullptr);
    EXPECT_EQ(manager()->modelFileNode(4), nullptr);
    EXPECT_EQ(manager()->modelFileNode(5), nullptr);
    const QVTRecord r = appendRow(edos, {{"max3d_file_id", 3}});
    Edo *edo = manager()->addEdo(r);
    // Loading geometry for a missing model must return normally and leave the element without a
    // graphic object.
    manager()->loadMax3dGeometry(edo);
    EXPECT_FALSE(edo->isLoad());
    EXPECT_EQ(edo->getGraphicObject(), nullptr);
}
