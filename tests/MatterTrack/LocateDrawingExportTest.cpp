// Locating drawings of tracking plans end to end: components and their
// elements from the project, one drawing per plan and floor with the
// floor's axis grid, read back by ezdxf, recorded and sent to the loopback
// cloud with their bytes intact.
#include "CloudProjectFixture.h"
#include "LocateFixture.h"
#include "NetFixtures.h"
#include "ProjectTables.h"

#include <AxisManager.h>
#include <DbLocateColumn.h>
#include <DxfReadBack.h>
#include <Edo.h>
#include <LocateDrawingExport.h>
#include <LocateDrawingFiles.h>
#include <MirelEdoManager.h>
#include <NetworkDataServer.h>
#include <QvtFields.h>
#include <SolidElementGraphic.h>
#include <SyncServer.h>
#include <TestPaths.h>
#include <TrackingData.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

using namespace LocateDrawingExport;
using testsupport::addField;
using testsupport::addTable;

namespace {

// An element graphic of the given solids; no solids: a graphic without geometry.
IGraphicObject *graphicOf(std::vector<vgx::CRefPtr<vgx::CGeometry>> solids)
{
    // All solids go into one geometry object. With no solids the list stays empty, so the graphic
    // exists but has nothing to draw, which is the case of element 6.
    std::vector<std::shared_ptr<IGeometryObject>> objects;
    if (!solids.empty())
        objects.push_back(std::make_shared<testsupport::ElementGeometry>(std::move(solids)));
    return new testsupport::ElementGraphic(std::move(objects));
}

QByteArray md5Of(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty array, which cannot equal a real digest of 32 hex
    // characters. toHex() writes lower case, so the digest it is compared with must be lower case
    // too.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
}

} // namespace

// The fixture builds one plan whose components cover the numbering and geometry cases, on top of a
// building with two floors. Elements reach the export through MirelEdoManager, components and
// their links through project tables, and the results go to the loopback cloud of the base
// fixture.
class LocateDrawingExportTest : public CloudProjectFixture
{
protected:
    // kNoFloorRecord is used as the floor of an element but gets no row in the floor table, so its
    // drawing has no building or floor text to use.
    static constexpr quint64 kFloor1 = 10, kFloor2 = 11, kNoFloorRecord = 99;

    void SetUp() override
    {
        CloudProjectFixture::SetUp();
        Global *g = Singleton<Global>::instance();
        // The default drawing folder lies below projectAppDir. Pointing it into the temporary
        // directory before any export keeps the drawings of one test away from those of the next.
        g->projectAppDir = m_dir.path() + QStringLiteral("/app/");
        QDir().mkpath(g->projectAppDir);
        // SyncServer is a singleton, so an error left by an earlier test would still be set here.
        SyncServer::instance()->setLastError(nullptr);
        buildPlaceAndAxisTables();
        buildPlan();
    }
    void TearDown() override
    {
        // Both managers outlive a single test and hold axes and elements of this project. They are
        // released before the base fixture tears down.
        ZYVAxisNet::AxisManager::ReleaseIns();
        MirelEdoManager::release();
        CloudProjectFixture::TearDown();
    }

