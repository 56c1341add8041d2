// The feature-animation movies: colour, show/hide, picture, text, camera
// and path.
#include "PlayersFixture.h"

#include <CameraMovie.h>
#include <ColorMovie.h>
#include <Global.h>
#include <MovieBase.h>
#include <PathMovie.h>
#include <PicMovie.h>
#include <ShowHideMovie.h>
#include <Singleton.h>
#include <TextEntity.h>
#include <TextMovie.h>
#include <vgx/CCamera.h>
#include <vgx/CTextLayerElement.h>
#include <vgx/CViewer.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <memory>
#include <vector>

class MoviesTest : public PlayersFixture
{
protected:
    // The default range is 1 to 3 March over elements 1 and 2; a test that needs these elements
    // has to create them itself. The type chooses the movie: the tests pass 1 for text, 2 for
    // picture, 3 for colour, 4 for path, 5 for show/hide and 6 for camera.
    QVTRecord animation(int type, const QString &key, const QString &start = QStringLiteral("2020-03-01"),
                        const QString &end = QStringLiteral("2020-03-03"), const QString &edos = QStringLiteral("1,2"))
    {
        return appendRow(table(QStringLiteral("feature_animation")),
                         {{QStringLiteral("simulate_viewer_id"), m_viewerRow.id64()}, {QStringLiteral("feature_type"), type},
                          {QStringLiteral("start_date"), start}, {QStringLiteral("end_date"), end},
                          {QStringLiteral("edo_list"), edos}, {QStringLiteral("key_frame"), key}, {QStringLiteral("enabled"), true}});
    }
    // The bounding box follows the node's transform, so its centre tells where a movie has put the
    // element.
    static vgx::CVec3f centreOf(EdoNode *node) { return node->GetBoundingBox().Center(); }
};

TEST_F(MoviesTest, ColourMovieAppliesOnceOverItsInclusiveRange)
{
    EdoNode *a = element(1);
    EdoNode *b = element(2);
    // The clip plane is set before the movie runs, because a clipped node cannot take the shared
    // material without losing its clip.
    b->setClipPlane(0, 0, -1, 1);
    // The key frame's colour is an ARGB number: 4294901760 is 0xFFFF0000, opaque red.
    const std::unique_ptr<MovieBase> movie(
        createFeatureMovie(m_viewer.get(), animation(3, QStringLiteral("{\"keyFrame\":{\"color\":4294901760}}"))));
    auto *colour = dynamic_cast<ColorMovie *>(movie.get());
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(colour->material(), nullptr);
    EXPECT_EQ(colour->material()->GetDiffuse(), vgx::CColor(255, 0, 0, 255));
    // The end date 3 March counts as a whole day, so midnight of 4 March is still inside (state 1)
    // and one millisecond later is outside (state 2). The claim on the node goes from 1 while the
    // movie is active to 2 once it is released. The last step goes back to 2 March, and the state
    // stays 2.
    struct Step
    {
        qint64 t;
        int state;
        int claims;
        bool laid;
    };
    // Laid once, at the first time inside; never again after the release.
    const std::vector<Step> steps{
        {ms(2, 29, 23, 59), 0, 0, false}, {ms(3, 1), 1, 1, true}, {ms(3, 4), 1, 1, false},
        {ms(3, 4) + 1, 2, 2, false},      {ms(3, 2), 2, 2, false},
    };
    for (const Step &s : steps) {
        // The node is cleared before each evaluation, so a state set found afterwards was laid by
        // that very evaluation.
        a->restoreStateSet();
        movie->evaluate(s.t);
        EXPECT_EQ(movie->state(), s.state) << s.t;
        EXPECT_EQ(MovieBase::claims(a), s.claims) << s.t;
        EXPECT_EQ(a->tempStateSet() != nullptr, s.laid) << s.t;
        if (s.laid) {
            EXPECT_EQ(a->tempStateSet(), colour->material()) << s.t;
        }
    }
    // The shared material on the plain node, a copy with the clip on the
    // clipped one.
    EXPECT_EQ(b->tempStateSet() == colour->material(), false);
    // Only the first node is cleared in the loop. The second still carries what was laid on 1
    // March, so the release changes the claim and leaves the material in place.
    ASSERT_NE(b->tempStateSet(), nullptr);
    ASSERT_EQ(b->tempStateSet()->GetClipPlanes().count(0), 1u);
    EXPECT_EQ(b->tempStateSet()->GetClipPlanes().at(0), vgx::CPlaneCoef(0, 0, -1, 1));

    const std::unique_ptr<MovieBase> plain(
        createFeatureMovie(m_viewer.get(), animation(3, QStringLiteral("{\"keyFrame\":{\"color\":4278255360}}"), QStringLiteral("2020-03-01"),
                                                     QStringLiteral("2020-03-03"), QStringLiteral("1"))));
    // An evaluation one millisecond before the start must not use up the single laying; the next
    // one, inside the range, still colours the node.
    plain->evaluate(ms(3, 1) - 1);
    plain->evaluate(ms(3, 2));
    EXPECT_EQ(a->tempStateSet(), static_cast<ColorMovie *>(plain.get())->material());
}

