// The net kinds: the factory, the orthogonal, oblique, arc and QLM nets,
// their curves, labels, label modes and dimension rows.
#include "NetFixtures.h"

#include "AxisRenderStates.h"
#include "AxisTextSet.h"
#include "PXMArcAxisNet.h"
#include "PXMAxisNet.h"
#include "PXMAuxAxisNet.h"
#include "PXMAxisLabel.h"
#include "PXMAxisLineDec.h"
#include "PXMAxisStraightLine.h"
#include "PXMDimText.h"
#include "PXMObliqueAxisNet.h"
#include "PXMOrthoAxisNet.h"
#include "PXMQLMAuxAxisNet.h"
#include "PXMQLMAxisNet.h"
#include "PXMRevitAxisNet.h"
#include "PXMRevitOrthoAxisNet.h"

#include <vgx/CArc2d.h>
#include <vgx/CLine2d.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

using namespace ZYVAxisNet;
using namespace nettest;
using vgx::CVec2d;

namespace {

bool near(const CVec2d &a, const CVec2d &b, double tol = 1e-6) { return (a - b).Length() <= tol; }

template <class T> T *built(const Record &r, vgx::CRefPtr<PXMAxisNet> &keep)
{
    keep = CreateAndBuildAxisNet(r.get());
    return dynamic_cast<T *>(keep.get());
}

std::vector<std::wstring> sortedTexts(std::vector<std::wstring> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

// Integer properties read as QString::toLongLong reads them (base 10,
// 0 when it fails): signs, zeros, spaces, overflow, other digits.
TEST(PropertyTexts, IntegersReadAsQtReadsThem)
{
    const char *texts[] = {"0", "7", "-7", "+5", "007", "-007", "", "+", "-", "+-1", "--1", "1e3", "1.5", " 12",
                           "12 ", "1 2", "123456789012345678", "-123456789012345678", "9223372036854775807",
                           "-9223372036854775808", "9223372036854775808", "99999999999999999999", "\xd9\xa3",
                           "x1", "1x"};
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        bool ok = false;
        const qlonglong qt = text.toLongLong(&ok, 10);
        EXPECT_EQ(propertyInt(text), ok ? int64_t(qt) : 0) << t;
    }
}

TEST(AxisNetFactory, KindBySourceAndCode)
{
    struct Case {
        bool auxiliary;
        int source, kind;
        const char *type; // null: no net
    } cases[] = {
        {false, 1, 0, typeid(PXMOrthoAxisNet).name()},      {false, 1, 1, typeid(PXMObliqueAxisNet).name()},
        {false, 1, 2, typeid(PXMArcAxisNet).name()},        {false, 1, 6, typeid(PXMRevitAxisNet).name()},
        {false, 1, 7, typeid(PXMRevitOrthoAxisNet).name()}, {false, 1, 3, nullptr},
        {false, 1, 4, nullptr},                             {false, 1, 5, nullptr},
        {false, 1, -1, nullptr},                            {false, 2, -1, typeid(PXMQLMAxisNet).name()},
        {false, 2, 6, typeid(PXMQLMAxisNet).name()},        {false, 3, 0, nullptr},
        {true, 1, 0, typeid(PXMAuxAxisNet).name()},         {true, 1, -1, typeid(PXMAuxAxisNet).name()},
        {true, 2, 0, typeid(PXMQLMAuxAxisNet).name()},      {true, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.auxiliary << " " << c.source << " " << c.kind);
        Record r(new AxisEdoInfo);
        r->isAuxiliary = c.auxiliary;
        r->formatSource = c.source;
        r->netKind = c.kind;
        vgx::CRefPtr<PXMAxisNet> net = CreateAxisNet(r.get());
        if (!c.type) {
            EXPECT_EQ(net, nullptr);
            continue;
        }
        ASSERT_NE(net, nullptr);
        const auto &built = *net;
        EXPECT_STREQ(typeid(built).name(), c.type);
        // Not built: no decorations yet.
        EXPECT_EQ(net->NumChildren(), 0);
    }
    // An arc record without the keys the arc net reads strictly makes none.
    Record bare(new AxisEdoInfo);
    bare->netKind = 2;
    bare->properties.remove("StartRadius");
    EXPECT_EQ(CreateAxisNet(bare.get()), nullptr);
}

TEST(OrthoNet, CurvesLabelsAndDimensions)
{
    setDisplayScale(2.0);
    const Record r = parse(orthoText());
    r->id = 41;
    r->rawId = 410;
    r->elevation = 3000;
    vgx::CRefPtr<PXMAxisNet> keep;
    auto *net = built<PXMOrthoAxisNet>(r, keep);
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->GetNetType(), 0);
    EXPECT_EQ(net->GetRawId(), 410u);
    EXPECT_EQ(net->GetRecordId(), 41u);
    // Bay lines run over the total depth, depth lines over the total bay.
    const auto &c = net->Curves();
    ASSERT_EQ(c[1].size(), 3u);
    ASSERT_EQ(c[2].size(), 2u);
    const CVec2d bayEnds[3][2] = {{{0, 0}, {0, 5000}}, {{6000, 0}, {6000, 5000}}, {{12000, 0}, {12000, 5000}}};
    for (size_t j = 0; j < 3; ++j) {
        EXPECT_TRUE(near(c[1][j]->StartPoint(), bayEnds[j][0])) << j;
        EXPECT_TRUE(near(c[1][j]->EndPoint(), bayEnds[j][1])) << j;
    }
    EXPECT_TRUE(near(c[2][1]->StartPoint(), {0, 5000}));
    EXPECT_TRUE(near(c[2][1]->EndPoint(), {12000, 5000}));
    EXPECT_EQ(net->DirNet(0), nullptr);
    EXPECT_EQ(net->DirNet(3), nullptr);
    ASSERT_NE(net->DirNet(1), nullptr);

