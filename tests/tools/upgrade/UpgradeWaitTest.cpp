#include "UpgradeWait.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(UpgradeWait, WaitsAtLeastTheGivenTimeAndProcessesEvents)
{
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });

    QElapsedTimer clock;
    clock.start();
    upgradeWait(250);
    const qint64 elapsed = clock.elapsed();

    EXPECT_GE(elapsed, 250);
    EXPECT_LT(elapsed, 5000);
    EXPECT_TRUE(fired);
}

TEST(UpgradeWait, NothingToWaitForReturnsAtOnce)
{
    for (int ms : {0, -1, -1000}) {
        QElapsedTimer clock;
        clock.start();
        upgradeWait(ms);
        // Well under the shortest wait that a wrong sign would give (1 s),
        // and far above what a busy machine adds to a call that returns.
        EXPECT_LT(clock.elapsed(), 500) << ms;
    }
}

} // namespace
