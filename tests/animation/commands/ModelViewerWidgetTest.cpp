/*
 * Sends synthetic mouse, wheel and key input to a live viewer and checks the selection, highlight
 * looks, camera and commands that result, and feeds JSON settings to applySkyData to check the
 * background. The input tests turn world points into widget pixels with at(), which has to be
 * asked again once the camera has moved. The fixture puts element 1 left and element 2 right of
 * the origin, with the face at y = -1 turned to the eye. The background tests bypass input and
 * read the active viewport directly.
 */
#include "ViewTestSupport.h"

#include <AniSelectCommand.h>
#include <CCustomNavigateCmd.h>

#include <vgx/CCommand.h>
#include <vgx/CCommandManager.h>
#include <vgx/CSky.h>
#include <vgx/CStateSet.h>
#include <vgx/CViewport.h>

#include <json/json.h>

#include <QElapsedTimer>
#include <QSignalSpy>

namespace {

const vgx::CColor kSelectLook(0, 0, 255, 100);
const vgx::CColor kOwnLook(200, 200, 200, 255);

// Looks the state set up on each call, because a highlight replaces the node's state set; a
// pointer kept from before a hover would show the old look. The node needs at least one
// renderable.
vgx::CColor lookOf(vgx::CVisualNode *node)
{
    return node->GetRenderable(0)->GetStateSet()->GetDiffuse();
}

class ModelViewerTest : public ViewTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to come first: the view and addElement() used below belong to it.
        ViewTest::SetUp();
        a = addElement(1, {-3, -1, -1}, {-1, 1, 1});
        b = addElement(2, {1, -1, -1}, {3, 1, 1});
        // The wait runs the event loop, so the redraw asked for here can happen before a test
        // projects points or picks.
        view->sceneViewer()->SetDirty();
        QTest::qWait(20);
    }
    vgx::CVisualNode *a = nullptr, *b = nullptr;
};

} // namespace

TEST_F(ModelViewerTest, AniSelectIsTheCommandAtRestAndOnlyEditCommandsAreStopped)
{
    EXPECT_EQ(activeName(), L"AniSelect");
    // Kept to compare by pointer: stopping must leave this same instance active, not start a fresh
    // AniSelect.
    vgx::CCommand *atRest = view->commandManager()->GetActiveCommand();
    EXPECT_EQ(static_cast<AniSelectCommand *>(atRest)->owner(), view);

    // Stopping the command at rest changes nothing.
    view->stopCurrentCommand(2);
    view->stopEditCommand();
    EXPECT_EQ(view->commandManager()->GetActiveCommand(), atRest);

    struct Case
    {
        const wchar_t *name;
        bool stoppedByEditStop;
    };
    // customNavigate yields to stopEditCommand, while the two Mirel commands survive it and need
    // stopCurrentCommand. For customNavigate that later call therefore meets the command at rest.
    const Case cases[] = {{L"Mirel_Rotate", false}, {L"Mirel_Pan", false}, {L"customNavigate", true}};
    for (const Case &c : cases) {
        ASSERT_TRUE(view->executeCommand(QString::fromWCharArray(c.name), view, 0));
        EXPECT_EQ(activeName(), c.name); // one command at a time
        view->stopPositionEditCommand(); // only a transform edit command yields to it
        EXPECT_EQ(activeName(), c.name);
        view->stopEditCommand();
        EXPECT_EQ(activeName(), c.stoppedByEditStop ? L"AniSelect" : c.name) << QString::fromWCharArray(c.name).toStdString();
        view->stopCurrentCommand(2);
        EXPECT_EQ(activeName(), L"AniSelect");
    }
    // Whatever name is asked for, the view's select command is "AniSelect".
    ASSERT_TRUE(view->executeCommand(QStringLiteral("Mirel_Pan")));
    // The pan is still running here, so this also shows that the select command displaces a
    // running command.
    EXPECT_TRUE(view->executeSelectCommand(QStringLiteral("Select"), nullptr, 3));
    EXPECT_EQ(activeName(), L"AniSelect");
}

