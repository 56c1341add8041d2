// The feature-animation rows: the key-frame JSON, the camera members, the
// write of an accepted add or edit, the picture copies and the path and
// placement numbers, in a project made from the template.
#include "FeatureFixture.h"

#include <FeatureAnimationWriter.h>
#include <FeatureKeyFrame.h>
#include <FeaturePictureFiles.h>
#include <MirelProject.h>
#include <OverlayCommandBase.h>
#include <PathAnimatonAddCmd.h>

#include <QDir>
#include <QVTField.h>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds an accepted edit for the writer: id 0 asks for a new row, another id for a change to that
// row. The name is padded with blanks so that the stored text shows whether it was trimmed.
FeatureAnimationEdit edit(quint64 viewerId, quint64 id = 0, int type = 1)
{
    FeatureAnimationEdit e;
    e.viewerId = viewerId;
    e.featureAnimationId = id;
    e.name = QStringLiteral("  动画  ");
    e.startDate = QDate(2024, 2, 1);
    e.endDate = QDate(2024, 2, 10);
    e.featureType = type;
    // The writer calls this to fill the object stored under keyFrame; returning false makes it
    // give up the write.
    e.content = [](const QVTRecord &, Json::Value &out) {
        out["size"] = 20;
        return true;
    };
    return e;
}

// Builds a camera row's key_frame text from day-to-value pairs. A foreign name adds a top-level
// member of value 7 beside keyFrame, which lets tests see whether unrelated members survive a
// change.
QString cameraText(const QMap<QString, QString> &members, const QString &foreign = QString())
{
    Json::Value root(Json::objectValue);
    Json::Value frames(Json::objectValue);
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        frames[it.key().toStdString()] = it.value().toStdString();
    root["keyFrame"] = frames;
    if (!foreign.isEmpty())
        root[foreign.toStdString()] = 7;
    return FeatureKeyFrame::write(root);
}

} // namespace

class FeatureRecordsTest : public FeatureFixture
{
};

// Pins the exact layout: three-space indents, blanks around the colons and a final newline. The
// members go in as b, a and come out sorted as a, b. The second check has jq parse the same text,
// so it is also valid JSON to another reader.
TEST_F(FeatureRecordsTest, EnvelopeIsStyledWriterText)
{
    Json::Value content(Json::objectValue);
    content["b"] = 2;
    content["a"] = "x";
    const QString text = FeatureKeyFrame::envelope(3, content);
    EXPECT_EQ(text, QStringLiteral("{\n   \"keyFrame\" : {\n      \"a\" : \"x\",\n      \"b\" : 2\n   },\n   \"type\" : 3\n}\n"));
    EXPECT_EQ(jq(text, QStringLiteral(".")), QStringLiteral(R"({"keyFrame":{"a":"x","b":2},"type":3})"));
    // Text that is no object gives no content.
    for (const QString &bad : {QString(), QStringLiteral("nonsense"), QStringLiteral("[1,2]"), QStringLiteral("{\"a\":")})
        EXPECT_TRUE(FeatureKeyFrame::content(bad).isNull()) << bad.toStdString();
}

// A move succeeds only when the source day has a member and the target day has none. In the
// refused cases the function returns false and both members keep their day and value; the foreign
// member stays in every case.
TEST_F(FeatureRecordsTest, CameraMembersMoveOnlyToFreeDays)
{
    const QString a = QStringLiteral("2024-01-05"), b = QStringLiteral("2024-01-09");
    const QString stored = cameraText({{a, QStringLiteral("A")}, {b, QStringLiteral("B")}}, QStringLiteral("extra"));
    struct Case {
        const char *what;
        QDate from, to;
        bool moved;
        QString members;
    } cases[] = {
        {"to a free day", QDate(2024, 1, 5), QDate(2024, 1, 7), true, R"({"2024-01-07":"A","2024-01-09":"B"})"},
        {"within its day", QDate(2024, 1, 5), QDate(2024, 1, 5), false, R"({"2024-01-05":"A","2024-01-09":"B"})"},
        {"onto a taken day", QDate(2024, 1, 5), QDate(2024, 1, 9), false, R"({"2024-01-05":"A","2024-01-09":"B"})"},
        {"a day without member", QDate(2024, 1, 6), QDate(2024, 1, 8), false, R"({"2024-01-05":"A","2024-01-09":"B"})"},
    };
    for (const Case &c : cases) {
        // The move edits its argument in place, so each case starts from a fresh copy.
        QString text = stored;
        EXPECT_EQ(FeatureKeyFrame::moveCameraMember(text, c.from, c.to), c.moved) << c.what;
        EXPECT_EQ(jq(text, QStringLiteral(".keyFrame")), c.members) << c.what;
        EXPECT_EQ(jq(text, QStringLiteral(".extra")), QStringLiteral("7")) << c.what;
    }
}

