/*
 * Flies the viewport's camera through dated view frames. The constructor turns the date keys of
 * the record's key frame object into local midnights and their texts into nine floats each;
 * evaluate finds the two frames around the simulated time and lays their interpolated view on the
 * camera. The frames alone decide when the camera moves: the date range and state of the base play
 * no part.
 */
#include "CameraMovie.h"

#include <GeometryHelpers.h>
#include <SimViewport.h>
#include <vgx/CCamera.h>
#include <vgx/CViewer.h>

#include <QDate>
#include <QJsonObject>

#include <charconv>
#include <cctype>
#include <string>

CameraMovie::CameraMovie(SimViewport *viewer, const QVTRecord &record) : MovieBase(viewer, record)
{
    QJsonObject key;
    if (!keyFrame(key))
        return;
    for (auto it = key.constBegin(); it != key.constEnd(); ++it) {
        const QDate date = QDate::fromString(it.key(), Qt::ISODate);
        // The map keeps the frames sorted by time, which evaluate relies on when it pairs
        // neighbours.
        m_frames[dayStartMs(date)] = parseFrame(it.value().toString());
    }
}

CameraMovie::ViewFrame CameraMovie::parseFrame(const QString &text)
{
    // Defaults: at the origin, looking along +Y with +Z up. A text that ends early keeps them for
    // the numbers it lacks, so "1,2,3" sets just the position.
    ViewFrame frame{0, 0, 0, 0, 1, 0, 0, 0, 1};
    // The text's order is position, up, direction; the frame's is
    // position, direction, up. Read like "%f,%f,%f_%f,%f,%f_%f,%f,%f"
    // in the C locale: a number or separator that does not fit ends it.
    static const int order[9] = {0, 1, 2, 6, 7, 8, 3, 4, 5};
    static const char separators[9] = {',', ',', '_', ',', ',', '_', ',', ',', 0};
    const std::string bytes = text.toStdString();
    const char *p = bytes.c_str(), *end = p + bytes.size();
    for (int i = 0; i < 9; ++i) {
        while (p < end && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        float value = 0;
        const auto result = std::from_chars(p, end, value);
        if (result.ec != std::errc())
            break;
        // The fourth number read (i = 3) lands in slot 6, the x of the up direction.
        frame[size_t(order[i])] = value;
        p = result.ptr;
        if (separators[i] == 0 || p >= end || *p != separators[i])
            break;
        ++p;
    }
    return frame;
}

void CameraMovie::evaluate(qint64 t)
{
    if (m_frames.size() < 2 || t > std::prev(m_frames.end())->first || !m_viewer)
        return;
    // Intervals are half open: a time on a shared frame belongs to the interval that starts there.
    for (auto it = m_frames.begin(); std::next(it) != m_frames.end(); ++it) {
        const auto next = std::next(it);
        if (!(it->first <= t && t < next->first))
            continue;
        ViewFrame out;
        GlobalUtils::interpolateViewFrame(it->second.data(), next->second.data(),
                                          float(double(t - it->first) / double(next->first - it->first)),
                                          out.data());
        vgx::CCamera *camera = m_viewer->viewer()->GetCamera();
        if (!camera)
            return;
        camera->SetPosition(vgx::CVec3f(out[0], out[1], out[2]));
        camera->SetUpDirection(vgx::CVec3f(out[6], out[7], out[8]), true);
        camera->SetDirection(vgx::CVec3f(out[3], out[4], out[5]));
        return;
    }
}
