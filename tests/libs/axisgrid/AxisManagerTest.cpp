// The axis manager: loading and numbering the project's records, the
// singleton, the floor export and references between nets.
#include "NetFixtures.h"
#include "ProjectTables.h"

#include "AxisManager.h"
#include "PXMAuxAxisNet.h"
#include "AxisDisplaySettings.h"
#include "AxisRenderStates.h"
#include "PXMAxisDimDec.h"
#include "PXMAxisDimLineDec.h"
#include "PXMAxisGeoObject.h"
#include "PXMAxisLineDec.h"
#include "PXMDimText.h"
#include "PXMLabelCircle.h"
#include "PXMOrthoAxisNet.h"
#include "PXMStraightLine.h"

#include <ZYVException.h>

#include <gtest/gtest.h>

#include <vgx/CGroupNode.h>
#include <vgx/CMatrix4.h>
#include <vgx/CPrimitiveRenderable.h>

#include <algorithm>
#include <functional>

using namespace ZYVAxisNet;
using namespace nettest;

namespace {

// A parallel auxiliary axis at x 1500 measured against line 0 of the lower
// bays of the net with that raw id.
std::string parallelTo(uint64_t raw)
{
    return items({"偏移值: 1500 ; GridID: " + std::to_string(raw) + " Type: 1 Index: 0", "1", "P,1",
                  "(1500,0,1500,5000,0,line)"});
}

// Every point and label of two exports, bit for bit.
void expectSameExport(const AxisManager::Lines &lines, const AxisManager::Labels &labels,
                      const AxisManager::Lines &wantLines, const AxisManager::Labels &wantLabels)
{
    ASSERT_EQ(lines.size(), wantLines.size());
    ASSERT_EQ(labels.size(), wantLabels.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), wantLines[i].size()) << i;
        for (size_t j = 0; j < lines[i].size(); ++j) {
            EXPECT_EQ(lines[i][j].x, wantLines[i][j].x) << i << " " << j;
            EXPECT_EQ(lines[i][j].y, wantLines[i][j].y) << i << " " << j;
        }
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].first, wantLabels[i].first) << i;
        EXPECT_EQ(labels[i].second.x, wantLabels[i].second.x) << i;
        EXPECT_EQ(labels[i].second.y, wantLabels[i].second.y) << i;
    }
}

class AxisManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t = makeTables();
        addBuildingsAndFloors(t);
    }
    void TearDown() override
    {
        AxisManager::ReleaseIns();
        Project::destory();
    }
    AxisManager *load()
    {
        if (!Project::instance()) new TableProject(t.model);
        AxisManager *m = AxisManager::Instence();
        m->LoadAxisEdoInfo();
        return m;
    }
    AxisEdoInfo *record(AxisManager *m, uint64_t floor, uint64_t id)
    {
        auto &records = m->GetFloorAxisEdoInfo(floor);
        auto it = records.find(id);
        return it == records.end() ? nullptr : it->second.get();
    }
    Tables t;
};

} // namespace

