/*
 * Tests the transform panel between the document and the gizmo command, with neither a viewer nor
 * a real command present. The fixture records the panel's command signals in a log and plays the
 * two answers the panel depends on: a requested indicator time is applied to the document, and an
 * offered scene node is hung under a root. A test usually makes an action current, refreshes the
 * panel from it, types or clicks, and then looks at the fields, the action's key frames, the undo
 * count and the log. Position and scale edits are expected only in the log, while time, preset,
 * angle and name edits are expected in the action itself.
 */
#include "PanelTestSupport.h"

#include <AniActionTransfrom.h>
#include <LineEditEx.h>
#include <NumericLineEdits.h>
#include <PathSymbol.h>
#include <PositionEdit.h>
#include <PositionEditState.h>
#include <TransformEditPanel.h>
#include <TransformKey.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <vgx/CGroupNode.h>

#include <cmath>

namespace {

// What the panel asked of the gizmo command.
struct CommandLog {
    int stops = 0;
    std::vector<bool> pivotUpdates;
    // Holds only the tool number; the action and the other int of the signal are dropped.
    std::vector<int> tools;
    // Six values per request: position at 0 to 2, scale at 3 to 5.
    std::vector<std::array<float, 6>> translates;
    std::vector<vgx::CVec3f> rotates;
    std::vector<size_t> indicators;
    int sceneChildren = 0;
};

class TransformPanelTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        element = addElement(7);
        // Both are set anew so that a busy flag or tool left by an earlier test cannot change how
        // this panel behaves.
        positionEditBusy = false;
        currentTransformTool = 1;
        panel = new PositionEdit;
        connect();
    }
    void TearDown() override
    {
        // Deleted before the base teardown, while the document and the current action it may refer
        // to still exist. This also ends the connections made below, as the panel is their sender.
        delete panel;
        PanelFixture::TearDown();
    }
    // The handlers capture the fixture, so they need log, doc and root to outlive the panel.
    void connect()
    {
        QObject::connect(panel, &PositionEdit::sigStopPositionEditCmd, [this] { ++log.stops; });
        QObject::connect(panel, &PositionEdit::sigPosEditCmdUpdatePivot, [this](bool f) { log.pivotUpdates.push_back(f); });
        QObject::connect(panel, &PositionEdit::sigPosEditCmdSwitchTool,
                         [this](AniAction *, int, int tool) { log.tools.push_back(tool); });
        QObject::connect(panel, &PositionEdit::sigPosEditCmdTranslate,
                         [this](float a, float b, float c, float d, float e, float f) {
                             log.translates.push_back({a, b, c, d, e, f});
                         });
        QObject::connect(panel, &PositionEdit::sigPosEditCmdRotate, [this](const vgx::CVec3f &v) { log.rotates.push_back(v); });
        // As the action editor and the viewer do.
        QObject::connect(panel, &PositionEdit::sigSetKeyFrameIndicator, [this](size_t t) {
            log.indicators.push_back(t);
            // Closes the loop: choosing a key frame in the panel really moves the document's
            // current time.
            doc->applyAt(uint32_t(t), false);
        });
        QObject::connect(panel, &PositionEdit::sigAddSceneNodeChild, [this](vgx::CSceneNode *n) {
            ++log.sceneChildren;
            root->AddChild(n);
        });
    }
    // Builds an action of the given kind with one default key per time, applies it to element and
    // makes it current. Later calls add further actions, and the newest is the one the panel sees.
    AniActionTransfrom *transform(int kind, std::initializer_list<uint32_t> times)
    {
        auto *a = new AniActionTransfrom(kind);
        for (uint32_t t : times) {
            TransformKey key;
            initTransformKey(key, true);
            // Set after the initialisation, and to the same time as the frame, so that the key and
            // the frame holding it agree.
            key.time = t;
            KeyFrame frame(t, Json::Value(Json::objectValue));
            key.toKeyFrame(frame);
            a->setKeyFrame(frame);
        }
        return addCurrent(a, {element});
    }
    std::vector<uint32_t> keys(const AniAction *a) const
    {
        std::vector<uint32_t> t;
        a->keyFrameTimes(t, false);
        return t;
    }

    PositionEdit *panel = nullptr;
    CommandLog log;
    AniNodePtr element;
    vgx::CRefPtr<vgx::CGroupNode> root{new vgx::CGroupNode};
};