TEST_F(ModelViewerTest, ClickSelectsCtrlAddsShiftRemovesEmptySpaceKeeps)
{
    QSignalSpy changed(&view->selectionSet(), &AniSelectionSet::sigSelectChanged);
    const QPoint pa = at({-2, -1, 0}), pb = at({2, -1, 0});
    struct Step
    {
        QPoint pos;
        Qt::KeyboardModifiers mods;
        QVector<quint64> expected;
    };
    // The steps build on each other: {1}, then a plain click replaces it with {2}, Ctrl makes it
    // {1, 2}, Shift on element 2 leaves {1}, and the empty corner (3, 3) keeps {1}. Reordering
    // them changes the expected values.
    const Step steps[] = {{pa, Qt::NoModifier, {1}},
                          {pb, Qt::NoModifier, {2}},
                          {pa, Qt::ControlModifier, {1, 2}},
                          {pb, Qt::ShiftModifier, {1}},
                          {QPoint(3, 3), Qt::NoModifier, {1}}};
    for (const Step &s : steps) {
        click(s.pos, s.mods);
        EXPECT_EQ(selected(), s.expected) << "click at " << s.pos.x() << "," << s.pos.y();
    }
    // Four of the five steps change the selection; the lower bound leaves room for a click that
    // signals more than once.
    EXPECT_GE(changed.count(), 4);
    // The selection look is laid on and taken off again.
    EXPECT_EQ(lookOf(a), kSelectLook);
    EXPECT_EQ(lookOf(b), kOwnLook);
}

TEST_F(ModelViewerTest, RectangleDragSelectsInsideAndUnderTheCornersThenEscClears)
{
    const vgx::CRefPtr<vgx::CVisualNode> c = addElement(3, {-1, -1, 5}, {1, 1, 6}); // above the rectangle
    view->sceneViewer()->SetDirty();
    // The rectangle's top edge lies at the height of z = 2, between the two fixture boxes (z up to
    // 1) and the third (z from 5), so the third stays out.
    drag(QPoint(2, at({0, 0, 2}).y()), QPoint(198, 198));
    EXPECT_EQ(selected(), (QVector<quint64>{1, 2}));
    // Ctrl adds what a rectangle from the upper element's corner holds.
    drag(at({0, -1, 5.5f}), at({0, -1, 5.5f}) + QPoint(6, -6), Qt::LeftButton, Qt::ControlModifier);
    // The drag goes right and up from the middle of element 3's face, so the rectangle cannot
    // enclose the element; it is found under the starting corner.
    EXPECT_EQ(selected(), (QVector<quint64>{1, 2, 3}));
    key(Qt::Key_Escape);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(lookOf(a), kOwnLook);
    EXPECT_EQ(lookOf(c.get()), kOwnLook);
}

TEST_F(ModelViewerTest, HoverHighlightsInOrangeAndGivesTheLookBack)
{
    const QPoint pa = at({-2, -1, 0}), pb = at({2, -1, 0});
    moveTo(pa);
    EXPECT_EQ(view->selectionSet().hoverNode(), a);
    EXPECT_EQ(lookOf(a).r, 255);
    EXPECT_EQ(lookOf(a).g, 165); // orange
    // Pixel (3, 3) near the view's corner shows no element, so moving there ends the hover.
    moveTo(QPoint(3, 3));
    EXPECT_EQ(view->selectionSet().hoverNode(), nullptr);
    EXPECT_EQ(lookOf(a), kOwnLook);

    // A hovered element that gets selected shows the selection look; leaving
    // it keeps that look.
    moveTo(pb);
    click(pb);
    EXPECT_EQ(lookOf(b), kSelectLook);
    // One pixel further is still on b: hovering a selected element again must not paint it orange.
    moveTo(pb + QPoint(1, 0));
    EXPECT_EQ(lookOf(b), kSelectLook);
    moveTo(QPoint(3, 3));
    EXPECT_EQ(lookOf(b), kSelectLook);
    EXPECT_EQ(view->selectionSet().hoverNode(), nullptr);
}

