#pragma once
// Registers the grid layouts compiled into the schedule panel library.
void initSchedulePanelResources();