TEST_F(AxisManagerTest, LoaderRulesAndNumbering)
{
    const std::string ortho = orthoText();
    addAxis(t, 1001, 501, 10, 100, 1074, ortho);                      // architectural elevation
    addAxis(t, 1002, 502, 11, 101, 1074, "Type=0\nRawGridID=0" + S);  // structural elevation
    addAxis(t, 1003, 503, 10, 999, 1074, ortho);                      // no specialty: dropped, still counted
    addAxis(t, 1004, 504, 99, 100, 1074, ortho);                      // no building lists floor 99
    addAxis(t, 1005, 505, 20, 100, 1, "Type=0\nRawGridID=" + S);      // taken
    addAxis(t, 1005, 506, 20, 100, 1, "Type=0\nRawGridID=abc" + S);   // same id after a taken one
    addAxis(t, 1006, 507, 20, 999, 1, ortho);                         // dropped
    addAxis(t, 1006, 508, 20, 100, 1, ortho);                         // same id after a dropped one
    addAxis(t, 1007, 509, 20, 100, 1133, parallelTo(501));            // marked auxiliary after the parse
    addAxis(t, 1008, 510, 10, 100, 1075, parallelTo(501));            // depends on 1001
    addAxis(t, 1009, 601, 20, 100, 1075, parallelTo(602));            // a cycle of two
    addAxis(t, 1010, 602, 20, 100, 1075, parallelTo(601));
    AxisManager *m = load();

    AxisEdoInfo *r1 = record(m, 10, 1001);
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->rawId, 501u);
    EXPECT_EQ(r1->name, "n1001");
    EXPECT_EQ(r1->buildingId, 1u);
    EXPECT_EQ(r1->fileRevisionId, 1002u);
    // Three counted records in building 1, floor order 0: index 2.
    EXPECT_EQ(r1->orderIndex, 2);
    EXPECT_DOUBLE_EQ(r1->elevation, 3500);
    EXPECT_FALSE(r1->isAuxiliary);
    EXPECT_EQ(record(m, 11, 1002)->orderIndex, 1);
    EXPECT_DOUBLE_EQ(record(m, 11, 1002)->elevation, 6800);
    EXPECT_EQ(record(m, 10, 1003), nullptr);
    EXPECT_TRUE(m->GetFloorAxisEdoInfo(99).empty());

    AxisEdoInfo *r5 = record(m, 20, 1005);
    ASSERT_NE(r5, nullptr);
    EXPECT_EQ(r5->rawId, 505u);
    AxisEdoInfo *r6 = record(m, 20, 1006);
    ASSERT_NE(r6, nullptr);
    EXPECT_EQ(r6->rawId, 508u);
    EXPECT_EQ(m->GetFloorAxisEdoInfo(20).size(), 5u);

    // "RawGridID" "0", empty or text: no base record.
    EXPECT_EQ(record(m, 11, 1002)->baseRecordId, 0u);
    EXPECT_EQ(r5->baseRecordId, 0u);
    AxisEdoInfo *r7 = record(m, 20, 1007);
    EXPECT_TRUE(r7->isAuxiliary);
    EXPECT_EQ(r7->netKind, 2);
    EXPECT_EQ(r7->baseRecordId, 1001u);
    EXPECT_TRUE(record(m, 10, 1008)->isAuxiliary);
    EXPECT_EQ(r1->dependents.size(), 2u);
    EXPECT_EQ(r1->dependents.count(1008), 1u);
    // The cycle ends the walk: each of the two lists the other only.
    AxisEdoInfo *x = record(m, 20, 1009), *y = record(m, 20, 1010);
    EXPECT_EQ(x->baseRecordId, 1010u);
    EXPECT_EQ(y->baseRecordId, 1009u);
    EXPECT_EQ(x->dependents.size(), 1u);
    EXPECT_EQ(y->dependents.size(), 1u);
    EXPECT_EQ(x->dependents.at(1010), y);

    // A reload starts again from the tables.
    m->LoadAxisEdoInfo();
    EXPECT_EQ(m->GetFloorAxisEdoInfo(20).size(), 5u);
}

TEST_F(AxisManagerTest, RecordWithoutFloorKeepsTheElevationOfItsDescription)
{
    // A building of id 0 takes in the records whose floor no building lists.
    addRow(t.buildings, 0, {});
    addAxis(t, 1001, 501, 55, 100, 1074, "Type=0" + S + items({"", "0,0,1234", "0,0", "0", "true"}));
    addAxis(t, 1002, 502, 10, 100, 1074, "Type=0" + S + items({"", "0,0,1234", "0,0", "0", "true"}));
    AxisManager *m = load();
    AxisEdoInfo *orphan = record(m, 55, 1001);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->buildingId, 0u);
    EXPECT_DOUBLE_EQ(orphan->elevation, 1234);
    EXPECT_DOUBLE_EQ(record(m, 10, 1002)->elevation, 3500);
}

