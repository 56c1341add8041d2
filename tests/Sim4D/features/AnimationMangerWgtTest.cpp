// The feature-animation panel offscreen: the grid and its key-frame strip
// for two viewports with every kind, dragging, capturing and deleting key
// frames, the time field, the actions by row kind and the add signals.
#include "FeatureFixture.h"

#include <AnimationMangerWgt.h>
#include <ContextMenuTableView.h>
#include <FeatureKeyFrame.h>
#include <Sim4dKeyFrameButton.h>
#include <Sim4dPlaneItem.h>
#include <Sim4dTimerLine.h>
#include <Sim4dTimerLinePlane.h>
#include <Sim4dTimerLineScale.h>
#include <TestPaths.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

// Drives the animation panel against database records and checks both directions: what a record
// makes the panel show, and what an action on the panel writes back or signals. SetUp fills two
// viewports with animation rows and then points a fresh panel at the simulation, so each test
// starts from the same rows. The helpers turn a record into its sorted strip buttons, a date into
// a strip time, and a button move into the report a drag would give. Buttons belong to the strip
// and can be replaced when it rebuilds, so tests fetch them again through the record after a write
// from outside the panel.
class AnimationMangerWgtTest : public FeatureFixture
{
protected:
    void SetUp() override
    {
        // The base fixture runs first because the simulation and viewport records used below come
        // from it.
        FeatureFixture::SetUp();
        m_text = addAnimation(m_viewer1.id64(), QStringLiteral("文字"), 1, "2024-01-10", "2024-01-20");
        // The text row starts linked to a schedule so that the drag test can see the link cleared
        // once the dates are changed by hand.
        m_text.setAsUInt64(QStringLiteral("schedule_id"), 99);
        // Kind 0 is the grouping row. It has no dates and must exist before the picture row, which
        // takes its id as parent.
        m_group = addAnimation(m_viewer1.id64(), QStringLiteral("分组"), 0);
        m_picture = addAnimation(m_viewer1.id64(), QStringLiteral("图片"), 2, "2024-02-01", "2024-02-03", QString(),
                                 m_group.id64());
        // Camera rows carry no start or end date. Their days live in the key-frame text, here two
        // members for 5 and 9 January.
        m_camera = addAnimation(m_viewer1.id64(), QStringLiteral("相机"), 6, QString(), QString(),
                                cameraText({"2024-01-05", "2024-01-09"}));
        // Kinds 3, 4 and 5 go to the second viewport, so together with 0, 1, 2 and 6 on the first
        // one each kind from 0 to 6 occurs once.
        for (int type : {3, 4, 5})
            addAnimation(m_viewer2.id64(), QStringLiteral("动画%1").arg(type), type, "2024-03-01", "2024-03-10");
        m_panel = std::make_unique<AnimationMangerWgt>();
        m_panel->resize(1000, 320);
        // Comes after all records are in place, so the grid and strip are built from the full set
        // of rows.
        m_panel->setSimulation(m_simulation.id64());
    }
    // Builds the key-frame text one member at a time, starting from an empty string. Each value
    // names its own day, for example "v 2024-01-05", so a test can tell whether a value travelled
    // with its key frame or was rewritten.
    static QString cameraText(const QStringList &days)
    {
        QString text;
        for (const QString &day : days)
            FeatureKeyFrame::setCameraMember(text, QDate::fromString(day, Qt::ISODate), QStringLiteral("v ") + day);
        return text;
    }
    // Returns the row's key-frame buttons ordered by time, so index 0 is the earliest whatever
    // order the strip keeps them in. A record without a strip row gives an empty list, the same as
    // a row without key frames; use rowItem to tell the two apart.
    std::vector<Sim4dKeyFrameButton *> buttons(const QVTRecord &record)
    {
        Sim4dPlaneItem *item = m_panel->rowItem(record.id64());
        if (!item)
            return {};
        std::vector<Sim4dKeyFrameButton *> out = m_panel->m_timerLine->keyFrameButtons(item);
        std::sort(out.begin(), out.end(), [](auto *a, auto *b) { return a->time < b->time; });
        return out;
    }
    // Converts through the strip's own ruler, so tests don't repeat its date arithmetic. A date
    // the ruler refuses fails the test but does not stop it, because the fatal ASSERT macros can't
    // be used in a function that returns a value.
    uint64_t timeOf(const QDate &date)
    {
        uint64_t time = 0;
        EXPECT_TRUE(m_panel->m_timerLine->dateToTime(date, time));
        return time;
    }
    // Moves the button as a drag would and lets the strip report it.
    void drag(Sim4dKeyFrameButton *button, const QDate &to)
    {
        // The time is set before the signal goes out, because the signal carries only the button
        // and the receiver has to read the new position from it.
        m_panel->m_timerLine->plane()->setKeyFrameTime(button, timeOf(to));
        emit m_panel->m_timerLine->plane()->keyFrameButtonChanged(button);
    }
    void makeCurrent(const QVTRecord &record) { m_panel->m_tvFeatureAnimation->setCurrentRecord(record); }

