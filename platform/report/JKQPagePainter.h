#pragma once
// Draws laid-out pages, the one routine for the screen, printers and PDF.
#include "JKQMetaData.h"
#include "JKQPage.h"

#include <QPointF>

class QPainter;

namespace jkq {

// Draws the page with its top left at origin (device pixels), at zoom
// (1 = natural size on the device, whose resolution the painter's device gives).
void paintPage(QPainter *painter, const JKQPage &page, const JKQMetaData &meta, double zoom = 1.0,
               const QPointF &origin = QPointF());

// The CJK font the engine draws with when a format names none.
QString defaultFontFamily();

} // namespace jkq
