/*
 * Builds the project tables, the elements and a loaded viewer page that the page tests start from.
 * SetUp first fills the tables, then files the elements, and only then creates the page, which
 * gets its nodes through loadNode before initPage runs. A test changes the state with addPlan, the
 * floor ticks or showModel and reads the outcome with look, one character per element. The form
 * pointer is obtained through the page, so it must not be used once TearDown has reset the page.
 */
#pragma once
// A project with one building of two floors and six beams shown in the
// model viewer page, and an optional production plan.
#include "BuildFloorTreeWidget.h"
#include "CustomStyleComboBox.h"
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


namespace pagetest {

using namespace spanframe;
using testsupport::addField;

constexpr quint64 kCategory = 7;

class PageFixture : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen();
        // Any table name gets a default-constructed table, so no integration records come into
        // these tests.
        setIntegrationTableSource([](const QString &) { return QVTTable(); });
        QVTModel model = project()->mainModel();
        // The id key is added ahead of the caller's own fields, so every table made here can be
        // filled by row(), which sets a 64-bit id.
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
        // The key and element_type_id are separate values: the one row has key 1 and carries kBeam
        // in element_type_id, and floor_element_type refers to it by kBeam.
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

        // addElements is virtual, so a derived fixture can file another set of elements; it has to
        // run before the nodes below are made from MirelEdoManager.
        clearElements();
        addElements();
        // Both marks are for the category that addPlan files its tasks under.
        ProductionPlanDeriver::instance()->markRelationsDerived(kCategory);
        ProductionPlanDeriver::instance()->markLinksDerived(kCategory);

        page = std::make_unique<ZyvViewer>();
        f = page->overlay()->form();
        // Each element filed so far gets a node, keyed by its ID under the one name "chunk".
        // Elements added after this loop are not part of the load.
        QHash<QString, ViewerBase::EdoNodeHash> nodes;
        for (const auto &floor : MirelEdoManager::instance()->getAllEdo())
            for (Edo *edo : floor)
                nodes[QStringLiteral("chunk")].insert(edo->ID(), new EdoNode(edo));
        page->modelViewer()->loadNode(nodes);
        page->initPage();
    }
    void TearDown() override
    {
        // The page goes first, while the elements and tables it was built on still exist.
        page.reset();
        ProductionPlanDeriver::destory();
        clearElements();
        setIntegrationTableSource({});
        ProjectFixture::TearDown();
    }

    // Elements 1-3 on floor 1, 4-6 on floor 2; filed before the page loads them.
    virtual void addElements()
    {
        for (quint64 id = 1; id <= 6; ++id)
            addElement(id, id <= 3 ? 1 : 2, kBeam, beamBox(0, 1000, double(id) * 1000));
    }
    // Field names pass through fromLatin1 and so must be ASCII, while text values such as 1号楼 are
    // read as UTF-8 by QVariant. The id and the values are set before the record is appended.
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
        // Only start_date_real tells the two tasks apart: task 1 has one, task 2 has none.
        row(schedule, 1, {{"plan_customer_category_id", kCategory}, {"start_date_real", "2024-05-01"}});
        row(schedule, 2, {{"plan_customer_category_id", kCategory}});
        quint64 linkId = 1;
        // Gives links 1 to 4. Element 2 belongs to both tasks, and elements 4 to 6 to none.
        for (const auto &[task, edo] : {std::pair<quint64, quint64>{1, 1}, {1, 2}, {2, 2}, {2, 3}})
            row(links, linkId++, {{"schedule_id", task}, {"edo_id", edo}});
    }
    // Per element: "-" hidden, "o" opaque, "t" translucent.
    std::string look() const
    {
        std::string out;
        for (quint64 id = 1; id <= 6; ++id) {
            const EdoNode *n = node(id);
            // The order of the checks matters: a missing node gives "?" before it is dereferenced,
            // and a hidden one gives "-" whatever its transparency. Floor 1 opaque with floor 2
            // hidden reads "ooo---".
            out += !n ? '?' : n->isHide() ? '-' : n->transparency() < 255 ? 't' : 'o';
        }
        return out;
    }
    const EdoNode *node(quint64 id) const
    {
        // A group without the id yields null and the search goes on; null is returned when no
        // group has it.
        for (const auto &floor : page->modelViewer()->getAllEdoNode())
            if (EdoNode *n = floor.value(id))
                return n;
        return nullptr;
    }
    // Building 1 and floor 1 share an id, so rows with children are passed over and only leaves
    // are ticked.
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
    // The slot is called by its name, so a renamed slot shows up at run time. The ASSERT leaves
    // only this helper; the calling test carries on.
    void showModel() { ASSERT_TRUE(QMetaObject::invokeMethod(page.get(), "slotCtrlShowModel")); }

    std::unique_ptr<ZyvViewer> page;
    ZyvViewerOverlayForm *f = nullptr;
};

} // namespace pagetest
