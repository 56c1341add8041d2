// A storey of the sample building related to a task through the panel and
// its relation dialog, then shown by a plan viewport of a simulation at
// dates before, during and after the task. Pictures of the dialog on the
// sample building in both relation modes under the test artifacts.
#include "RelationFixture.h"
#include "SampleBuildingFixture.h"

#include <ContextMenuTableView.h>
#include <EdoTreeView.h>
#include <TreeDataModel.h>
#include <CurrentSchedulePlan.h>
#include <EdoManager.h>
#include <MirelEdoManager.h>
#include <ModelRelateDlg.h>
#include <SchedulePlan.h>
#include <SelectionSet.h>
#include <Sim4DModuleQVTHandle.h>
#include <SimModelViewer.h>
#include <SimScheme.h>
#include <TestPaths.h>
#include <TreeWidget.h>

#include <QCoreApplication>
#include <QAbstractItemModel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVTRecordList.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// The texts of every row under the index, depth first.
void collectTexts(const QAbstractItemModel *model, const QModelIndex &parent, QStringList &out)
{
    // Only children of column 0 are followed. A row's text is added before those of its children,
    // so the list begins with the path down to the first innermost row.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        out << index.data().toString();
        collectTexts(model, index, out);
    }
}

class SampleRelateTest : public SampleBuildingFixture
{
protected:
    void TearDown() override
    {
        // The plan is dropped before the base fixture is taken down.
        CurrentSchedulePlan::destory();
        SampleBuildingFixture::TearDown();
    }
};