// Waits until the view has drawn every frame it was asked for: no new frame
// for 150 ms (a busy machine may draw a requested frame late).
static int settledFrameCount(ModelViewerWidget *view)
{
    // Example: counts of 12, 13 and 13 return 13 after the second wait, since the first wait saw a
    // change and started another round.
    int frames = view->FrameCount();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QTest::qWait(150);
        const int now = view->FrameCount();
        // The ten second limit keeps a view that never stops drawing from hanging the test; the
        // last count is returned and the caller's comparison then fails or passes on it.
        if (now == frames || clock.elapsed() > 10000)
            return now;
        frames = now;
    }
}

TEST_F(ModelViewerTest, MovesOverOneElementDrawNoFurtherFrames)
{
    const QPoint pa = at({-2, -1, 0});
    moveTo(pa);
    // Taken after the first hover has been drawn, so the frame for that highlight is already in
    // the count.
    const int frames = settledFrameCount(view);
    for (int i = 0; i < 20; ++i) {
        // The offsets stay within two pixels right and one down, so the pointer remains on a.
        moveTo(pa + QPoint(i % 3, i % 2));
        QTest::qWait(5);
    }
    EXPECT_EQ(settledFrameCount(view), frames);
    // Going from one element to the other draws, but at most once per move.
    const QPoint pb = at({2, -1, 0});
    // The pointer starts on a and goes to b, a, b, a, so each of the four moves changes the
    // hovered element.
    for (int i = 0; i < 4; ++i) {
        moveTo(i % 2 ? pa : pb);
        QTest::qWait(60);
    }
    const int after = settledFrameCount(view);
    // Redraw requests may be merged, so one frame is enough and four is the limit.
    EXPECT_GE(after, frames + 1);
    EXPECT_LE(after, frames + 4);
}

TEST_F(ModelViewerTest, WheelZoomsToTheCursorAndMiddleDragOrbitsAboutThePickedPoint)
{
    // The world point under the cursor stays under it while zooming.
    const QPoint pa = at({-2, -1, 0.5f});
    const float before = (camera()->Position() - vgx::CVec3f(-2, -1, 0.5f)).Length();
    wheel(pa, 120);
    const float after = (camera()->Position() - vgx::CVec3f(-2, -1, 0.5f)).Length();
    // A wheel delta of 120 is one notch, which must bring the eye at least 5 % nearer to the
    // point.
    EXPECT_LT(after, before * 0.95f);
    EXPECT_NEAR(at({-2, -1, 0.5f}).x(), pa.x(), 2);
    EXPECT_NEAR(at({-2, -1, 0.5f}).y(), pa.y(), 2);
    EXPECT_EQ(activeName(), L"AniSelect");

    // Orbit about the model point under the press: it stays where it was on
    // the screen and at its distance from the eye.
    const vgx::CVec3f picked(2, -1, 0.25f);
    const QPoint pb = at(picked);
    const float distance = (camera()->Position() - picked).Length();
    drag(pb, pb + QPoint(40, 10), Qt::MiddleButton);
    // The tolerance is relative: at a distance of 20 the eye may be off by 0.02.
    EXPECT_NEAR((camera()->Position() - picked).Length(), distance, distance * 1e-3f);
    EXPECT_NEAR(at(picked).x(), pb.x(), 2);
    EXPECT_NEAR(at(picked).y(), pb.y(), 2);
    EXPECT_TRUE(selected().isEmpty()); // navigation selects nothing

    // Shift pans: the point under the press follows the cursor.
    const QPoint start = at(picked);
    drag(start, start + QPoint(-30, 12), Qt::MiddleButton, Qt::ShiftModifier);
    EXPECT_NEAR(at(picked).x(), start.x() - 30, 2);
    // Widget y grows downwards, so +12 means that the point has moved down.
    EXPECT_NEAR(at(picked).y(), start.y() + 12, 2);
}

