#pragma once
// What the viewer page's selection command reports a clicked marker to:
// the page's overlay. A page files its target under itself; the command
// finds it from its viewer upwards.
#include <QPointer>
#include <QWidget>

class ImageMarkerNode;

class MarkerPickTarget
{
public:
    virtual ~MarkerPickTarget();
    // Null: no marker (Esc, or a click elsewhere).
    virtual void onMarkerPicked(ImageMarkerNode *marker) = 0;

    // Files the target under the page widget (null target removes it).
    static void registerFor(QWidget *page, MarkerPickTarget *target);
    // The target of the first ancestor of the widget (itself included) that has one.
    static MarkerPickTarget *findFrom(QWidget *widget);
};
