// Direction nets, auxiliary axes and nets, Revit nets and the graphic
// objects of a record.
#include "NetFixtures.h"

#include "AxisDisplaySettings.h"
#include "AxisTextSet.h"
#include "PXMArcLine.h"
#include "PXMAuxAxisNet.h"
#include "PXMAxisArc.h"
#include "PXMAxisGraphicObject.h"
#include "PXMAxisLabel.h"
#include "PXMAxisStraightLineDec.h"
#include "PXMDimLineExt.h"
#include "PXMDimText.h"
#include "PXMOrthoAxisNet.h"
#include "PXMPoint2AngleAuxAxis.h"
#include "PXMRevitAlignDimAuxAxis.h"
#include "PXMRevitArcAxisDec.h"
#include "PXMRevitAxisNet.h"
#include "PXMRevitOrthoAxisNet.h"
#include "PXMXkjDirAxisNet.h"

#include <vgx/CArc2d.h>
#include <vgx/CLine2d.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace ZYVAxisNet;
using namespace nettest;
using vgx::CRefPtr;
using vgx::CVec2d;

namespace {

CurvePtr line(double x1, double y1, double x2, double y2) { return new vgx::CLine2d({x1, y1}, {x2, y2}); }

// Looks at the direct children only, not deeper levels, and keeps child order; children of other
// types are skipped by the failed cast. The pointers are borrowed, so the group must outlive the
// returned vector.
template <class T> std::vector<T *> childrenOf(vgx::CGroupNode *g)
{
    std::vector<T *> out;
    for (int i = 0; i < g->NumChildren(); ++i)
        if (auto *t = dynamic_cast<T *>(g->GetChild(i))) out.push_back(t);
    return out;
}

} // namespace

// The lower bays (XKJ) are side 1. The number of lines on that side decides both whether a
// direction net is made and how many dimensions it holds.
TEST(DirectionNet, DimensionsOfZeroOneAndSeveralLines)
{
    struct Case {
        const char *name, *xkj;
        bool dirNet;
        size_t dims;
    } cases[] = {
        {"no lower bays", nullptr, false, 0},
        {"one line", "1,1", true, 0},
        {"three lines at level 1", "1,1,6000,2,1,6000,3,1", true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "Type=0\nIPX=0\nIPY=0\nZJS=A,1";
        // A null xkj leaves the whole key out, and this check also keeps the null pointer away
        // from the string concatenation, which would be undefined behaviour.
        if (c.xkj) text += std::string("\nXKJ=") + c.xkj;
        const Record r = parse(text + S + body("1,1|2,1|3,1|A,1"));
        // keep holds the reference; net below is a borrowed pointer to the same object and is
        // valid only while keep lives.
        CRefPtr<PXMAxisNet> keep = CreateAndBuildAxisNet(r.get());
        auto *net = dynamic_cast<PXMOrthoAxisNet *>(keep.get());
        ASSERT_NE(net, nullptr);
        // An ASSERT here ends the whole test, not just this case, because DirNet(1) is
        // dereferenced further down.
        ASSERT_EQ(net->DirNet(1) != nullptr, c.dirNet);
        if (!c.dirNet) {
            std::vector<PXMAxisLineDec *> none;
            // A side without a direction net can still be asked for its lines: the answer is a
            // count of 0 and not a failure.
            EXPECT_EQ(net->GetDirLineDecs(none, 1), 0);
            continue;
        }
        // Three lines at 0, 6000 and 12000 give the bays 1-2 and 2-3, hence two dimensions; a
        // single line has no neighbour and gives none.
        EXPECT_EQ(net->DirNet(1)->Dimensions().size(), c.dims);
        // The last line of the row starts none: every dimension starts at
        // an earlier line.
        for (const auto &d : net->DirNet(1)->Dimensions()) EXPECT_NE(d->GetFirstLineDec()->GetName(), L"3");
    }
}

TEST(DirectionNet, EndRowsOfAnotherSidesLineAreItsOwnLevel)
{
    // The right depth's row takes the left depths labelled at their end;
    // C (third in that row, level 1) makes one row, not one per place in
    // the row, though D beyond it has three.
    const Record r = parse("Type=0\nIPX=0\nIPY=0\nZJS=A,1,5000,B,1,5000,C,1,5000,D,3\nYJS=R,1" + S + body(""));
    // The modes go in between the parse and the build, so that the net is made from them. Each
    // vector has one entry per label: four for A to D on side 2, one for R on side 3.
    r->sides[2].labelModes = {2, 2, 2, 2};
    r->sides[3].labelModes = {1};
    CRefPtr<PXMAxisNet> keep = CreateAndBuildAxisNet(r.get());
    auto *net = dynamic_cast<PXMOrthoAxisNet *>(keep.get());
    ASSERT_NE(net, nullptr);
    ASSERT_NE(net->DirNet(3), nullptr);
    std::vector<PXMAxisLineDec *> row;
    net->GetDirLineDecs(row, 3);
    // The size has to hold before row[2] is read. The four left depths fill this row.
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[2]->GetName(), L"C");
    // Each dimension of level 2 or higher adds one, so a single surplus row anywhere along this
    // side makes the check fail.
    int levelTwo = 0;
    for (const auto &d : net->DirNet(3)->Dimensions()) levelTwo += d->GetLevel() >= 2;
    EXPECT_EQ(levelTwo, 0);
}

