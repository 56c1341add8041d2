#pragma once
#include "OverlayMovie.h"

// A text over the view; with "isDateAni" 1 the running date.
class TextMovie : public OverlayMovie
{
public:
    TextMovie(SimViewport *viewer, const QVTRecord &record);
    bool isDateAni() const { return m_isDateAni; }

protected:
    void evaluateInside(qint64 t) override;

private:
    bool m_isDateAni = false;
};