    QVTRecord m_text, m_group, m_picture, m_camera;
    std::unique_ptr<AnimationMangerWgt> m_panel;
};

TEST_F(AnimationMangerWgtTest, ResetBuildsOneRowPerGridRow)
{
    // At 1000 ms per tick the 120000 ms plane spans 120 ticks. Plane and scale are separate parts,
    // so their settings are checked separately.
    EXPECT_EQ(m_panel->m_timerLine->plane()->endTime(), 120000u);
    EXPECT_EQ(m_panel->m_timerLine->scale()->msPerTick(), 1000.0f);
    for (const QVTRecord &r : {m_viewer1, m_viewer2, m_text, m_group, m_picture, m_camera})
        EXPECT_NE(m_panel->rowItem(r.id64()), nullptr) << r.asString("name").toStdString();
    EXPECT_FALSE(m_panel->rowItem(m_viewer1.id64())->framed);
    // The grouping row holds its child.
    EXPECT_EQ(m_panel->rowItem(m_picture.id64())->parent, m_panel->rowItem(m_group.id64()));
    const auto text = buttons(m_text);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0]->date, QDate(2024, 1, 10));
    EXPECT_EQ(text[1]->date, QDate(2024, 1, 20));
    const auto camera = buttons(m_camera);
    ASSERT_EQ(camera.size(), 2u);
    // A camera button's owner value is the Julian day of its key frame, which ties the button to
    // its member in the text.
    EXPECT_EQ(camera[1]->ownerValue, QDate(2024, 1, 9).toJulianDay());
    EXPECT_TRUE(buttons(m_group).empty());

    // Another simulation without a record: nothing on the strip.
    m_panel->setSimulation(m_simulation.id64() + 1000);
    EXPECT_EQ(m_panel->rowItem(m_text.id64()), nullptr);

    // The scale items set the milliseconds per tick of both parts.
    m_panel->m_cmbScaling->setCurrentIndex(0);
    EXPECT_EQ(m_panel->m_timerLine->plane()->msPerTick(), 100.0f);
    EXPECT_EQ(m_panel->m_timerLine->scale()->msPerTick(), 100.0f);
}

// Dragging the end from 20 to 4 January puts it before the start on the 10th. The row then stores
// 4 January as start and 10 January as end, so start never follows end, and the schedule link
// becomes null.
TEST_F(AnimationMangerWgtTest, DraggingTheEndBeforeTheStartSwapsTheDates)
{
    // Kept only to compare addresses later: the same row item after the drag means that the strip
    // was not rebuilt.
    Sim4dPlaneItem *before = m_panel->rowItem(m_text.id64());
    drag(buttons(m_text)[1], QDate(2024, 1, 4));
    EXPECT_EQ(m_text.asString(QStringLiteral("start_date")), QStringLiteral("2024-01-04"));
    EXPECT_EQ(m_text.asString(QStringLiteral("end_date")), QStringLiteral("2024-01-10"));
    EXPECT_TRUE(m_text.dataIsNull(QStringLiteral("schedule_id")));
    // The panel's own write did not rebuild the strip.
    EXPECT_EQ(m_panel->rowItem(m_text.id64()), before);
    // A write from elsewhere does.
    m_text.setAsString(QStringLiteral("end_date"), QStringLiteral("2024-01-30"));
    // The buttons are fetched anew here, since the outside write replaces the ones taken before
    // it.
    EXPECT_EQ(buttons(m_text)[1]->date, QDate(2024, 1, 30));
}

