// A floor's axis grid from the project's records to a drawing: the axis
// manager hands its lines and labels to the drawing writer, and an
// independent reader finds them in the file.
#include "NetFixtures.h"
#include "ProjectTables.h"

#include "AxisManager.h"

#include <DxfReadBack.h>
#include <IDbLocateDWG.h>
#include <TempDir.h>
#include <TestPaths.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace ZYVAxisNet;
using namespace nettest;

namespace {

bool near(const QJsonArray &p, double x, double y) { return std::hypot(p[0].toDouble() - x, p[1].toDouble() - y) < 0.5; }

} // namespace

TEST(AxisExport, FloorGridReadBackFromTheDrawing)
{
    if (!dxfcheck::ezdxfMissing().isEmpty()) GTEST_SKIP() << dxfcheck::ezdxfMissing().toStdString();
    Tables t = makeTables();
    addBuildingsAndFloors(t);
    addAxis(t, 1001, 501, 10, 100, 1074, orthoText());
    new TableProject(t.model);
    struct Cleanup {
        ~Cleanup()
        {
            AxisManager::ReleaseIns();
            Project::destory();
        }
    } cleanup;

    AxisManager *m = AxisManager::Instence();
    m->LoadAxisEdoInfo();
    m->LoadAxisEdoGeometry(10);
    AxisManager::Lines lines;
    AxisManager::Labels labels;
    m->GetDwgAxisData(10, lines, labels);
    ASSERT_FALSE(lines.empty());

    testsupport::TempDir dir;
    const QString path = dir.file("floor.dxf");
    std::shared_ptr<Cadrel::IDbLocateDWG> writer = Cadrel::CreateLocateDWG();
    writer->AddAxisData(L"floor 10", lines, labels);
    writer->SetFilePath(path.toStdWString());
    writer->SetTitle(L"Floor 10");
    writer->WriteDWG();

    const dxfcheck::Drawing d = dxfcheck::read(path);
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    // Every axis piece as a green segment, e.g. axis 2 and depth B.
    bool axis2 = false, depthB = false;
    int green = 0;
    for (const QJsonValue &v : d.ofType("LINE")) {
        const QJsonObject e = v.toObject();
        if (e.value("rgb").toArray() != QJsonArray{0, 255, 0}) continue;
        ++green;
        const QJsonArray a = e.value("start").toArray(), b = e.value("end").toArray();
        axis2 = axis2 || (near(a, 6000, 0) && near(b, 6000, 5000));
        depthB = depthB || (near(a, 0, 5000) && near(b, 12000, 5000));
    }
    EXPECT_TRUE(axis2);
    EXPECT_TRUE(depthB);
    size_t segments = 0;
    for (const auto &l : lines) segments += l.size() / 2;
    EXPECT_EQ(size_t(green), segments);
    // The bubbles' names in white at the circle centres: leader 4000 and
    // radius 1000 beyond each labelled start.
    const struct {
        const char *text;
        double x, y;
    } bubbles[] = {{"1", 0, -5000}, {"2", 6000, -5000}, {"3", 12000, -5000}, {"A", -5000, 0}, {"B", -5000, 5000}};
    for (const auto &b : bubbles) {
        SCOPED_TRACE(b.text);
        bool found = false;
        for (const QJsonValue &v : d.ofType("MTEXT")) {
            const QJsonObject e = v.toObject();
            if (e.value("text").toString() != b.text) continue;
            found = true;
            EXPECT_TRUE(near(e.value("insert").toArray(), b.x, b.y));
            EXPECT_EQ(e.value("rgb").toArray(), (QJsonArray{255, 255, 255}));
        }
        EXPECT_TRUE(found);
    }
    int spacings = 0;
    for (const QJsonValue &v : d.ofType("MTEXT")) spacings += v.toObject().value("text").toString() == "6000";
    EXPECT_EQ(spacings, 3);

    // Two pictures of the drawing for reviewers.
    QDir().mkpath(testsupport::artifactDir());
    QString why;
    if (dxfcheck::libreCadMissing().isEmpty()) {
        // LibreCAD prints next to the drawing; the picture is copied out.
        const QString png = dxfcheck::renderWithLibreCad(path, dir.file("floor"), &why);
        EXPECT_FALSE(png.isEmpty()) << why.toStdString();
        QFile::remove(testsupport::artifactPath("lattan-floor-librecad.png"));
        QFile::copy(png, testsupport::artifactPath("lattan-floor-librecad.png"));
    }
    const QString png = dxfcheck::renderWithEzdxf(path, testsupport::artifactPath("lattan-floor-ezdxf.png"), &why);
    EXPECT_FALSE(png.isEmpty()) << why.toStdString();
    QFile::remove(testsupport::artifactPath("lattan-floor.dxf"));
    QFile::copy(path, testsupport::artifactPath("lattan-floor.dxf"));
}