TEST_F(ModelViewerTest, StartingAndEndingCommandsLeavesTheCameraWhereItIs)
{
    // Zooming first takes the camera away from its initial pose; a command that reset it on start
    // or end would otherwise go unnoticed.
    wheel(at({0, 0, 0}), 240);
    const vgx::CVec3f eye = camera()->Position(), dir = camera()->Direction();
    for (const char *name : {"customNavigate", "Mirel_Rotate"}) {
        view->executeCommand(QString::fromLatin1(name), view, 0);
        view->stopCurrentCommand(2);
    }
    EXPECT_EQ(camera()->Position(), eye);
    EXPECT_EQ(camera()->Direction(), dir);
}

TEST_F(ModelViewerTest, ZoomToNodeSkipsEmptyBoxesButRedraws)
{
    const vgx::CVec3f eye = camera()->Position();
    // A bare node has no geometry and so an empty box, which gives the camera nothing to frame.
    vgx::CRefPtr<vgx::CVisualNode> empty(new vgx::CVisualNode);
    view->zoomToNode(CSceneNodePtr(empty.get()));
    EXPECT_EQ(camera()->Position(), eye);
    // Read without running the event loop in between, as a redraw could clear the flag.
    EXPECT_TRUE(view->sceneViewer()->IsDirty());
    view->zoomToNode(CSceneNodePtr(a));
    EXPECT_NE(camera()->Position(), eye);
    // Null has no result to compare; the call just has to return.
    view->zoomToNode(nullptr);
}

TEST_F(ModelViewerTest, LastPressPositionIsKept)
{
    click(QPoint(17, 23));
    EXPECT_EQ(view->lastPressPos(), QPoint(17, 23));
}

// --- background ---------------------------------------------------------

namespace {

// Yields a complete set of sky settings. The colours are packed as 0xAARRGGBB, so GroundClr
// 0xFF336699 stands for red 0x33, green 0x66 and blue 0x99. Sky has to be an integer to choose the
// sky, as the cases with 1.5 and "1" further down show.
Json::Value skySettings()
{
    Json::Value v(Json::objectValue);
    v["Sky"] = 1;
    v["Mie"] = 50;
    v["Rayleigh"] = 50;
    v["Gamma"] = 50;
    v["CloudCover"] = 40;
    v["CloudScale"] = 50;
    v["CloudWeight"] = 50;
    v["SunDirX"] = 0.5;
    v["SunDirY"] = -0.5;
    v["SunDirZ"] = 0.25;
    v["SunEnergy"] = 22;
    v["GroundClr"] = Json::UInt(0xFF336699u);
    v["CloudClr"] = Json::UInt(0x80FF0000u);
    return v;
}

} // namespace

TEST_F(ModelViewerTest, SkySettingsMapToTheAtmosphere)
{
    vgx::CViewport *viewport = view->sceneViewer()->ActiveViewport();
    view->applySkyData(skySettings());
    ASSERT_EQ(viewport->GetBackgroundType(), vgx::BG_SKY);
    auto *sky = dynamic_cast<vgx::CSkyAtmosphere *>(viewport->GetSky());
    ASSERT_NE(sky, nullptr);
    // Each setting has its own scale: Mie 50 becomes 0.005, Rayleigh 50 becomes 0.1, and
    // CloudCover 40 becomes 0.6, which is 1 - 40/100. Sun energy and direction pass through
    // unchanged; the direction is not normalised, its length here being 0.75.
    EXPECT_FLOAT_EQ(sky->GetKMie(), 0.005f);
    EXPECT_FLOAT_EQ(sky->GetKRayleigh(), 0.1f);
    EXPECT_FLOAT_EQ(sky->GetGamma(), 2.5f);
    EXPECT_FLOAT_EQ(sky->GetCloudCover(), 0.6f);
    EXPECT_FLOAT_EQ(sky->GetNoiseScale(), 16.0f);
    EXPECT_FLOAT_EQ(sky->GetNoiseWeight(), 0.5f);
    EXPECT_FLOAT_EQ(sky->GetSunEnergy(), 22.0f);
    EXPECT_EQ(sky->GetSunDirection(), vgx::CVec3f(0.5f, -0.5f, 0.25f));
    EXPECT_EQ(sky->GetGroundColor(), vgx::CVec3f(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f));
    // The alpha 0x80 of CloudClr is dropped; the sky takes three components.
    EXPECT_EQ(sky->GetCloudColor(), vgx::CVec3f(1, 0, 0));

    // Null settings give the default sky back.
    view->applySkyData(Json::Value());
    EXPECT_EQ(viewport->GetBackgroundType(), vgx::BG_SKY);
    // The sky pointer from before the reset is read again, so applySkyData has to reset that same
    // object and not replace it.
    EXPECT_FLOAT_EQ(sky->GetKMie(), 0.0006f);
    EXPECT_FLOAT_EQ(sky->GetGamma(), 1.18f);
    EXPECT_FLOAT_EQ(sky->GetCloudCover(), 0.67f);
    EXPECT_EQ(sky->GetGroundColor(), vgx::CVec3f(0.41960785f, 0.6f, 0.2f));
}