// The cases run in order on one record and build on each other: the first two leave 5 January in
// place, the third moves it to the 7th and the fourth starts from there. A drop on the 9th is
// refused because that day already has a key frame, and the button goes back to the 5th.
TEST_F(AnimationMangerWgtTest, CameraKeyFramesMoveOnlyToFreeDays)
{
    struct Case {
        const char *what;
        QDate to;
        const char *days;
        QDate buttonDay;
    } cases[] = {
        {"within its day", QDate(2024, 1, 5), R"(["2024-01-05","2024-01-09"])", QDate(2024, 1, 5)},
        {"onto a taken day", QDate(2024, 1, 9), R"(["2024-01-05","2024-01-09"])", QDate(2024, 1, 5)},
        {"to a free day", QDate(2024, 1, 7), R"(["2024-01-07","2024-01-09"])", QDate(2024, 1, 7)},
        {"again after the move", QDate(2024, 1, 8), R"(["2024-01-08","2024-01-09"])", QDate(2024, 1, 8)},
    };
    for (const Case &c : cases) {
        // Index 0 stays the moved key frame throughout, since every accepted day lies before 9
        // January.
        Sim4dKeyFrameButton *button = buttons(m_camera)[0];
        drag(button, c.to);
        EXPECT_EQ(jq(m_camera.asString(QStringLiteral("key_frame")), QStringLiteral(".keyFrame | keys")),
                  QLatin1String(c.days))
            << c.what;
        // The same button pointer is read after the drag, so this also relies on the panel's own
        // write leaving the strip's buttons alive.
        EXPECT_EQ(button->date, c.buttonDay) << c.what;
        EXPECT_EQ(button->ownerValue, c.buttonDay.toJulianDay()) << c.what;
    }
    // The moved member keeps its value.
    EXPECT_EQ(jq(m_camera.asString(QStringLiteral("key_frame")), QStringLiteral(".keyFrame[\"2024-01-08\"]")),
              QStringLiteral("\"v 2024-01-05\""));
}

// The panel doesn't write a capture itself: it signals the record id and day, and the receiver
// stores the values. Deleting, in contrast, needs no receiver. Both work on the current row and
// the day under the indicator.
TEST_F(AnimationMangerWgtTest, CaptureReplacesTheDayAndDeleteRemovesIt)
{
    makeCurrent(m_camera);
    EXPECT_TRUE(m_panel->m_createFrameCam->isEnabled());
    QSignalSpy capture(m_panel.get(), &AnimationMangerWgt::sigEditCameraAni);
    // The 4D window writes the camera's values for the captured day.
    QObject::connect(m_panel.get(), &AnimationMangerWgt::sigEditCameraAni, [this](quint64, const QDate &day) {
        QString text = m_camera.asString(QStringLiteral("key_frame"));
        FeatureKeyFrame::setCameraMember(text, day, QStringLiteral("captured"));
        m_camera.setAsString(QStringLiteral("key_frame"), text);
    });
    // 9 January already has a key frame, so the capture must overwrite that member. The text ends
    // with two members and the row with two buttons, not three.
    m_panel->m_timerLine->setIndicator(size_t(timeOf(QDate(2024, 1, 9))));
    m_panel->slotCreateFrameCam();
    ASSERT_EQ(capture.count(), 1);
    EXPECT_EQ(capture.at(0).at(0).toULongLong(), m_camera.id64());
    EXPECT_EQ(capture.at(0).at(1).toDate(), QDate(2024, 1, 9));
    EXPECT_EQ(jq(m_camera.asString(QStringLiteral("key_frame")), QStringLiteral(".keyFrame")),
              QStringLiteral(R"({"2024-01-05":"v 2024-01-05","2024-01-09":"captured"})"));
    EXPECT_EQ(buttons(m_camera).size(), 2u);

    // The row is made current again because the deletion acts on the current row and the capture
    // has just changed the record.
    makeCurrent(m_camera);
    m_panel->m_timerLine->setIndicator(size_t(timeOf(QDate(2024, 1, 5))));
    m_panel->slotDelFrameCam();
    EXPECT_EQ(jq(m_camera.asString(QStringLiteral("key_frame")), QStringLiteral(".keyFrame | keys")),
              QStringLiteral(R"(["2024-01-09"])"));
    EXPECT_EQ(buttons(m_camera).size(), 1u);
    // Nothing at the indicator: nothing changes.
    const QString text = m_camera.asString(QStringLiteral("key_frame"));
    m_panel->m_timerLine->setIndicator(size_t(timeOf(QDate(2024, 1, 20))));
    m_panel->slotDelFrameCam();
    EXPECT_EQ(m_camera.asString(QStringLiteral("key_frame")), text);
}