// Compares the moved text character by character, not just as JSON, with what a full parse, change
// and write would give.
TEST_F(FeatureRecordsTest, CameraMovesGiveTheStyledWritersText)
{
    // The moved text is what the writer makes of the moved object, for the
    // first, a middle and the last member, with and without foreign
    // members, and for text laid out by another writer.
    const QMap<QString, QString> members{{"2024-01-05", "A"}, {"2024-01-09", "B \\\"q\\\""}, {"2024-02-01", "C"}};
    // The cases vary where the member leaves and lands: past the last day, before the first, or
    // between its neighbours. The foreign name zz sorts after keyFrame and aa before it, so the
    // object is tried in both positions. The middle value holds backslashes and quotes, which must
    // still be escaped correctly after the move.
    struct Case {
        const char *what;
        QString text;
        QDate from, to;
    } cases[] = {
        {"first to the end", cameraText(members), QDate(2024, 1, 5), QDate(2024, 3, 1)},
        {"last to the front", cameraText(members, QStringLiteral("zz")), QDate(2024, 2, 1), QDate(2023, 12, 1)},
        {"middle", cameraText(members, QStringLiteral("aa")), QDate(2024, 1, 9), QDate(2024, 1, 20)},
        {"compact text", QStringLiteral(R"({"type":6,"keyFrame":{"2024-01-05":"A","2024-01-09":"B"}})"),
         QDate(2024, 1, 5), QDate(2024, 1, 6)},
    };
    for (const Case &c : cases) {
        Json::Value expected = FeatureKeyFrame::parseObject(c.text);
        // A reference into expected, so the changes to frames show up when expected is written
        // below.
        Json::Value &frames = expected["keyFrame"];
        const std::string from = FeatureKeyFrame::dayName(c.from).toStdString();
        // The value is copied to the new day before the old key goes; removing first would lose
        // it.
        frames[FeatureKeyFrame::dayName(c.to).toStdString()] = frames[from];
        frames.removeMember(from);
        QString text = c.text;
        ASSERT_TRUE(FeatureKeyFrame::moveCameraMember(text, c.from, c.to)) << c.what;
        EXPECT_EQ(text, FeatureKeyFrame::write(expected)) << c.what;
    }
}

