#include "XObjectID.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(XObjectID, IdsAreNonZeroAndDistinct)
{
    QSet<quint64> seen;
    bool highBitSeen = false;
    for (int i = 0; i < 20000; ++i) {
        const quint64 id = XObjectID::NewID();
        ASSERT_NE(id, 0u);
        seen.insert(id);
        highBitSeen = highBitSeen || (id >> 63);
    }
    EXPECT_EQ(seen.size(), 20000);
    // The whole 64-bit range is used, not only small numbers.
    EXPECT_TRUE(highBitSeen);
}
