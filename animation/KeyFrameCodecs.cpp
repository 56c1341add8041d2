#include "KeyFrameCodecs.h"

#include <QStringList>

namespace {

QString number(float v)
{
    return QString::number(double(v), 'g', 6);
}

QStringList parts(const std::string &text)
{
    return QString::fromStdString(text).split(QLatin1Char(','), Qt::KeepEmptyParts);
}

} // namespace

std::string formatVec3(const vgx::CVec3f &v)
{
    return QStringLiteral("%1,%2,%3").arg(number(v.x), number(v.y), number(v.z)).toStdString();
}

std::string formatVec2(const vgx::CVec2f &v)
{
    return QStringLiteral("%1,%2").arg(number(v.x), number(v.y)).toStdString();
}

QString formatFloat9(const std::array<float, 9> &values)
{
    QStringList out;
    for (float v : values)
        out << number(v);
    return out.join(QLatin1Char(','));
}

std::string formatSize(const QSize &size)
{
    return QStringLiteral("%1,%2").arg(size.width()).arg(size.height()).toStdString();
}

vgx::CVec3f parseVec3(const std::string &text)
{
    const QStringList p = parts(text);
    if (p.size() != 3)
        return {0, 0, 0};
    return {p[0].toFloat(), p[1].toFloat(), p[2].toFloat()};
}

vgx::CVec2f parseVec2(const std::string &text)
{
    const QStringList p = parts(text);
    if (p.size() != 2)
        return {0, 0};
    return {p[0].toFloat(), p[1].toFloat()};
}

QSize parseSize(const std::string &text)
{
    const QStringList p = parts(text);
    if (p.size() != 2)
        return QSize(-1, -1);
    return QSize(p[0].toInt(), p[1].toInt());
}

std::array<float, 9> parseFloat9(const QString &text)
{
    std::array<float, 9> out{};
    const QStringList p = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (int i = 0; i < 9 && i < p.size(); ++i)
        out[size_t(i)] = p[i].toFloat();
    return out;
}