TEST_F(AxisManagerTest, SingletonLifecycleAndNoProject)
{
    AxisManager::ReleaseIns();
    EXPECT_EQ(AxisManager::s_pIns, nullptr);
    for (auto call : {+[] { AxisManager::Instence(); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception without a project";
        } catch (const ZYVException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("打开项目失败！"));
        }
    }
    EXPECT_EQ(AxisManager::s_pIns, nullptr);
    addAxis(t, 1001, 501, 10, 100, 1074, orthoText());
    AxisManager *m = load();
    EXPECT_EQ(AxisManager::Instence(), m);
    EXPECT_EQ(m->GetFloorAxisEdoInfo(10).size(), 1u);
    // The project goes: a reload has no tables to reach.
    Project::destory();
    EXPECT_THROW(m->LoadAxisEdoInfo(), ZYVException);
    AxisManager::ReleaseIns();
    EXPECT_EQ(AxisManager::s_pIns, nullptr);
    AxisManager::ReleaseIns();
    new TableProject(t.model);
    AxisManager *fresh = AxisManager::Instence();
    EXPECT_TRUE(fresh->GetFloorAxisEdoInfo(10).empty());
}

TEST_F(AxisManagerTest, FloorExport)
{
    addAxis(t, 1001, 501, 10, 100, 1074, orthoText());
    AxisManager *m = load();
    AxisManager::Lines lines;
    AxisManager::Labels labels;
    m->GetDwgAxisData(77, lines, labels);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(labels.empty());
    EXPECT_EQ(m->GetFloorAxisEdoInfo(77).size(), 0u);

    m->LoadAxisEdoGeometry(10);
    m->GetDwgAxisData(10, lines, labels);
    // Five bubbles and five dimension texts (three "6000", "12000", "5000").
    std::vector<std::wstring> texts;
    for (const auto &l : labels) texts.push_back(l.first);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"1", L"12000", L"2", L"3", L"5000", L"6000", L"6000", L"6000", L"A",
                                                L"B"}));
    // Every polyline is a line list; the drawn piece of axis 2 is there.
    for (const auto &l : lines) EXPECT_EQ(l.size() % 2, 0u);
    auto has = [&](const AxisManager::Lines &ls, vgx::CVec2d a, vgx::CVec2d b) {
        return std::any_of(ls.begin(), ls.end(), [&](const auto &l) {
            return l.size() == 2 && (l[0] - a).Length() < 1e-3 && (l[1] - b).Length() < 1e-3;
        });
    };
    EXPECT_TRUE(has(lines, {6000, 0}, {6000, 5000}));
    const size_t nLines = lines.size(), nLabels = labels.size();

    // A second call appends everything again.
    m->GetDwgAxisData(10, lines, labels);
    EXPECT_EQ(lines.size(), 2 * nLines);
    EXPECT_EQ(labels.size(), 2 * nLabels);

    auto *net = dynamic_cast<PXMOrthoAxisNet *>(recordNet(record(m, 10, 1001)));
    ASSERT_NE(net, nullptr);
    // A hidden child still counts; a hidden net does not.
    net->GetChild(0)->SetVisible(false);
    AxisManager::Lines l2;
    AxisManager::Labels t2;
    m->GetDwgAxisData(10, l2, t2);
    EXPECT_EQ(l2.size(), nLines);
    net->GetChild(0)->SetVisible(true);
    // Row vectors, divided by w: (x + 100) / 2, (y + 200) / 2.
    vgx::CMatrix4f T;
    T(3, 0) = 100;
    T(3, 1) = 200;
    T(3, 3) = 2;
    net->SetTransform(T);
    AxisManager::Lines l3;
    AxisManager::Labels t3;
    m->GetDwgAxisData(10, l3, t3);
    EXPECT_TRUE(has(l3, {3050, 100}, {3050, 2600}));
    net->SetVisible(false);
    AxisManager::Lines l4;
    AxisManager::Labels t4;
    m->GetDwgAxisData(10, l4, t4);
    EXPECT_TRUE(l4.empty());
    EXPECT_TRUE(t4.empty());
}