// Typed times are hours, minutes and seconds, and the indicator takes milliseconds: 1:02:03 is
// 3600 + 120 + 3 = 3723 s, or 3723000. Minutes may exceed 59, so 0:90:00 gives 5400000. The last
// two entries are refused and must leave the indicator at that value, so the order of the cases
// matters.
TEST_F(AnimationMangerWgtTest, TimeField)
{
    struct Case {
        const char *typed;
        uint64_t indicator;
        const char *shown;
    } cases[] = {
        {"1:02:03", 3723000, "1:02:03"},
        {"0:90:00", 5400000, "0:90:00"},
        {"1:02", 5400000, "1:30:00"},
        {"a:02:03", 5400000, "a:02:03"},
    };
    for (const Case &c : cases) {
        m_panel->m_txtTime->setText(QLatin1String(c.typed));
        QTest::keyClick(m_panel->m_txtTime, Qt::Key_Return);
        EXPECT_EQ(m_panel->m_timerLine->scale()->indicator(), c.indicator) << c.typed;
        if (QLatin1String(c.typed) == QLatin1String("1:02:03") || QLatin1String(c.typed) == QLatin1String("0:90:00"))
            continue; // the indicator's own report rewrites the field
        // The two refusals differ: with a part missing, the field returns to the indicator's time,
        // 1:30:00, while a part that isn't a number leaves the typed text standing.
        EXPECT_EQ(m_panel->m_txtTime->text(), QLatin1String(c.shown)) << c.typed;
    }
    m_panel->showTime(3723000);
    EXPECT_EQ(m_panel->m_txtTime->text(), QStringLiteral("1:02:03"));
    m_panel->showTime(0);
    EXPECT_EQ(m_panel->m_txtTime->text(), QStringLiteral("0:00:00"));
}

// The parent for a new animation is the grouping row itself, or the group of a child row, and 0
// elsewhere. Editing and deleting are enabled for the text and picture rows only, the frame
// actions for the camera row only.
TEST_F(AnimationMangerWgtTest, ActionsAndParentsFollowTheCurrentRow)
{
    struct Case {
        const char *what;
        QVTRecord record;
        bool edit, frames;
        quint64 parent, viewer;
    } cases[] = {
        {"viewport", m_viewer1, false, false, 0, m_viewer1.id64()},
        {"grouping row", m_group, false, false, m_group.id64(), m_viewer1.id64()},
        {"camera row", m_camera, false, true, 0, m_viewer1.id64()},
        {"text row", m_text, true, false, 0, m_viewer1.id64()},
        {"child of a group", m_picture, true, false, m_group.id64(), m_viewer1.id64()},
    };
    // The signal is overloaded, so the three-argument form has to be picked explicitly.
    QSignalSpy add(m_panel.get(), QOverload<quint64, quint64, int>::of(&AnimationMangerWgt::sigAddOrEditAnimation));
    QSignalSpy viewer(m_panel.get(), &AnimationMangerWgt::sigSetCurViewer);
    for (const Case &c : cases) {
        makeCurrent(c.record);
        EXPECT_EQ(m_panel->currentRecord(), c.record) << c.what;
        EXPECT_EQ(m_panel->editAction()->isEnabled(), c.edit) << c.what;
        EXPECT_EQ(m_panel->deleteAction()->isEnabled(), c.edit) << c.what;
        EXPECT_EQ(m_panel->m_createFrameCam->isEnabled(), c.frames) << c.what;
        EXPECT_EQ(m_panel->m_delFrameCam->isEnabled(), c.frames) << c.what;
        EXPECT_EQ(m_panel->currentViewerId(), c.viewer) << c.what;
        add.clear();
        m_panel->slotAddPathAnima();
        ASSERT_EQ(add.count(), 1);
        // Record id 0 asks for a new animation, and the third argument carries the kind to add,
        // here 4.
        EXPECT_EQ(add.at(0).at(0).toULongLong(), 0u);
        EXPECT_EQ(add.at(0).at(1).toULongLong(), c.parent) << c.what;
        EXPECT_EQ(add.at(0).at(2).toInt(), 4);
    }
    EXPECT_GE(viewer.count(), 1);
    makeCurrent(m_text);
    add.clear();
    m_panel->slotEditAnima();
    ASSERT_EQ(add.count(), 1);
    EXPECT_EQ(add.at(0).at(0).toULongLong(), m_text.id64());
    // An edit request names the existing record and passes 0 as kind, although the text row itself
    // has kind 1.
    EXPECT_EQ(add.at(0).at(2).toInt(), 0);

    // selectViewer makes the viewport current without echoing it back.
    viewer.clear();
    m_panel->selectViewer(m_viewer2.id64());
    EXPECT_EQ(m_panel->currentRecord(), m_viewer2);
    EXPECT_EQ(viewer.count(), 0);

    // Deleting the grouping row takes its child.
    const quint64 childId = m_picture.id64();
    makeCurrent(m_group);
    m_panel->slotDelAnima();
    EXPECT_TRUE(table(QStringLiteral("feature_animation")).findByID64(childId).isNull());
}

