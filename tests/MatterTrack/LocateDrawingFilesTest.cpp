// Locating drawing names: plan and floor texts, free names in the folder,
// names that would leave the folder, and the folder of the process run.
#include "ProjectFixture.h"

#include <LocateDrawingFiles.h>
#include <LocateDrawingRecords.h>
#include <TrackingData.h>

#include <Global.h>
#include <MirelProject.h>
#include <QvtFields.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Creates an empty file, or empties an existing one. It returns void because a fatal assertion
// needs that, and a failure here leaves only this helper, not the calling test.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

// Each test gets an open project without floor tables and an existing output folder, so names are
// checked against real files on disk.
class LocateDrawingFilesTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("drawings"));
        folder = m_dir.file(QStringLiteral("out"));
        // The folder has to exist, because touch() opens files but makes no directories.
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QString folder;
};

TEST_F(LocateDrawingFilesTest, FloorCaptionsNameBuildingAndFloor)
{
    // This must run before addFloorTables(), as it covers a project that has no floor table at
    // all.
    EXPECT_EQ(LocateDrawingFiles::floorCaption(1), "") << "no floor table";
    testsupport::TrackingData data;
    data.addFloorTables();
    const QVTRecord building = data.addBuilding(3, "A");
    const QVTRecord floor = data.addFloor(4, building.id64(), "1F");
    // No building 999 is added. The caption then keeps the separator with nothing before it,
    // giving "_2F", while an unknown floor gives an empty text.
    const QVTRecord lone = data.addFloor(5, 999, "2F");
    EXPECT_EQ(LocateDrawingFiles::floorCaption(floor.id64()), "A_1F");
    EXPECT_EQ(LocateDrawingFiles::floorCaption(lone.id64()), "_2F");
    EXPECT_EQ(LocateDrawingFiles::floorCaption(123456), "");
}

TEST_F(LocateDrawingFilesTest, TakenNamesGetTheNextNumber)
{
    const QString first = LocateDrawingFiles::uniqueDrawingFileName(folder, "P", "A_1F");
    EXPECT_EQ(first, "P_A_1F.dxf");
    // uniqueDrawingFileName only proposes a name and creates nothing. Without the touched file the
    // next call would return P_A_1F.dxf again.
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
    // Separators, control characters and reserved signs are dropped, not replaced, so "a/b"
    // becomes "ab". The underscore depends on the floor text as given: "C:" with only reserved
    // signs still gives "C_.dxf". A name left empty or made of dots alone is refused, yet ".."
    // with "/" passes as ".._.dxf", because the underscore makes it an ordinary name.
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
            // The parent of the joined path must be the folder itself, which would fail if a
            // separator had survived in the name.
            const QFileInfo info(QDir(folder).filePath(name));
            EXPECT_EQ(QDir::cleanPath(info.absolutePath()), QDir::cleanPath(folder));
        }
    }
}

TEST_F(LocateDrawingFilesTest, TheFolderStartsAtTheDefaultAndKeepsTheLastAccepted)
{
    LocateDrawingFiles::setDrawingFolder(QString());
    // The comparison is on exact text, so both the native separators and the trailing slash count.
    const QString expected =
        QDir::toNativeSeparators(QDir(Global::instance()->projectAppDir).filePath("ScreenShot/FloorImageDwg/"));
    EXPECT_EQ(LocateDrawingFiles::drawingFolder(), expected);
    // The test makes no directory here, so the default one must already exist by the time
    // drawingFolder() has returned.
    EXPECT_TRUE(QFileInfo(expected).isDir());
    LocateDrawingFiles::setDrawingFolder(folder);
    EXPECT_EQ(LocateDrawingFiles::drawingFolder(), folder);
    // The folder is kept for the whole process, so it is cleared again for the tests that follow.
    LocateDrawingFiles::setDrawingFolder(QString());
}

TEST_F(LocateDrawingFilesTest, RecordedNamesAreFreshIdsWithTheDrawingSuffix)
{
    const QString a = LocateDrawingFiles::recordedFileName();
    const QString b = LocateDrawingFiles::recordedFileName();
    EXPECT_NE(a, b);
    ASSERT_TRUE(a.endsWith(".dxf"));
    bool ok = false;
    // Cutting the four characters of ".dxf" must leave a plain unsigned 64-bit number.
    a.chopped(4).toULongLong(&ok);
    EXPECT_TRUE(ok) << a.toStdString();
}

