/*
 * Checks the arithmetic, menu state and registration behind the model commands, without opening a
 * viewer. ModelCommandMath supplies turn angles in radians and matrices that turn or scale about a
 * pivot. ModelScaleCmd combines the checked menu entry with a mouse distance into three factors,
 * which are fed back into scalingAbout(). The last test creates commands by name through the vgx
 * factory and watches the static ViewerMenuLock::m_lock, so it resets that count before each
 * creation.
 */
#include "ModelAddCmd.h"
#include "ModelCommandMath.h"
#include "ModelMoveCmd.h"
#include "ModelRotateCmd.h"
#include "ModelScaleCmd.h"

#include <ViewerMenuLock.h>
#include <vgx/CCommand.h>

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vgx::CVec3f;
namespace M = ModelCommandMath;

constexpr float kPi = 3.14159265358979f;

TEST(ModelCommandMath, TurnAngleOfTheMouseAboutThePivot)
{
    const CVec3f pivot{100, 200, 5};
    struct Case
    {
        const char *label;
        CVec3f p;
        float previous, expectedDegrees;
    };
    // The previous turn of 7 must not leak into a result that has a direction of its own; on the
    // pivot there is none, so the previous angle comes back. Straight left has to be +180, not the
    // equivalent -180.
    const Case cases[] = {
        {"due +X: no turn", {300, 200, 5}, 7, 0},
        {"due +Y: +90", {100, 900, 5}, 7, 90},
        {"due -Y: -90", {100, -100, 5}, 7, -90},
        {"due -X: 180", {-50, 200, 5}, 7, 180},
        {"north-east", {200, 300, 5}, 7, 45},
        {"on the pivot keeps the previous turn", {100, 200, 5}, 33, 33},
        {"a hair off the pivot keeps it too", {100 + 1e-9f, 200, 5}, -12, -12},
    };
    for (const Case &c : cases) {
        // turnAngle() takes and returns radians, while the table is in degrees.
        const float prev = c.previous * kPi / 180;
        const float a = M::turnAngle(pivot, c.p, prev);
        EXPECT_FALSE(std::isnan(a)) << c.label;
        EXPECT_NEAR(a * 180 / kPi, c.expectedDegrees, 1e-3f) << c.label;
    }
}

TEST(ModelCommandMath, TransformsAboutAPivot)
{
    const CVec3f pivot{10, 20, 3};
    const vgx::CMatrix4f r = M::rotationAbout(pivot, kPi / 2);
    struct Case
    {
        const char *label;
        vgx::CMatrix4f m;
        CVec3f point, expected;
    };
    // The offset of 7 in z survives the turn, which shows that the axis is vertical. Scaling the
    // height by 3 takes an offset of 2 to 6 and leaves 0 at 0, so a model whose bottom lies at the
    // pivot grows upwards.
    const Case cases[] = {
        {"turn keeps the pivot", r, pivot, pivot},
        {"turn takes +X to +Y", r, pivot + CVec3f{5, 0, 7}, pivot + CVec3f{0, 5, 7}},
        {"scale keeps the pivot", M::scalingAbout(pivot, {0.5f, 0.5f, 0.5f}), pivot, pivot},
        {"scale halves about the pivot", M::scalingAbout(pivot, {0.5f, 0.5f, 0.5f}), pivot + CVec3f{8, -4, 2},
         pivot + CVec3f{4, -2, 1}},
        {"height only: the bottom stays", M::scalingAbout(pivot, {1, 1, 3}), pivot + CVec3f{8, -4, 0},
         pivot + CVec3f{8, -4, 0}},
        {"height only: the top rises", M::scalingAbout(pivot, {1, 1, 3}), pivot + CVec3f{8, -4, 2},
         pivot + CVec3f{8, -4, 6}},
    };
    for (const Case &c : cases) {
        const CVec3f got = c.m.TransformPoint(c.point);
        EXPECT_NEAR(got.x, c.expected.x, 1e-4f) << c.label;
        EXPECT_NEAR(got.y, c.expected.y, 1e-4f) << c.label;
        EXPECT_NEAR(got.z, c.expected.z, 1e-4f) << c.label;
    }
    // The middle in x and y, but the lowest z: (0+4)/2 = 2, (2+6)/2 = 4 and -1.
    EXPECT_EQ(M::bottomCentre({0, 2, -1}, {4, 6, 9}), (CVec3f{2, 4, -1}));
}