    // Lower bays labelled at their start (y 0), left depths at theirs (x 0).
    std::vector<std::wstring> texts;
    for (const Label &l : labelsIn(net)) {
        texts.push_back(l.text);
        if (l.text == L"1") {
            EXPECT_TRUE(near({l.x, l.y}, {0, 0}));
        }
        if (l.text == L"B") {
            EXPECT_TRUE(near({l.x, l.y}, {0, 5000}));
        }
    }
    EXPECT_EQ(sortedTexts(texts), (std::vector<std::wstring>{L"1", L"2", L"3", L"A", L"B"}));
    const auto dims = dimTextsIn(net);
    // Row 1: 1-2 and 2-3; row 2: 1-3 and, as the dimension test looks only
    // at the first and last dimension made, 2-3 once more.
    EXPECT_EQ(std::count(dims.begin(), dims.end(), L"6000"), 3);
    EXPECT_EQ(std::count(dims.begin(), dims.end(), L"5000"), 1);
    EXPECT_EQ(std::count(dims.begin(), dims.end(), L"12000"), 1) << "overall row of the bays";

    // Axis visuals carry the record id; they sit at the elevation.
    for (PXMAxisStraightLine *v : nodesOf<PXMAxisStraightLine>(net)) {
        EXPECT_EQ(v->Tag().GetObjID(), 41u);
        EXPECT_EQ(v->GetElevation(), 3000);
    }
    // The line references of the net.
    AxisLineRefInfo ref;
    ref.part = 1;
    ref.index = 2;
    ASSERT_NE(net->GetLineDec(ref), nullptr);
    EXPECT_EQ(net->GetLineDec(ref)->GetName(), L"3");
    ref.part = 0;
    EXPECT_EQ(net->GetLineDec(ref), nullptr);
    ref.part = 4;
    EXPECT_EQ(net->GetLineDec(ref), nullptr);

    // Texts per side: the lower-bay and left-depth bubbles, the rows' texts.
    AxisTextSet sideTexts;
    net->CollectTexts(sideTexts);
    EXPECT_EQ(sideTexts.Labels(1).size(), 3u);
    ASSERT_EQ(sideTexts.Labels(2).size(), 2u);
    EXPECT_TRUE(sideTexts.Labels(0).empty());
    EXPECT_FLOAT_EQ(sideTexts.Labels(2)[1].y, 5000.f);

    // A display update lays everything out again at the new scale.
    const int children = net->NumChildren();
    setDisplayScale(1.0);
    net->UpdateDisplay(0, 0, 0);
    EXPECT_EQ(net->NumChildren(), children);
    EXPECT_EQ(net->Settings().GetTextHeight(), 450);
    setDisplayScale(2.0);
}