// Covers the whole life of a camera member: capture into unusable text, replacement, removal and
// listing of the days.
TEST_F(FeatureRecordsTest, CameraCaptureOnBrokenTextStartsAnObject)
{
    const double eye[3] = {1, 2, 3}, up[3] = {0, 0, 1}, dir[3] = {0.5, -0.25, 0};
    const QString value = FeatureKeyFrame::cameraValueText(eye, up, dir);
    // Eye, up and direction are joined by underscores, each as three comma-separated numbers with
    // six decimals, so 0.5 becomes 0.500000.
    EXPECT_EQ(value, QStringLiteral("1.000000,2.000000,3.000000_0.000000,0.000000,1.000000_0.500000,-0.250000,0.000000"));
    // Empty and unparsable texts start over as a new object. In the third text only keyFrame, the
    // number 5, is replaced by an object, while x keeps its 1.
    for (QString text : {QString(), QStringLiteral("{broken"), QStringLiteral("{\"keyFrame\": 5, \"x\": 1}")}) {
        const bool hadForeign = text.contains(QLatin1String("\"x\""));
        EXPECT_TRUE(FeatureKeyFrame::setCameraMember(text, QDate(2024, 3, 1), value));
        EXPECT_EQ(jq(text, QStringLiteral(".keyFrame | keys")), QStringLiteral(R"(["2024-03-01"])"));
        // jq prints null for a member that doesn't exist, which is the expected answer for the two
        // texts without x.
        EXPECT_EQ(jq(text, QStringLiteral(".x")), hadForeign ? QStringLiteral("1") : QStringLiteral("null"));
    }
    // A capture on a taken day replaces that day's value.
    QString text = cameraText({{QStringLiteral("2024-03-01"), QStringLiteral("old")}});
    FeatureKeyFrame::setCameraMember(text, QDate(2024, 3, 1), QStringLiteral("new"));
    EXPECT_EQ(jq(text, QStringLiteral(".keyFrame")), QStringLiteral(R"({"2024-03-01":"new"})"));
    // The first call removes the day's only member and reports true; the second finds nothing left
    // to remove and reports false.
    EXPECT_TRUE(FeatureKeyFrame::removeCameraMember(text, QDate(2024, 3, 1)));
    EXPECT_FALSE(FeatureKeyFrame::removeCameraMember(text, QDate(2024, 3, 1)));
    // The days come back in ascending order, and the key "bad", which is no date, is skipped.
    EXPECT_EQ(FeatureKeyFrame::cameraDays(cameraText({{"2024-02-02", "x"}, {"2024-01-30", "y"}, {"bad", "z"}})),
              (QList<QDate>{QDate(2024, 1, 30), QDate(2024, 2, 2)}));
}

// Follows the numbering through three writes: the first row gets 2, its child 3, and editing the
// first row afterwards gives it 4. Each addition leaves one change_log entry with action 1.
TEST_F(FeatureRecordsTest, WriteAddsWithOrderAndOneChangeLogRowEditsMoveLast)
{
    MirelProject *project = MirelProject::instance();
    ASSERT_NE(project, nullptr);
    // The first row of an empty table gets 2.
    const QVTRecord first = FeatureAnimationWriter::write(project, edit(m_viewer1.id64()));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.asInteger(QStringLiteral("order_no")), 2);
    // The blanks around the name passed in by edit() are gone.
    EXPECT_EQ(first.asString(QStringLiteral("name")), QStringLiteral("动画"));
    EXPECT_EQ(first.asString(QStringLiteral("start_date")), QStringLiteral("2024-02-01"));
    // Without a task or a parent the two reference fields stay null instead of holding 0.
    EXPECT_TRUE(first.dataIsNull(QStringLiteral("schedule_id")));
    EXPECT_TRUE(first.dataIsNull(QStringLiteral("parent_id")));
    EXPECT_EQ(changeLogRows(first.id64()), 1);
    EXPECT_EQ(count(QStringLiteral("change_log"),
                    QStringLiteral("(record_id = %1) and (action = 1)").arg(first.id64())),
              1);
    EXPECT_EQ(jq(first.asString(QStringLiteral("key_frame")), QStringLiteral(".")),
              QStringLiteral(R"({"keyFrame":{"size":20},"type":1})"));

    // The same request with a parent and a task id fills both reference fields and takes the next
    // order number.
    FeatureAnimationEdit child = edit(m_viewer1.id64());
    child.parentId = first.id64();
    child.scheduleId = 77;
    const QVTRecord second = FeatureAnimationWriter::write(project, child);
    EXPECT_EQ(second.asInteger(QStringLiteral("order_no")), 3);
    EXPECT_EQ(second.asUInt64(QStringLiteral("parent_id")), first.id64());
    EXPECT_EQ(second.asUInt64(QStringLiteral("schedule_id")), 77u);

    // An edit moves the row to the end and writes no entry of its own.
    const int before = count(QStringLiteral("change_log"));
    // Passing the first row's id turns the request into an edit, here with another viewport and
    // type as well. The returned record must equal the first one, so the row is changed and not
    // replaced.
    FeatureAnimationEdit again = edit(m_viewer2.id64(), first.id64(), 5);
    const QVTRecord edited = FeatureAnimationWriter::write(project, again);
    EXPECT_EQ(edited, first);
    EXPECT_EQ(edited.asInteger(QStringLiteral("order_no")), 4);
    EXPECT_EQ(edited.asUInt64(QStringLiteral("simulate_viewer_id")), m_viewer2.id64());
    EXPECT_EQ(changeLogRows(first.id64()), 1);
    // Two entries for the two added rows; the edit contributes none with this action.
    EXPECT_EQ(count(QStringLiteral("change_log"), QStringLiteral("(name = 'feature_animation') and (action = 1)")), 2);
    EXPECT_GE(count(QStringLiteral("change_log")), before);
}

