// The model viewer page drawn: the project's sample building under its
// overlay with the counters, the disclosure markers switched on and a picked
// marker's panel, as the screen shows the two windows.
#include "PageFixture.h"

#include "DisclosureManagerWgt.h"
#include "EdoManager.h"
#include "Global.h"
#include "GroupNodeAni.h"
#include "ImageMarkerNode.h"
#include "TableFixture.h"
#include "TestPaths.h"
#include "VeloTrandLoader.h"
#include "ViewerToolBar.h"
#include "WindowShots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRegion>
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
    // The six beams, and one element per node of the project's sample
    // building: its lower storeys on floor 1, the upper on floor 2.
    void addElements() override
    {
        PageFixture::addElements();
        const QVTTable files = project()->table(QStringLiteral("node_model_file"));
        ASSERT_GE(files.recordCount(), 1);
        const QString package = Singleton<Global>::instance()->projectAppDir + QStringLiteral("NodeModel/")
                                + files.records(0).asString(QStringLiteral("translate_file_id"));
        sample = loadVeloTrandScene(package.toStdString());
        ASSERT_TRUE(sample) << package.toStdString();
        EdoManager *manager = MirelEdoManager::instance();
        const float middle = sample->GetBoundingBox().Center().z;
        for (int i = 0; i < sample->NumChildren(); ++i) {
            vgx::CSceneNode *node = sample->GetChild(i);
            const quint64 id = kSampleFirst + quint64(i);
            auto *edo = new Edo(id, node->GetBoundingBox().Center().z < middle ? 1 : 2);
            edo->setTypeId(kBeam);
            edo->setChunkID(QStringLiteral("sample"));
            edo->setGraphicObject(manager->createMax3dGraphObj(id, node));
            manager->addEdo(edo);
            sampleIds << id;
        }
    }
    // Every sample element in the started task 1, so the building is drawn
    // opaque; the beams keep the plan's states.
    void linkSampleToTheStartedTask()
    {
        QVTTable links = project()->table("schedule_edo");
        quint64 linkId = 1000;
        for (quint64 id : sampleIds)
            row(links, linkId++, {{"schedule_id", 1}, {"edo_id", id}});
    }
    // Pixels of the two pictures that differ clearly.
    static int differing(const QImage &a, const QImage &b)
    {
        int n = 0;
        for (int y = 0; y < qMin(a.height(), b.height()); ++y)
            for (int x = 0; x < qMin(a.width(), b.width()); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                n += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)) > 48 ? 1 : 0;
            }
        return n;
    }
    // The overlay laid over the viewer, as the screen shows the two windows.
    QImage onScreen()
    {
        QImage shot = frame();
        QPainter p(&shot);
        p.drawPixmap(page->overlay()->mapToGlobal(QPoint()) - page->modelViewer()->mapToGlobal(QPoint()),
                     page->overlay()->grab());
        p.end();
        return shot;
    }
    QImage frame()
    {
        settle(200);
        return page->modelViewer()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
    static void settle(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    static constexpr quint64 kSampleFirst = 1000000;
    tabletest::Model m;
    QVTTable disclosure;
    vgx::CRefPtr<GroupNodeAni> sample;
    QList<quint64> sampleIds;
};

TEST_F(ZyvViewerPageGlTest, BuildingUnderItsOverlay)
{
    testsupport::useChineseUi();
    m.add(disclosure, 1, {{"code", "JD-1"}, {"status", 0}, {"edo_id", "2"}, {"floor_id", "1"},
                          {"position", "{\"x\":500,\"y\":2000,\"z\":300}"}, {"sys_create_time", "2024-05-01"}});
    ASSERT_FALSE(sampleIds.isEmpty());
    addPlan();
    linkSampleToTheStartedTask();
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
    settle(100);

    const QImage view = frame();
    ASSERT_FALSE(view.isNull());
    // The building's elements are drawn: without its floors the view is
    // clearly different over a good part of it.
    tickFloor(1, Qt::Unchecked);
    tickFloor(2, Qt::Unchecked);
    const QImage bare = frame();
    EXPECT_GT(differing(view, bare), view.width() * view.height() / 50) << "the building is drawn";
    tickAll();
    EXPECT_LT(differing(view, frame()), view.width() * view.height() / 200) << "and comes back with its floors";
    EXPECT_TRUE(onScreen().save(testsupport::artifactPath(QStringLiteral("zyvviewer_page.png"))));
    EXPECT_EQ(page->overlay()->size(), page->modelViewer()->size());
    // At the sizes of common screens: the view tools on one line, no text cut.
    for (const QSize &size : testsupport::screenSizes()) {
        page->resize(size);
        settle(100);
        for (QToolButton *tool : f->m_viewerToolbar->buttons())
            EXPECT_EQ(tool->y(), f->m_viewerToolbar->buttons().first()->y()) << tool->text().toStdString();
        EXPECT_EQ(testsupport::cutTexts(*page->overlay()).join(QLatin1Char('\n')).toStdString(), "") << size.width();
        const QString name = QStringLiteral("zyvviewer_page-%1x%2.png").arg(size.width()).arg(size.height());
        EXPECT_TRUE(onScreen().save(testsupport::artifactPath(name)));
    }
}

} // namespace

namespace {

TEST_F(ZyvViewerPageGlTest, SmallWindowKeepsItsCountersAndTexts)
{
    page->resize(900, 700);
    page->showPage();
    settle(100);
    // Every round counter whole in its column without scrolling.
    for (QToolButton *ring : {f->m_btnNodeModel, f->m_projectFile, f->m_btnComments}) {
        const QWidget *viewport = ring->parentWidget()->parentWidget();
        const QRect shown(ring->mapTo(viewport, QPoint()), ring->size());
        EXPECT_TRUE(viewport->rect().contains(shown)) << ring->objectName().toStdString();
    }
    // The side columns and the view tools within the window, the tools'
    // names whole and apart.
    const QRect window = page->overlay()->rect();
    for (QWidget *part : {f->m_leftWidget, f->m_rightWidget, static_cast<QWidget *>(f->m_viewerToolbar)}) {
        const QRect shown(part->mapTo(page->overlay(), QPoint()), part->size());
        EXPECT_TRUE(window.contains(shown)) << part->objectName().toStdString();
    }
    QRegion tools;
    for (QToolButton *tool : f->m_viewerToolbar->buttons()) {
        EXPECT_GE(tool->width(), tool->fontMetrics().horizontalAdvance(tool->text()) + 8) << tool->text().toStdString();
        EXPECT_TRUE(f->m_viewerToolbar->rect().contains(tool->geometry())) << tool->text().toStdString();
        EXPECT_FALSE(tools.intersects(tool->geometry())) << tool->text().toStdString();
        tools += tool->geometry();
    }
    EXPECT_TRUE(onScreen().save(testsupport::artifactPath(QStringLiteral("zyvviewer_page-900x700.png"))));
}

} // namespace
