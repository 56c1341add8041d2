#pragma once

// Waits the given milliseconds on a monotonic clock while processing the
// pending events in slices of at most 100 ms. Zero or less returns at once.
void upgradeWait(int msecs);