// A null record is the writer's sign of failure. It is expected for an id that no longer exists
// and for a content callback that returns false, and neither may leave a trace in the table.
TEST_F(FeatureRecordsTest, WriteLeavesEverythingWhenTheRowIsGoneOrTheContentFails)
{
    MirelProject *project = MirelProject::instance();
    const QVTRecord gone = addAnimation(m_viewer1.id64(), QStringLiteral("x"), 1);
    // The id is read before the row is removed, because the edit below needs an id that once
    // existed.
    const quint64 id = gone.id64();
    table(QStringLiteral("feature_animation")).remove(gone);
    // Baseline taken after the removal; both failed writes have to end at this count, so a refused
    // addition leaves no half-filled row.
    const int rows = count(QStringLiteral("feature_animation"));
    EXPECT_TRUE(FeatureAnimationWriter::write(project, edit(m_viewer1.id64(), id)).isNull());
    FeatureAnimationEdit failing = edit(m_viewer1.id64());
    failing.content = [](const QVTRecord &, Json::Value &) { return false; };
    EXPECT_TRUE(FeatureAnimationWriter::write(project, failing).isNull());
    EXPECT_EQ(count(QStringLiteral("feature_animation")), rows);

    // A failing content leaves an edited row as it was.
    const QVTRecord kept = addAnimation(m_viewer1.id64(), QStringLiteral("kept"), 1);
    // The same refusing callback now runs against an existing row. The request carries the name
    // 动画, so finding "kept" afterwards shows that the new name didn't stick.
    failing.featureAnimationId = kept.id64();
    EXPECT_TRUE(FeatureAnimationWriter::write(project, failing).isNull());
    EXPECT_EQ(kept.asString(QStringLiteral("name")), QStringLiteral("kept"));
}

// Counts field updates to tell a skipped write from one that stores the same text again, which
// reading the field couldn't show.
TEST_F(FeatureRecordsTest, EdoListIsWrittenOnlyWhenItDiffers)
{
    MirelProject *project = MirelProject::instance();
    QVTRecord stored = addAnimation(m_viewer1.id64(), QStringLiteral("c"), 3);
    // Stored before the handler is attached, so this write isn't counted.
    stored.setAsString(QStringLiteral("edo_list"), QStringLiteral("5,6"));
    int updates = 0;
    // The handler holds updates by reference and checks the field's name before counting.
    QVTAfterUpdateFieldEventHandler watch([&updates](IQVTField *f, bool) {
        if (f->field().name() == QLatin1String("edo_list"))
            ++updates;
    });
    attachAfterUpdateFieldEvent(table(QStringLiteral("feature_animation")), QStringLiteral("edo_list"),
                                watch.handle(), false, true);
    // The first list equals the stored 5,6 and causes no update; the second, 6,5, causes one. The
    // comparison therefore respects order, since the same two ids in another order count as a
    // change.
    for (const QString &list : {QStringLiteral("5,6"), QStringLiteral("6,5")}) {
        FeatureAnimationEdit e = edit(m_viewer1.id64(), stored.id64(), 3);
        e.writesEdoList = true;
        e.edoList = list;
        FeatureAnimationWriter::write(project, e);
        EXPECT_EQ(stored.asString(QStringLiteral("edo_list")), list);
    }
    EXPECT_EQ(updates, 1);
    // Detached before the end of the test, because the handler and the counter it refers to are
    // locals.
    detachAfterUpdateFieldEvent(table(QStringLiteral("feature_animation")), QStringLiteral("edo_list"),
                                watch.handle(), false);
}

