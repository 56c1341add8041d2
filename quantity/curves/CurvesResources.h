#pragma once
// The grid layouts of the curve dialogs, compiled in.
void initCurvesResources();
