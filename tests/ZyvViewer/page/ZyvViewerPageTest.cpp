// The model viewer page: the schedule sets from the production plan, the
// display modes over the floor and type filter, the rebuild after new
// data, the side widgets' hover and the page shown with its overlay.
#include "BuildFloorTreeWidget.h"
#include "CustomComboBox.h"
#include "EdoNode.h"
#include "ElementTypeTreeWidget.h"
#include "IntegrationTables.h"
#include "LightPoint.h"
#include "MirelEdoManager.h"
#include "MirelProject.h"
#include "ModelViewer.h"
#include "ProductionPlanDeriver.h"
#include "ProjectFixture.h"
#include "QvtFields.h"
#include "SpanFrame.h"
#include "SyncServer.h"
#include "ZyvViewer.h"
#include "ZyvViewerOverlay.h"
#include "ZyvViewerOverlayForm.h"

#include <QApplication>
#include <QEnterEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTreeWidgetItem>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <gtest/gtest.h>
#include <memory>

using namespace spanframe;
using testsupport::addField;

namespace {

constexpr quint64 kCategory = 7;

class ZyvViewerPageTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen();
        setIntegrationTableSource([](const QString &) { return QVTTable(); });
        QVTModel model = project()->mainModel();
        const auto table = [&](const char *name, const std::function<void(QVTTable)> &fields) {
            return testsupport::addTable(model, QString::fromLatin1(name), [&](QVTTable t) {
                addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
                fields(t);
            });
        };
        QVTTable buildings = table("building", [](QVTTable t) {
            addField(t, qfkData, "name", qdtString);
            addField(t, qfkData, "order_no", qdtInteger);
        });
        QVTTable floors = table("floor", [](QVTTable t) {
            addField(t, qfkData, "name", qdtString);
            addField(t, qfkData, "building_id", qdtUInt64);
            addField(t, qfkData, "order_no", qdtInteger);
        });
        row(buildings, 1, {{"name", "1号楼"}, {"order_no", 1}});
        row(floors, 1, {{"name", "F1"}, {"building_id", 1}, {"order_no", 1}});
        row(floors, 2, {{"name", "F2"}, {"building_id", 1}, {"order_no", 2}});
        QVTTable specialties = table("specialty", [](QVTTable t) { addField(t, qfkData, "name", qdtString); });
        QVTTable types = table("element_type", [](QVTTable t) {
            addField(t, qfkData, "element_type_id", qdtInteger);
            addField(t, qfkData, "name", qdtString);
            addField(t, qfkData, "specialty_id", qdtUInt64, QStringLiteral("specialty"));
            addField(t, qfkData, "parent_id", qdtUInt64);
        });
        QVTTable floorTypes = table("floor_element_type", [](QVTTable t) {
            addField(t, qfkData, "floor_id", qdtUInt64);
            addField(t, qfkData, "element_type_id", qdtInteger);
        });
        row(specialties, 1, {{"name", "土建"}});
        row(types, 1, {{"element_type_id", kBeam}, {"name", "梁"}, {"specialty_id", 1}});
        row(floorTypes, 1, {{"floor_id", 1}, {"element_type_id", kBeam}});
        row(floorTypes, 2, {{"floor_id", 2}, {"element_type_id", kBeam}});

        // Elements 1-3 on floor 1, 4-6 on floor 2.
        clearElements();
        for (quint64 id = 1; id <= 6; ++id)
            addElement(id, id <= 3 ? 1 : 2, kBeam, beamBox(0, 1000, double(id) * 1000));
        ProductionPlanDeriver::instance()->markRelationsDerived(kCategory);
        ProductionPlanDeriver::instance()->markLinksDerived(kCategory);