// Removing the group through the table must also remove rows whose parent_id points to it.
TEST_F(FeatureRecordsTest, DeletingAGroupingRowTakesItsChildren)
{
    const QVTRecord group = addAnimation(m_viewer1.id64(), QStringLiteral("组"), 0);
    const QVTRecord child = addAnimation(m_viewer1.id64(), QStringLiteral("子"), 1, "2024-01-01", "2024-01-02",
                                         QString(), group.id64());
    // Kept as a plain number, since the child's record is expected to vanish together with the
    // group.
    const quint64 childId = child.id64();
    QVTTable rows = table(QStringLiteral("feature_animation"));
    rows.remove(group);
    EXPECT_TRUE(rows.findByID64(childId).isNull());
}

// Checks the two halves of picture naming: copyName derives a file name from the row id, and
// resolve turns a stored name into a path or, when it refuses the name, an empty string.
TEST_F(FeatureRecordsTest, PictureNamesStayInsideTheFolder)
{
    // Only the part after the last dot survives, with its case kept: x.tar.JPG for row 7 becomes
    // 7.JPG. A source without a suffix gives the bare id.
    struct NameCase {
        quint64 id;
        const char *file;
        const char *name;
    } names[] = {{42, "/tmp/a/pic.png", "42.png"}, {7, "x.tar.JPG", "7.JPG"}, {9, "/tmp/noext", "9"}};
    for (const NameCase &c : names)
        EXPECT_EQ(FeaturePictureFiles::copyName(c.id, QLatin1String(c.file)), QLatin1String(c.name)) << c.file;
    // A name is accepted only as a plain file name: either kind of slash, the two dot names and
    // the empty name are refused.
    struct ResolveCase {
        const char *name;
        bool accepted;
    } resolves[] = {{"42.png", true}, {"../x", false}, {"..", false}, {".", false}, {"/etc/passwd", false},
                    {"a/b.png", false}, {"a\\b.png", false}, {"", false}};
    for (const ResolveCase &c : resolves) {
        const QString path = FeaturePictureFiles::resolve(QStringLiteral("/p/"), QLatin1String(c.name));
        EXPECT_EQ(!path.isEmpty(), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(path, QStringLiteral("/p/feature_animation/") + QLatin1String(c.name));
        }
    }
}

