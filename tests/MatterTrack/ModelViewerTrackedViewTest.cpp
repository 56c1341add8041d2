// The tracked-element display on a real model viewer (Xvfb, Mesa): colour
// materials on the tracked nodes, untracked nodes faded, and the picture.
#include "BoxNodes.h"
#include "FrontView.h"
#include "ProjectFixture.h"

#include <ModelViewerTrackedView.h>
#include <TestPaths.h>
#include <TrackedModelDisplay.h>
#include <TrackingData.h>

#include <Edo.h>
#include <EdoNode.h>
#include <MaterialLibrary.h>
#include <ModelViewer.h>
#include <MirelProject.h>

#include <vgx/CCamera.h>
#include <vgx/CImage.h>

#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr quint64 Floor = 7;

} // namespace

class ModelViewerTrackedViewTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("view"));
        const float xs[] = {-5, -1, 3};
        for (int i = 0; i < 3; ++i) {
            auto edo = std::make_unique<Edo>(ids[i], Floor);
            auto *node = new EdoNode(edo.get());
            node->AddChild(testscene::boxNode({xs[i], -1, -1}, {xs[i] + 2, 1, 1}, vgx::CColor(128, 128, 128, 255)));
            nodes[QStringLiteral("chunk")].insert(ids[i], node);
            edos.push_back(std::move(edo));
        }
        view.loadNode(nodes);
        ASSERT_TRUE(testscene::showFromFront(view));
    }
    EdoNode *node(quint64 id) { return nodes.value(QStringLiteral("chunk")).value(id); }

    const quint64 ids[3] = {100, 101, 5}; // coloured, tracked in an unticked plan, untracked
    std::vector<std::unique_ptr<Edo>> edos;
    QHash<QString, ViewerBase::EdoNodeHash> nodes;
    ModelViewer view;
};

TEST_F(ModelViewerTrackedViewTest, TrackedNodesTakeTheColourMaterialAndUntrackedOnesFade)
{
    testsupport::TrackingData data;
    const quint64 item = data.addCraft("项", "TrackItem").id64();
    QVTRecord p1 = data.addCraft("P1", "Procedure", item, 1);
    p1.setAsVariant("finish_color", qint64(0xd02020));
    const quint64 plan = data.addPlan("计划", item).id64();
    const quint64 c = data.addComponent(plan, "c").id64();
    data.addElement(c, 100).setAsUInt64("floor_id", Floor);
    data.addProcedureRow(c, p1.id64()).setAsString("real_finish_time", "2024-05-01");
    const quint64 other = data.addPlan("未勾选", item).id64();
    project()->table("matter_track").findByID64(other).setAsVariant("is_checked", false);
    const quint64 oc = data.addComponent(other, "o").id64();
    data.addElement(oc, 101).setAsUInt64("floor_id", Floor);
    data.addProcedureRow(oc, p1.id64()).setAsString("real_finish_time", "2024-05-01");

    ModelViewerTrackedView adapter(&view);
    TrackedModelDisplay display(&adapter);
    display.setShowModel(2);
    display.setLucency(2);
    display.setProcedureColour(2);

    EXPECT_EQ(node(100)->tempStateSet(), MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(0xd0, 0x20, 0x20, 255)));
    EXPECT_EQ(node(101)->tempStateSet(), nullptr);
    EXPECT_EQ(node(5)->transparency(), TrackedModelDisplay::UntrackedAlpha);
    EXPECT_EQ(node(100)->transparency(), 255);
    EXPECT_EQ(node(101)->transparency(), 255);

    const qreal r = view.devicePixelRatioF();
    vgx::CRefPtr<vgx::CImage> image(view.createOffscreenBuffer(int(view.width() * r), int(view.height() * r)));
    ASSERT_TRUE(image);
    const QImage picture = image->ToQImage();
    EXPECT_TRUE(picture.save(testsupport::artifactPath(QStringLiteral("mattertrack-procedure-colours.png"))));
    const vgx::CVec3f mid = view.viewer()->WorldToScreen({-4, -1, 0});
    const QColor coloured = picture.pixelColor(int(mid.x), int(mid.y));
    EXPECT_GT(coloured.red(), coloured.green() + 40) << "the coloured element shows red";

    display.setProcedureColour(0);
    display.setLucency(0);
    EXPECT_EQ(node(100)->tempStateSet(), nullptr);
    EXPECT_EQ(node(5)->transparency(), 255);
}