        page = std::make_unique<ZyvViewer>();
        f = page->overlay()->form();
        QHash<QString, ViewerBase::EdoNodeHash> nodes;
        for (const auto &floor : MirelEdoManager::instance()->getAllEdo())
            for (Edo *edo : floor)
                nodes[QStringLiteral("chunk")].insert(edo->ID(), new EdoNode(edo));
        page->modelViewer()->loadNode(nodes);
        page->initPage();
    }
    void TearDown() override
    {
        page.reset();
        ProductionPlanDeriver::destory();
        clearElements();
        setIntegrationTableSource({});
        ProjectFixture::TearDown();
    }

    static QVTRecord row(QVTTable t, quint64 id, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        QVTRecord r = t.newRecord();
        r.setID64(id);
        for (const auto &[k, v] : values)
            r.setAsVariant(QString::fromLatin1(k), v.type() == QVariant::String ? QVariant(v.toString()) : v);
        t.append(r);
        return r;
    }
    // A production plan: task 1 started with elements 1 and 2, task 2 not
    // started with elements 2 and 3.
    void addPlan()
    {
        row(project()->table("plan_customer_category"), kCategory, {{"type", 1}});
        QVTTable schedule = project()->table("schedule");
        QVTTable links = project()->table("schedule_edo");
        row(schedule, 1, {{"plan_customer_category_id", kCategory}, {"start_date_real", "2024-05-01"}});
        row(schedule, 2, {{"plan_customer_category_id", kCategory}});
        quint64 linkId = 1;
        for (const auto &[task, edo] : {std::pair<quint64, quint64>{1, 1}, {1, 2}, {2, 2}, {2, 3}})
            row(links, linkId++, {{"schedule_id", task}, {"edo_id", edo}});
    }
    // Per element: "-" hidden, "o" opaque, "t" translucent.
    std::string look() const
    {
        std::string out;
        for (quint64 id = 1; id <= 6; ++id) {
            const EdoNode *n = node(id);
            out += !n ? '?' : n->isHide() ? '-' : n->transparency() < 255 ? 't' : 'o';
        }
        return out;
    }
    const EdoNode *node(quint64 id) const
    {
        for (const auto &floor : page->modelViewer()->getAllEdoNode())
            if (EdoNode *n = floor.value(id))
                return n;
        return nullptr;
    }
    void tickFloor(quint64 id, Qt::CheckState state)
    {
        QTreeWidgetItemIterator it(f->m_buildFloorTree);
        for (; *it; ++it)
            if ((*it)->childCount() == 0 && (*it)->data(0, Qt::UserRole).toULongLong() == id)
                (*it)->setCheckState(0, state);
    }
    // The user ticks both floors (each tick applies the display).
    void tickAll()
    {
        tickFloor(1, Qt::Checked);
        tickFloor(2, Qt::Checked);
    }
    void showModel() { ASSERT_TRUE(QMetaObject::invokeMethod(page.get(), "slotCtrlShowModel")); }

    std::unique_ptr<ZyvViewer> page;
    ZyvViewerOverlayForm *f = nullptr;
};

TEST_F(ZyvViewerPageTest, SchedulePlanGivesTheSetsAndTheModesApplyInOrder)
{
    addPlan();
    tickAll();
    EXPECT_EQ(page->notStartedEdos(), (QSet<quint64>{2, 3})) << "started and not started gives not started";
    EXPECT_EQ(page->unlinkedEdos(), (QSet<quint64>{4, 5, 6}));
    EXPECT_EQ(look(), "otttt" "t") << "both lists start on translucent";
    EXPECT_EQ(node(2)->transparency(), 10);

    const struct {
        int noStart, noRelate;
        const char *look;
    } cases[] = {
        {1, 0, "o--ttt"}, {0, 1, "ott---"}, {2, 1, "ooo---"}, {1, 2, "o--ooo"}, {2, 2, "oooooo"}, {0, 0, "otttt" "t"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.noStart << "/" << c.noRelate);
        f->m_cbxNoStart->choose(c.noStart);
        f->m_cbxNoRelate->choose(c.noRelate);
        int a = -1, b = -1;
        page->displayModes(a, b);
        EXPECT_EQ(a, c.noStart);
        EXPECT_EQ(b, c.noRelate);
        EXPECT_EQ(look(), c.look);
    }

    f->m_cbxNoStart->choose(1);
    f->m_btnDisplayAll->setChecked(true);
    int a = -1, b = -1;
    page->displayModes(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2) << "switch off: 2 and 2 whatever the lists show";
    EXPECT_EQ(look(), "oooooo") << "only the floor and type filter, no transparency";

    f->m_btnDisplaySchedule->setChecked(true);
    tickFloor(2, Qt::Unchecked);
    EXPECT_EQ(look(), "o--" "---");
    EXPECT_EQ(page->overlay()->recordMarkers().visibleFloors(), QSet<quint64>{1});
}

