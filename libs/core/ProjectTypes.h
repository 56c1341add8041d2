#pragma once
// Types shared by the current project and the platform events.
#include <IZYVPlatformEvent.h>

// Step description and fraction done (0 to 1); may be null.
using ProgressCallback = void (*)(const wchar_t *step, double fraction);

// Per changed table name, the changed record ids with the value the
// platform sends with each.
using TableDeltaInfo = PlatformTableDelta;
