// The VR data file of a viewport shown at a date with the real schedule
// movies, read back by jq.
#include "SchemeFixture.h"

#include <Edo.h>
#include <EdoNode.h>
#include <ElementStateTrack.h>
#include <ProcessRunner.h>
#include <Sim4DViewerServices.h>
#include <SimModelViewer.h>
#include <VrDataExport.h>

#include <gtest/gtest.h>
#include <json/json.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Checks what VrDataExport writes for a viewport: the enabled feature_animation rows as commonAni
// and the element tracks as scheduleAni. Set-up finds one viewport row and empties the feature
// table; the helpers then add feature rows under that row and make a viewer with its id. Two tests
// write a real file and query it with jq, and the last compares the exported bytes with JsonCpp's
// styled writer. A viewer must exist before tracks can be put into it.
class VrDataTest : public SchemeFixture
{
protected:
    void SetUp() override
    {
        SchemeFixture::SetUp();
        SimViewerServices::install(nullptr);
        Sim4DViewerServices::ensureInstalled();
        const QVTRecord sim = simulation();
        // simulation() has to bring at least one viewport row with it, since at(0) needs a
        // non-empty list.
        m_row = table(QStringLiteral("simulate_viewer"))
                    .createRecordList(QStringLiteral("simulation_id = %1").arg(sim.id64()))
                    .at(0);
        // The tests compare whole lists of exported rows, so rows that were there before would
        // break them. The loop walks a list made beforehand, not the table it removes from.
        QVTTable features = table(QStringLiteral("feature_animation"));
        for (const QVTRecord &row : features.createRecordList())
            features.remove(row);
    }
    // The viewer goes before the base fixture is torn down. The path provider is cleared because a
    // test installs a lambda that refers to its own local variable.
    void TearDown() override
    {
        m_viewer.reset();
        VrDataExport::setPathProvider(nullptr);
        SchemeFixture::TearDown();
    }

    // The key frame goes in as raw text, so a test can store text that is not JSON. Dates and
    // element list are the same for each row.
    QVTRecord feature(int type, bool enabled, const QString &keyFrame, const QString &name)
    {
        return appendRow(table(QStringLiteral("feature_animation")),
                         {{QStringLiteral("simulate_viewer_id"), m_row.id64()}, {QStringLiteral("feature_type"), type},
                          {QStringLiteral("enabled"), enabled}, {QStringLiteral("name"), name},
                          {QStringLiteral("start_date"), QStringLiteral("2020-03-01")},
                          {QStringLiteral("end_date"), QStringLiteral("2020-03-09")},
                          {QStringLiteral("edo_list"), QStringLiteral("11,12")},
                          {QStringLiteral("key_frame"), keyFrame}});
    }
    // The viewer stays owned by m_viewer, and a second call destroys the first one. EXPECT is used
    // because gtest's ASSERT macros cannot stand in a function that returns a value.
    SimModelViewer *shownViewer()
    {
        m_viewer = std::make_unique<SimModelViewer>();
        m_viewer->setViewerId(m_row.id64());
        m_viewer->resize(160, 120);
        m_viewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_viewer.get()));
        return m_viewer.get();
    }
    // With -c the result is one compact line, comparable with a literal once the newline is
    // trimmed. Without -r a string result keeps its JSON quotes, which is why some expected values
    // are wrapped in them.
    QString jq(const QString &path, const QString &filter)
    {
        QByteArray out;
        const ProcessRunner::Result r =
            ProcessRunner::run(QStringLiteral("jq"), {QStringLiteral("-c"), filter, path}, QString(), &out);
        EXPECT_TRUE(r.ok()) << r.errorOutput.toStdString();
        return QString::fromUtf8(out).trimmed();
    }

    // A track of an element of the id with entries at the times; every
    // second entry lays a colour.
    void track(quint64 key, quint64 id, const std::vector<double> &times, int seed)
    {
        auto *t = new ElementStateTrack;
        // The node gets a bare pointer, so the Edo is kept in the fixture. Holding it by
        // unique_ptr keeps its address when the vector grows.
        m_edos.push_back(std::make_unique<Edo>(id, 1));
        // The temporary reference keeps the node alive until setNode has returned.
        t->setNode(vgx::CRefPtr<EdoNode>(new EdoNode(m_edos.back().get())).get());
        for (size_t i = 0; i < times.size(); ++i) {
            StateEntry e;
            // The sum is unsigned because i is a size_t, so a negative seed wraps round and its
            // remainders are never negative. Seed 0 sets all three flags on its first entry.
            e.visible = (seed + i) % 2 == 0;
            e.isNeedClip = (seed + i) % 3 == 0;
            e.isDefault = (seed + i) % 5 == 0;
            // Seed 4 gives 4, -3, -10. A seed near the lowest int leaves room for only a few
            // entries before this overflows.
            e.stateType = seed - int(i) * 7;
            e.consType = 1 + int(i % 2);
            e.feature = seed % 4;
            e.tran = 255 - seed % 256 - int(i);
            if (i % 2 == 1) {
                e.material = new vgx::CStateSet;
                // The cap matters for seed 4: 64 * 4 is 256, which uint8_t would turn into 0
                // instead of 255.
                e.material->SetDiffuse(vgx::CColor(230, uint8_t(25 * i), 128, uint8_t(std::min(255, 64 * std::abs(seed % 5)))));
            }
            t->file(times[i], e);
        }
        m_viewer->insertElementTrack(key, t);
    }

    QVTRecord m_row;
    // Declared before m_viewer and so destroyed after it, as nodes in the viewer's tracks point to
    // these.
    std::vector<std::unique_ptr<Edo>> m_edos;
    std::unique_ptr<SimModelViewer> m_viewer;
    QTemporaryDir m_dir;
};