TEST_F(ModelViewerTest, ColourSettingsLeaveTheSky)
{
    vgx::CViewport *viewport = view->sceneViewer()->ActiveViewport();
    struct Case
    {
        const char *what;
        Json::Value settings;
        int type;
        vgx::CColor corners[4];
    };
    // An empty object is not the same as null: null brings the default sky, while this gives a
    // gradient with zero in each corner.
    Json::Value none(Json::objectValue);
    Json::Value one(Json::objectValue);
    one["BackGroundType"] = 1;
    one["ClrTopLeft"] = Json::UInt(0xFF102030u);
    // Set but without effect in the one-colour case, where the top left colour fills all four
    // corners.
    one["ClrBottomRight"] = Json::UInt(0xFFFFFFFFu);
    Json::Value four = one;
    four["BackGroundType"] = 0;
    // Stored as a signed number, so the reader has to accept signed and unsigned colours alike.
    four["ClrTopRight"] = -1; // the same bits as 0xFFFFFFFF
    four["ClrBottomLeft"] = Json::UInt(0x7F00FF00u);
    // "Sky" as a decimal or a text is not the sky.
    Json::Value notSky = four;
    notSky["Sky"] = "1";
    Json::Value skyDecimal = four;
    skyDecimal["Sky"] = 1.5;
    // A missing colour reads as 0, which is black with alpha 0. Unlike the sky's colours these
    // keep their alpha, as green with 0x7F shows. Index 0 is the top left corner and index 2 the
    // bottom left.
    const vgx::CColor black0(0, 0, 0, 0), c1(0x10, 0x20, 0x30, 255), white(255, 255, 255, 255),
        green(0, 255, 0, 0x7F);
    const Case cases[] = {
        {"no sky and no colours", none, vgx::BG_GRADIENT, {black0, black0, black0, black0}},
        {"one colour", one, vgx::BG_COLOR, {c1, c1, c1, c1}},
        {"four corners", four, vgx::BG_GRADIENT, {c1, white, green, white}},
        {"Sky as text", notSky, vgx::BG_GRADIENT, {c1, white, green, white}},
        {"Sky as decimal", skyDecimal, vgx::BG_GRADIENT, {c1, white, green, white}},
    };
    for (const Case &c : cases) {
        // Without this a case would start from the previous gradient and could pass on leftovers.
        view->applySkyData(skySettings()); // each case starts from the sky
        view->applySkyData(c.settings);
        EXPECT_EQ(viewport->GetBackgroundType(), c.type) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(viewport->GetBackgroundColor(i), c.corners[i]) << c.what << " corner " << i;
    }
}

