#pragma once
// Splitter handles track the pointer (WA_Hover) and repaint when it enters
// or leaves them. Under a style whose handles look the same hovered, each
// of these repaints only recomposes the window again, which is costly for a
// window with GL viewports.
class QWidget;

// Stops the pointer tracking of every splitter handle under root whose
// style draws it the same hovered as not; returns how many were stopped.
// Best called once root is laid out (a hidden window is laid out for the
// pictures of its handles).
int quietPlainSplitterHandles(QWidget *root);
