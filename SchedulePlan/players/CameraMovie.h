#pragma once
#include "MovieBase.h"

#include <array>
#include <map>

// A camera flight through dated view frames.
class CameraMovie : public MovieBase
{
public:
    // Position, view direction, up direction.
    using ViewFrame = std::array<float, 9>;

    CameraMovie(SimViewport *viewer, const QVTRecord &record);
    void evaluate(qint64 t) override;

    const std::map<qint64, ViewFrame> &frames() const { return m_frames; }
    // A frame text "px,py,pz_ux,uy,uz_dx,dy,dz" read as far as it goes
    // over the defaults.
    static ViewFrame parseFrame(const QString &text);

private:
    std::map<qint64, ViewFrame> m_frames;
};
