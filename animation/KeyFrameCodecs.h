#pragma once
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include <QSize>
#include <QString>

#include <array>
#include <string>

// Value forms inside key-frame data: numbers joined by "," with no spaces,
// each written in general notation with six significant digits (the form
// stored documents hold; readers of older documents expect it).
std::string formatVec3(const vgx::CVec3f &v);
std::string formatVec2(const vgx::CVec2f &v);
QString formatFloat9(const std::array<float, 9> &values);
std::string formatSize(const QSize &size);

// Exactly three (two) parts give the numbers, an unreadable part 0; any
// other count gives zeros.
vgx::CVec3f parseVec3(const std::string &text);
vgx::CVec2f parseVec2(const std::string &text);
// Exactly two integer parts, else the invalid size (-1, -1).
QSize parseSize(const std::string &text);
// The first nine parts; parts the text lacks read as 0.
std::array<float, 9> parseFloat9(const std::string &text);
std::array<float, 9> parseFloat9(const QString &text);
