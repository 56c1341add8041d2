#pragma once
// On X11, Qt exposes a window when the server tells it the window is mapped,
// and the server's own Expose for the same map follows as a second expose of
// the same area. Each expose of a window with GL viewports recomposes the
// whole window, so the repeat costs a full frame and shows nothing new.
class QWidget;

// Drops, for the top-level window, the server's Expose made by the same map
// request as Qt's expose, when it falls inside the area Qt already exposed.
// Any later Expose passes. Does nothing off X11 or before the window has its
// native window (call it from showEvent); it lasts as long as the window.
void dropRepeatedMapExpose(QWidget *window);
