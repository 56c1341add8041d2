/*
 * Runs deriveScheduleSets on a table of task lists against a fixed model of elements 1 to 4 and
 * compares both resulting sets.
 */
#include "ScheduleDisplaySets.h"

#include <gtest/gtest.h>

namespace {

struct SetsCase
{
    const char *name;
    // Each task is a started flag followed by its element ids, as in {true, {1, 2}}.
    QList<ScheduleTaskElements> tasks;
    QSet<quint64> unlinked;
    QSet<quint64> notStarted;
};

TEST(ScheduleDisplaySets, DerivedFromTheTasksElements)
{
    const QSet<quint64> all{1, 2, 3, 4};
    const QList<SetsCase> cases{
        {"no tasks: all unlinked", {}, {1, 2, 3, 4}, {}},
        {"a started task links only", {{true, {1, 2}}}, {3, 4}, {}},
        {"a task not started", {{false, {2}}}, {1, 3, 4}, {2}},
        {"started and not started gives not started", {{true, {3}}, {false, {3}}}, {1, 2, 4}, {3}},
        {"the other order too", {{false, {3}}, {true, {3}}}, {1, 2, 4}, {3}},
        {"a task without elements changes nothing", {{false, {}}}, {1, 2, 3, 4}, {}},
        {"an element the model lacks is still not started", {{false, {99}}}, {1, 2, 3, 4}, {99}},
    };
    for (const SetsCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ScheduleDisplaySets sets = deriveScheduleSets(all, c.tasks);
        EXPECT_EQ(sets.unlinked, c.unlinked);
        EXPECT_EQ(sets.notStarted, c.notStarted);
        // Any task takes its elements out of unlinked, so no element may be in both sets, not even
        // 99, which the model lacks.
        EXPECT_TRUE((sets.unlinked & sets.notStarted).isEmpty());
    }
}

} // namespace