// Drives one direction net by hand, without a build, so its list holds exactly the lines added
// here and the search can be checked against known indexes.
TEST(DirectionNet, FindNextLineDecTable)
{
    const Record r = parse(orthoText());
    CRefPtr<PXMAxisNet> owner = CreateAxisNet(r.get());
    AxisDisplaySettings s;
    // dir is given the addresses of these locals, so they are declared before it: locals are
    // destroyed in reverse order, and dir goes first.
    std::vector<CurvePtr> curves;
    std::vector<std::wstring> names;
    std::vector<int32_t> modes;
    SegmentMaps maps;
    // The curve, name and mode lists are empty at this point, which leaves AddLineDec as the
    // source of the lines.
    PXMXkjDirAxisNet dir(owner.get(), &curves, &names, &modes, r.get(), &s, &maps);
    // Candidates along x (the side's direction); each (x of its start, mode).
    const struct {
        double x;
        int mode;
    } lines[] = {{0, 1}, {6000, 1}, {-3000, 1}, {6000, 2}, {12000, 1}, {0, 1}, {6000, 1}};
    // Holds a reference to each line and keeps the indexes that the case table uses. Declared
    // after dir, so these references are dropped before dir is destroyed.
    std::vector<CRefPtr<PXMAxisStraightLineDec>> decs;
    for (const auto &l : lines) {
        decs.emplace_back(new PXMAxisStraightLineDec(&dir, line(l.x, 0, l.x, 5000), &s, l.mode, 1, false, 1));
        dir.AddLineDec(decs.back().get());
    }
    struct Case {
        const char *name;
        int query, expected; // indexes; -1 null
        // The squared distance between the start points: from x 0 to x 6000 it is 36,000,000. A
        // search that finds nothing goes with -1.
        double distance;
    } cases[] = {
        {"nearest ahead on the same end", 0, 1, 6000.0 * 6000.0},
        {"one lying on the query point and one behind are skipped", 2, 0, 3000.0 * 3000.0},
        {"of two at the same distance the earlier", 5, 1, 6000.0 * 6000.0},
        {"nothing ahead", 4, -1, -1},
        {"another mode only matches its own", 3, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1, the value the table expects when no line is found.
        double d = -1;
        PXMAxisLineDec *found = dir.FindNextLineDec(decs[size_t(c.query)].get(), d);
        EXPECT_EQ(found, c.expected < 0 ? nullptr : decs[size_t(c.expected)].get());
        EXPECT_DOUBLE_EQ(d, c.distance);
    }
    // Mode 0 means no label at either end. Such a query returns null and leaves the distance
    // alone, which the odd starting value 7 makes visible. This line is not added to dir.
    CRefPtr<PXMAxisStraightLineDec> unlabelled(new PXMAxisStraightLineDec(&dir, line(0, 0, 0, 1), &s, 0, 1, false, 1));
    double d = 7;
    EXPECT_EQ(dir.FindNextLineDec(unlabelled.get(), d), nullptr);
    EXPECT_EQ(d, 7);
    // Plain pointers for the family's getters, null outside the list.
    EXPECT_EQ(dir.GetLineDec(-1), nullptr);
    // Seven lines were added, so 6 is the last valid index and 7 the first one past the end.
    EXPECT_EQ(dir.GetLineDec(7), nullptr);
    EXPECT_EQ(dir.LineDecAt(6), decs[6].get());
    EXPECT_FALSE(dir.HasDimension(decs[0].get(), decs[1].get(), 1, 1));
}

// Maps the record's axis code to the type of the axis made. The mapping is not one to one: codes 2
// and 3 both give type 2, codes 5 and 6 both give type 6, and 10, 13 and -1 make nothing.
TEST(AuxiliaryNet, AxesByCode)
{
    struct Case {
        int code;
        bool arc;
        int auxType; // -1: nothing made
    } cases[] = {{0, false, 0}, {1, false, 1},  {2, false, 2},  {3, false, 2},  {4, false, 4},
                 {5, true, 6},  {6, true, 6},   {7, true, 7},   {8, false, 8},  {9, false, 9},
                 {10, false, -1}, {11, true, 11}, {12, true, 12}, {13, false, -1}, {-1, false, -1}};
    // The whole table runs twice, since a record without label keys must still give the same axis
    // types, only with mode 0 and no labels.
    for (bool withLabel : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << (withLabel ? " labelled" : " no label keys"));
            // The record is filled by hand, so the result depends on the net code alone and not on
            // the parse.
            Record r(new AxisEdoInfo);
            r->isAuxiliary = true;
            r->netKind = c.code;
            // The arc codes get a quarter circle of radius 5000, the others a straight line of
            // length 9000.
            r->auxAxisCurve = c.arc ? CurvePtr(new vgx::CArc2d({0, 0}, 5000, 0, M_PI / 2)) : line(0, 0, 9000, 0);
            if (withLabel) {
                r->properties["Label"] = "P";
                r->properties["LabelStyle"] = "3";
            }
            // Declared outside the macro below because the macro runs its statement in a block of
            // its own; the net has to outlive that block.
            CRefPtr<PXMAxisNet> keep;
            // Codes 1, 5 and 6 read the label keys like every other code.
            ASSERT_NO_THROW(keep = CreateAndBuildAxisNet(r.get()));
            auto *net = dynamic_cast<PXMAuxAxisNet *>(keep.get());
            ASSERT_NE(net, nullptr);
            const auto &axes = net->DirAuxNet()->AuxAxes();
            // A code without an axis still gives a net, only one with no axes and no children, so
            // callers get an empty net here and not null.
            if (c.auxType < 0) {
                EXPECT_TRUE(axes.empty());
                EXPECT_EQ(net->NumChildren(), 0);
                continue;
            }
            // Guards axes[0] below.
            ASSERT_EQ(axes.size(), 1u);
            auto *axis = static_cast<PXMAuxAxis *>(axes[0].get());
            EXPECT_EQ(axis->GetAuxType(), c.auxType);
            // The parallel-to-auxiliary kind and the circle take no mode.
            EXPECT_EQ(axis->GetLabelMode(), withLabel && c.code != 3 && c.code != 7 ? 3 : 0);
            // The axis hangs directly under the auxiliary net in the scene tree, not under the
            // direction net that lists it.
            EXPECT_EQ(axis->GetParent(), net);
            // Labels only where the kind shows them and there is a text; the
            // parallel kind labels by its part, here "0" (none).
            const bool labelled =
                withLabel && c.code != 2 && c.code != 3 && c.code != 7 && c.code != 9 && c.code != 12;
            EXPECT_EQ(!labelsIn(axis).empty(), labelled);
        }
    }
}

