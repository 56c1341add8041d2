/*
 * Lays one solid colour on the record's elements while the simulated time is in range. Each
 * element is also marked in its claim bits, which ElementStateTrack::apply reads to leave the
 * material alone meanwhile. evaluate moves the state from 0 to 1 in the range and to 2 after it;
 * the destructor releases a colour still laid.
 */
#include "ColorMovie.h"

#include <MaterialLibrary.h>
#include <SimViewport.h>

#include <QJsonObject>

ColorMovie::ColorMovie(SimViewport *viewer, const QVTRecord &record) : MovieBase(viewer, record)
{
    loadDates();
    m_nodes = loadNodes();
    QJsonObject key;
    if (keyFrame(key)) {
        const auto colour = quint32(key.value(QStringLiteral("color")).toVariant().toULongLong());
        m_material = MaterialLibrary::instance()->GetColorMaterial(vgx::CColor::FromInteger(colour));
    }
}

ColorMovie::~ColorMovie()
{
    if (m_state == 1)
        release();
}

void ColorMovie::release()
{
    // Without a material nothing was laid and nothing was claimed.
    if (m_material) {
        // No material is taken off here: mark 2 makes the element's track lay its own look again
        // and then clear the mark.
        for (const auto &node : qAsConst(m_nodes))
            markColour(node.get(), 2);
    }
    m_state = 2;
}

void ColorMovie::evaluate(qint64 t)
{
    // A time that jumps over the whole range leaves the state at 0, so there is nothing to
    // release.
    if (t >= m_startMs && t <= m_endMs) {
        if (m_state != 0)
            return;
        if (m_material) {
            for (const auto &node : qAsConst(m_nodes)) {
                const std::optional<vgx::CPlaneCoef> clip = node->getClipPlane();
                const double length = clip ? clip->a * clip->a + clip->b * clip->b + clip->c * clip->c + clip->d * clip->d : 0;
                if (length > 4.930380657631324e-32) {
                    // Keep the growth clip the element has.
                    vgx::CRefPtr<vgx::CStateSet> copy(m_material->Clone());
                    // The plane goes on a clone because m_material is shared by the other nodes,
                    // whose clips differ.
                    copy->AddClipPlane(0, clip->a, clip->b, clip->c, clip->d);
                    node->setTempStateSet(copy.get());
                } else {
                    node->setTempStateSet(m_material.get());
                }
                markColour(node.get(), 1);
            }
        }
        m_state = 1;
        if (m_viewer)
            m_viewer->setDirty();
    } else if (t > m_endMs && m_state == 1) {
        release();
    }
}