TEST_F(MoviesTest, TaskDatesWinAndMissingPartsAreSkipped)
{
    element(1);
    element(2);
    const QVTRecord t = task(QStringLiteral("2020-04-10"), QStringLiteral("2020-04-12"), {});
    // The row has no dates of its own and takes those of the linked task. In the element list the
    // blank entry and the unknown id 77 are skipped, so elements 1 and 2 remain.
    QVTRecord linked = animation(5, QStringLiteral("{\"keyFrame\":{\"showHide\":0}}"), {}, {}, QStringLiteral("1,,2,77"));
    linked.setAsUInt64(QStringLiteral("schedule_id"), t.id64());
    ShowHideMovie movie(m_viewer.get(), linked);
    EXPECT_EQ(movie.startMs(), ms(4, 10));
    // The end is the midnight after the task's last day: 12 April gives 13 April 00:00.
    EXPECT_EQ(movie.endMs(), ms(4, 13));
    movie.evaluate(ms(3, 2));
    EXPECT_EQ(movie.state(), 0);
    movie.evaluate(ms(4, 11));
    EXPECT_EQ(movie.state(), 1);
    // The key frame's showHide of 0 hides the nodes, and 4 is the claim of an active show/hide
    // movie.
    for (const auto &node : m_nodes) {
        EXPECT_FALSE(node->IsVisible());
        EXPECT_EQ(MovieBase::claims(node.get()), 4);
    }
    // Released on destruction of an applied movie; the colour pair stays.
    m_nodes[0]->Tag().SetPointer(4 | 1);
    {
        // The inner block ends this movie while it is applied. Its claim then turns from 4 to 8
        // and the colour claim 1 is untouched, so 5 becomes 9.
        ShowHideMovie second(m_viewer.get(), linked);
        second.evaluate(ms(4, 10));
    }
    EXPECT_EQ(MovieBase::claims(m_nodes[0].get()), 8 | 1);

    // Without a key frame a colour movie lays nothing and claims nothing.
    ColorMovie bare(m_viewer.get(), animation(3, QStringLiteral("{}")));
    EXPECT_EQ(bare.nodeCount(), 2);
    // Clears the claim left by the show/hide movies above, so that the 0 expected below speaks for
    // the colour movie alone.
    m_nodes[1]->Tag().SetPointer(0);
    // One time inside the range and one after it: neither the start nor the release may touch a
    // node when there is no material.
    bare.evaluate(ms(3, 2));
    bare.evaluate(ms(3, 9));
    EXPECT_EQ(m_nodes[1]->tempStateSet(), nullptr);
    EXPECT_EQ(MovieBase::claims(m_nodes[1].get()), 0);

    // A feature type without a movie gives null, so callers have to check the result.
    EXPECT_EQ(createFeatureMovie(m_viewer.get(), animation(7, QString())), nullptr);
    EXPECT_EQ(createFeatureMovie(m_viewer.get(), animation(0, QString())), nullptr);
}