// Transforms above the net, on the net, on a group inside it and on a
// visual: every exported point is the visual's absolute transform applied
// to its vertex (row vectors, divided by w), bit for bit.
TEST_F(AxisManagerTest, FloorExportFollowsTransformsAtEveryLevel)
{
    addAxis(t, 1001, 501, 10, 100, 1074, orthoText());
    AxisManager *m = load();
    m->LoadAxisEdoGeometry(10);
    auto *net = dynamic_cast<PXMOrthoAxisNet *>(recordNet(record(m, 10, 1001)));
    ASSERT_NE(net, nullptr);

    vgx::CRefPtr<vgx::CGroupNode> holder(new vgx::CGroupNode);
    holder->SetTransform(vgx::CMatrix4f::Scaling(vgx::CVec3f(1.5f, 0.75f, 1)) *
                         vgx::CMatrix4f::Translation(vgx::CVec3f(10, -20, 0)));
    holder->AddChild(net);
    net->SetTransform(vgx::CMatrix4f::Rotation(0.3f, vgx::CVec3f(0, 0, 1)) *
                      vgx::CMatrix4f::Translation(vgx::CVec3f(100, 200, 0)));
    std::vector<vgx::CVisualNode *> visuals;
    std::function<void(vgx::CSceneNode *)> collect = [&](vgx::CSceneNode *n) {
        if (auto *v = dynamic_cast<vgx::CVisualNode *>(n)) visuals.push_back(v);
        if (auto *g = dynamic_cast<vgx::CGroupNode *>(n))
            for (int i = 0; i < g->NumChildren(); ++i) collect(g->GetChild(i));
    };
    collect(net);
    ASSERT_GT(visuals.size(), 3u);
    // A group below the net and a visual of its own.
    for (vgx::CVisualNode *v : visuals) {
        if (v->GetParent() != net) {
            v->GetParent()->SetTransform(vgx::CMatrix4f::Rotation(-1.1f, vgx::CVec3f(0, 0, 1)));
            break;
        }
    }
    visuals.back()->SetTransform(vgx::CMatrix4f::Scaling(vgx::CVec3f(3, 2, 1)));
    visuals[1]->SetTransform(vgx::CMatrix4f::Translation(vgx::CVec3f(-7, 5, 0)));

    auto at = [](const vgx::CVec3d &p, const vgx::CMatrix4f &T) {
        const auto e = [&T](int r, int c) { return double(T(r, c)); };
        const double w = p.x * e(0, 3) + p.y * e(1, 3) + p.z * e(2, 3) + e(3, 3);
        return vgx::CVec2d((p.x * e(0, 0) + p.y * e(1, 0) + p.z * e(2, 0) + e(3, 0)) / w,
                           (p.x * e(0, 1) + p.y * e(1, 1) + p.z * e(2, 1) + e(3, 1)) / w);
    };
    AxisManager::Lines wantLines;
    AxisManager::Labels wantLabels;
    for (vgx::CVisualNode *v : visuals) {
        const vgx::CMatrix4f T = v->GetWorldMatrix();
        if (auto *text = dynamic_cast<PXMDimText *>(v)) {
            wantLabels.emplace_back(text->GetText(), at(text->GetPosition(), T));
            continue;
        }
        for (int k = 0; k < v->GetRenderableCount(); ++k) {
            auto *prim = dynamic_cast<vgx::CPrimitiveRenderable *>(v->GetRenderable(k));
            if (!prim || !prim->GetIndexArray().empty()) continue;
            wantLines.emplace_back();
            for (const vgx::CVec3f &p : prim->GetVertexArray()) wantLines.back().push_back(at(vgx::CVec3d(p.x, p.y, p.z), T));
        }
    }
    AxisManager::Lines lines;
    AxisManager::Labels labels;
    m->GetDwgAxisData(10, lines, labels);
    expectSameExport(lines, labels, wantLines, wantLabels);
    holder->RemoveChild(net);
}

