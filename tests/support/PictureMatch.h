#pragma once
// Pictures compared with a tolerance that the rounding of Qt's pixel code
// cannot cross. The premultiplied round trip of an icon's pixmap and the
// blending of semi-transparent or smoothed pixels come out a unit or two
// apart depending on which processor features Qt's drawing code uses, so a
// test states how far a channel may move and how many pixels may move
// further; a wrong, missing or differently coloured picture still fails.
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

class QIcon;

namespace testsupport {

// Largest difference of two pixels in one channel, alpha included (0-255).
int channelDistance(QRgb a, QRgb b);

// `got` and `expected` have the same size and, pixel by pixel, no channel of
// their premultiplied ARGB values differs by more than `channelTolerance`
// (0-255), except in at most `pixelsBeyond` pixels. Premultiplied values are
// compared because a channel of a nearly transparent pixel carries almost
// nothing and its straight value rounds widely.
::testing::AssertionResult picturesMatch(const QImage &got, const QImage &expected, int channelTolerance,
                                         int pixelsBeyond);

// The picture an icon draws at `size` matches the stored picture at `path`.
::testing::AssertionResult iconShows(const QIcon &icon, const QSize &size, const QString &path, int channelTolerance,
                                     int pixelsBeyond);

// Every channel, alpha included, of `got` within `channelTolerance` of `expected`.
::testing::AssertionResult colourNear(const QColor &got, const QColor &expected, int channelTolerance);

} // namespace testsupport
