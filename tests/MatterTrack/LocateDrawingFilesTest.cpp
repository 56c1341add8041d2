// Locating drawing names: plan and floor texts, free names in the folder,
// names that would leave the folder, and the folder of the process run.
#include "ProjectFixture.h"

#include <LocateDrawingFiles.h>

#include <Global.h>
#include <MirelProject.h>
#include <QvtFields.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

class LocateDrawingFilesTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("drawings"));
        folder = m_dir.file(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QString folder;
};

TEST_F(LocateDrawingFilesTest, FloorCaptionsNameBuildingAndFloor)
{
    EXPECT_EQ(LocateDrawingFiles::floorCaption(1), "") << "no floor table";
    QVTTable buildings = testsupport::addTable(project()->mainModel(), "building", [](QVTTable t) {
        testsupport::addField(t, qfkPrimaryKey, "id", qdtUInt64);
        testsupport::addField(t, qfkData, "name", qdtString);
    });
    QVTTable floors = testsupport::addTable(project()->mainModel(), "floor", [](QVTTable t) {
        testsupport::addField(t, qfkPrimaryKey, "id", qdtUInt64);
        testsupport::addField(t, qfkData, "building_id", qdtUInt64);
        testsupport::addField(t, qfkData, "name", qdtString);
    });
    const QVTRecord building = appendRow(buildings, {{"id", quint64(3)}, {"name", "A"}});
    const QVTRecord floor = appendRow(floors, {{"id", quint64(4)}, {"name", "1F"}, {"building_id", building.id64()}});
    const QVTRecord lone = appendRow(floors, {{"id", quint64(5)}, {"name", "2F"}, {"building_id", quint64(999)}});
    EXPECT_EQ(LocateDrawingFiles::floorCaption(floor.id64()), "A_1F");
    EXPECT_EQ(LocateDrawingFiles::floorCaption(lone.id64()), "_2F");
    EXPECT_EQ(LocateDrawingFiles::floorCaption(123456), "");
}

TEST_F(LocateDrawingFilesTest, TakenNamesGetTheNextNumber)
{
    const QString first = LocateDrawingFiles::uniqueDrawingFileName(folder, "P", "A_1F");
    EXPECT_EQ(first, "P_A_1F.dxf");
    touch(folder + "/" + first);
    const QString second = LocateDrawingFiles::uniqueDrawingFileName(folder, "P", "A_1F");
    EXPECT_EQ(second, "P_A_1F_1.dxf");
    touch(folder + "/" + second);
    EXPECT_EQ(LocateDrawingFiles::uniqueDrawingFileName(folder, "P", "A_1F"), "P_A_1F_2.dxf");
    EXPECT_EQ(LocateDrawingFiles::uniqueDrawingFileName(folder, "P", ""), "P.dxf") << "empty floor text";
}

TEST_F(LocateDrawingFilesTest, NamesStayInsideTheFolder)
{
    struct Case {
        const char *plan, *floor, *expected; // "" expected: refused
    };
    const Case cases[] = {
        {"../x", "", "..x.dxf"},
        {"a/b", "c\\d", "ab_cd.dxf"},
        {"C:", "*?\"<>|", "C_.dxf"},
        {"t\tab\n", "1F\x7f", "tab_1F.dxf"},
        {"..", "", ""},
        {".", "", ""},
        {"/", "", ""},
        {"", "", ""},
        {"..", "/", ".._.dxf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.plan) + " | " + c.floor);
        const QString name = LocateDrawingFiles::uniqueDrawingFileName(folder, QString::fromUtf8(c.plan),
                                                                       QString::fromUtf8(c.floor));
        EXPECT_EQ(name, QString::fromUtf8(c.expected));
        if (!name.isEmpty()) {
            const QFileInfo info(QDir(folder).filePath(name));
            EXPECT_EQ(QDir::cleanPath(info.absolutePath()), QDir::cleanPath(folder));
        }
    }
}

TEST_F(LocateDrawingFilesTest, TheFolderStartsAtTheDefaultAndKeepsTheLastAccepted)
{
    LocateDrawingFiles::setDrawingFolder(QString());
    const QString expected =
        QDir::toNativeSeparators(QDir(Global::instance()->projectAppDir).filePath("ScreenShot/FloorImageDwg/"));
    EXPECT_EQ(LocateDrawingFiles::drawingFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    LocateDrawingFiles::setDrawingFolder(folder);
    EXPECT_EQ(LocateDrawingFiles::drawingFolder(), folder);
    LocateDrawingFiles::setDrawingFolder(QString());
}

TEST_F(LocateDrawingFilesTest, RecordedNamesAreFreshIdsWithTheDrawingSuffix)
{
    const QString a = LocateDrawingFiles::recordedFileName();
    const QString b = LocateDrawingFiles::recordedFileName();
    EXPECT_NE(a, b);
    ASSERT_TRUE(a.endsWith(".dxf"));
    bool ok = false;
    a.chopped(4).toULongLong(&ok);
    EXPECT_TRUE(ok) << a.toStdString();
}