TEST(ModelScaleCmd, FactorsByModeNeverReachZero)
{
    ModelScaleCmd cmd;
    struct Case
    {
        int entry; // menu entry to choose
        float distance;
        CVec3f expected;
    };
    // A distance of 10000 means unchanged size, so 2500 gives 0.25 and 20000 gives 2. Distance 0
    // is raised to kMinScale on the axes the mode scales; the others stay 1.
    const Case cases[] = {
        {0, 10000, {1, 1, 1}},       {0, 5000, {0.5f, 0.5f, 0.5f}}, {1, 5000, {0.5f, 1, 1}},
        {2, 20000, {1, 2, 1}},       {3, 2500, {1, 1, 0.25f}},
        {0, 0, {M::kMinScale, M::kMinScale, M::kMinScale}},
        {3, 0, {1, 1, M::kMinScale}},
    };
    for (const Case &c : cases) {
        // One command serves all rows, and the first two rows toggle an entry that is already
        // checked, which must leave it chosen.
        cmd.scaleMenu()->actions().at(c.entry)->toggle();
        // Modes count from 1, menu entries from 0.
        EXPECT_EQ(cmd.scaleMode(), c.entry + 1);
        const CVec3f f = cmd.scaleFactors(c.distance);
        EXPECT_NEAR(f.x, c.expected.x, 1e-6f) << c.entry << " " << c.distance;
        EXPECT_NEAR(f.y, c.expected.y, 1e-6f) << c.entry << " " << c.distance;
        EXPECT_NEAR(f.z, c.expected.z, 1e-6f) << c.entry << " " << c.distance;
        // A zero determinant would flatten the model beyond recovery. Even kMinScale on three axes
        // must multiply to something a float can tell from zero.
        EXPECT_NE(M::scalingAbout({1, 2, 3}, f).Determinant(), 0.0f);
    }
}

TEST(ModelScaleCmd, ChoosingAnEntryLeavesOnlyItChecked)
{
    ModelScaleCmd cmd;
    const QList<QAction *> entries = cmd.scaleMenu()->actions();
    // Asserted, because the indexing below relies on four entries.
    ASSERT_EQ(entries.size(), 4);
    const QStringList texts{QStringLiteral("缩放XYZ"), QStringLiteral("缩放X"), QStringLiteral("缩放Y"),
                            QStringLiteral("缩放Z")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i]->text(), texts[i]);
        EXPECT_TRUE(entries[i]->isCheckable());
        EXPECT_EQ(entries[i]->isChecked(), i == 0);
    }
    EXPECT_EQ(cmd.scaleMode(), 1);
    // The entry chosen last is neither first nor last in the menu, so a result decided by position
    // instead of by time would show.
    entries[1]->toggle();
    entries[3]->toggle();
    entries[2]->toggle(); // "缩放Y" last, whatever was checked before
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(entries[i]->isChecked(), i == 2) << i;
    EXPECT_EQ(cmd.scaleMode(), 3);
    entries[2]->toggle(); // choosing the checked entry again keeps it
    EXPECT_TRUE(entries[2]->isChecked());
    EXPECT_EQ(cmd.scaleMode(), 3);
}

TEST(ModelCommands, RegisteredByNameAndHoldingTheMenuLock)
{
    struct Case
    {
        const wchar_t *name;
        bool locks;
    };
    for (const Case &c : {Case{L"AddModel", true}, Case{L"MoveModel", false}, Case{L"RotateModel", true},
                          Case{L"ScaleModel", true}}) {
        const auto *record = vgx::CCommand::GetFactory().Find(c.name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, 3);
        // The count is static and may carry over from earlier tests, so it starts from a known 0.
        ViewerMenuLock::m_lock = 0;
        vgx::CCommand *command = vgx::CCommand::GetFactory().Create<vgx::CCommand>(c.name);
        ASSERT_NE(command, nullptr);
        // Creating the command is enough to take the lock; it need not be started. MoveModel
        // leaves the count at 0.
        EXPECT_EQ(ViewerMenuLock::m_lock, c.locks ? 1 : 0);
        delete command;
        EXPECT_EQ(ViewerMenuLock::m_lock, 0) << "the lock is given back";
    }
    vgx::CCommand *add = vgx::CCommand::GetFactory().Create<vgx::CCommand>(L"AddModel");
    EXPECT_NE(dynamic_cast<ModelAddCmd *>(add), nullptr);
    delete add;
    EXPECT_EQ(vgx::CCommand::GetFactory().Find(L"addmodel"), nullptr) << "names are case-sensitive";
}

} // namespace