// Dimensions and lines make their nodes and renderables when first asked
// for; the export reads what they keep until then. It must give the same
// numbers as the made nodes, also when the settings, the on-top flag and
// the tag changed in between (the nodes are made as they were at the build).
TEST_F(AxisManagerTest, AFloorExportsTheSameBeforeAndAfterItsNodesAreMade)
{
    const uint8_t onTop = getAlwaysOnTopFlag();
    addAxis(t, 1001, 501, 10, 100, 1074, orthoText());
    addAxis(t, 1002, 701, 10, 100, 1075, parallelTo(501));
    AxisManager *m = load();
    m->LoadAxisEdoGeometry(10);
    auto *aux = dynamic_cast<PXMAuxAxisNet *>(recordNet(record(m, 10, 1002)));
    auto *grid = recordNet(record(m, 10, 1001));
    ASSERT_NE(aux, nullptr);
    ASSERT_NE(grid, nullptr);

    // Down to the dimensions, without making their children.
    std::vector<PXMAxisDimLineDec *> dims;
    std::vector<PXMStraightLine *> lines;
    std::vector<PXMAxisLineDec *> axes;
    std::vector<PXMLabelCircle *> circles;
    std::function<void(vgx::CSceneNode *)> find = [&](vgx::CSceneNode *n) {
        if (auto *d = dynamic_cast<PXMAxisDimLineDec *>(n)) return dims.push_back(d);
        if (auto *l = dynamic_cast<PXMStraightLine *>(n)) lines.push_back(l);
        if (auto *c = dynamic_cast<PXMLabelCircle *>(n)) circles.push_back(c);
        if (auto *a = dynamic_cast<PXMAxisLineDec *>(n)) axes.push_back(a);
        if (auto *g = dynamic_cast<vgx::CGroupNode *>(n))
            for (int i = 0; i < g->NumChildren(); ++i) find(g->GetChild(i));
    };
    find(grid);
    const size_t gridDims = dims.size();
    find(aux);
    ASSERT_GT(gridDims, 2u);
    ASSERT_EQ(dims.size(), gridDims + 1);
    ASSERT_GT(lines.size(), 2u);
    for (PXMAxisDimLineDec *d : dims) EXPECT_TRUE(d->HasDeferredChildren());
    for (PXMStraightLine *l : lines) EXPECT_TRUE(l->HasDeferredRenderables());
    ASSERT_GT(circles.size(), 2u);
    for (PXMLabelCircle *c : circles) EXPECT_TRUE(c->HasDeferredRenderables());
    PXMAxisDimLineDec *auxDim = dims.back();
    // Transforms on a dimension and on the net above it.
    auxDim->SetTransform(vgx::CMatrix4f::Rotation(0.4f, vgx::CVec3f(0, 0, 1)) *
                         vgx::CMatrix4f::Translation(vgx::CVec3f(-30, 70, 0)));
    aux->SetTransform(vgx::CMatrix4f::Scaling(vgx::CVec3f(1.25f, 0.5f, 1)));

    AxisManager::Lines before, after;
    AxisManager::Labels beforeLabels, afterLabels;
    m->GetDwgAxisData(10, before, beforeLabels);
    EXPECT_TRUE(auxDim->HasDeferredChildren());

    // Other values now; the nodes are made after.
    AxisDisplaySettings *style = axes.back()->GetStyle();
    ASSERT_NE(style, nullptr);
    const vgx::CColor lineColour = style->GetLineColor();
    const double tick = style->GetTickLength(), z = style->GetElevation();
    style->SetTickLength(tick * 3);
    style->SetElevation(z + 250);
    style->SetLineColor(vgx::CColor(1, 0, 1, 1));
    style->SetFontPath(L"elsewhere.ttf");
    setAlwaysOnTopFlag(onTop ? 0 : 1);
    const uint64_t objId = auxDim->Tag().GetObjID();
    auxDim->Tag().SetObjID(objId + 7);

    for (vgx::CSceneNode *n : nodesOf<vgx::CSceneNode>(grid))
        if (auto *v = dynamic_cast<vgx::CVisualNode *>(n)) v->GetRenderableCount();
    const std::vector<vgx::CSceneNode *> made = nodesOf<vgx::CSceneNode>(aux);
    for (vgx::CSceneNode *n : made)
        if (auto *v = dynamic_cast<vgx::CVisualNode *>(n)) v->GetRenderableCount();
    EXPECT_FALSE(auxDim->HasDeferredChildren());
    ASSERT_EQ(auxDim->NumChildren(), 3);
    auto *text = dynamic_cast<PXMDimText *>(auxDim->GetChild(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetID(), int(objId));
    EXPECT_EQ(text->GetPosition().z, z);
    EXPECT_EQ(style->GetTickLength(), tick * 3); // the settings are as they were set
    EXPECT_EQ(style->GetFontPath(), L"elsewhere.ttf");
    EXPECT_EQ(auxDim->Tag().GetObjID(), objId + 7);
    for (vgx::CSceneNode *n : nodesOf<PXMStraightLine>(auxDim)) {
        auto *prim = dynamic_cast<vgx::CPrimitiveRenderable *>(static_cast<PXMStraightLine *>(n)->GetRenderable(0));
        ASSERT_NE(prim, nullptr);
        ASSERT_EQ(prim->GetColorArray().size(), 2u);
        EXPECT_EQ(prim->GetColorArray()[0], lineColour);
        EXPECT_EQ(prim->GetStateSet(), getLineStateSet(onTop != 0).get());
    }
    // Label circles made with the colour and on-top flag of the build time.
    for (PXMLabelCircle *c : circles) {
        auto *prim = dynamic_cast<vgx::CPrimitiveRenderable *>(c->GetRenderable(0));
        ASSERT_NE(prim, nullptr);
        ASSERT_EQ(prim->GetVertexArray().size(), size_t(PXMLabelCircle::kOutlineVertices));
        EXPECT_NE(prim->GetColorArray()[0], vgx::CColor(1, 0, 1, 1));
        EXPECT_EQ(prim->GetStateSet(), getLineStateSet(onTop != 0).get());
    }

    m->GetDwgAxisData(10, after, afterLabels);
    setAlwaysOnTopFlag(onTop);
    expectSameExport(after, afterLabels, before, beforeLabels);
}

TEST_F(AxisManagerTest, ReferencesBetweenNets)
{
    addAxis(t, 1001, 501, 10, 100, 1074, orthoText());
    addAxis(t, 1002, 701, 10, 100, 1075, parallelTo(501));  // measured against the grid
    addAxis(t, 1003, 702, 10, 100, 1075, parallelTo(702));  // against itself
    addAxis(t, 1004, 703, 10, 100, 1075, parallelTo(704));  // a pair naming each other
    addAxis(t, 1005, 704, 10, 100, 1075, parallelTo(703));
    AxisManager *m = load();
    AxisLineRefInfo ref;
    ref.rawGridId = 501;
    ref.part = 1;
    ref.index = 2;
    const PXMAxisLineDec *dec = m->GetAxisLineDec(ref);
    ASSERT_NE(dec, nullptr);
    EXPECT_EQ(dec->GetName(), L"3");
    EXPECT_EQ(m->GetAxisNetByRawId(999), nullptr);
    EXPECT_EQ(m->GetAxisNetByRawId(501), recordNet(record(m, 10, 1001)));

    m->LoadAxisEdoGeometry(10);
    auto dims = [&](uint64_t id) {
        auto *net = dynamic_cast<PXMAuxAxisNet *>(recordNet(record(m, 10, id)));
        return net ? nodesOf<PXMAxisDimDec>(net).size() : size_t(99);
    };
    EXPECT_EQ(dims(1002), 1u);
    // The references back into a net being built find nothing: no dimension
    // for the self reference; of the pair, the one built second finds the
    // first.
    EXPECT_EQ(dims(1003), 0u);
    EXPECT_LE(dims(1004) + dims(1005), 1u);
    // What a reference found nothing for while its net was being built is
    // found once the net is done.
    for (const auto &[raw, id] : {std::pair<uint64_t, uint64_t>{702, 1003}, {703, 1004}, {704, 1005}}) {
        EXPECT_NE(m->GetAxisNetByRawId(raw), nullptr) << raw;
        EXPECT_EQ(m->GetAxisNetByRawId(raw), recordNet(record(m, 10, id))) << raw;
    }
}
