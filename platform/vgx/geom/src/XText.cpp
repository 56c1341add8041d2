#include "vgx/XText.h"

#include "vgx/CPolygonTessellator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>

namespace vgx {

namespace {

constexpr double kFontPixels = 64.0;

QRawFont loadFont(const std::wstring &file)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return {};
    QString path = QString::fromStdWString(file);
    path.replace('\\', '/');
    if (!path.isEmpty()) {
        QStringList candidates{path};
        if (QFileInfo(path).isRelative() || path.startsWith('/'))
            candidates << QCoreApplication::applicationDirPath() + '/' + path;
        for (const QString &c : candidates) {
            if (QFileInfo(c).isFile()) {
                QRawFont f(c, kFontPixels);
                if (f.isValid()) return f;
            }
        }
    }
    // A CJK-capable system font, else the default one.
    for (const char *family : {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "DejaVu Sans"}) {
        QFont qf(family);
        qf.setPixelSize(int(kFontPixels));
        QRawFont f = QRawFont::fromFont(qf);
        if (f.isValid() && QFontInfo(qf).family().contains(QString(family).section(' ', 0, 0), Qt::CaseInsensitive))
            return f;
    }
    QFont qf = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    qf.setPixelSize(int(kFontPixels));
    return QRawFont::fromFont(qf);
}

} // namespace

bool XText::TessellateText(std::vector<CVec3f> &vertices, std::vector<uint32_t> &indices, int &primitiveType) const
{
    primitiveType = 5;
    if (m_content.empty() || !(m_charSize > 0)) return false;
    const QRawFont font = loadFont(m_fontFile);
    if (!font.isValid()) return false;
    const QString text = QString::fromStdWString(m_content);
    const QVector<quint32> glyphs = font.glyphIndexesForString(text);
    const QVector<QPointF> advances = font.advancesForGlyphIndexes(glyphs);

    // Outlines in font pixels, y up, baseline at 0.
    std::vector<std::vector<std::vector<CVec3d>>> shapes;
    double x = 0;
    for (int i = 0; i < glyphs.size(); ++i) {
        QPainterPath path = font.pathForGlyph(glyphs[i]);
        std::vector<std::vector<CVec3d>> contours;
        for (const QPolygonF &poly : path.toSubpathPolygons()) {
            std::vector<CVec3d> c;
            for (int k = 0; k < poly.size(); ++k) {
                if (k + 1 == poly.size() && poly[k] == poly[0]) break;
                c.push_back({x + poly[k].x(), -poly[k].y(), 0});
            }
            if (c.size() >= 3) contours.push_back(std::move(c));
        }
        if (!contours.empty()) shapes.push_back(std::move(contours));
        x += advances.value(i).x();
    }
    if (shapes.empty()) return false;

    const double width = x, ascent = font.ascent(), descent = font.descent();
    const int a = (m_anchor >= 0 && m_anchor <= 8) ? m_anchor : 0;
    const double ax = (a % 3 == 0) ? 0.0 : (a % 3 == 1 ? width / 2 : width);
    const double ay = (a / 3 == 0) ? 0.0 : (a / 3 == 1 ? (ascent - descent) / 2 : ascent);
    const double s = m_charSize / kFontPixels;

    CVec3d n = CVec3d(m_normal).Normalized();
    if (n.SquaredLength() == 0) n = {0, 0, 1};
    CVec3d ux = CVec3d(m_direction);
    ux = (ux - n * ux.Dot(n)).Normalized();
    if (ux.SquaredLength() == 0) ux = std::fabs(n.x) < 0.9 ? n.Cross({0, 1, 0}).Normalized().Cross(n) : CVec3d(0, 1, 0).Cross(n).Normalized();
    const CVec3d uy = n.Cross(ux);
    const CVec3d origin(m_position);

    const size_t before = indices.size();
    for (const auto &contours : shapes) {
        std::vector<CVec3d> pts;
        std::vector<uint32_t> tris;
        if (!CPolygonTessellator::Tessellate(contours, {0, 0, 1}, pts, tris, true)) continue;
        const uint32_t base = uint32_t(vertices.size());
        for (const CVec3d &p : pts)
            vertices.emplace_back(origin + ux * ((p.x - ax) * s) + uy * ((p.y - ay) * s));
        for (uint32_t t : tris) indices.push_back(base + t);
    }
    return indices.size() > before;
}

} // namespace vgx