TEST(OrthoNet, RotatedNetsKeepTheirLinesAndDimensions)
{
    for (double deg : {0.0, 90.0, 270.0, 30.0}) {
        SCOPED_TRACE(deg);
        const Record r = parse(orthoText(deg * M_PI / 180));
        vgx::CRefPtr<PXMAxisNet> keep;
        auto *net = built<PXMOrthoAxisNet>(r, keep);
        ASSERT_NE(net, nullptr);
        std::vector<PXMAxisLineDec *> bays, depths;
        net->GetDirLineDecs(bays, 1);
        net->GetDirLineDecs(depths, 2);
        EXPECT_EQ(bays.size(), 3u);
        EXPECT_EQ(depths.size(), 2u);
        // Ordered along the net's own direction.
        if (bays.size() == 3) {
            EXPECT_EQ(bays[2]->GetName(), L"3");
        }
        const auto dims = dimTextsIn(net);
        EXPECT_EQ(std::count(dims.begin(), dims.end(), L"6000"), 3);
        EXPECT_EQ(std::count(dims.begin(), dims.end(), L"12000"), 1);
        EXPECT_EQ(std::count(dims.begin(), dims.end(), L"5000"), 1);
    }
}

TEST(OrthoNet, LabelModesOfCoincidentAndSingleBays)
{
    // Upper and lower bays at the same places: each lower line takes its
    // upper partner's mode and no pair of its own; the depths follow.
    const std::string both = "Type=0\nIPX=0\nIPY=0\nSKJ=1,1,6000,2,1\nXKJ=1,1,6000,2,1\nZJS=A,1" + S +
                             body("1,2|2,2|1,1|2,1|A,1");
    const std::string lowerOnly = "Type=0\nIPX=0\nIPY=0\nXKJ=1,1,6000,2,1\nZJS=A,1,5000,B,1" + S +
                                  body("1,1|2,1|A,1|B,1");
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::pair<std::string, int>> pairs;
        std::array<std::vector<int32_t>, 4> modes;
    } cases[] = {
        {"coincident upper and lower bays", both, {{"a", 3}, {"b", 2}, {"c", 1}, {"d", 0}}, {{{3, 2}, {3, 2}, {1}, {}}}},
        {"only lower bays", lowerOnly, {{"a", 2}, {"b", 3}, {"c", 1}}, {{{}, {2, 3}, {1, 1}, {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Record r = parse(c.text);
        r->labelModePairs = c.pairs;
        vgx::CRefPtr<PXMAxisNet> keep;
        auto *net = built<PXMOrthoAxisNet>(r, keep);
        ASSERT_NE(net, nullptr);
        for (size_t s = 0; s < 4; ++s) EXPECT_EQ((*net->GetLabelModeLists())[s], c.modes[s]) << s;
    }
    // A shared upper and lower line is listed once for side 0.
    const Record r = parse(both);
    r->labelModePairs = {{"a", 3}, {"b", 3}};
    vgx::CRefPtr<PXMAxisNet> keep;
    auto *net = built<PXMOrthoAxisNet>(r, keep);
    std::vector<PXMAxisLineDec *> upper;
    net->GetDirLineDecs(upper, 0);
    ASSERT_EQ(upper.size(), 2u);
    EXPECT_EQ(upper[0]->GetDirSide(), 0);
    EXPECT_EQ(upper[1]->GetDirSide(), 0);
}

TEST(ObliqueNet, NinetyDegreesIsTheOrthogonalLayout)
{
    const Record ortho = parse(orthoText());
    std::string text = orthoText();
    text.replace(0, 6, "Type=2\nIncludedAngle=90");
    const Record oblique = parse(text);
    ASSERT_EQ(oblique->netKind, 1);
    vgx::CRefPtr<PXMAxisNet> k1, k2;
    auto *a = built<PXMOrthoAxisNet>(ortho, k1);
    auto *b = built<PXMObliqueAxisNet>(oblique, k2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->GetNetType(), 1);
    for (size_t s = 0; s < 4; ++s) {
        ASSERT_EQ(a->Curves()[s].size(), b->Curves()[s].size()) << s;
        for (size_t j = 0; j < a->Curves()[s].size(); ++j) {
            EXPECT_TRUE(near(a->Curves()[s][j]->StartPoint(), b->Curves()[s][j]->StartPoint(), 1e-9));
            EXPECT_TRUE(near(a->Curves()[s][j]->EndPoint(), b->Curves()[s][j]->EndPoint(), 1e-9));
        }
    }
}

TEST(ArcNet, RadiiSenseAndRanges)
{
    struct Case {
        const char *name, *startRadius, *clockWise;
        bool spacings;
        double firstRadius;
        double secondRayDeg; // direction of radial line 2
        CVec2d radialRange;
    } cases[] = {
        {"start radius 0", "0", "0", true, 0.001, 30, {0, 3000}},
        {"start radius 2000", "2000", "", true, 2000.001, 30, {0, 3000}},
        {"clockwise", "1000", "1", true, 1000.001, -30, {0, 3000}},
        {"no depth spacings", "1000", "0", false, 0, 30, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Record r = parse(arcText(c.startRadius, c.clockWise, c.spacings));
        ASSERT_EQ(r->netKind, 2);
        vgx::CRefPtr<PXMAxisNet> keep;
        auto *net = built<PXMArcAxisNet>(r, keep);
        ASSERT_NE(net, nullptr);
        EXPECT_EQ(net->GetNetType(), 2);
        EXPECT_EQ(net->RadialRange(), c.radialRange);
        EXPECT_EQ(net->AngularRange(), CVec2d(0, 60));
        const auto &rays = net->Curves()[1];
        ASSERT_EQ(rays.size(), 3u);
        const double sr = std::atof(c.startRadius);
        const double a = c.secondRayDeg * M_PI / 180;
        EXPECT_TRUE(near(rays[1]->StartPoint(), {sr * std::cos(a), sr * std::sin(a)}));
        EXPECT_NEAR((rays[1]->EndPoint() - rays[1]->StartPoint()).Length(), c.radialRange.y, 1e-9);
        if (!c.spacings) {
            EXPECT_TRUE(net->Curves()[2].empty());
            EXPECT_EQ(net->LeftDepthNet(), nullptr);
            std::vector<PXMAxisLineDec *> none;
            EXPECT_EQ(net->GetDirLineDecs(none, 2), 0);
            EXPECT_TRUE(none.empty());
            continue;
        }
        auto *arc = dynamic_cast<vgx::CArc2d *>(net->Curves()[2][0].get());
        ASSERT_NE(arc, nullptr);
        // The first arc sits 0.001 beyond the start radius.
        EXPECT_NEAR(arc->Radius(), c.firstRadius, 1e-9);
        // Arcs run from the rotation over the total bay angle, clockwise
        // when the net is.
        const CVec2d end = net->Curves()[2][1]->EndPoint();
        const double endDeg = std::atan2(end.y, end.x) * 180 / M_PI;
        EXPECT_NEAR(endDeg, std::string(c.clockWise) == "1" ? -60 : 60, 1e-9);
        // Radial lines and arcs get decorations of their own kinds.
        EXPECT_EQ(net->LowerBayNet()->GetLineDecs()->size(), 3u);
        EXPECT_EQ(net->LeftDepthNet()->GetLineDecs()->size(), 2u);
        AxisLineRefInfo ref;
        for (int part : {0, 3}) {
            ref.part = part;
            ref.index = 0;
            EXPECT_EQ(net->GetLineDec(ref), nullptr) << part;
        }
        ref.part = 2;
        ASSERT_NE(net->GetLineDec(ref), nullptr);
        EXPECT_EQ(net->GetLineDec(ref)->GetName(), L"A");
    }
}

TEST(QLMNet, GroupsMergedByPositionAndDimensionRows)
{
    // Groups 0 and 1 at the same positions: each line drawn once, from
    // group 0. Group 0 labels its lines at the start with levels 3, 1, 0
    // (no label) and 3; the first line's level is the side's row count.
    const std::string g0 = "a;0;3;1;0;;{Line2d,0,0,0,9000};0()|b;3000;1;1;0;;{Line2d,3000,0,3000,9000};0()|"
                           "d;3000;0;1;0;;{Line2d,6000,0,6000,9000};0()|c;3000;3;1;0;;{Line2d,9000,0,9000,9000};0()";
    const std::string g1 = "a;0;1;0;0;;{Line2d,0,0,0,9000};0()|b;3000;1;0;0;;{Line2d,3000,0,3000,9000};0()|"
                           "d;3000;1;0;0;;{Line2d,6000,0,6000,9000};0()|c;3000;1;0;0;;{Line2d,9000,0,9000,9000};0()";
    const std::string text = "Type=0" + S +
                             items({"x", "1", "0", "0", g0 + "###" + g1 + "######",
                                    "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,", "x"});
    const Record r = parse(text);
    ASSERT_EQ(r->formatSource, 2);
    // Kind 1: straight bays measured by distance (other kinds by angle).
    ASSERT_EQ(r->netKind, 1);
    ASSERT_EQ(r->qlmGroups[0].size(), 4u);
    ASSERT_EQ(r->qlmGroups[1].size(), 4u);
    vgx::CRefPtr<PXMAxisNet> keep;
    auto *net = built<PXMQLMAxisNet>(r, keep);
    ASSERT_NE(net, nullptr);
    auto *lines = dynamic_cast<vgx::CVisualNode *>(net->GetChild(net->NumChildren() - 1));
    ASSERT_NE(lines, nullptr);
    auto *prim = dynamic_cast<const vgx::CPrimitiveRenderable *>(lines->GetRenderable(0));
    ASSERT_NE(prim, nullptr);
    const auto &v = prim->GetVertexArray();
    ASSERT_GE(v.size(), 8u);
    // The four axis lines first, once each.
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(v[size_t(2 * k)].x, 3000.f * float(k)) << k;
        EXPECT_FLOAT_EQ(v[size_t(2 * k + 1)].y, 9000.f) << k;
    }
    if (v.size() > 8) {
        EXPECT_NE(v[8].y, 9000.f) << "a line drawn twice";
    }
    std::vector<std::wstring> texts;
    for (const Label &l : labelsIn(net)) texts.push_back(l.text);
    EXPECT_EQ(sortedTexts(texts), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    // Row 1: a-b, b-c; no line has level 2, so no row 2; row 3: a-c.
    const auto dims = sortedTexts(dimTextsIn(net));
    EXPECT_EQ(dims, (std::vector<std::wstring>{L"3000", L"6000", L"9000"}));
}

// The record accessors that the nets made from a record share: the origin
// and elevation, the insert point read from the properties on every call,
// the library's display settings and the two ids. A net made without a
// record leaves the outputs as they were and answers 0.
TEST(NetAccessors, AnsweredFromTheRecordOrLeftAlone)
{
    const double oldScale = getDisplayScale();
    const uint8_t oldOnTop = getAlwaysOnTopFlag();
    setDisplayScale(1.5);
    setAlwaysOnTopFlag(1);
    struct Case {
        const char *name;
        std::string text;
    };
    const Case cases[] = {{"ortho", orthoText()}, {"arc", arcText("1000", "0")}};
    for (const Case &c : cases) {
        const Record r = parse(c.text);
        r->id = 7;
        r->rawId = 70;
        r->originX = 100;
        r->originY = 200;
        r->elevation = 3000;
        r->properties["IPX"] = QStringLiteral("12.5");
        r->properties["IPY"] = QStringLiteral("-4");
        vgx::CRefPtr<PXMAxisNet> net = CreateAndBuildAxisNet(r.get());
        ASSERT_NE(net, nullptr) << c.name;
        double x = 0, y = 0, z = 0;
        net->GetOrigin(x, y, z);
        EXPECT_EQ(x, 100) << c.name;
        EXPECT_EQ(y, 200) << c.name;
        EXPECT_EQ(z, 3000) << c.name;
        CVec2d ip;
        net->GetInsertPoint(ip);
        EXPECT_TRUE(near(ip, CVec2d(12.5, -4))) << c.name;
        r->properties["IPX"] = QStringLiteral("8");
        net->GetInsertPoint(ip);
        EXPECT_TRUE(near(ip, CVec2d(8, -4))) << c.name;
        double scale = 0;
        bool onTop = false;
        net->GetDisplaySettings(scale, onTop);
        EXPECT_EQ(scale, 1.5) << c.name;
        EXPECT_TRUE(onTop) << c.name;
        EXPECT_EQ(net->GetRawId(), 70u) << c.name;
        EXPECT_EQ(net->GetRecordId(), 7u) << c.name;
    }

    struct BareNet : PXMAxisNet {};
    vgx::CRefPtr<PXMAxisNet> bare(new BareNet);
    double x = -1, y = -2, z = -3;
    bare->GetOrigin(x, y, z);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(z, -3);
    CVec2d ip(5, 6);
    bare->GetInsertPoint(ip);
    EXPECT_TRUE(near(ip, CVec2d(5, 6)));
    double scale = 9;
    bool onTop = false;
    bare->GetDisplaySettings(scale, onTop);
    EXPECT_EQ(scale, 9);
    EXPECT_FALSE(onTop);
    EXPECT_EQ(bare->GetRawId(), 0u);
    EXPECT_EQ(bare->GetRecordId(), 0u);
    setAlwaysOnTopFlag(oldOnTop);
    setDisplayScale(oldScale);
}
