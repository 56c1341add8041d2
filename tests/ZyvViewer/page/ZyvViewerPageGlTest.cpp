// The model viewer page drawn: the building under its overlay with the
// counters, the disclosure markers switched on and a picked marker's panel,
// as the screen shows the two windows.
#include "PageFixture.h"

#include "DisclosureManagerWgt.h"
#include "ImageMarkerNode.h"
#include "TableFixture.h"
#include "TestPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace pagetest;

namespace {

class ZyvViewerPageGlTest : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        disclosure = m.addTable("virtual_disclosure_integration",
                                {{"code", qdtString}, {"status", qdtInteger}, {"category_id", qdtInteger},
                                 {"category_name", qdtString}, {"name", qdtString}, {"sys_create_time", qdtString},
                                 {"plan_time", qdtString}, {"real_time", qdtString}, {"remark", qdtString},
                                 {"sys_creator_name", qdtString}, {"edo_name", qdtString}, {"target_id", qdtInteger},
                                 {"edo_id", qdtMemo}, {"floor_id", qdtMemo}, {"position", qdtMemo}});
        m.ready();
        setIntegrationTableSource([this](const QString &name) {
            return name == disclosure.name() ? disclosure : QVTTable();
        });
    }
    static void settle(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    tabletest::Model m;
    QVTTable disclosure;
};

TEST_F(ZyvViewerPageGlTest, BuildingUnderItsOverlay)
{
    m.add(disclosure, 1, {{"code", "JD-1"}, {"status", 0}, {"edo_id", "2"}, {"floor_id", "1"},
                          {"position", "{\"x\":500,\"y\":2000,\"z\":300}"}, {"sys_create_time", "2024-05-01"}});
    addPlan();
    tickAll();
    emit SyncServer::instance()->sigUpdateZyvViewerData();
    page->resize(1400, 900);
    page->showPage();
    page->modelViewer()->zoomAllToScene();
    f->toolButton_9->click();
    ImageMarkerNode *marker = page->overlay()->recordMarkers().markers(QStringLiteral("交底管理")).value(2);
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->IsVisible());
    page->overlay()->markerPicked(marker);
    EXPECT_EQ(f->m_stackedWidget->currentWidget(), f->m_disclosureManager);
    settle(300);

    const QImage view = page->modelViewer()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(view.isNull());
    // The overlay laid over the viewer, as the screen shows them.
    QImage shot = view;
    QPainter p(&shot);
    const QPoint offset = page->overlay()->mapToGlobal(QPoint()) - page->modelViewer()->mapToGlobal(QPoint());
    p.drawPixmap(offset, page->overlay()->grab());
    p.end();
    EXPECT_TRUE(shot.save(testsupport::artifactPath(QStringLiteral("zyvviewer_page.png"))));
    EXPECT_EQ(page->overlay()->size(), page->modelViewer()->size());
}

} // namespace