TEST_F(ModelViewerTest, SettingsOfTheWrongTypesReadAsZero)
{
    Json::Value odd(Json::objectValue);
    odd["Sky"] = 1;
    odd["Mie"] = "fifty";
    odd["Gamma"] = Json::Value(Json::arrayValue);
    odd["CloudClr"] = true;
    view->applySkyData(odd);
    auto *sky = dynamic_cast<vgx::CSkyAtmosphere *>(view->sceneViewer()->ActiveViewport()->GetSky());
    ASSERT_NE(sky, nullptr);
    EXPECT_FLOAT_EQ(sky->GetKMie(), 0.0f);
    // The array reads as 0, and a Gamma of 0 gives 1.0, whereas 50 gives 2.5.
    EXPECT_FLOAT_EQ(sky->GetGamma(), 1.0f);
    view->applySkyData(Json::Value("not an object"));
    EXPECT_EQ(view->sceneViewer()->ActiveViewport()->GetBackgroundType(), vgx::BG_SKY);
}

TEST_F(ModelViewerTest, PicksFollowMovedElementsAfterLookChanges)
{
    // Highlights change looks only; a move after them must still be seen by
    // the next pick.
    const QPoint pa = at({-2, -1, 0});
    // On, off and on again: the looks have been swapped several times before the element moves.
    moveTo(pa);
    moveTo(QPoint(3, 3));
    moveTo(pa);
    ASSERT_EQ(view->selectionSet().hoverNode(), a);
    // Lifts the box from z -1..1 to 4..6, so pixel pa now shows empty space and the same spot on
    // its face is at (-2, -1, 5).
    a->SetTransform(vgx::CMatrix4f::Translation({0, 0, 5}));
    moveTo(QPoint(3, 3));
    moveTo(pa);
    EXPECT_EQ(view->selectionSet().hoverNode(), nullptr);
    moveTo(at({-2, -1, 5}));
    EXPECT_EQ(view->selectionSet().hoverNode(), a);
}

TEST_F(ModelViewerTest, UnseenElementsAreNeitherHighlightedNorPicked)
{
    // An element in front of b: faded out, then hidden. The pointer finds b
    // behind it, a click and a rectangle around it pick only b.
    vgx::CVisualNode *front = addElement(3, {1, -3, -1}, {3, -2, 1});
    const QPoint pf = at({2, -3, 0});
    struct Case
    {
        const char *name;
        bool faded;
        bool hidden;
    };
    const Case cases[] = {{"faded out", true, false}, {"hidden", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the original state set alive while another one is in place, so that it can be put
        // back at the end of the round.
        vgx::CRefPtr<vgx::CStateSet> own = front->GetRenderable(0)->GetStateSet();
        if (c.faded) {
            // Changes a copy; setting alpha 0 on the original would leave nothing to restore.
            vgx::CRefPtr<vgx::CStateSet> clear = own->Clone();
            vgx::CColor diffuse = clear->GetDiffuse();
            diffuse.a = 0;
            clear->SetDiffuse(diffuse);
            front->GetRenderable(0)->SetStateSet(clear.get());
        }
        front->SetVisible(!c.hidden);
        view->sceneViewer()->SetDirty();
        moveTo(QPoint(3, 3));
        moveTo(pf);
        EXPECT_EQ(view->selectionSet().hoverNode(), b);
        // The element's own red is 200 and the highlight's is 255, so red alone tells them apart.
        EXPECT_NE(lookOf(front).r, 255); // not lit in orange
        key(Qt::Key_Escape);
        click(pf);
        EXPECT_EQ(selected(), (QVector<quint64>{2}));
        key(Qt::Key_Escape);
        drag(at({0.5f, -3.5f, 1.5f}), at({3.5f, -3.5f, -1.5f})); // b, further away, lies inside too
        EXPECT_EQ(selected(), (QVector<quint64>{2}));
        key(Qt::Key_Escape);

        // Seen again, it is found again.
        front->GetRenderable(0)->SetStateSet(own.get());
        front->SetVisible(true);
        view->sceneViewer()->SetDirty();
        moveTo(QPoint(3, 3));
        moveTo(pf);
        EXPECT_EQ(view->selectionSet().hoverNode(), front);
        // Ends the hover before the next round reads the state set; otherwise it would save the
        // highlight as the element's own look.
        moveTo(QPoint(3, 3));
    }
}
