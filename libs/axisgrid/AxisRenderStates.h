#pragma once
#include "LattanExport.h"

#include <vgx/CRefPtr.h>
#include <vgx/CStateSet.h>

#include <cstdint>

// Library-wide display values (GUI thread only, no guard).
LATTAN_EXPORT void setDisplayScale(double scale);
LATTAN_EXPORT double getDisplayScale();
LATTAN_EXPORT void setAlwaysOnTopFlag(uint8_t flag);
LATTAN_EXPORT uint8_t getAlwaysOnTopFlag();

// The two shared line state sets, both made on the first call (on-top
// first): depth function 7 (always) for onTop, else 1 (less).
LATTAN_EXPORT const vgx::CRefPtr<vgx::CStateSet> &getLineStateSet(bool onTop);