    // Building "A" with floors "1F" (axis grid 3 x 2) and "2F" (none), with
    // the fields the axis loader reads.
    void buildPlaceAndAxisTables()
    {
        QVTModel model = project()->mainModel();
        nettest::Tables t;
        t.model = model;
        t.buildings = addTable(model, "building", [](QVTTable x) {
            addField(x, qfkPrimaryKey, "id", qdtUInt64);
            addField(x, qfkData, "name", qdtString);
            addField(x, qfkData, "order_no", qdtInteger);
        });
        t.floors = addTable(model, "floor", [](QVTTable x) {
            addField(x, qfkPrimaryKey, "id", qdtUInt64);
            addField(x, qfkData, "building_id", qdtUInt64);
            addField(x, qfkData, "name", qdtString);
            addField(x, qfkData, "order_no", qdtInteger);
            addField(x, qfkData, "architectural_elevation", qdtFloat);
            addField(x, qfkData, "structural_elevation", qdtFloat);
        });
        t.specialties = addTable(model, "specialty", [](QVTTable x) {
            addField(x, qfkPrimaryKey, "id", qdtUInt64);
            addField(x, qfkData, "elevation_system", qdtInteger);
        });
        t.axes = addTable(model, "axis_edo", [](QVTTable x) {
            addField(x, qfkPrimaryKey, "id", qdtUInt64);
            // These four columns all hold 64-bit ids and differ only in name.
            for (const char *f : {"axis_raw_id", "floor_id", "specialty_id", "file_revision_id"})
                addField(x, qfkData, f, qdtUInt64);
            addField(x, qfkData, "name", qdtString);
            addField(x, qfkData, "element_type_id", qdtInteger);
            addField(x, qfkData, "content", qdtString);
        });
        nettest::addRow(t.buildings, 1, {{"name", "A"}, {"order_no", 1}});
        // The floors point at building 1 through building_id, and that link gives the captions
        // "A_1F" and "A_2F".
        nettest::addRow(t.floors, kFloor1, {{"building_id", QVariant::fromValue<quint64>(1)}, {"name", "1F"}, {"order_no", 1},
                                            {"architectural_elevation", 0.0}, {"structural_elevation", 0.0}});
        nettest::addRow(t.floors, kFloor2, {{"building_id", QVariant::fromValue<quint64>(1)}, {"name", "2F"}, {"order_no", 2},
                                            {"architectural_elevation", 3.5}, {"structural_elevation", 3.5}});
        nettest::addRow(t.specialties, 100, {{"elevation_system", 1}});
        // Only 1F gets an axis row. The drawing test relies on this when it expects green grid
        // lines on 1F and none on 2F.
        nettest::addAxis(t, 1001, 501, kFloor1, 100, 1074, nettest::orthoText());
    }

    Edo *element(quint64 id, quint64 floor, int type, std::vector<vgx::CRefPtr<vgx::CGeometry>> solids)
    {
        auto *edo = new Edo(id, floor);
        // The type decides the entity made later: the 1025 elements come back as DbLocateColumn,
        // those of type 1026 and 1027 as other located entities.
        edo->setTypeId(type);
        edo->setGraphicObject(graphicOf(std::move(solids)));
        edo->setLoad(true);
        // Registration is what lets the export find an element by its id. Element 42 is linked by
        // a component but not registered, which makes it the missing one.
        MirelEdoManager::instance()->addEdo(edo);
        return edo;
    }
    // Adds a component to the current plan and links it to elements given as pairs of element id
    // and floor id. planId must already be set.
    QVTRecord component(const QString &name, const QVariant &realNo, std::initializer_list<std::pair<quint64, quint64>> links)
    {
        QVTRecord c = data.addComponent(planId, name);
        // Null has to be written as a null variant, because toInt() would turn it into 0 and the
        // component would then have a number.
        if (realNo.isNull())
            c.setAsVariant("real_no", QVariant());
        else
            c.setAsInteger("real_no", realNo.toInt());
        for (const auto &[edo, floor] : links)
            data.addElement(c.id64(), edo).setAsUInt64("floor_id", floor);
        return c;
    }

    // Plan "P": a numbered column and a beam on 1F, an unnumbered column
    // without a number, a wall over both floors, a component whose element
    // is gone, one without geometry and one on a floor without a record.
    void buildPlan()
    {
        const quint64 item = data.addCraft("桩基跟踪", "TrackItem").id64();
        // planId is assigned before the components are added, since component() reads it.
        planId = data.addPlan("P", item).id64();
        element(1, kFloor1, 1025, {locatefixture::boxColumn(0, 0, 400)});
        element(2, kFloor1, 1026, {locatefixture::beam(0, 0, 6000, 0)});
        element(3, kFloor1, 1025, {locatefixture::boxColumn(6000, 0, 400)});
        // The wall is two elements, 4 and 5, with the same solid on different floors. One
        // component links both, which is how a component comes to span floors.
        element(4, kFloor1, 1027, {locatefixture::beam(12000, 0, 12000, 5000, 200)});
        element(5, kFloor2, 1027, {locatefixture::beam(12000, 0, 12000, 5000, 200)});
        element(6, kFloor1, 1025, {});
        element(7, kNoFloorRecord, 1025, {locatefixture::boxColumn(0, 5000, 400)});
        component("column", 1, {{1, kFloor1}});
        component("beam", 2, {{2, kFloor1}});
        component("null number", QVariant(), {{3, kFloor1}});
        component("two floors", 4, {{4, kFloor1}, {5, kFloor2}});
        // No element 42 is created above, so this link leads nowhere.
        component("gone", 5, {{42, kFloor1}});
        component("no geometry", 6, {{6, kFloor1}});
        component("unknown floor", 7, {{7, kNoFloorRecord}});
    }
    // The result depends on projectAppDir, so it is valid only after SetUp has set that directory.
    QString folder() const { return LocateDrawingFiles::defaultDrawingFolder(); }
    QVTTable drawings() { return project()->table("matter_track_dwg"); }