TEST(AuxiliaryNet, DrawnPiecesFollowTheCurveKind)
{
    for (bool arc : {true, false}) {
        SCOPED_TRACE(arc ? "arc" : "line");
        Record r(new AxisEdoInfo);
        r->isAuxiliary = true;
        r->netKind = 6;
        // ClockWise "1" has to come out as sense -1 on the arc piece, although the arc set below
        // is made without a sense.
        r->properties["ClockWise"] = "1";
        // The upper half circle of radius 1000 around the origin, or the straight line between the
        // same two ends.
        r->auxAxisCurve = arc ? CurvePtr(new vgx::CArc2d({0, 0}, 1000, 0, M_PI)) : line(-1000, 0, 1000, 0);
        // All three points lie on that half circle. The first two bound the one piece.
        r->singleAxisPolyline = {{1000, 0}, {0, 1000}, {-1000, 0}};
        CRefPtr<PXMAxisNet> keep = CreateAndBuildAxisNet(r.get());
        auto *net = dynamic_cast<PXMAuxAxisNet *>(keep.get());
        ASSERT_NE(net, nullptr);
        // Three points make one piece; the unpaired last one is left.
        ASSERT_EQ(net->SplitCurves().size(), 1u);
        // Null for the straight line, which is the expected result there; the arc checks are
        // therefore kept behind the if.
        auto *piece = dynamic_cast<vgx::CArc2d *>(net->SplitCurves()[0].get());
        EXPECT_EQ(piece != nullptr, arc);
        if (piece) {
            // The sense comes from the ClockWise key and the centre from the record's arc, so the
            // piece is a part of that same circle.
            EXPECT_EQ(piece->Sense(), -1);
            EXPECT_EQ(piece->CenterPt(), CVec2d(0, 0));
        }
        // One axis per piece, then the unbuilt axis of the item.
        EXPECT_EQ(net->DirAuxNet()->AuxAxes().size(), 2u);
    }
}

