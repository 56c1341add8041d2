#pragma once
#include "MovieBase.h"

#include <vgx/CLayerElement.h>
#include <vgx/CRefPtr.h>

// A picture or text over the view, shown over the movie's range.
class OverlayMovie : public MovieBase
{
public:
    using MovieBase::MovieBase;
    ~OverlayMovie() override;
    void evaluate(qint64 t) override;

    vgx::CLayerElement *overlay() const { return m_overlay.get(); }

protected:
    // Adds the overlay to the active viewport, hidden.
    void addOverlay(vgx::CLayerElement *overlay);
    void replaceOverlay(vgx::CLayerElement *overlay);
    // Inside the range, after the overlay is shown.
    virtual void evaluateInside(qint64 t) { (void)t; }

    vgx::CRefPtr<vgx::CLayerElement> m_overlay;
};