TEST_F(AnimationMangerWgtTest, Screenshot)
{
    m_panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.get()));
    m_panel->m_timerLine->setIndicator(size_t(timeOf(QDate(2024, 1, 15))));
    // Runs the event loop briefly so that pending paint events are handled before the grab.
    QTest::qWait(20);
    const QImage shot = m_panel->grab().toImage();
    EXPECT_TRUE(shot.save(testsupport::artifactPath(QStringLiteral("sim4d-feature-manager.png"))));
    // Every grid row has its strip row.
    EXPECT_GE(m_panel->m_timerLine->plane()->visibleItems().size(), 9u);
}

// Covers the links between the strip, the grid and the surrounding window, in each case by
// triggering one side and reading the other.
TEST_F(AnimationMangerWgtTest, StripGridAndWindowFollowEachOther)
{
    // A click on a strip row makes its record current without the grid's
    // own current-row report.
    QSignalSpy viewer(m_panel.get(), &AnimationMangerWgt::sigSetCurViewer);
    emit m_panel->m_timerLine->itemSelected(m_panel->rowItem(m_text.id64()));
    EXPECT_EQ(m_panel->currentRecord(), m_text);
    // Exactly one report is expected: selecting through the strip must still announce the
    // viewport, but not a second time through the grid.
    ASSERT_EQ(viewer.count(), 1);
    EXPECT_EQ(viewer.at(0).at(0).toULongLong(), m_viewer1.id64());
    EXPECT_TRUE(m_panel->editAction()->isEnabled());

    // Folding a grid row folds its strip row.
    const QModelIndex index = m_panel->m_tvFeatureAnimation->treeIndex(m_viewer2, 0);
    ASSERT_TRUE(index.isValid());
    m_panel->m_tvFeatureAnimation->collapse(index);
    EXPECT_TRUE(m_panel->rowItem(m_viewer2.id64())->collapsed);
    m_panel->m_tvFeatureAnimation->expand(index);
    EXPECT_FALSE(m_panel->rowItem(m_viewer2.id64())->collapsed);

    // The window's date moves the indicator (before the ruler: 0); the
    // indicator's moves come back as dates and times.
    QSignalSpy dates(m_panel.get(), &AnimationMangerWgt::sigIndicatorChanged);
    m_panel->setCurrentDate(QDate(2023, 6, 1));
    EXPECT_EQ(m_panel->m_timerLine->scale()->indicator(), 0u);
    m_panel->setCurrentDate(QDate(2024, 1, 31));
    EXPECT_EQ(m_panel->m_timerLine->scale()->indicator(), timeOf(QDate(2024, 1, 31)));
    // The slot gets a strip time and the signal must carry the date it came from, so this checks
    // the conversion in both directions.
    m_panel->slotIndicatorChanged(size_t(timeOf(QDate(2024, 2, 10))));
    ASSERT_GE(dates.count(), 1);
    EXPECT_EQ(dates.last().at(0).toDate(), QDate(2024, 2, 10));

    // The viewport entries ask the window with the current viewport.
    QSignalSpy del(m_panel.get(), &AnimationMangerWgt::sigDelSimViewer);
    QSignalSpy copy(m_panel.get(), &AnimationMangerWgt::sigCopySimViewer);
    // The picture row sits two levels down, inside the group, and must still resolve to the first
    // viewport.
    makeCurrent(m_picture);
    m_panel->slotDelSimViewer();
    makeCurrent(m_viewer2);
    m_panel->slotCopySimViewer();
    ASSERT_EQ(del.count(), 1);
    EXPECT_EQ(del.at(0).at(0).toULongLong(), m_viewer1.id64());
    ASSERT_EQ(copy.count(), 1);
    EXPECT_EQ(copy.at(0).at(0).toULongLong(), m_viewer2.id64());
}

// Compares widths with the panel's real fonts, so a longer label or a larger font that would cut
// off text fails here.
TEST_F(AnimationMangerWgtTest, ToolRowShowsWholeTexts)
{
    for (const char *name : {"label_2", "label_3"}) {
        auto *label = m_panel->findChild<QLabel *>(QLatin1String(name));
        ASSERT_TRUE(label) << name;
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
    }
    QLineEdit *time = m_panel->m_txtTime;
    // Ten hours and more also fit, with the field's frame and margins.
    EXPECT_GE(time->width(), time->fontMetrics().horizontalAdvance(QStringLiteral("10:00:00")) + 8);
}