TEST_F(MoviesTest, TextMovieShowsTheRunningDate)
{
    TextMovie movie(m_viewer.get(),
                    animation(1, QStringLiteral("{\"keyFrame\":{\"content\":\"计划\",\"size\":14,\"pos\":\"0.1,0.2\",\"color\":4278190335,\"isDateAni\":1}}"),
                              QStringLiteral("2020-03-01"), QStringLiteral("2020-03-05")));
    ASSERT_TRUE(movie.isDateAni());
    // Reads the overlay again at each call, so the same lambda serves before and after every
    // evaluation.
    const auto text = [&movie] {
        return static_cast<vgx::CTextLayerElement *>(movie.overlay())->GetText();
    };
    EXPECT_EQ(text(), QStringLiteral("计划"));
    EXPECT_FALSE(movie.overlay()->GetVisible(4));
    struct Step
    {
        qint64 t;
        const char *shown;
        bool visible;
    };
    // Before the range the text is the key frame's content and the overlay is hidden. Inside, the
    // text is the evaluated day without its time. On 7 March, after the end, the overlay is hidden
    // but keeps the last date shown, 2 March, and does not jump to the end date.
    for (const Step &s : {Step{ms(2, 28), "计划", false}, Step{ms(3, 1, 12), "2020-03-01", true},
                          Step{ms(3, 2), "2020-03-02", true}, Step{ms(3, 7), "2020-03-02", false}}) {
        movie.evaluate(s.t);
        EXPECT_EQ(text(), QString::fromUtf8(s.shown)) << s.t;
        EXPECT_EQ(movie.overlay()->GetVisible(4), s.visible) << s.t;
    }
    const auto *entity = static_cast<TextEntity *>(movie.overlay());
    vgx::CVec2f pos;
    std::wstring content;
    float size = 0;
    vgx::CColor colour;
    entity->GetData(pos, content, size, colour);
    EXPECT_FLOAT_EQ(pos.x, 0.1f);
    EXPECT_FLOAT_EQ(size, 14.0f);
    // The key frame's 4278190335 is 0xFF0000FF in ARGB, which is opaque blue.
    EXPECT_EQ(colour, vgx::CColor(0, 0, 255, 255));
}

TEST_F(MoviesTest, PicturePathsStayInTheFeatureFolder)
{
    const QString folder = Singleton<Global>::instance()->projectAppDir + QStringLiteral("feature_animation/");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile inside(folder + QStringLiteral("a.png"));
    // An empty file is enough, since picturePath returns a path and the test never shows the
    // picture.
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    const QString outside = m_dir.path() + QStringLiteral("/secret.png");
    QFile secret(outside);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.close();
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("link.png")));
    struct Case
    {
        const char *name;
        QString path;
    };
    // Folder parts of a name are dropped: "../../secret.png" becomes secret.png inside the feature
    // folder. A link that leads out of the folder gives no path, and neither does "..". The file
    // need not exist, as new.png shows.
    for (const Case &c : {Case{"a.png", folder + QStringLiteral("a.png")}, Case{"../a.png", folder + QStringLiteral("a.png")},
                          Case{"../../secret.png", folder + QStringLiteral("secret.png")}, Case{"link.png", QString()},
                          Case{"", QString()}, Case{"..", QString()}, Case{"new.png", folder + QStringLiteral("new.png")}})
        EXPECT_EQ(PicMovie::picturePath(QString::fromUtf8(c.name)), c.path) << c.name;

    // Without a key frame the movie still makes its overlay, with an empty path at position 0,0,
    // and the date range alone switches it on and off.
    PicMovie bare(m_viewer.get(), animation(2, QString()));
    auto *picture = static_cast<vgx::CPictureLayerElement *>(bare.overlay());
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->GetPath().isEmpty());
    EXPECT_EQ(picture->GetPos(), vgx::CVec2f(0, 0));
    EXPECT_FALSE(picture->GetVisible(4));
    bare.evaluate(ms(3, 2));
    EXPECT_TRUE(picture->GetVisible(4));
    bare.evaluate(ms(3, 5));
    EXPECT_FALSE(picture->GetVisible(4));
    EXPECT_EQ(bare.state(), 2);
}

