#pragma once
#include "MovieBase.h"

#include <vgx/CMatrix4.h>
#include <vgx/CVec3.h>

#include <QHash>
#include <QSet>
#include <QVector>

// Elements moved along a polyline over the movie's range, turned about
// the vertical through their centre to face the way they travel.
class PathMovie : public MovieBase
{
public:
    PathMovie(SimViewport *viewer, const QVTRecord &record);
    // Puts every element back where it was before the movie.
    ~PathMovie() override;
    void evaluate(qint64 t) override;

    const QVector<vgx::CVec3f> &points() const { return m_points; }
    double speed() const { return m_speed; }
    const vgx::CVec3f &centre() const { return m_centre; }
    double initialAngle() const { return m_initialAngle; }

private:
    void place(double travelled);

    QList<vgx::CRefPtr<EdoNode>> m_nodes;
    QHash<quint64, vgx::CMatrix4f> m_savedTransforms;
    QSet<quint64> m_hadNoTransform;
    QVector<vgx::CVec3f> m_points;
    QVector<float> m_lengths;
    double m_length = 0;
    double m_speed = 0;
    vgx::CVec3f m_centre;
    vgx::CVec3f m_heading{1, 0, 0};
    vgx::CMatrix4f m_rotation;
    double m_initialAngle = 0;
};