TEST_F(VrDataTest, EnabledFeatureRowsAndEveryTrackInTimeOrder)
{
    const quint64 floorId = 7;
    element(11, floorId);
    element(12, floorId);
    // One task covers both elements, and the date shown below lies inside it.
    task(QStringLiteral("2020-03-02"), QStringLiteral("2020-03-10"), {{floorId, 11}, {floorId, 12}});
    feature(1, true, QStringLiteral(R"({"type":1,"keyFrame":{"text":"立柱","size":12}})"), QStringLiteral("文字"));
    feature(3, false, QStringLiteral(R"({"type":3,"keyFrame":{"color":1}})"), QStringLiteral("关掉的"));
    feature(6, true, QStringLiteral(R"({"type":6,"keyFrame":[{"t":0}]})"), QStringLiteral("相机"));
    // A row whose key frame cannot be parsed is still exported, with null as its frame.
    feature(2, true, QStringLiteral("not json"), QStringLiteral("坏的"));

    SimModelViewer *viewer = shownViewer();
    // Showing a date is what gives the viewport its tracks.
    viewer->showDate(ms(3, 5));
    ASSERT_EQ(viewer->elementTracks().size(), 2);

    const QString path = m_dir.filePath(QStringLiteral("a.vrdata"));
    ASSERT_TRUE(VrDataExport::write(viewer, path));

    EXPECT_EQ(jq(path, QStringLiteral("[.commonAni[].name]")), QStringLiteral(R"(["文字","相机","坏的"])"));
    // Only the inner keyFrame value is exported. Its members come out in alphabetical order
    // because JsonCpp keeps object members sorted by name.
    EXPECT_EQ(jq(path, QStringLiteral(".commonAni[0].frame")), QStringLiteral(R"({"size":12,"text":"立柱"})"));
    EXPECT_EQ(jq(path, QStringLiteral(".commonAni[1].frame")), QStringLiteral(R"([{"t":0}])"));
    EXPECT_EQ(jq(path, QStringLiteral(".commonAni[2].frame")), QStringLiteral("null"));
    EXPECT_EQ(jq(path, QStringLiteral(".commonAni[0] | [.start_date, .end_date, .edo_list, .feature_type]")),
              QStringLiteral(R"(["2020-03-01","2020-03-09","11,12",1])"));
    EXPECT_EQ(jq(path, QStringLiteral("[.scheduleAni[].edo_id]")), QStringLiteral("[11,12]"));

    for (int t = 0; t < 2; ++t) {
        // The position in scheduleAni stands for the id here, which the check of the edo_id list
        // just above allows.
        const quint64 id = t == 0 ? 11 : 12;
        const auto *track = dynamic_cast<ElementStateTrack *>(viewer->elementTracks().value(id));
        ASSERT_NE(track, nullptr);
        ASSERT_GE(track->entries().size(), 2u);
        QStringList dates, colours, states;
        for (const auto &[time, entry] : track->entries()) {
            // This rounds while the jq filter takes the floor, so the two agree for times in whole
            // milliseconds.
            dates << QString::number(time, 'f', 0);
            colours << (entry.material ? QStringLiteral("true") : QStringLiteral("false"));
            states << QString::number(entry.stateType);
        }
        const QString at = QStringLiteral(".scheduleAni[%1].frame").arg(t);
        EXPECT_EQ(jq(path, at + QStringLiteral(" | map(.date | floor | tostring) | join(\",\")")),
                  QLatin1Char('"') + dates.join(QLatin1Char(',')) + QLatin1Char('"'));
        // The comparison above only shows that file and memory have the same order; this shows
        // that the order is ascending.
        EXPECT_EQ(jq(path, at + QStringLiteral(" | map(.date) == (map(.date) | sort)")), QStringLiteral("true"));
        // The color member must be present exactly where the entry has a material.
        EXPECT_EQ(jq(path, at + QStringLiteral(" | map(has(\"color\")) | map(tostring) | join(\",\")")),
                  QLatin1Char('"') + colours.join(QLatin1Char(',')) + QLatin1Char('"'));
        EXPECT_EQ(jq(path, at + QStringLiteral(" | map(.stateType | tostring) | join(\",\")")),
                  QLatin1Char('"') + states.join(QLatin1Char(',')) + QLatin1Char('"'));
    }
}