    testsupport::TrackingData data;
    quint64 planId = 0;
};

TEST_F(LocateDrawingExportTest, ComponentsGiveTheirElementsAndNumbersPerFloor)
{
    QStringList items;
    // Each item is written as its element ids, a colon and its number. Component "two floors"
    // gives "4,5:-1": its real_no is 4, but a number is kept only when all elements lie on one
    // floor.
    for (const TrackedItem &item : collectTrackedItems(planId)) {
        QStringList ids;
        for (Edo *e : item.edos)
            ids << QString::number(e->id());
        items << QStringLiteral("%1:%2").arg(ids.join(',')).arg(item.index);
    }
    // The gone element's component adds nothing; two floors lose the number.
    EXPECT_EQ(items, (QStringList{"1:1", "2:2", "3:-1", "4,5:-1", "6:6", "7:7"}));

    // The items are now split by floor. Elements 4 and 5 belong to one item but land under floors
    // 10 and 11, both with -1. Element 6 was still an item above and drops out here.
    const EntityMap map = buildLocateEntities(planId);
    QStringList floors;
    for (const auto &floor : map) {
        QStringList entities;
        for (const auto &e : floor.second) {
            auto *located = dynamic_cast<Cadrel::DbLocateEDOEntity *>(e.get());
            ASSERT_NE(located, nullptr);
            // The letter records the entity class: C for a column and E for anything else, so
            // "C-1" is the column whose number is null.
            const bool column = dynamic_cast<Cadrel::DbLocateColumn *>(e.get()) != nullptr;
            entities << QStringLiteral("%1%2").arg(column ? "C" : "E").arg(located->GetOrderIndex());
        }
        floors << QStringLiteral("%1=%2").arg(floor.first).arg(entities.join(' '));
    }
    // The element without geometry is left out.
    EXPECT_EQ(floors, (QStringList{"10=C1 E2 C-1 E-1", "11=E-1", "99=C7"}));
}

