/*
 * Holds the out-of-line virtual destructors of the three recording interfaces.
 */
#include "SimRecordingWindow.h"

SimRecordingWindow::~SimRecordingWindow() = default;
SimRecordingFrames::~SimRecordingFrames() = default;
SimRecordingProgress::~SimRecordingProgress() = default;