TEST_F(TransformPanelTest, KindDecidesGroupsAndTool)
{
    struct Case {
        int kind;
        // The flags say which of the three field groups the kind shows; tool is the one expected
        // after the refresh.
        bool pos, rotate, scale;
        int tool;
    } cases[] = {
        {1, true, true, true, 3}, // keeps the tool it had
        {2, true, false, false, 1},
        {3, false, true, false, 2},
        {4, false, false, true, 3},
        {5, true, true, true, 3},
    };
    // The cases share this value and depend on their order: kind 1 keeps the 3, kinds 2 and 3
    // change it to 1 and 2, and kind 4 brings 3 back before kind 5 expects it.
    currentTransformTool = 3;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        transform(k.kind, {0, 2000});
        doc->applyAt(0, false);
        panel->refreshFromCurrentAction();
        // Asked relative to the panel, because the panel is never shown and isVisible would be
        // false for all three groups.
        EXPECT_EQ(panel->positionGroup()->isVisibleTo(panel), k.pos);
        EXPECT_EQ(panel->rotateGroup()->isVisibleTo(panel), k.rotate);
        EXPECT_EQ(panel->scaleGroup()->isVisibleTo(panel), k.scale);
        EXPECT_EQ(currentTransformTool, k.tool);
        ASSERT_FALSE(log.tools.empty());
        EXPECT_EQ(log.tools.back(), k.tool);
        // Kind 5 describes a path, so the button and the entries speak of path points instead of
        // key frames.
        EXPECT_EQ(panel->addKeyButton()->text(), k.kind == 5 ? QStringLiteral("添加路径点") : QStringLiteral("添加关键帧"));
        EXPECT_EQ(panel->keyCombo()->itemText(0), k.kind == 5 ? QStringLiteral("路径点1") : QStringLiteral("关键帧1"));
        // The document stands at 0, which is the first key frame.
        EXPECT_TRUE(panel->startFrameButton()->isChecked());
    }
}