// The window is exposed but showDate is never called, so there are feature rows to write and no
// tracks.
TEST_F(VrDataTest, AViewportNeverShownWritesNoTracksAndAFailedWriteLeavesNothing)
{
    feature(6, true, QStringLiteral(R"({"type":6,"keyFrame":[]})"), QStringLiteral("相机"));
    SimModelViewer *viewer = shownViewer();
    const QString path = m_dir.filePath(QStringLiteral("b.vrdata"));
    ASSERT_TRUE(VrDataExport::write(viewer, path));
    EXPECT_EQ(jq(path, QStringLiteral(".scheduleAni")), QStringLiteral("[]"));
    EXPECT_EQ(jq(path, QStringLiteral(".commonAni | length")), QStringLiteral("1"));

    // The folder does not exist, so the file cannot be created; the caller gets false and an error
    // text.
    const QString nowhere = m_dir.filePath(QStringLiteral("missing/c.vrdata"));
    QString error;
    EXPECT_FALSE(VrDataExport::write(viewer, nowhere, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere));

    // Through the viewport, with the path asked of the provider; a cancel
    // writes nothing.
    const QString asked = m_dir.filePath(QStringLiteral("d.vrdata"));
    ModalAnswers answers;
    VrDataExport::setPathProvider([](QWidget *) { return QString(); });
    viewer->exportVRData();
    EXPECT_FALSE(QFile::exists(asked));
    VrDataExport::setPathProvider([&](QWidget *) { return asked; });
    viewer->exportVRData();
    EXPECT_TRUE(QFile::exists(asked));
    EXPECT_TRUE(answers.texts.contains(QStringLiteral("导出成功!")));
}

// The file is written without building a tree of the tracks; it must be
// what the styled writer writes for the whole document, to the byte.
TEST_F(VrDataTest, TheFileIsTheStyledWritersTextOfTheWholeDocument)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *name;
        std::function<void()> fill;
    } cases[] = {
        {"nothing", [] {}},
        {"one row, one track",
         [this] {
             feature(1, true, QStringLiteral(R"({"keyFrame":{"text":"立柱","size":12}})"), QStringLiteral("文字"));
             // Two entries a day apart, 86400000 ms; only the second has a colour.
             track(7, 7, {1.5e12, 1.5e12 + 86400000.0}, 1);
         }},
        {"rows only",
         [this] {
             feature(6, true, QStringLiteral(R"({"keyFrame":[]})"), QStringLiteral("相机"));
         }},
        {"tracks only, one without entries",
         [this] {
             track(3, 3, {}, 2);
             track(1, 1, {0.0}, 3);
         }},
        {"awkward texts, numbers and layouts",
         [this, inf] {
             // The styled writer keeps short arrays on one line and breaks long or nested ones, so
             // both kinds are here. 12345678901234567890 fits only an unsigned 64-bit integer, and
             // -9223372036854775808 is the lowest signed one. The name mixes characters that need
             // escaping with one outside the basic plane.
             feature(2, true,
                       QStringLiteral(R"({"keyFrame":[[1,2,3],[],{},[1.5,-2e-7,1e300,12345678901234567890,)"
                                      R"(-9223372036854775808,0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1.1,1.2,1.3,1.4,1.5,)"
                                      R"(1.6,1.7,1.8,1.9,2.1,2.2,2.3,2.4,2.5,2.6,2.7],["aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
                                      R"("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"],["短","x"],{"a":{"b":{"c":[true,null]}}}]})"),
                       QStringLiteral("引号\" 反斜杠\\ 换行\n 制表\t 控制\x01 😀 end "));
             feature(3, false, QStringLiteral("{}"), QStringLiteral("disabled"));
             feature(4, true, QStringLiteral("not json"), QString());
             // The id is the largest unsigned 64-bit value. JSON has no notation for infinity, yet
             // both writers must still agree on it.
             track(std::numeric_limits<quint64>::max(), std::numeric_limits<quint64>::max(),
                     {-86400000.5, 0.0, 1e-7, 1234567890123.4567, 1e300, inf}, 4);
             track(2, 2, {2.5, 3.0}, -2147483000);
             track(9, 9, {1.0, 2.0, 3.0}, 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run in one test, so rows of the case before have to be removed by hand.
        QVTTable features = table(QStringLiteral("feature_animation"));
        for (const QVTRecord &row : features.createRecordList())
            features.remove(row);
        // A fresh viewer drops the tracks of the case before. It must be there before fill runs,
        // as track() inserts into it.
        m_viewer = std::make_unique<SimModelViewer>();
        m_viewer->setViewerId(m_row.id64());
        c.fill();
        const std::string whole = Json::StyledWriter().write(VrDataExport::tree(m_viewer.get()));
        const QByteArray ours = VrDataExport::document(m_viewer.get());
        EXPECT_EQ(ours.toStdString(), whole);
    }
}

} // namespace
