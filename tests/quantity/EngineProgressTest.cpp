/*
 * Checks the calls EngineProgress makes on a progress window by recording each as a line of text
 * and comparing the whole list, so order, values and extra calls all matter. The window is
 * registered through a static setter shared by every EngineProgress; the fixture sets it before a
 * test and clears it afterwards. Tests empty the list between steps to see each step alone.
 */
#include <EngineProgress.h>
#include <IProgressCtrl.h>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A progress window that writes down what it is told.
struct RecordingWindow : IProgressCtrl
{
    QStringList calls;
    void SetVisible(bool visible) override { calls << QStringLiteral("visible %1").arg(int(visible)); }
    void SetMaximum(int maximum) override { calls << QStringLiteral("maximum %1").arg(maximum); }
    void UpdateValue(int value) override { calls << QStringLiteral("value %1").arg(value); }
    void SetDescription(const wchar_t *text) override
    {
        calls << QStringLiteral("description ") + QString::fromWCharArray(text);
    }
};

class EngineProgressTest : public ::testing::Test
{
protected:
    void SetUp() override { EngineProgress::setWindow(&window); }
    // The window dies with the fixture, so the shared pointer must not outlast it.
    void TearDown() override { EngineProgress::setWindow(nullptr); }
    RecordingWindow window;
};

TEST_F(EngineProgressTest, DrivesTheWindowThroughItsInterface)
{
    {
        // The inner block makes the destructor run before the last expectation, which shows that
        // no explicit close is needed.
        EngineProgress progress;
        progress.start(QStringLiteral("资源预计算1/3"), 4);
        EXPECT_EQ(window.calls, (QStringList{"description 资源预计算1/3", "maximum 4", "value 0", "visible 1"}));
        window.calls.clear();
        progress.setValue(9); // capped, and the last value is always shown
        EXPECT_EQ(window.calls, QStringList{"value 4"});
        window.calls.clear();
    } // closed when it goes
    EXPECT_EQ(window.calls, QStringList{"visible 0"});
}

TEST_F(EngineProgressTest, AnInactiveProgressOrNoWindowTellsNothing)
{
    {
        EngineProgress progress(false);
        progress.start(QStringLiteral("统计"), 2);
        progress.step();
        progress.close();
    }
    EXPECT_TRUE(window.calls.isEmpty());
    // From here the progress is active but has no window, the other way to stay silent.
    EngineProgress::setWindow(nullptr);
    EngineProgress progress;
    progress.start(QStringLiteral("统计"), 2);
    progress.close();
    EXPECT_TRUE(window.calls.isEmpty());
}

} // namespace
