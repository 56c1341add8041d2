/*
 * Builds writers from entities, axis data and titles, has them write a DXF file, and checks the
 * lines, fills and texts that external readers find in it. Tests of the drawing's content go
 * through writeAndRead, which sets the path, writes, and returns the drawing as parsed JSON. They
 * start with REQUIRE_EZDXF, since without ezdxf there is nothing to compare. The failure test
 * calls WriteDWG directly and looks at the exception, stdout and the files left behind.
 */
#include "DxfReadBack.h"
#include "LocateFixture.h"
#include "TempDir.h"
#include "TestPaths.h"

#include <DbLocateColumn.h>
#include <DbLocateEDOEntity.h>
#include <IDbLocateDWG.h>
#include <vgx/CLine2d.h>

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace Cadrel;
using namespace locatefixture;
using testsupport::TempDir;

namespace {

// Writes the drawing and has both readers check it: ezdxf reads it back
// (the test fails when its audit finds an error) and LibreCAD converts it.
dxfcheck::Drawing writeAndRead(IDbLocateDWG &writer, const QString &path)
{
    writer.SetFilePath(path.toStdWString());
    writer.WriteDWG();
    // Only EXPECT checks fit here, because gtest's ASSERT macros return without a value and this
    // function returns the drawing. A bad drawing therefore still goes back to the caller, whose
    // own checks run on it.
    dxfcheck::Drawing d = dxfcheck::read(path);
    EXPECT_TRUE(d.ok) << d.error.toStdString();
    EXPECT_TRUE(d.errors().isEmpty()) << QJsonDocument(d.errors()).toJson().toStdString();
    EXPECT_TRUE(d.fixes().isEmpty()) << QJsonDocument(d.fixes()).toJson().toStdString();
    if (dxfcheck::libreCadMissing().isEmpty()) {
        QString why;
        // Cuts four characters, so the path has to end in a suffix such as .dxf: plan.dxf gives
        // the stem plan_librecad, which keeps the picture beside the drawing.
        const QString stem = path.left(path.size() - 4) + "_librecad";
        EXPECT_FALSE(dxfcheck::renderWithLibreCad(path, stem, &why).isEmpty()) << why.toStdString();
    } else {
        std::cout << "LibreCAD check skipped: " << dxfcheck::libreCadMissing().toStdString() << "\n";
    }
    return d;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave only the helper and the test would run on.
#define REQUIRE_EZDXF()                                                                                                \
    if (!dxfcheck::ezdxfMissing().isEmpty())                                                                           \
    GTEST_SKIP() << dxfcheck::ezdxfMissing().toStdString()

double num(const QJsonValue &v, int i)
{
    return v.toArray().at(i).toDouble();
}

// The match is exact; an entity without an rgb entry compares as an empty array and is not
// counted.
int countRgb(const QJsonArray &entities, int r, int g, int b)
{
    int n = 0;
    for (const QJsonValue &e : entities)
        n += e.toObject().value("rgb").toArray() == QJsonArray{r, g, b};
    return n;
}

} // namespace

TEST(LocateWriter, EmptyWriterWritesAValidDrawingWithoutTitleOrZoom)
{
    REQUIRE_EZDXF();
    TempDir dir;
    auto writer = CreateLocateDWG();
    // A title is given although nothing is drawn; the title is placed relative to the drawing, so
    // the expected entity list stays empty.
    writer->SetTitle(L"Floor 1");
    const dxfcheck::Drawing d = writeAndRead(*writer, dir.file("empty.dxf"));
    EXPECT_EQ(d.json.value("acadver").toString(), "AC1027");
    EXPECT_TRUE(d.entities().isEmpty());
    const QJsonObject vp = d.json.value("vport").toObject();
    EXPECT_EQ(vp.value("center").toArray(), (QJsonArray{0.0, 0.0})); // default view
}

TEST(LocateWriter, AxisDataPairsPointsAndOrdersKeys)
{
    REQUIRE_EZDXF();
    TempDir dir;
    auto writer = CreateLocateDWG();
    // Stored under "b" and replaced further down. Were it kept beside the later list, its first
    // two points alone would add a segment and break the count of three lines.
    AxisLines three{{{0, 0}, {1000, 0}, {2000, 0}}};
    AxisLabels none;
    writer->AddAxisData(L"b", three, none);
    // Points are taken two at a time: (0,0)-(0,1000) and (500,0)-(500,1000), with no segment
    // joining the pairs.
    AxisLines four{{{0, 0}, {0, 1000}, {500, 0}, {500, 1000}}};
    AxisLabels label{{L"A", {0, -500}}};
    writer->AddAxisData(L"a", four, label);
    AxisLines replaced{{{0, 5000}, {9000, 5000}}};
    AxisLabels labelB{{L"轴B", {100, 100}}};
    writer->AddAxisData(L"b", replaced, labelB); // replaces the three-point list
    const dxfcheck::Drawing d = writeAndRead(*writer, dir.file("axis.dxf"));
    const QJsonArray lines = d.ofType("LINE");
    ASSERT_EQ(lines.size(), 3);
    // "a" first: its two segments, then "b"'s one.
    EXPECT_EQ(num(lines.at(0).toObject().value("end"), 1), 1000.0);
    EXPECT_EQ(num(lines.at(1).toObject().value("start"), 0), 500.0);
    EXPECT_EQ(num(lines.at(2).toObject().value("end"), 0), 9000.0);
    EXPECT_EQ(countRgb(lines, 0, 255, 0), 3);
    const QJsonArray texts = d.ofType("MTEXT");
    ASSERT_EQ(texts.size(), 2);
    const QJsonObject a = texts.at(0).toObject();
    EXPECT_EQ(a.value("text").toString(), "A");
    EXPECT_EQ(a.value("height").toDouble(), 300.0);
    EXPECT_EQ(a.value("width").toDouble(), 1000.0);
    EXPECT_EQ(a.value("attachment").toInt(), 5);
    EXPECT_EQ(a.value("style").toString(), "zyvTextStyle");
    EXPECT_EQ(texts.at(1).toObject().value("text").toString(), QString::fromUtf8("轴B"));
    EXPECT_EQ(countRgb(texts, 255, 255, 255), 2);
    EXPECT_EQ(d.json.value("styles").toObject().value("zyvTextStyle").toObject().value("family").toString(),
              QString::fromUtf8("仿宋"));

    // Zoom: 1.2 times the extents around their centre. The extents reach
    // left to the box of "轴B" (300 + 180 wide around x = 100).
    const QJsonObject vp = d.json.value("vport").toObject();
    // The label's box is 480 wide around x = 100, so it starts at 100 - 240 = -140. The right end
    // is the line's 9000, which puts the centre at 4430.
    EXPECT_NEAR(num(vp.value("center"), 0), (-140 + 9000) / 2.0, 1e-6);
    // Height times aspect is the view's width. Only a lower limit, 10800, is checked, because a
    // view has to grow in one direction when its shape differs from that of the drawing.
    EXPECT_GE(vp.value("height").toDouble() * vp.value("aspect").toDouble(), 9000 * 1.2 - 1e-6);
}

TEST(LocateWriter, TitleIsCentredWithItsTop1000BelowTheDrawing)
{
    REQUIRE_EZDXF();
    TempDir dir;
    auto writer = CreateLocateDWG();
    // Two axis segments from the origin give extents of 10000 by 4000, so the title's centre
    // belongs at x = 5000 and, with 0 as the lowest y, its top at -1000.
    AxisLines lines{{{0, 0}, {10000, 0}, {0, 0}, {0, 4000}}};
    AxisLabels labels;
    writer->AddAxisData(L"grid", lines, labels);
    writer->SetTitle(L"一层 locating");
    const dxfcheck::Drawing d = writeAndRead(*writer, dir.file("title.dxf"));
    const QJsonArray texts = d.ofType("MTEXT");
    ASSERT_EQ(texts.size(), 1);
    const QJsonObject t = texts.at(0).toObject();
    EXPECT_EQ(t.value("height").toDouble(), 500.0);
    EXPECT_EQ(t.value("width").toDouble(), 5000.0);
    EXPECT_DOUBLE_EQ(num(t.value("insert"), 0), 5000.0);
    // One line of height 500, middle centre: its top at y = -1000.
    EXPECT_DOUBLE_EQ(num(t.value("insert"), 1) + 250.0, -1000.0);

    // An empty title adds no text.
    auto untitled = CreateLocateDWG();
    untitled->AddAxisData(L"grid", lines, labels);
    EXPECT_TRUE(writeAndRead(*untitled, dir.file("untitled.dxf")).ofType("MTEXT").isEmpty());
}

TEST(LocateWriter, FailuresNameThePathAndLeaveNoFile)
{
    TempDir dir;
    const QString path = dir.file("no/such/folder/plan.dxf");
    auto writer = CreateLocateDWG();
    writer->SetFilePath(path.toStdWString());
    // The capture has to be ended on both ways out, by return and by exception, because gtest
    // allows just one stdout capture at a time.
    testing::internal::CaptureStdout();
    try {
        writer->WriteDWG();
        testing::internal::GetCapturedStdout();
        FAIL() << "writing into a missing folder succeeded";
    } catch (const std::runtime_error &e) {
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string prefix = path.toStdString() + ": ";
        EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
        EXPECT_EQ(printed, e.what()); // also on stdout, without a line end
    }
    EXPECT_FALSE(QFile::exists(path));

    // Over an existing drawing: the old file stays when the write fails.
    const QString existing = dir.write("plan.dxf", "old drawing");
    auto broken = CreateLocateDWG();
    AxisLines lines{{{0, 0}, {1, 1}}};
    AxisLabels labels;
    broken->AddAxisData(L"k", lines, labels);
    broken->SetFilePath(existing.toStdWString());
    broken->SetTitle(L"");
    // Takes write permission from the folder alone; plan.dxf keeps its own. The expected failure
    // thus depends on the writer having to create or replace an entry in the folder and not
    // overwriting the old file in place.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Tries whether the permission change has an effect for this user. The temporary QFile closes
    // again at the end of the statement.
    const bool writable = QFile(dir.file("probe")).open(QIODevice::WriteOnly);
    if (!writable) { // not as root
        testing::internal::CaptureStdout();
        EXPECT_THROW(broken->WriteDWG(), std::runtime_error);
        testing::internal::GetCapturedStdout();
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old drawing"));
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(LocateWriter, FactoriesCopyTheListAndASecondWriteDrawsTheSame)
{
    REQUIRE_EZDXF();
    TempDir dir;
    EntityList list;
    auto column = std::make_shared<DbLocateColumn>(graphicOf(boxColumn(0, 0, 500)));
    column->OrderIndex(1);
    list.push_back(column);
    list.push_back(std::make_shared<DbLocateEDOEntity>(graphicOf(beam(0, 0, 6000, 0))));
    // std::move only offers the list; the factory has to leave it as it was, so the size is read
    // again afterwards and the same list serves the next factory.
    auto writer = CreateLocateDWG(std::move(list));
    EXPECT_EQ(list.size(), 2u); // the caller's list keeps its entries
    auto fromConst = CreateLocateDWG(static_cast<const EntityList &>(list));
    EXPECT_EQ(list.size(), 2u);

    const dxfcheck::Drawing first = writeAndRead(*writer, dir.file("once.dxf"));
    // The same writer runs twice under different paths. If a write left its numbers or leaders
    // behind in the writer, the second file would hold more entities than the first.
    const dxfcheck::Drawing second = writeAndRead(*writer, dir.file("twice.dxf"));
    EXPECT_EQ(first.entities().size(), second.entities().size());
    // One text for two entities: only the column was given an order index, and the beam's
    // untouched default draws no number.
    EXPECT_EQ(first.ofType("MTEXT").size(), 1);
    EXPECT_EQ(second.ofType("MTEXT").size(), 1);
    EXPECT_EQ(writeAndRead(*fromConst, dir.file("const.dxf")).entities().size(), first.entities().size());
}

TEST(LocateEntities, OutlinesFillsAndNumbers)
{
    REQUIRE_EZDXF();
    TempDir dir;
    // Expected result for one entity drawn alone. With a null number, cx and cy are not looked at.
    struct Case {
        const char *name;
        std::shared_ptr<DbLocateEDOEntity> entity;
        int index;
        int lines, hatches, hatchLoops;
        const char *number; // nullptr: none
        double cx, cy;      // outline centre
    };
    // The two helpers differ in the entity class: a DbLocateColumn is expected to get a solid
    // fill, a plain DbLocateEDOEntity just its outline.
    auto col = [](vgx::CGeometry *g, const vgx::CMatrix4d &m = {}) { return std::make_shared<DbLocateColumn>(graphicOf(g, m)); };
    auto elem = [](vgx::CGeometry *g, const vgx::CMatrix4d &m = {}) {
        return std::make_shared<DbLocateEDOEntity>(graphicOf(g, m));
    };
    // The L wall has 6 outer edges and 4 around the hole, hence 10 lines, and its number sits in
    // the middle of the 3000 by 3000 bounds. The mesh covers 400 by 200 and is shifted by (5000,
    // 6000), giving the centre (5200, 6100). Index 0 is drawn while -1 is not, and entities
    // without an outline draw no number even with index 5.
    std::vector<Case> cases = {
        {"box column", col(boxColumn(1000, 2000, 600)), 3, 4, 1, 1, "3", 1000, 2000},
        {"L wall with hole", elem(lWallWithHole(0, 0, 3000, 3000, 800, 100, 100, 400)), 7, 10, 0, 0, "7", 1500, 1500},
        {"translated mesh", elem(meshBox(0, 0, 0, 400, 200, 300), vgx::CMatrix4d::Translation({5000, 6000, 0})), 0, 4, 0,
         0, "0", 5200, 6100},
        {"no number", elem(boxColumn(0, 0, 400)), -1, 4, 0, 0, nullptr, 0, 0},
        {"unsupported kind", elem(new vgx::CLine2d(vgx::CVec2d(0, 0), vgx::CVec2d(100, 0))), 5, 0, 0, 0, nullptr, 0, 0},
        {"empty contour", col(boxColumn(0, 0, 0)), 5, 0, 0, 0, nullptr, 0, 0},
        {"no graphic object", std::make_shared<DbLocateColumn>(nullptr), 5, 0, 0, 0, nullptr, 0, 0},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.entity->OrderIndex(c.index);
        auto writer = CreateLocateDWG(EntityList{c.entity});
        const dxfcheck::Drawing d = writeAndRead(*writer, dir.file(QString("entity_%1.dxf").arg(&c - cases.data())));
        const QJsonArray lines = d.ofType("LINE");
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(countRgb(lines, 255, 255, 255), c.lines);
        const QJsonArray hatches = d.ofType("HATCH");
        ASSERT_EQ(hatches.size(), c.hatches);
        if (c.hatches) {
            EXPECT_TRUE(hatches.at(0).toObject().value("solid").toBool());
            EXPECT_EQ(hatches.at(0).toObject().value("loops").toArray().size(), c.hatchLoops);
        }
        const QJsonArray texts = d.ofType("MTEXT");
        ASSERT_EQ(texts.size(), c.number ? 1 : 0);
        if (c.number) {
            const QJsonObject t = texts.at(0).toObject();
            EXPECT_EQ(t.value("text").toString(), c.number);
            EXPECT_EQ(t.value("rgb").toArray(), (QJsonArray{255, 0, 255}));
            EXPECT_EQ(t.value("height").toDouble(), 200.0);
            EXPECT_NEAR(num(t.value("insert"), 0), c.cx, 1e-3);
            EXPECT_NEAR(num(t.value("insert"), 1), c.cy, 1e-3);
        }
    }
}

TEST(LocateFloor, FixtureFloorReadBackAndPictured)
{
    REQUIRE_EZDXF();
    Floor floor = fixtureFloor();
    auto writer = CreateLocateDWG(floor.entities);
    writer->AddAxisData(L"1F", floor.lines, floor.labels);
    writer->SetTitle(L"一层 定位图");
    const QString path = testsupport::artifactPath("locate_floor.dxf");
    const dxfcheck::Drawing d = writeAndRead(*writer, path);

    const QJsonArray lines = d.ofType("LINE"), texts = d.ofType("MTEXT"), hatches = d.ofType("HATCH");
    // Axis lines: 3 + 4, green.
    EXPECT_EQ(countRgb(lines, 0, 255, 0), 7);
    // Outlines: columns and beams 4 edges each, walls 6 + 4.
    EXPECT_EQ(countRgb(lines, 255, 255, 255), 12 * 4 + 10 * 4 + 2 * 10);
    // One solid fill per column, on the column.
    ASSERT_EQ(hatches.size(), 12);
    for (const QJsonValue &h : hatches)
        EXPECT_EQ(h.toObject().value("loops").toArray().size(), 1);
    // Texts: 7 axis labels, 24 numbers, the title.
    int numbers = 0, axisLabels = 0, titles = 0;
    double titleY = 0;
    for (const QJsonValue &v : texts) {
        const QJsonObject t = v.toObject();
        // Colour is tested before height: entity numbers are magenta, and the remaining texts are
        // told apart as labels at 300 and the title at 500.
        if (t.value("rgb").toArray() == QJsonArray{255, 0, 255})
            ++numbers;
        else if (t.value("height").toDouble() == 300.0)
            ++axisLabels;
        else if (t.value("height").toDouble() == 500.0) {
            ++titles;
            titleY = num(t.value("insert"), 1);
        }
    }
    EXPECT_EQ(numbers, 24);
    EXPECT_EQ(axisLabels, 7);
    EXPECT_EQ(titles, 1);
    // Numbers that overlapped moved and got magenta leaders.
    const int leaders = countRgb(lines, 255, 0, 255);
    EXPECT_GE(leaders, 1);
    // The title under everything: labels reach down to y = -2000 - 150.
    EXPECT_DOUBLE_EQ(titleY + 250, -2150 - 1000);
    // Text and colour must both match, so an axis label that also reads 1 would be passed over.
    for (const QJsonValue &v : texts)
        if (v.toObject().value("text").toString() == "1" &&
            v.toObject().value("rgb").toArray() == QJsonArray{255, 0, 255}) {
            EXPECT_NEAR(num(v.toObject().value("insert"), 0), 0, 1e-6); // column 1 stays on its column
            EXPECT_NEAR(num(v.toObject().value("insert"), 1), 0, 1e-6);
        }

    // Pictures by both renderers, kept with the artifacts.
    QString why;
    EXPECT_FALSE(dxfcheck::renderWithEzdxf(path, testsupport::artifactPath("locate_floor_ezdxf.png"), &why).isEmpty())
        << why.toStdString();
    // writeAndRead left LibreCAD's picture next to the drawing.
    if (dxfcheck::libreCadMissing().isEmpty()) {
        EXPECT_TRUE(QFile::exists(testsupport::artifactPath("locate_floor_librecad.png")));
    }
}