// The third storey is split into two segments, related as a whole through the dialog, viewed there
// in both modes and saved. A simulation window is then opened on the result and must show the
// storey according to the task's dates.
TEST_F(SampleRelateTest, AStoreyRelatedThroughThePanelShowsInTheTasksStates)
{
    const quint64 tower = building(QStringLiteral("样例楼"), 1);
    for (int s = 1; s <= 11; ++s)
        m_floors.push_back(floor(tower, QStringLiteral("%1层").arg(s), s));
    const std::map<int, std::vector<quint64>> byFloor = loadSampleElements();
    // Stops the test here if the third storey has no elements, because at(3) below would throw.
    ASSERT_TRUE(byFloor.count(3));
    addElementType(11, 1, QStringLiteral("结构构件"), 1001);
    for (quint64 f : m_floors) {
        QVTRecord r = table(QStringLiteral("floor_element_type")).newRecord();
        r.setAsUInt64(QStringLiteral("floor_id"), f);
        r.setAsInt64(QStringLiteral("element_type_id"), 1001);
        table(QStringLiteral("floor_element_type")).append(r);
    }
    const std::vector<quint64> &storey3 = byFloor.at(3);
    // The storey's flow segments as a model store files them: "3层 一段" west
    // and "3层 二段" east of the storey's middle; an element across the
    // middle is cut into a slice in each, and the slices have no nodes.
    relationtest::addSegmentTables(model());
    // The id is kept because both segments have to name their group.
    const quint64 group = appendRow(table(QStringLiteral("segment_group")),
                                    {{QStringLiteral("name"), QStringLiteral("样例楼")}, {QStringLiteral("order_no"), 1}})
                              .id64();
    // Index 0 is the western segment and 1 the eastern one. The slices and the whole elements
    // below are assigned by the same index.
    quint64 halves[2] = {0, 0};
    for (int half = 0; half < 2; ++half) {
        halves[half] = appendRow(table(QStringLiteral("segment")),
                                 {{QStringLiteral("segment_group_id"), group},
                                  {QStringLiteral("name"), half == 0 ? QStringLiteral("3层 一段") : QStringLiteral("3层 二段")},
                                  {QStringLiteral("order_no"), half + 1}})
                           .id64();
        appendRow(table(QStringLiteral("segment_element")),
                  {{QStringLiteral("segment_id"), halves[half]}, {QStringLiteral("element_type_id"), 1001}});
    }
    // Element ids count up from 1000000 in the order of the root's children, so id 1000007 has its
    // box in child 7.
    auto boxOf = [this](quint64 id) { return m_root->GetChild(int(id - 1000000))->GetBoundingBox(); };
    // The extremes start reversed so that the first box replaces both. lowest() is needed for the
    // maximum because min() of a float is a small positive number, which would be wrong for a
    // storey at negative x.
    float west = std::numeric_limits<float>::max(), east = std::numeric_limits<float>::lowest();
    for (quint64 id : storey3) {
        west = std::min(west, boxOf(id).Min().x);
        east = std::max(east, boxOf(id).Max().x);
    }
    const float middle = (west + east) / 2;
    int cut = 0;
    // Slices are numbered from 2000000 to stay apart from the element ids, which start at 1000000.
    quint64 nextSlice = 2000000;
    for (quint64 id : storey3) {
        Edo *whole = MirelEdoManager::instance()->getEdo(id);
        const vgx::CBox3f box = boxOf(id);
        // The comparisons are strict, so an element that only touches the middle is not cut. With
        // a storey from 0 to 20 the middle is 10: a box from 8 to 12 is cut, while one from 10 to
        // 14 stays whole and goes east by its centre, 12.
        if (box.Min().x < middle && box.Max().x > middle) {
            ++cut;
            for (quint64 half : halves) {
                // Each half gets its own slice with the floor and type of the whole. The share is
                // a flat 0.5, wherever the middle really cuts the element. A slice is entered both
                // in its whole element and in the manager, so that it can be reached from either
                // side, and the whole element is given no segment here.
                auto *slice = new Edo(nextSlice++, whole->floorID());
                slice->setTypeId(whole->elementTypeID());
                slice->setSegmentId(half);
                slice->setPercent(0.5f);
                whole->addSliceEdo(slice);
                MirelEdoManager::instance()->addEdo(slice);
            }
        } else {
            whole->setSegmentId(halves[(box.Min().x + box.Max().x) / 2 < middle ? 0 : 1]);
        }
    }
    // Without a cut element the segment mode would be tried on whole elements only.
    ASSERT_GT(cut, 0) << "the storey's slab lies across its middle";
    // The dates, 10 to 20 March 2020, are what the simulation at the end is measured against.
    QVTRecord task = appendRow(table(QStringLiteral("schedule")),
                               {{QStringLiteral("name"), QStringLiteral("三层结构")},
                                {QStringLiteral("schedule_type"), 0},
                                {QStringLiteral("gantt_row"), 1},
                                {QStringLiteral("start_date_plan"), QStringLiteral("2020-03-10")},
                                {QStringLiteral("end_date_plan"), QStringLiteral("2020-03-20")}});

    // Declared outside the block because it is checked after the panel and its dialog are gone.
    int related = 0;
    {
        // The block ends the panel's life before the simulation window is created.
        SchedulePlan panel;
        QCoreApplication::processEvents();
        panel.m_tvSchedulePlan->setCurrentRecord(task);
        QCoreApplication::processEvents();
        panel.m_btnRelateModel->click();
        ModelRelateDlg *dlg = panel.relateDialog();
        ASSERT_NE(dlg, nullptr);
        // The dialog's view of the building: one node per element.
        EdoManager *manager = MirelEdoManager::instance();
        ViewerBase::EdoNodeHash nodes;
        // The hash holds plain pointers, so this list keeps the nodes alive while the dialog's
        // viewer uses them.
        std::vector<vgx::CRefPtr<EdoNode>> held;
        for (const auto &entry : byFloor)
            for (quint64 id : entry.second) {
                vgx::CRefPtr<EdoNode> node(new EdoNode(manager->getEdo(id)));
                held.push_back(node);
                nodes.insert(id, node.get());
            }
        dlg->modelViewer()->loadNode({{QStringLiteral("sample"), nodes}});
        dlg->resize(1268, 757);
        // The dialog has to be on screen before its viewer is used and pictures are taken.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        dlg->modelViewer()->setViewPoint(9);
        // Relate the third storey by selecting its elements.
        SelectionSet *selection = dlg->modelViewer()->getSelectionSet();
        for (quint64 id : storey3)
            selection->AddNode(nodes.value(id), false);
        {
            ModalAnswers answers;
            dlg->slotRelateModel();
            // The number in the message counts the selected whole elements; slices do not add to
            // it.
            ASSERT_EQ(answers.texts, QStringList{QStringLiteral("关联成功(%1)").arg(storey3.size())});
        }
        related = task.detailRecords(QStringLiteral("schedule_edo")).count();
        // Mode 2 is by floor and mode 1 by segment. The mode is set first, since the filters are
        // then brought in line with the relations of that mode.
        for (int mode : {2, 1}) {
            dlg->setRelateState(mode);
            dlg->syncFiltersToRelations();
            dlg->modelViewer()->setViewPoint(9);
            QTest::qWait(50);
            // The viewer is given the storey's elements: by its floor, or by
            // its two segments (the cut elements for their slices).
            const QSet<quint64> storey(storey3.begin(), storey3.end());
            // The intersection drops everything outside the storey, so other visible elements do
            // not matter, but none of the storey's own may be missing. In mode 1 that includes the
            // cut elements, whose segments are known only from their slices.
            EXPECT_EQ(dlg->modelViewer()->getAllVisibleEdos() & storey, storey) << mode;
            if (mode == 1) {
                QSet<quint64> segments;
                dlg->m_treeSegment->collectLeafIds(segments, 1);
                // Exactly the two halves may be ticked, even though the relations name whole
                // elements.
                EXPECT_EQ(segments, (QSet<quint64>{halves[0], halves[1]}));
            }
            // Every row of the related elements' tree has a text.
            QStringList texts;
            collectTexts(dlg->m_relateEdoTree->model(), QModelIndex(), texts);
            ASSERT_GE(texts.size(), 4) << mode;
            // The first four rows are the path building, storey, discipline and element type,
            // which is the same in both modes.
            EXPECT_EQ(texts.mid(0, 4), (QStringList{QStringLiteral("样例楼"), QStringLiteral("3层"), QStringLiteral("土建"),
                                                   QStringLiteral("结构构件")}))
                << mode;
            // An empty QString equals a null one, so this catches rows with either.
            EXPECT_FALSE(texts.contains(QString())) << mode;
            EXPECT_TRUE(dlg->grab().save(testsupport::artifactPath(
                QStringLiteral("schedule-relate-sample-%1.png").arg(mode == 1 ? QStringLiteral("segment") : QStringLiteral("floor")))));
        }
        // The loop ends in segment mode. Going back to 2 before saving keeps the task related by
        // floor, which is checked below.
        dlg->setRelateState(2);
        emit dlg->sigSave();
        dlg->close();
        // The node list is declared after the panel and so is destroyed before it. The viewer has
        // to let go of the nodes here, while they still exist.
        dlg->modelViewer()->clearEdoNodes();
    }
    EXPECT_EQ(related, int(storey3.size()));
    EXPECT_EQ(task.asInteger(QStringLiteral("relate_state")), 2);
    // The test never sets a scheme, so relating through the panel must have assigned one.
    EXPECT_FALSE(task.dataIsNull(QStringLiteral("simulate_display_plan_id")));

    // The plan viewport of a simulation shows the storey by the task's dates.
    const QVTRecord sim = simulation(QStringLiteral("三层"));
    // The simulation brings its own viewer rows, and the first of them serves as the plan
    // viewport. Its date type is set before the SimScheme is created.
    QVTRecord plan = table(QStringLiteral("simulate_viewer"))
                         .createRecordList(QStringLiteral("simulation_id = %1").arg(sim.id64()))
                         .at(0);
    plan.setAsInteger(QStringLiteral("date_type"), 1);
    SimScheme scheme(sim.id64());
    scheme.resize(900, 700);
    scheme.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scheme));
    SimModelViewer *view = scheme.viewer(plan.id64());
    ASSERT_NE(view, nullptr);
    const QSet<quint64> ids(storey3.begin(), storey3.end());
    // Uses noon, well away from the change of day, waits briefly for the viewer to follow, and
    // counts only visible elements of the third storey.
    auto shownOfStorey = [&](const QDate &date) {
        scheme.showAtTime(QDateTime(date, QTime(12, 0)).toMSecsSinceEpoch());
        QTest::qWait(30);
        return (view->getAllVisibleEdos() & ids).size();
    };
    // Nine days before the start none of the storey shows, and ten days after the end all of it
    // does.
    EXPECT_EQ(shownOfStorey(QDate(2020, 3, 1)), 0);
    EXPECT_EQ(shownOfStorey(QDate(2020, 3, 30)), ids.size());
    // Taken at the last date shown, 30 March, so the picture has the whole storey in it.
    EXPECT_TRUE(scheme.grab().save(testsupport::artifactPath(QStringLiteral("schedule-relate-sample-viewport.png"))));
}

} // namespace
