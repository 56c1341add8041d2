#pragma once
// The view operations the tracked-element display needs of a model viewer:
// visible elements, transparency and temporary colours of element nodes.
#include <QSet>
#include <QtGlobal>

class TrackedElementView
{
public:
    virtual ~TrackedElementView() = default;

    virtual QSet<quint64> visibleEdos() const = 0;
    virtual void clearAllTransparency() = 0;
    // Draws the elements see-through (the viewer's alpha).
    virtual void setTransparency(const QSet<quint64> &edoIds, int alpha) = 0;
    // Lays an opaque 0xRRGGBB colour on the element's node; false without a node.
    virtual bool setTempColour(quint64 floorId, quint64 edoId, quint32 rgb) = 0;
    virtual void clearAllTempStateSet() = 0;
};