// The angle given sets only the text and the turning sense. The drawn geometry follows the axis
// line, so the same positions are expected for 90, -30 and 1.23456789 degrees.
TEST(AuxiliaryAxis, AngleDimensionFromTheXDirection)
{
    struct Case {
        double angle;
        const wchar_t *text;
        int sense;
    } cases[] = {{90, L"90\u00b0", 1}, {-30, L"-30\u00b0", -1}, {1.23456789, L"1.23457\u00b0", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        AxisDisplaySettings s;
        CRefPtr<PXMPoint2AngleAuxAxis> axis(new PXMPoint2AngleAuxAxis(nullptr, line(0, 0, 0, 1000), &s, L"P", 2));
        // Has to come before BuildRefDimension, which makes the text and arc from the angle. The
        // text shows six significant digits: 1.23456789 becomes 1.23457.
        axis->SetAngle(c.angle);
        axis->BuildRefDimension();
        auto arcs = childrenOf<PXMArcLine>(axis.get());
        auto ticks = childrenOf<PXMDimLineExt>(axis.get());
        auto texts = childrenOf<PXMDimText>(axis.get());
        ASSERT_EQ(arcs.size(), 1u);
        ASSERT_EQ(ticks.size(), 1u);
        ASSERT_EQ(texts.size(), 1u);
        // The arc starts on the x axis at the line's length, (1000, 0), and ends at the line's
        // end, (0, 1000).
        EXPECT_NEAR(arcs[0]->GetStart().x, 1000, 1e-9);
        EXPECT_NEAR(arcs[0]->GetEnd().y, 1000, 1e-9);
        EXPECT_EQ(arcs[0]->GetSense(), c.sense);
        // The text sits on the bisector at 45 degrees, about 1300 from the origin and so 300
        // outside the arc: 1300 x 0.7071 = 919.2 on both axes.
        EXPECT_NEAR(texts[0]->GetPosition().x, 919.2, 0.05);
        EXPECT_NEAR(texts[0]->GetPosition().y, 919.2, 0.05);
        EXPECT_NEAR(texts[0]->GetDirection().x, 0.7071, 1e-4);
        EXPECT_EQ(texts[0]->GetText(), c.text);
        EXPECT_EQ(ticks[0]->NumChildren(), 2);
    }
}

// The text is the length rounded to a whole number, with a half going up: 1000.4 gives 1000 and
// 1000.5 gives 1001. A line drawn downwards, to (0, -1000), still reads upwards, along (0, 1).
TEST(AuxiliaryAxis, AlignedDimensionTextAndReading)
{
    struct Case {
        CVec2d end;
        const wchar_t *text;
        CVec2d reading;
    } cases[] = {{{1000.4, 0}, L"1000", {1, 0}}, {{0, -1000}, L"1000", {0, 1}}, {{1000.5, 0}, L"1001", {1, 0}}};
    for (const Case &c : cases) {
        AxisDisplaySettings s;
        CRefPtr<PXMRevitAlignDimAuxAxis> axis(
            new PXMRevitAlignDimAuxAxis(nullptr, line(0, 0, c.end.x, c.end.y), &s, L"", 0));
        axis->SetTextPosition({500, 700});
        axis->BuildAlignedDimension();
        // Stops the test before GetChild(0) if the children are not there. The text is the first
        // of the four.
        ASSERT_EQ(axis->NumChildren(), 4);
        auto *text = dynamic_cast<PXMDimText *>(axis->GetChild(0));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetText(), c.text);
        EXPECT_NEAR(text->GetDirection().x, c.reading.x, 1e-12);
        EXPECT_NEAR(text->GetDirection().y, c.reading.y, 1e-12);
    }
}