TEST_F(LocateDrawingExportTest, DrawingsPerFloorReadBackWithColumnsNumbersAxesAndTitle)
{
    // The drawings are read back through ezdxf, so without it the test is skipped rather than
    // failed.
    if (!dxfcheck::ezdxfMissing().isEmpty())
        GTEST_SKIP() << dxfcheck::ezdxfMissing().toStdString();
    QStringList steps;
    // The plus sign marks the calls that move the progress on. For one plan there are three:
    // loading the axes, loading the plan's elements and the end. The lines for single drawings
    // change only the text.
    const Outcome out = writeDrawings({planId}, folder(), [&](const QString &text, bool advance) {
        steps << (advance ? "+" : "") + text;
    });
    EXPECT_TRUE(out.failed.isEmpty()) << out.failed.join(',').toStdString();
    QStringList names;
    for (const LocateDrawingRecords::Drawing &d : out.written) {
        EXPECT_EQ(d.planId, planId);
        EXPECT_TRUE(QFileInfo(d.path).isAbsolute());
        // writeDrawings leaves the recorded name empty. It is filled in when the drawings are
        // recorded, as the commit test shows.
        EXPECT_TRUE(d.fileName.isEmpty());
        names << QStringLiteral("%1:%2").arg(d.floorId).arg(QFileInfo(d.path).fileName());
    }
    // A floor without a record: the plan name alone.
    EXPECT_EQ(names, (QStringList{"10:P_A_1F.dxf", "11:P_A_2F.dxf", "99:P.dxf"}));
    EXPECT_EQ(steps, (QStringList{"+加载导出轴网数据...", "+加载 P 关联图元...", "生成 P_A_1F.dxf...", "生成 P_A_2F.dxf...",
                                  "生成 P.dxf...", "+导出完成..."}));

    const dxfcheck::Drawing d = dxfcheck::read(out.written.at(0).path);
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    // One solid hatch per column with geometry (two on 1F).
    EXPECT_EQ(d.ofType("HATCH").size(), 2);
    QStringList numbers, titles;
    int axisLabels = 0;
    for (const QJsonValue &v : d.ofType("MTEXT")) {
        const QJsonObject t = v.toObject();
        // The texts are told apart by look: magenta is a component number, height 500 in another
        // colour is the title, and the rest are axis labels. Colour is tested first, so a number
        // counts as a number whatever its height.
        if (t.value("rgb").toArray() == QJsonArray{255, 0, 255})
            numbers << t.value("text").toString();
        else if (t.value("height").toDouble() == 500.0)
            titles << t.value("text").toString();
        else
            ++axisLabels;
    }
    // The numbers are sorted because their order inside the drawing is not part of the check.
    // Items with -1 get no text, which leaves only "1" and "2".
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"1", "2"}));
    EXPECT_EQ(titles, QStringList{"A_1F"});
    EXPECT_GT(axisLabels, 0);
    int green = 0;
    // The comparison gives 0 or 1, so the sum counts the green lines.
    for (const QJsonValue &v : d.ofType("LINE"))
        green += v.toObject().value("rgb").toArray() == QJsonArray{0, 255, 0};
    EXPECT_GT(green, 0);

    // The upper floor has no axis grid and its wall no number.
    const dxfcheck::Drawing upper = dxfcheck::read(out.written.at(1).path);
    ASSERT_TRUE(upper.ok) << upper.error.toStdString();
    // 2F holds only the wall element 5, so no column hatch may appear.
    EXPECT_TRUE(upper.ofType("HATCH").isEmpty());
    for (const QJsonValue &v : upper.ofType("LINE"))
        EXPECT_NE(v.toObject().value("rgb").toArray(), (QJsonArray{0, 255, 0}));
    for (const QJsonValue &v : upper.ofType("MTEXT"))
        EXPECT_NE(v.toObject().value("rgb").toArray(), (QJsonArray{255, 0, 255}));

    // The picture reviewers look at.
    QDir().mkpath(testsupport::artifactDir());
    QString why;
    // The call returns the path of the picture, or an empty text with the cause in why.
    const QString png = dxfcheck::renderWithEzdxf(out.written.at(0).path, testsupport::artifactPath("mattertrack-locate-drawing.png"), &why);
    EXPECT_FALSE(png.isEmpty()) << why.toStdString();
}

TEST_F(LocateDrawingExportTest, ExportsAgainAreNumberedAndUnwritableDrawingsFail)
{
    if (!dxfcheck::ezdxfMissing().isEmpty())
        GTEST_SKIP() << dxfcheck::ezdxfMissing().toStdString();
    QStringList names;
    // The files of earlier runs stay in the folder, so each run finds one more name taken and
    // moves to the next number.
    for (int run = 0; run < 3; ++run)
        names << QFileInfo(writeDrawings({planId}, folder()).written.at(0).path).fileName();
    EXPECT_EQ(names, (QStringList{"P_A_1F.dxf", "P_A_1F_1.dxf", "P_A_1F_2.dxf"}));

    // A "folder" that is a file: every drawing fails, the export goes on.
    const QString blocked = m_dir.file("blocked");
    // The file is created empty and closed at once. Its path then exists but cannot serve as a
    // directory.
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const Outcome out = writeDrawings({planId}, blocked);
    EXPECT_TRUE(out.written.isEmpty());
    // The failed list holds bare file names without a number, since nothing of that name exists
    // under the blocked path.
    EXPECT_EQ(out.failed, (QStringList{"P_A_1F.dxf", "P_A_2F.dxf", "P.dxf"}));
}

