// A user's own model on its whole road: a Y-up glTF with an embedded
// picture (red above, blue below) and two nodes of one name, uploaded through the node-model dialog
// (translated on this computer) and opened as a new animation.
#include <ModelAnimation.h>

#include "BoxModelFiles.h"
#include "PictureMatch.h"
#include "ProjectFixture.h"
#include "SampleModelPage.h"
#include "SignModel.h"

#include <AniActionManager.h>
#include <LocalModelTranslator.h>
#include <MessageBoxes.h>
#include <NodeModelListDialog.h>
#include <VisualNodeAni.h>

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CStateSet.h>
#include <vgx/CTextureState.h>

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

class OwnModelRoad : public ProjectFixture {
protected:
    void TearDown() override
    {
        page.reset();
        setMessageBoxesUnattended(false);
        ProjectFixture::TearDown();
    }
    std::unique_ptr<SampleModelPage> page;
};

} // namespace

TEST_F(OwnModelRoad, YUpGltfArrivesUprightTexturedAndWhole)
{
    createAndOpen();
    setMessageBoxesUnattended(true);
    LocalModelTranslator::setProgram(QStringLiteral(NODEMODEL_PACK));
    // A column 1 x 1 x 5 m, Y-up as glTF has it, used by two nodes named
    // alike: one at the origin, one 3 m along X.
    const testsupport::BoxCorners column{{0, 0, -1}, {1, 5, 0}};
    const QString file = m_dir.write(QStringLiteral("twins.gltf"),
                                     testsupport::gltfBox(column, {{"柱", {0, 0, 0}}, {"柱", {3, 0, 0}}}, testsupport::signPicture()));
    page = std::make_unique<SampleModelPage>();
    page->modelFile = file;
    page->resize(1024, 700);
    page->show();
    page->slotNewAnimation();
    ASSERT_NE(page->currentAnimationId(), 0u);
    EXPECT_EQ(page->proposedName, QStringLiteral("twins"));

    const auto &nodes = AniActionManager::instance()->nodeMap();
    ASSERT_EQ(nodes.size(), 2u) << "two elements, one per node";
    vgx::CBox3f all;
    for (const auto &[id, node] : nodes) {
        SCOPED_TRACE(id);
        auto *visual = dynamic_cast<VisualNodeAni *>(node.get());
        ASSERT_TRUE(visual);
        const vgx::CBox3f box = visual->GetBoundingBox();
        ASSERT_TRUE(box.IsValid());
        // Upright: 5 m tall along Z, 1 m across.
        EXPECT_NEAR(box.Max().z - box.Min().z, 5.0f, 1e-3);
        EXPECT_NEAR(box.Max().y - box.Min().y, 1.0f, 1e-3);
        EXPECT_NEAR(box.Max().x - box.Min().x, 1.0f, 1e-3);
        all.AddBox(box);

        ASSERT_GT(visual->GetRenderableCount(), 0);
        auto *r = dynamic_cast<vgx::CPrimitiveRenderable *>(visual->GetRenderable(0));
        ASSERT_TRUE(r && r->GetStateSet());
        const vgx::CTextureState *texture = r->GetStateSet()->GetTextureState(0);
        ASSERT_TRUE(texture) << "the embedded image is the node's texture";
        const QImage image(texture->GetTextureName());
        ASSERT_FALSE(image.isNull()) << texture->GetTextureName().toStdString();
        EXPECT_STREQ(testsupport::signHalf(image.pixelColor(1, 0)), "top");
        // The box's upper corners have glTF's v = 1, the picture's bottom row.
        EXPECT_STREQ(testsupport::signHalf(testsupport::colourNearTop(r->GetVertexArray(), r->GetTextureArray(0), image)),
                     "bottom");
    }
    EXPECT_NEAR(all.Min().x, 0.0f, 1e-3);
    EXPECT_NEAR(all.Max().x, 4.0f, 1e-3);
    EXPECT_NEAR(all.Min().z, 0.0f, 1e-3);
}
