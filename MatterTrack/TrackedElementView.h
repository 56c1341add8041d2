#pragma once
// The view operations the tracked-element display needs of a model viewer:
// visible elements, transparency and temporary colours of element nodes.
#include <QSet>
#include <QtGlobal>

#include <cstddef>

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
    // The same colour on several elements of one floor, in this order.
    virtual void setTempColours(quint64 floorId, const quint64 *edoIds, size_t count, quint32 rgb)
    {
        for (size_t i = 0; i < count; ++i)
            setTempColour(floorId, edoIds[i], rgb);
    }
    virtual void clearAllTempStateSet() = 0;
};