// Runs copyIn against a temporary application folder: first copy, copy onto itself, replacement by
// another picture, and two refusals.
TEST_F(FeatureRecordsTest, PictureCopiesReplaceAndLeaveTheSameFile)
{
    QTemporaryDir dir;
    // The trailing slash matters, as the paths below are made by appending to this string.
    const QString app = dir.path() + QLatin1Char('/');
    // The ASSERT inside leaves only this lambda, not the test. Leaving the scope closes the file,
    // so its bytes are on disk before copyIn reads them.
    auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto readFile = [](const QString &path) {
        QFile f(path);
        // A file that can't be opened reads as empty, which then fails the comparison with ONE or
        // TWO.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    writeFile(dir.path() + "/one.png", "ONE");
    writeFile(dir.path() + "/two.png", "TWO");
    QString error;
    // The temporary folder starts without a feature_animation directory, so this first copy also
    // has to create it.
    ASSERT_TRUE(FeaturePictureFiles::copyIn(app, dir.path() + "/one.png", "42.png", &error)) << error.toStdString();
    const QString copy = app + "feature_animation/42.png";
    EXPECT_EQ(readFile(copy), QByteArray("ONE"));
    // Editing without another picture: the project's copy itself.
    EXPECT_TRUE(FeaturePictureFiles::copyIn(app, copy, "42.png", &error));
    EXPECT_EQ(readFile(copy), QByteArray("ONE"));
    // The target already exists with other content and has to be overwritten.
    EXPECT_TRUE(FeaturePictureFiles::copyIn(app, dir.path() + "/two.png", "42.png", &error));
    EXPECT_EQ(readFile(copy), QByteArray("TWO"));
    // A missing source and a name that leaves the folder are refused.
    EXPECT_FALSE(FeaturePictureFiles::copyIn(app, dir.path() + "/none.png", "43.png", &error));
    EXPECT_EQ(error, QStringLiteral("图片文件不存在!"));
    EXPECT_FALSE(FeaturePictureFiles::copyIn(app, dir.path() + "/one.png", "../43.png", &error));
    // This is where feature_animation/../43.png would have ended up.
    EXPECT_FALSE(QFile::exists(app + "43.png"));
}

// Covers the text forms of points and vectors in both directions, then the angle and ground
// direction derived from them.
TEST_F(FeatureRecordsTest, PathTextsAndAngles)
{
    // A path needs two points, so a single one gives empty text. Numbers have at most six
    // significant digits: 1234567 becomes 1.23457e+06.
    struct PointsCase {
        const char *what;
        std::vector<vgx::CVec3f> points;
        const char *text;
    } points[] = {
        {"none", {}, ""},
        {"one point", {{1, 2, 3}}, ""},
        {"general format", {{1500, 0.5f, 1234567}, {-2, 0, 1e-5f}}, "1500 0.5 1.23457e+06,-2 0 1e-05"},
    };
    for (const PointsCase &c : points)
        EXPECT_EQ(PathAnimatonAddCmd::pointsText(c.points), QLatin1String(c.text)) << c.what;
    EXPECT_EQ(PathAnimatonAddCmd::vectorText({1, 0, 0}), QStringLiteral("1 0 0"));

    // Of the four groups two survive: "4 5" has too few numbers and "8 9 10 11" too many. "x 6 7"
    // has three parts and is kept, with the unreadable x taken as 0.
    const std::vector<vgx::CVec3f> read = PathAnimatonAddCmd::pointsFromText(QStringLiteral("1 2 3,4 5,x 6 7,8 9 10 11"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].x, 0.0f);
    EXPECT_EQ(read[1].y, 6.0f);
    vgx::CVec3f dir(1, 0, 0);
    // Two numbers make no vector; the call returns false and leaves dir at its earlier value.
    EXPECT_FALSE(PathAnimatonAddCmd::vectorFromText(QStringLiteral("0 1"), dir));
    EXPECT_EQ(dir.x, 1.0f);

    // The angle is taken against the x axis in space, not in the ground plane, and y gives the
    // sign. For (3, 3, 5) the cosine is 3/√43, about 0.457, so the angle is about 62.8 and rounds
    // to 63; the ground plane alone would give 45. The zero vector gives 0.
    struct AngleCase {
        vgx::CVec3f dir;
        int degrees;
    } angles[] = {{{1, -1, 0}, -45}, {{0, 1, 0}, 90}, {{-1, 0, 0}, 180}, {{1, 0, 0}, 0}, {{0, 0, 0}, 0}, {{3, 3, 5}, 63}};
    for (const AngleCase &c : angles)
        EXPECT_EQ(PathAnimatonAddCmd::angleOf(c.dir), c.degrees) << c.dir.x << "," << c.dir.y;

    // Directions from the arrow's start lie in the ground plane; the spot
    // itself gives the zero vector, which the command ignores.
    const vgx::CVec3f ground = PathAnimatonAddCmd::groundDirection({1, 1, 5}, {4, 5, -7});
    EXPECT_NEAR(ground.x, 0.6f, 1e-6);
    EXPECT_NEAR(ground.y, 0.8f, 1e-6);
    EXPECT_EQ(ground.z, 0.0f);
    // The two points differ only in height, so nothing remains in the ground plane.
    EXPECT_EQ(PathAnimatonAddCmd::groundDirection({1, 1, 5}, {1, 1, 9}).SquaredLength(), 0.0f);
}

// Pixel y grows downwards while the stored fraction grows upwards, so y is flipped: in a 200 by
// 100 view, pixel (0, 0) gives (0, 1) and (200, 100) gives (1, 0).
TEST_F(FeatureRecordsTest, PlacesAreFractionsFromTheBottomLeft)
{
    struct Case {
        int x, y;
        double fx, fy;
    } cases[] = {{0, 0, 0, 1}, {200, 100, 1, 0}, {100, 50, 0.5, 0.5}};
    for (const Case &c : cases) {
        const QPointF p = OverlayCommandBase::placeOf(c.x, c.y, 200, 100);
        EXPECT_NEAR(p.x(), c.fx, 1e-6) << c.x << "," << c.y;
        EXPECT_NEAR(p.y(), c.fy, 1e-6) << c.x << "," << c.y;
    }
    // A view without size gives the zero point instead of dividing by zero.
    EXPECT_EQ(OverlayCommandBase::placeOf(5, 5, 0, 0), QPointF());
}