TEST_F(MoviesTest, CameraFlightBetweenDatedFrames)
{
    // The text's first group is the position. Its third group goes to the middle three fields and
    // is the view direction, as the flight below shows; the second group goes to the last three.
    // With the position alone, these fields get 0,1,0 and 0,0,1.
    EXPECT_EQ(CameraMovie::parseFrame(QStringLiteral("1,2,3")),
              (CameraMovie::ViewFrame{1, 2, 3, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(CameraMovie::parseFrame(QStringLiteral("1,2,3_0,0,2_4,5,6")),
              (CameraMovie::ViewFrame{1, 2, 3, 4, 5, 6, 0, 0, 2}));
    CameraMovie movie(m_viewer.get(),
                      animation(6, QStringLiteral("{\"keyFrame\":{\"2020-03-01\":\"0,0,0_0,0,1_1,0,0\","
                                                  "\"2020-03-03\":\"10,20,0_0,0,1_0,1,0\"}}")));
    ASSERT_EQ(movie.frames().size(), 2u);
    vgx::CCamera *camera = m_viewer->viewer()->GetCamera();
    ASSERT_NE(camera, nullptr);
    // A position found in neither frame, so that a camera left alone before the first frame can be
    // told from one that was moved.
    camera->SetPosition(vgx::CVec3f(-5, -5, -5));
    struct Step
    {
        qint64 t;
        vgx::CVec3f position;
    };
    // The steps build on each other. Before the first frame the camera stays put. On 2 March, half
    // way, it is at (0 + 10) / 2 = 5 and (0 + 20) / 2 = 10. From the last frame's time on it is no
    // longer moved, so it keeps 5, 10 until the time goes back to 1 March.
    for (const Step &s : {Step{ms(2, 28), {-5, -5, -5}}, Step{ms(3, 2), {5, 10, 0}}, Step{ms(3, 3), {5, 10, 0}},
                          Step{ms(3, 9), {5, 10, 0}}, Step{ms(3, 1), {0, 0, 0}}}) {
        movie.evaluate(s.t);
        const vgx::CVec3f p = camera->Position();
        EXPECT_NEAR(p.x, s.position.x, 1e-3) << s.t;
        EXPECT_NEAR(p.y, s.position.y, 1e-3) << s.t;
        EXPECT_NEAR(p.z, s.position.z, 1e-3) << s.t;
    }
    // The last step left the camera at the first frame, so it is flown half way again. Between the
    // directions 1,0,0 and 0,1,0 it then looks along the diagonal, and each part is the root of
    // 0.5.
    movie.evaluate(ms(3, 2));
    const vgx::CVec3f d = camera->Direction().Normalized();
    EXPECT_NEAR(d.x, std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(d.y, std::sqrt(0.5), 1e-3);
}

TEST_F(MoviesTest, PathMovieMovesAndTurnsTheElements)
{
    struct Case
    {
        const char *what;
        const char *dir;
        qint64 t;
        vgx::CVec3f centre;
        // Where the element's own +X points after the turn.
        vgx::CVec3f facing;
    };
    const vgx::CVec3f x(1, 0, 0), y(0, 1, 0), minusY(0, -1, 0);
    // The path is 10 + 10 = 20 units over two whole days, so one day reaches the corner and a day
    // and a half reaches 10,5. At the corner itself the heading is still that of the first leg. On
    // the second leg an element whose front is -Y turns half round, so its +X points to -X. A
    // front with no horizontal part, or none given, acts like +X.
    const std::vector<Case> cases{
        {"one day", "1 0 0", ms(3, 2), {10, 0, 0}, x},
        {"a day and a half", "1 0 0", ms(3, 2, 12), {10, 5, 0}, y},
        {"facing +Y, first leg", "0 1 0", ms(3, 1, 12), {5, 0, 0}, x},
        {"facing +Y, second leg", "0 1 0", ms(3, 2, 12), {10, 5, 0}, x},
        {"after the range", "1 0 0", ms(3, 9), {10, 10, 0}, y},
        {"no horizontal dir", "0 0 1", ms(3, 2, 12), {10, 5, 0}, y},
        {"no dir", "", ms(3, 2, 12), {10, 5, 0}, y},
        {"facing -Y", "0 -1 0", ms(3, 2, 12), {10, 5, 0}, vgx::CVec3f(-1, 0, 0)},
    };
    (void)minusY;
    for (const Case &c : cases) {
        // The viewport's table holds bare pointers, so it is emptied before the references in
        // m_nodes are dropped and the nodes can go.
        m_viewer->getAllEdoNode().clear();
        m_nodes.clear();
        // The box is centred on the origin, so its centre after the move is the point reached on
        // the path.
        EdoNode *node = element(1, 1001, 1, {-1, -1, -1}, {1, 1, 1});
        const QString key = QStringLiteral("{\"keyFrame\":{\"pts\":\"0 0 0,10 0 0,10 10 0\",\"dir\":\"%1\"}}").arg(QLatin1String(c.dir));
        {
            PathMovie movie(m_viewer.get(), animation(4, key, QStringLiteral("2020-03-01"), QStringLiteral("2020-03-02"), QStringLiteral("1")));
            // 1 to 2 March with the end day included is 172800000 ms, and the speed is in units
            // per millisecond.
            EXPECT_NEAR(movie.speed() * 172800000.0, 20.0, 1e-9) << c.what;
            movie.evaluate(c.t);
            const vgx::CVec3f centre = centreOf(node);
            EXPECT_NEAR(centre.x, c.centre.x, 1e-3) << c.what;
            EXPECT_NEAR(centre.y, c.centre.y, 1e-3) << c.what;
            EXPECT_NEAR(centre.z, c.centre.z, 1e-3) << c.what;
            ASSERT_NE(node->GetTransform(), nullptr);
            const vgx::CMatrix4f &m = *node->GetTransform();
            // Normalising a direction without length would give NaN, and only two of the sixteen
            // values are compared below.
            for (float v : m.m)
                EXPECT_TRUE(std::isfinite(v)) << c.what;
            // Row vectors: the first row is where +X goes.
            EXPECT_NEAR(m.m[0], c.facing.x, 1e-4) << c.what;
            EXPECT_NEAR(m.m[1], c.facing.y, 1e-4) << c.what;
        }
        // The movie has ended with its block. The element had no transform before, so it must have
        // none again.
        EXPECT_EQ(node->GetTransform(), nullptr) << c.what << ": restored";
    }
}

TEST_F(MoviesTest, PathMovieEdgesAndRestore)
{
    EdoNode *node = element(1, 1001, 1, {-1, -1, -1}, {1, 1, 1});
    // The element starts at 3,4,0, which is also the first point of the path.
    vgx::CMatrix4f placed = vgx::CMatrix4f::Translation(vgx::CVec3f(3, 4, 0));
    node->SetTransform(placed);
    {
        // A range of no length (end before start) puts the elements at the
        // end; a vertical leg keeps the heading.
        PathMovie movie(m_viewer.get(), animation(4, QStringLiteral("{\"keyFrame\":{\"pts\":\"3 4 0,13 4 0,13 4 10\",\"dir\":\"1 0 0\"}}"),
                                                 QStringLiteral("2020-03-05"), QStringLiteral("2020-03-03"), QStringLiteral("1")));
        // A range without length would mean a division by zero, so the speed is plainly 0.
        EXPECT_EQ(movie.speed(), 0.0);
        movie.evaluate(ms(3, 9));
        EXPECT_EQ(movie.state(), 1);
        const vgx::CVec3f c = centreOf(node);
        EXPECT_NEAR(c.x, 13, 1e-3);
        EXPECT_NEAR(c.z, 10, 1e-3);
        for (float v : node->GetTransform()->m)
            EXPECT_TRUE(std::isfinite(v));
        // The last leg goes straight up and has no horizontal heading, so the element keeps that
        // of the first leg, +X, which is no turn.
        EXPECT_NEAR(node->GetTransform()->m[0], 1, 1e-5);
        // Later evaluations after the range do nothing.
        node->SetTransform(placed);
        // The node was put back by hand at x = 3, so a second move would show as x = 13.
        movie.evaluate(ms(3, 10));
        EXPECT_NEAR(centreOf(node).x, 3, 1e-3);
    }
    ASSERT_NE(node->GetTransform(), nullptr);
    // Compared exactly, because the old matrix is put back as it was and not worked out again.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(node->GetTransform()->m[i], placed.m[i]);

    // One point: nothing moves.
    PathMovie single(m_viewer.get(), animation(4, QStringLiteral("{\"keyFrame\":{\"pts\":\"1 1 1\",\"dir\":\"1 0 0\"}}"), {}, {}, QStringLiteral("1")));
    single.evaluate(ms(3, 2));
    // A jump to the single point 1 1 1 would show as x = 1.
    EXPECT_NEAR(centreOf(node).x, 3, 1e-3);
}
