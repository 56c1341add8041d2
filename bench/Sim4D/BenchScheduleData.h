#pragma once
// A large construction schedule for the 4D benchmarks: 10^5 elements over
// ten floors sharing one box model, and 10^4 tasks of ten elements each,
// starting on each day of 2020 in turn (six days long).
#include <QString>

namespace benchschedule {

constexpr int kTasks = 10000;
constexpr int kPerTask = 10;
constexpr int kFloors = 10;

// Into the open project's element manager and tables.
void buildProject();

} // namespace benchschedule
