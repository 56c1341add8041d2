/*
 * Moves the record's elements along a path of points at constant speed over the movie's range,
 * turning them to face the way they travel. The constructor saves the nodes' transforms and works
 * out segment lengths, speed, common centre and starting angle. evaluate turns the time into a
 * distance and place turns that into a rotation and a shift on top of the saved transforms, which
 * the destructor puts back.
 */
#include "PathMovie.h"

#include <GeometryHelpers.h>
#include <SimViewport.h>
#include <TransformMath.h>
#include <vgx/CBox3.h>

#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kUnitTolerance = 1.1920929e-7f;

bool readTriple(const QString &text, vgx::CVec3f &out)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    // Exactly three parts are needed, so a doubled space rejects the text. A part that is no
    // number reads as 0.
    if (parts.size() != 3)
        return false;
    out = vgx::CVec3f(parts.at(0).toFloat(), parts.at(1).toFloat(), parts.at(2).toFloat());
    return true;
}

} // namespace

PathMovie::PathMovie(SimViewport *viewer, const QVTRecord &record) : MovieBase(viewer, record)
{
    loadDates();
    m_nodes = loadNodes();
    for (const auto &node : qAsConst(m_nodes)) {
        const vgx::CMatrix4f *own = node->GetTransform();
        // Remembered apart so that the destructor clears the transform of such a node instead of
        // setting one it never had.
        if (!own)
            m_hadNoTransform.insert(node->edoId());
        m_savedTransforms.insert(node->edoId(), own ? *own : vgx::CMatrix4f());
    }

    vgx::CVec3f dir(0, 0, 0);
    QJsonObject key;
    if (keyFrame(key)) {
        const QString pts = key.value(QStringLiteral("pts")).toString();
        if (!pts.isEmpty()) {
            for (const QString &part : pts.split(QLatin1Char(','))) {
                vgx::CVec3f p;
                // A point that does not parse is skipped and the path joins its neighbours
                // directly.
                if (readTriple(part, p))
                    m_points.append(p);
            }
        }
        readTriple(key.value(QStringLiteral("dir")).toString(), dir);
    }

    for (int i = 1; i < m_points.size(); ++i) {
        const float l = (m_points.at(i) - m_points.at(i - 1)).Length();
        m_lengths.append(l);
        m_length += l;
    }
    const qint64 range = m_endMs - m_startMs;
    // Path units per millisecond: 864 units over a day of 86,400,000 ms give 0.00001, so noon
    // stands at 432.
    m_speed = range > 0 ? m_length / double(range) : 0;

    vgx::CBox3f box;
    for (const auto &node : qAsConst(m_nodes))
        box.AddBox(node->GetBoundingBox());
    // The centre of all elements together is both the pivot of the turn and the point that follows
    // the path, so the group keeps its layout.
    if (box.IsValid())
        m_centre = box.Center();

    // A direction without a horizontal part faces +X.
    const double horizontal = std::hypot(double(dir.x), double(dir.y));
    if (horizontal > kUnitTolerance) {
        const double a = std::acos(std::clamp(double(dir.x) / double(dir.Length()), -1.0, 1.0));
        // The angle from +X to the starting direction, negated: place adds it to the heading, so
        // elements facing +Y (-90 degrees) do not turn on a segment along +Y (90 - 90 = 0).
        m_initialAngle = dir.y < 0 ? a : -a;
    }
}

PathMovie::~PathMovie()
{
    for (const auto &node : qAsConst(m_nodes)) {
        const quint64 id = node->edoId();
        if (m_hadNoTransform.contains(id))
            node->ClearTransform();
        else
            node->SetTransform(m_savedTransforms.value(id));
    }
    if (m_viewer)
        m_viewer->setDirty();
}

void PathMovie::evaluate(qint64 t)
{
    if (t < m_startMs)
        return;
    if (t > m_endMs) {
        // The state just records that the final placing is done. The first tick past the end is
        // moved back to the end, so a coarse step still finishes the path.
        if (m_state != 0)
            return;
        m_state = 1;
        t = m_endMs;
    }
    if (m_points.size() < 2)
        return;
    // An empty range puts the elements at the end of the path.
    const qint64 range = m_endMs - m_startMs;
    place(range > 0 ? double(t - m_startMs) * m_speed : m_length);
}

void PathMovie::place(double travelled)
{
    float sum = 0;
    int segment = -1;
    for (int i = 0; i < m_lengths.size(); ++i) {
        sum += m_lengths.at(i);
        // The slack absorbs float rounding: without it a distance at the very end could exceed the
        // summed lengths and match no segment.
        if (sum >= float(travelled) - 0.1f) {
            segment = i;
            break;
        }
    }
    if (segment >= 0) {
        const float length = m_lengths.at(segment);
        vgx::CVec3f d = m_points.at(segment + 1) - m_points.at(segment);
        GlobalUtils::normalizeVector3f(d, kUnitTolerance);
        // With lengths 10 and 20, distance 15 stops in the second segment at sum 30, and 20 + 15 -
        // 30 puts the centre 5 units into it.
        const vgx::CVec3f position = m_points.at(segment) + d * (length + float(travelled) - sum);

        const vgx::CVec3f flat(d.x, d.y, 0);
        const double horizontal = std::hypot(double(d.x), double(d.y));
        // A vertical segment keeps the heading it had.
        if (horizontal > kUnitTolerance && !(flat == m_heading)) {
            const double a = std::acos(std::clamp(double(d.x) / horizontal, -1.0, 1.0));
            const double angle = (d.y < 0 ? -a : a) + m_initialAngle;
            AniMath::makeRotationAboutAxis(m_rotation, m_centre, vgx::CVec3f(0, 0, 1), float(angle));
            m_heading = flat;
        }
        const vgx::CMatrix4f shift = vgx::CMatrix4f::Translation(position - m_centre);
        for (const auto &node : qAsConst(m_nodes)) {
            // Starting from the saved transform each time keeps ticks from adding up, so the time
            // may also run backwards.
            vgx::CMatrix4f m = m_savedTransforms.value(node->edoId());
            AniMath::multiplyMatrix4(m, m_rotation);
            node->SetTransform(m);
            AniMath::multiplyMatrix4(m, shift);
            node->SetTransform(m);
        }
    }
    if (m_viewer)
        m_viewer->setDirty();
}