// The bracketed pair in a piece's third item is its floor range, compared with the record's
// orderIndex. Both bounds count: (2,2) matches floor 2 and not floor 3, and (0,9) takes in floor
// 4.
TEST(RevitNet, PiecesByFloorRange)
{
    struct Case {
        const char *name;
        QStringList pieces;
        int orderIndex;
        size_t decs;
    } cases[] = {
        {"no pieces", {}, 0, 0},
        {"equal bounds on that floor", {"p:::x:::A,1,(2,2):::(0,0,0,9000,0,w)"}, 2, 1},
        {"equal bounds on another floor", {"p:::x:::A,1,(2,2):::(0,0,0,9000,0,w)"}, 3, 0},
        {"a piece without a curve is left out", {"p:::x:::A,1,(0,9):::bad", "p:::x:::B,3,(0,9):::(0,0,0,9000,0,w)"}, 4, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Record r(new AxisEdoInfo);
        // Kind 6 gives the Revit net because isAuxiliary is not set; on an auxiliary record the
        // same number is an axis code.
        r->netKind = 6;
        r->id = 5;
        r->rawId = 55;
        r->orderIndex = c.orderIndex;
        r->revitGridPieces = c.pieces;
        CRefPtr<PXMAxisNet> net = CreateAxisNet(r.get());
        ASSERT_NE(net, nullptr);
        // Build returns -1 in all four cases, with or without decorations, so the value cannot be
        // read as a failure.
        EXPECT_EQ(net->Build(), -1);
        auto *revit = dynamic_cast<PXMRevitAxisNet *>(net.get());
        ASSERT_EQ(revit->GridDecs().size(), c.decs);
        EXPECT_EQ(net->GetRawId(), 55u);
        EXPECT_EQ(net->GetRecordId(), 5u);
        if (!c.decs) continue;
        // The grid arc carries the net's raw id; texts all land in side 0.
        auto arcs = nodesOf<PXMAxisArc>(net.get());
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0]->Tag().GetObjID(), 55u);
        AxisTextSet texts;
        net->CollectTexts(texts);
        EXPECT_TRUE(texts.IsShared());
        // Side 3 is asked on purpose: in a shared set the texts are found from there as well.
        EXPECT_FALSE(texts.Labels(3).empty());
        // A display update makes the same decorations again.
        net->UpdateDisplay(0, 0, 0);
        EXPECT_EQ(revit->GridDecs().size(), c.decs);
        // The child count shows that the update replaced the old nodes: had they stayed, there
        // would be two per piece.
        EXPECT_EQ(net->NumChildren(), int(c.decs));
    }
}