TEST_F(TransformPanelTest, TypedTimesMoveKeysWhileTypingAndRoundToTheMillisecond)
{
    AniActionTransfrom *a = transform(2, {0, 2000});
    panel->refreshFromCurrentAction();
    struct Case {
        // True types into the start time field, false into the end time field.
        bool start;
        QString typed;
        // A start must stay before the end and an end after the start. So 1.5 moves 0 to 1500,
        // whereas an end of 0 is refused and the key stays at 2000.
        std::vector<uint32_t> keys;
    } cases[] = {
        {true, QStringLiteral("1.5"), {1500, 2000}},
        {true, QStringLiteral("2"), {0, 2000}}, // "" gives 0, then 2 is not before the end
        {true, QStringLiteral("1.99"), {1990, 2000}},
        {false, QStringLiteral("2.3"), {0, 2300}},
        {false, QStringLiteral("0"), {0, 2000}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        a->setKeyFrames({{0, a->keyFrames().begin()->second}, {2000, a->keyFrames().rbegin()->second}});
        // A frame stores its time besides the map key, and a copied one may still hold the time
        // from the case before, such as 1500. Both are set here so that the next case starts from
        // 0 and 2000.
        KeyFrameMap fixed;
        for (uint32_t t : {0u, 2000u}) {
            KeyFrame f = t == 0 ? a->keyFrames().begin()->second : a->keyFrames().rbegin()->second;
            f.time = t;
            fixed[t] = f;
        }
        a->setKeyFrames(fixed);
        // The cast gives both branches one pointer type.
        typeInto(k.start ? static_cast<QLineEdit *>(panel->startTimeEdit()) : panel->endTimeEdit(), k.typed);
        EXPECT_EQ(keys(a), k.keys);
    }
}

TEST_F(TransformPanelTest, ValueFieldsReachTheCommandWithScaleAtLeastAThousandth)
{
    transform(1, {0, 2000});
    panel->refreshFromCurrentAction();
    ASSERT_TRUE(panel->transformArea()->isEnabled());
    const int steps = doc->undoStepCount();
    replaceText(panel->scaleEdit(1), QStringLiteral("0"));
    ASSERT_FALSE(log.translates.empty());
    // Index 4 is the y scale: the typed 0 is raised to 0.001, while the x scale at index 3 keeps
    // its 1.
    EXPECT_FLOAT_EQ(log.translates.back()[4], 0.001f);
    EXPECT_FLOAT_EQ(log.translates.back()[3], 1.0f);
    replaceText(panel->positionEdit(0), QStringLiteral("12.5"));
    EXPECT_FLOAT_EQ(log.translates.back()[0], 12.5f);
    // The flag must be down again after the edit, or later change events would not refresh the
    // panel.
    EXPECT_FALSE(positionEditBusy);
    panel->axisEdit(2)->setEnabled(true);
    replaceText(panel->axisEdit(2), QStringLiteral("3"));
    ASSERT_FALSE(log.rotates.empty());
    // The 1 and 0 come from the two untouched axis fields; the axis is passed on as typed, without
    // being scaled to unit length.
    EXPECT_EQ(log.rotates.back(), vgx::CVec3f(1, 0, 3));
    EXPECT_EQ(doc->undoStepCount(), steps); // the command writes, not the panel
}

TEST_F(TransformPanelTest, AxisPresetsAndAngleWriteTheKeyAtTheCurrentTime)
{
    AniActionTransfrom *a = transform(3, {0, 2000});
    panel->refreshFromCurrentAction();
    struct Case {
        int button;
        // The two directions complete the axis to a right-handed frame, so d1 cross d2 gives the
        // axis: for button 1, (-1,0,0) x (0,0,1) = (0,1,0).
        vgx::CVec3f axis, d1, d2;
    } cases[] = {
        {0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {1, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {2, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.button);
        const int steps = doc->undoStepCount();
        panel->axisPresetButton(k.button)->click();
        const TransformKey key = a->transformKeyAt(0);
        EXPECT_EQ(a->axis(), k.axis);
        for (int i = 0; i < 3; ++i) {
            // Indexing from x relies on x, y and z lying next to each other as floats.
            EXPECT_NEAR((&key.pivot.axis1.x)[i], (&k.d1.x)[i], 1e-6);
            EXPECT_NEAR((&key.pivot.axis2.x)[i], (&k.d2.x)[i], 1e-6);
        }
        // The axis and the pivot directions change together but can be undone in one step.
        EXPECT_EQ(doc->undoStepCount(), steps + 1);
    }
    replaceText(panel->angleEdit(), QStringLiteral("90"));
    // The field shows degrees and the key stores radians.
    EXPECT_NEAR(a->transformKeyAt(0).rotateAngle, M_PI / 2, 1e-6);
    // Between key frames there is no key to write.
    doc->applyAt(1000, false);
    panel->refreshFromCurrentAction();
    const int steps = doc->undoStepCount();
    panel->axisPresetButton(1)->click();
    // At 1000 there is no key, so the click must leave no undo step either.
    EXPECT_EQ(doc->undoStepCount(), steps);
}

TEST_F(TransformPanelTest, OffKeyTimeShowsTheEmptyEntryAndStopsTheCommand)
{
    transform(1, {0, 2000});
    doc->applyAt(1000, false);
    // Forgets the requests made while the action was set up, so the stop below must come from the
    // refresh.
    log = CommandLog();
    panel->refreshFromCurrentAction();
    EXPECT_GE(log.stops, 1);
    EXPECT_TRUE(panel->keyCombo()->currentText().isEmpty());
    // Two key frames and the empty entry, which stands for a time between them.
    EXPECT_EQ(panel->keyCombo()->count(), 3);
    EXPECT_FALSE(panel->transformArea()->isEnabled());
    EXPECT_FALSE(panel->startFrameButton()->isChecked());
    EXPECT_FALSE(panel->endFrameButton()->isChecked());
    // Choosing a key frame jumps there; choosing the empty entry stops.
    panel->keyCombo()->setCurrentIndex(1);
    ASSERT_FALSE(log.indicators.empty());
    // Index 1 is the second key frame; the fixture's handler then applies 2000 to the document.
    EXPECT_EQ(log.indicators.back(), 2000u);
    EXPECT_EQ(panel->keyCombo()->currentText(), QStringLiteral("关键帧2"));
    // On a key frame the empty entry is no longer needed and is gone again.
    EXPECT_EQ(panel->keyCombo()->count(), 2);
    EXPECT_TRUE(panel->transformArea()->isEnabled());
    EXPECT_TRUE(panel->endFrameButton()->isChecked());
    panel->setEditEnabled(false);
    {
        // Moves to the first entry silently, so that choosing the last one below is a real index
        // change and its effect is the only one counted.
        const QSignalBlocker block(panel->keyCombo());
        panel->keyCombo()->setCurrentIndex(0);
    }
    const int stops = log.stops;
    panel->keyCombo()->setCurrentIndex(panel->keyCombo()->count() - 1);
    EXPECT_GT(log.stops, stops);
}

TEST_F(TransformPanelTest, UndoStateAndItsOwnWritesDoNotRefresh)
{
    AniActionTransfrom *a = transform(1, {0, 2000});
    panel->refreshFromCurrentAction();
    log = CommandLog();
    panel->onEvent(AniActionManager::EventUndoState, a);
    // Stands in for a write of the panel's own: while the flag is up, a change event must not
    // refill the fields being edited.
    positionEditBusy = true;
    panel->onEvent(AniActionManager::EventChanged, a);
    positionEditBusy = false;
    EXPECT_TRUE(log.tools.empty());
    EXPECT_EQ(log.stops, 0);
    EXPECT_TRUE(log.pivotUpdates.empty());
    // The same event with the flag down does refresh, which shows that the flag was what held it
    // back.
    panel->onEvent(AniActionManager::EventChanged, a);
    EXPECT_FALSE(log.tools.empty());
}

TEST_F(TransformPanelTest, GroupDisablesEditingAndPathPreviewFollowsKeyFrames)
{
    AniAction *group = addGroup(QStringLiteral("g"));
    // A group has no transform keys, so the refresh must stop the command and switch off the time
    // fields, frame buttons and transform area.
    source.current = group;
    log = CommandLog();
    panel->refreshFromCurrentAction();
    EXPECT_GE(log.stops, 1);
    EXPECT_FALSE(panel->startTimeEdit()->isEnabled());
    EXPECT_FALSE(panel->startFrameButton()->isEnabled());
    EXPECT_FALSE(panel->transformArea()->isEnabled());

    transform(5, {0});
    panel->refreshFromCurrentAction();
    // One key frame makes no path, so the preview stays empty; with three it gets a point for
    // each.
    EXPECT_EQ(panel->pathSymbol()->PointCount(), 0);
    transform(5, {0, 1000, 2000});
    doc->applyAt(500, false);
    panel->refreshFromCurrentAction();
    EXPECT_EQ(panel->pathSymbol()->PointCount(), 3);
    // Building the preview must leave the document at 500, although the path's points belong to
    // other times.
    EXPECT_EQ(doc->currentTime(), 500u);
    // Both path actions share one symbol, so it is offered to the scene once and not again on
    // later refreshes.
    EXPECT_EQ(log.sceneChildren, 1); // once: the viewer hangs it in
    panel->hidePathSymbol();
    EXPECT_FALSE(panel->pathSymbol()->IsVisible());

    // The path's flags: a click stores one, a refill shows the stored ones.
    auto *path = dynamic_cast<AniActionTransfrom *>(source.current);
    // Moves onto a key frame before the box is clicked.
    doc->applyAt(1000, false);
    panel->refreshFromCurrentAction();
    panel->smoothBox()->click();
    EXPECT_TRUE(path->isSmooth());
    // Set on the action behind the panel's back, so only the refresh can bring it into the check
    // box.
    path->setAutoDir(true);
    panel->refreshFromCurrentAction();
    EXPECT_TRUE(panel->autoDirBox()->isChecked());
    EXPECT_TRUE(panel->smoothBox()->isChecked());
}

// What the gizmo command sees of the panel.
TEST_F(TransformPanelTest, GizmoCommandReadsAndFillsThePanelThroughItsInterface)
{
    transform(1, {0, 2000});
    panel->refreshFromCurrentAction();
    // The calls go through the base type, the way a command that knows only this interface makes
    // them.
    TransformEditPanel *gizmoSide = panel;
    gizmoSide->showPositionValues({1.234f, -2, 3.5f});
    gizmoSide->showRotationValues({0, 0, 1}, 45.0f);
    gizmoSide->showScaleValues({2, 0.5f, 1.0005f});
    // Positions show two decimals, axis and angle one, scale three. The float nearest to 1.0005
    // lies slightly below it, so it reads 1.000 and not 1.001.
    EXPECT_EQ(panel->positionEdit(0)->text(), QStringLiteral("1.23"));
    EXPECT_EQ(panel->positionEdit(1)->text(), QStringLiteral("-2.00"));
    EXPECT_EQ(panel->axisEdit(2)->text(), QStringLiteral("1.0"));
    EXPECT_EQ(panel->angleEdit()->text(), QStringLiteral("45.0"));
    EXPECT_EQ(panel->scaleEdit(2)->text(), QStringLiteral("1.000"));
    EXPECT_TRUE(log.translates.empty()); // shown values are not sent back
    // The level follows the checked radio button: 2 at the start, 3 once the bottom button is
    // checked.
    EXPECT_EQ(gizmoSide->alignLevel(), 2);
    panel->findChild<QRadioButton *>(QStringLiteral("m_btnBottom"))->setChecked(true);
    EXPECT_EQ(gizmoSide->alignLevel(), 3);
    panel->onlyAffectAxisBox()->setChecked(true);
    EXPECT_TRUE(gizmoSide->isOnlyPivotChecked());
    // The first flag is for the start button, the second for the end button.
    gizmoSide->markStartEndFrame(false, true);
    EXPECT_TRUE(panel->endFrameButton()->isChecked());
    // Disabling does more than grey out the fields: it selects the empty entry and clears the end
    // frame mark set just above.
    gizmoSide->setPositionEditEnabled(false);
    EXPECT_FALSE(panel->transformArea()->isEnabled());
    EXPECT_TRUE(panel->keyCombo()->currentText().isEmpty());
    EXPECT_FALSE(panel->endFrameButton()->isChecked());
}

TEST_F(TransformPanelTest, NameIsCutToFiftyCharacters)
{
    AniActionTransfrom *a = transform(1, {0, 2000});
    panel->refreshFromCurrentAction();
    const QString sixty(60, QChar('x'));
    replaceText(panel->nameEdit(), sixty);
    // The limit applies to the stored name and the visible text alike, so the two cannot drift
    // apart.
    EXPECT_EQ(a->name(), sixty.left(50));
    EXPECT_EQ(panel->nameEdit()->text(), sixty.left(50));
}

} // namespace