TEST_F(ZyvViewerPageTest, WithoutAProductionPlanEveryElementIsUnlinked)
{
    tickAll();
    f->m_cbxNoRelate->choose(1);
    EXPECT_EQ(page->unlinkedEdos(), (QSet<quint64>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(page->notStartedEdos().isEmpty());
    EXPECT_EQ(look(), "------");
}

TEST_F(ZyvViewerPageTest, NewDataRebuildsTheSetsAndKeepsTheTicks)
{
    addPlan();
    tickAll();
    tickFloor(2, Qt::Unchecked);
    row(project()->table("schedule"), 3, {{"plan_customer_category_id", kCategory}});
    row(project()->table("schedule_edo"), 10, {{"schedule_id", 3}, {"edo_id", 4}});
    emit SyncServer::instance()->sigUpdateZyvViewerData();
    EXPECT_EQ(page->notStartedEdos(), (QSet<quint64>{2, 3, 4}));
    QSet<quint64> floors;
    f->m_buildFloorTree->collectLeafIds(floors, 1);
    EXPECT_EQ(floors, QSet<quint64>{1}) << "floor 2 stays unticked";
    // The filter trees are connected again.
    tickFloor(2, Qt::Checked);
    EXPECT_EQ(page->overlay()->recordMarkers().visibleFloors(), (QSet<quint64>{1, 2}));
}

TEST_F(ZyvViewerPageTest, SideWidgetsWidenOnHoverUnlessTheFilterPageIsShown)
{
    page->resize(1400, 900);
    page->showPage();
    EXPECT_TRUE(page->overlay()->isVisible());
    EXPECT_EQ(f->leftGap->sizeHint().width(), 30);
    EXPECT_EQ(f->m_leftWidget->maximumWidth(), 250);
    const auto send = [](QWidget *w, QEvent::Type type) {
        if (type == QEvent::Enter) {
            QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QApplication::sendEvent(w, &e);
        } else {
            QEvent e(type);
            QApplication::sendEvent(w, &e);
        }
    };
    send(f->m_rightWidget, QEvent::Enter);
    EXPECT_EQ(f->leftGap->sizeHint().width(), 0);
    EXPECT_EQ(f->m_rightWidget->maximumWidth(), 280);
    EXPECT_EQ(f->m_leftWidget->minimumWidth(), 280);
    EXPECT_FALSE(f->m_rightLight->isHidden());
    send(f->m_rightWidget, QEvent::Leave);
    EXPECT_EQ(f->rightGap->sizeHint().width(), 30);
    EXPECT_EQ(f->m_leftWidget->maximumWidth(), 250);
    EXPECT_TRUE(f->m_rightLight->isHidden());

    ASSERT_TRUE(QMetaObject::invokeMethod(page->overlay(), "slotShowFilterWidget"));
    send(f->m_leftWidget, QEvent::Enter);
    EXPECT_EQ(f->m_leftWidget->minimumWidth(), 250) << "the filter page's side does not widen";
    send(f->m_rightWidget, QEvent::Enter);
    EXPECT_EQ(f->m_leftWidget->minimumWidth(), 280);
    EXPECT_TRUE(f->m_leftLight->isHidden()) << "no left light beside the filter page";

    page->hidePage();
    EXPECT_FALSE(page->overlay()->isVisible());
    EXPECT_FALSE(page->isVisible());
}

} // namespace