TEST(RevitNet, OrthogonalNetMakesItsRevitDirectionNetOnce)
{
    // After the header come the body, the extra axes (E1) and the Revit dimension axes (D1), in
    // that order.
    const Record r = parse("Type=7\nIPX=0\nIPY=0\nXKJ=1,1,6000,2,1" + S + body("1,1|2,1") + S +
                           items({"", "0", "E1,1,((0,0);(1,1))", "(0,0,0,9000,0,line)"}) + S +
                           items({"", "9", "D1,0,((0,0);(5,6))", "(0,0,6000,0,0,line)"}));
    ASSERT_EQ(r->netKind, 7);
    ASSERT_EQ(r->extraAuxCurves.size(), 1u);
    CRefPtr<PXMAxisNet> keep = CreateAxisNet(r.get());
    auto *net = dynamic_cast<PXMRevitOrthoAxisNet *>(keep.get());
    ASSERT_NE(net, nullptr);
    net->Build();
    PXMRevitDirAxisNet *first = net->RevitDirNet();
    ASSERT_NE(first, nullptr);
    // One decoration for the extra axis E1 and one for each Revit dimension curve.
    EXPECT_EQ(first->Decorations().size(), 1u + r->revitDimCurves.size());
    // A second build after clearing has to reuse the Revit direction net, hence the pointer
    // comparison. The names must not pile up either: E1 is still listed once.
    net->ClearDisplay();
    net->Build();
    EXPECT_EQ(net->RevitDirNet(), first);
    EXPECT_EQ(net->ExtraNames(), (std::vector<std::wstring>{L"E1"}));
    // Bays span the lower bays' total.
    EXPECT_EQ(net->BayRange(), CVec2d(0, 6000));
}

TEST(GraphicObjects, GeometryChainAndRetries)
{
    Record r(new AxisEdoInfo);
    r->id = 77;
    r->netKind = 3; // no net kind
    const std::shared_ptr<IGraphicObject> g = r->GetGraphicObject();
    ASSERT_NE(g, nullptr);
    // The record makes its graphic object once and hands out the same one afterwards.
    EXPECT_EQ(r->GetGraphicObject(), g);
    EXPECT_EQ(g->GetId(), 77u);
    EXPECT_EQ(g->GetGeometryCount(), 1);
    // The index is not used to tell geometries apart: 5 gives the same object as 0.
    EXPECT_EQ(g->GetGeometry(5), g->GetGeometry(0));
    EXPECT_TRUE(g->GetMatrix().IsIdentity());
    vgx::CMatrix4d m;
    m(3, 0) = 250;
    g->SetMatrix(m);
    EXPECT_EQ(g->GetMatrix()(3, 0), 250);
    // Setting the object's matrix leaves the placement of its geometry at identity.
    EXPECT_TRUE(g->GetPlacement(0).IsIdentity());
    // No net has been made yet, so the box is empty and its minimum is infinite.
    EXPECT_TRUE(std::isinf(g->GetBoundingBox().Min().x));

    const std::shared_ptr<IGeometryObject> geo = g->GetGeometry(0);
    EXPECT_EQ(geo->GetGeometryCount(), 0);
    // The chain ends here: unlike the graphic object, the geometry has no child and answers null.
    EXPECT_EQ(geo->GetGeometry(0), nullptr);
    EXPECT_TRUE(geo->IsAuxiliary());
    // No net for the kind, on every request; once the record fits a kind the
    // next request makes it.
    EXPECT_EQ(geo->GetSceneNode(), nullptr);
    EXPECT_EQ(geo->GetSceneNode(), nullptr);
    // Fills the same record in place. geo goes on using that record, so it needs no new graphic
    // object.
    r->ParseContent(QString::fromStdString(orthoText()));
    vgx::CSceneNode *net = geo->GetSceneNode();
    ASSERT_NE(net, nullptr);
    // Once made, the net is kept, and later requests return the same node.
    EXPECT_EQ(geo->GetSceneNode(), net);
    EXPECT_GT(dynamic_cast<vgx::CGroupNode *>(net)->NumChildren(), 0);
}