TEST_F(LocateDrawingExportTest, RecordedDrawingsReachTheCloudIntactAndARefusedCommitKeepsTheRows)
{
    if (!dxfcheck::ezdxfMissing().isEmpty())
        GTEST_SKIP() << dxfcheck::ezdxfMissing().toStdString();
    const quint64 other = data.addPlan("Q", 0, 2).id64();
    // Both old rows sit on the same floor and differ only in their plan, so a replacement that
    // went by floor would also remove "kept.dxf".
    data.addDrawing(planId, kFloor1, "old.dxf");
    data.addDrawing(other, kFloor1, "kept.dxf");
    // The outcome is not const because recording writes the new file names into its drawings, and
    // the upload check below reads them.
    Outcome out = writeDrawings({planId}, folder());
    ASSERT_EQ(out.written.size(), 3);
    ASSERT_TRUE(recordAndCommit({planId}, out.written));

    // The plan's old row replaced; the other plan's row kept.
    QStringList rows;
    QHash<QString, QString> fileIds;
    for (int i = 0; i < drawings().recordCount(); ++i) {
        const QVTRecord r = drawings().records(i);
        // Rows of the other plan are listed by file_name. The plan's own rows carry generated
        // names there, so they are listed by the local file instead, whose name can be foretold.
        if (r.asUInt64("matter_track_id") != planId) {
            rows << r.asString("file_name");
            continue;
        }
        EXPECT_TRUE(r.asString("file_name").endsWith(".dxf"));
        // file_id links the row to the stored file in the cloud. It is kept by recorded name so
        // that each written drawing can find its upload.
        fileIds.insert(r.asString("file_name"), r.asString("file_id"));
        rows << QFileInfo(r.asString("local_file_path")).fileName();
    }
    // The kept row comes first: the plan's old row is gone and the three new ones follow in the
    // order they were written.
    EXPECT_EQ(rows, (QStringList{"kept.dxf", "P_A_1F.dxf", "P_A_2F.dxf", "P.dxf"}));

    // Each file under its recorded name, its bytes unchanged.
    QStringList uploaded;
    // Other requests also reach the cloud during a commit, so only posts of file data are taken.
    for (const auto &r : cloud.http().requests())
        if (r.method == "POST" && r.path().endsWith("/file/data"))
            uploaded << r.queryValue("filePath");
    for (const LocateDrawingRecords::Drawing &d : out.written) {
        SCOPED_TRACE(d.fileName.toStdString());
        // The remote path uses the recorded name, not the local one such as P_A_1F.dxf.
        EXPECT_TRUE(uploaded.contains("Attachment/matter_track_dwg/" + d.fileName));
        const QString id = fileIds.value(d.fileName);
        // An empty id means that no upload was noted in the row, and there would be no file to
        // compare.
        ASSERT_FALSE(id.isEmpty());
        EXPECT_EQ(cloud.fileMd5(id).toLatin1(), md5Of(d.path));
    }

    // A refused upload fails the commit; the new rows stay in the project.
    cloud.setRefuseFileUploads(true);
    // The error state is cleared again so that a failure below can only come from this second
    // commit.
    SyncServer::instance()->setLastError(nullptr);
    // The first export left its files in the folder, so this run writes P_A_1F_1.dxf and its
    // companions. The "_1.dxf" ending below tells the new rows from the old ones.
    Outcome again = writeDrawings({planId}, folder());
    EXPECT_FALSE(recordAndCommit({planId}, again.written));
    int mine = 0;
    for (int i = 0; i < drawings().recordCount(); ++i)
        if (drawings().records(i).asUInt64("matter_track_id") == planId) {
            ++mine;
            EXPECT_TRUE(drawings().records(i).asString("local_file_path").endsWith("_1.dxf"));
        }
    // Three rows and not six: the first export's rows were replaced even though the commit failed.
    EXPECT_EQ(mine, 3);
}