// Only the two lists decide the text and whether to ask, so the test needs no project.
TEST(LocateDrawingQuestion, FailuresComeFirstThenTheUploadQuestion)
{
    using LocateDrawingRecords::Drawing;
    // The values are plan, floor, a recorded name still empty, and the path.
    const QList<Drawing> written = {Drawing{1, 2, {}, "/x/P_A_1F.dxf"}};
    struct Case {
        QList<Drawing> written;
        QStringList failed;
        QString text;
        bool ask;
    };
    // One failure is enough to suppress the question: in the first case a drawing was written, yet
    // ask is false. With neither drawings nor failures there is nothing to upload, and ask is
    // false as well.
    const QList<Case> cases = {
        {written, {"P_A_1F.dxf", "P_A_2F.dxf"}, "以下图纸生成失败，可能文件被占用:\nP_A_1F.dxf\nP_A_2F.dxf", false},
        {{}, {"P.dxf"}, "以下图纸生成失败，可能文件被占用:\nP.dxf", false},
        {written, {}, "导出成功\n是否继续提交数据？", true},
        {{}, {}, "没有导出图纸", false},
    };
    for (const Case &c : cases) {
        // The flag starts as the opposite of the expected value, so a call that failed to set it
        // would be noticed.
        bool ask = !c.ask;
        EXPECT_EQ(LocateDrawingRecords::uploadQuestion(c.written, c.failed, &ask), c.text);
        EXPECT_EQ(ask, c.ask) << c.text.toStdString();
    }
}

TEST_F(LocateDrawingFilesTest, RecordingReplacesTheRowsOfEveryChosenPlan)
{
    testsupport::TrackingData data;
    const quint64 item = data.addCraft("项", "TrackItem").id64();
    const quint64 a = data.addPlan("A", item).id64(), b = data.addPlan("B", item).id64(), c = data.addPlan("C", item).id64();
    // Plan A has old rows for floors 1 and 2 and gets new ones for 1 and 3. The row of floor 2
    // must go too, so rows are replaced by plan and not floor by floor.
    data.addDrawing(a, 1, "old1.dxf");
    data.addDrawing(a, 2, "old2.dxf");
    data.addDrawing(b, 1, "oldb.dxf");
    // Plan C is not among the chosen plans, and its row is later looked up by id to show that it
    // is the same row.
    const quint64 kept = data.addDrawing(c, 1, "oldc.dxf").id64();

    // No files exist at these paths, as recording only stores them. The list is not const because
    // record() fills in each fileName.
    QList<LocateDrawingRecords::Drawing> written = {{a, 1, {}, folder + "/A_1.dxf"}, {a, 3, {}, folder + "/A_3.dxf"}};
    LocateDrawingRecords::record({a, b}, written);

    QVTTable rows = project()->table("matter_track_dwg");
    QList<QVTRecord> ofA, ofB;
    for (int i = 0; i < rows.recordCount(); ++i) {
        const QVTRecord r = rows.records(i);
        if (r.asUInt64("matter_track_id") == a)
            ofA.append(r);
        if (r.asUInt64("matter_track_id") == b)
            ofB.append(r);
    }
    EXPECT_TRUE(ofB.isEmpty()) << "a chosen plan without drawings loses its rows";
    EXPECT_FALSE(rows.findByID64(kept).isNull());
    // The count is asserted before the indexed access below. The rows are expected in the order of
    // the written list.
    ASSERT_EQ(ofA.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ofA[i].asUInt64("floor_id"), written[i].floorId);
        EXPECT_EQ(ofA[i].asString("file_name"), written[i].fileName);
        EXPECT_EQ(ofA[i].asString("local_file_path"), written[i].path);
        EXPECT_TRUE(written[i].fileName.endsWith(".dxf"));
    }
    EXPECT_NE(written[0].fileName, written[1].fileName);
    EXPECT_EQ(LocateDrawingRecords::committedTables(), (QStringList{"craft_library", "matter_track", "matter_track_dwg"}));
}
