/*
 * Lays out one line of text as triangles in space. TessellateText turns the characters into glyphs
 * and advances, fetches each glyph's flat mesh, then scales and places the copies along the text
 * direction, shifted by the anchor. Fonts, character lookups and glyph meshes stay in a
 * process-wide cache keyed by the font file string, so repeated text skips the outline work.
 * Results are appended to the caller's vectors.
 */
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
#include <map>

namespace vgx {

namespace {

constexpr double kFontPixels = 64.0;

// Tries the file as given, then below the application directory, then the listed families, then
// the system's general font. Without a QGuiApplication it returns an invalid font, since Qt's font
// classes need one.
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
        // Qt substitutes another font when a family is absent, so the resolved name must contain
        // the first word asked for, such as "Noto".
        if (f.isValid() && QFontInfo(qf).family().contains(QString(family).section(' ', 0, 0), Qt::CaseInsensitive))
            return f;
    }
    QFont qf = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    qf.setPixelSize(int(kFontPixels));
    return QRawFont::fromFont(qf);
}


// Triangulations of glyph outlines in font pixels (y up, baseline at 0,
// pen at 0), one per font file and glyph, shared by every text.
struct GlyphMesh {
    std::vector<CVec3d> points;
    std::vector<uint32_t> triangles;
};

struct FontEntry {
    QRawFont font;
    std::map<quint32, GlyphMesh> glyphs;
    // Glyph and advance of characters of the basic plane, looked up once.
    std::map<char16_t, std::pair<quint32, double>> chars;
};

std::map<std::wstring, FontEntry> &fontCache()
{
    static std::map<std::wstring, FontEntry> fonts;
    return fonts;
}

FontEntry &fontEntry(const std::wstring &file)
{
    auto &fonts = fontCache();
    auto it = fonts.find(file);
    // The result is stored even when the font is invalid, so a file is looked up once per process.
    if (it == fonts.end()) it = fonts.emplace(file, FontEntry{loadFont(file), {}, {}}).first;
    return it->second;
}

// The returned reference stays good while more glyphs are added, because map nodes do not move;
// TessellateText keeps pointers to several meshes at once.
const GlyphMesh &glyphMesh(FontEntry &entry, quint32 glyph)
{
    auto it = entry.glyphs.find(glyph);
    if (it != entry.glyphs.end()) return it->second;
    GlyphMesh mesh;
    std::vector<std::vector<CVec3d>> contours;
    const QPainterPath path = entry.font.pathForGlyph(glyph);
    for (const QPolygonF &poly : path.toSubpathPolygons()) {
        std::vector<CVec3d> c;
        for (int k = 0; k < poly.size(); ++k) {
            // Closed subpaths repeat their first point at the end; GLU closes contours by itself,
            // so the repeat is dropped.
            if (k + 1 == poly.size() && poly[k] == poly[0]) break;
            // Qt's y axis points down, the mesh's points up.
            c.push_back({poly[k].x(), -poly[k].y(), 0});
        }
        if (c.size() >= 3) contours.push_back(std::move(c));
    }
    // The non-zero rule keeps overlapping strokes filled, where the odd rule would cut holes.
    // Blank or failed glyphs are cached as empty meshes and not tried again.
    if (!contours.empty() && !CPolygonTessellator::Tessellate(contours, {0, 0, 1}, mesh.points, mesh.triangles, true)) {
        mesh.points.clear();
        mesh.triangles.clear();
    }
    return entry.glyphs.emplace(glyph, std::move(mesh)).first->second;
}

} // namespace

// Counts blank glyphs too, as they have cache entries.
size_t XText::CachedGlyphCount()
{
    size_t n = 0;
    for (const auto &[file, entry] : fontCache()) n += entry.glyphs.size();
    return n;
}

bool XText::TessellateText(std::vector<CVec3f> &vertices, std::vector<uint32_t> &indices, int &primitiveType) const
{
    primitiveType = 5;
    if (m_content.empty() || !(m_charSize > 0)) return false;
    // Checked before the cache is touched; otherwise the invalid font from loadFont would be
    // stored and stay after an application exists.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return false;
    FontEntry &entry = fontEntry(m_fontFile);
    const QRawFont &font = entry.font;
    if (!font.isValid()) return false;
    const QString text = QString::fromStdWString(m_content);
    std::vector<std::pair<quint32, double>> run; // glyph, advance
    run.reserve(size_t(text.size()));
    bool basic = true;
    // A surrogate is half a character and has no glyph of its own, so one of them sends the whole
    // string through Qt instead of the per-character cache.
    for (QChar c : text) basic = basic && !c.isSurrogate();
    if (basic) {
        for (QChar c : text) {
            auto it = entry.chars.find(c.unicode());
            if (it == entry.chars.end()) {
                const QVector<quint32> g = font.glyphIndexesForString(QString(c));
                const quint32 glyph = g.value(0);
                const QVector<QPointF> adv = font.advancesForGlyphIndexes(QVector<quint32>{glyph});
                it = entry.chars.emplace(c.unicode(), std::make_pair(glyph, adv.value(0).x())).first;
            }
            run.push_back(it->second);
        }
    } else {
        const QVector<quint32> glyphs = font.glyphIndexesForString(text);
        const QVector<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
        for (int i = 0; i < glyphs.size(); ++i) run.emplace_back(glyphs[i], advances.value(i).x());
    }

    // Glyph meshes with their pen positions.
    std::vector<std::pair<const GlyphMesh *, double>> placed;
    double x = 0;
    for (const auto &[glyph, advance] : run) {
        const GlyphMesh &mesh = glyphMesh(entry, glyph);
        // Blanks such as spaces place no mesh but still move the pen.
        if (!mesh.triangles.empty()) placed.emplace_back(&mesh, x);
        x += advance;
    }
    if (placed.empty()) return false;

    const double width = x, ascent = font.ascent(), descent = font.descent();
    const int a = (m_anchor >= 0 && m_anchor <= 8) ? m_anchor : 0;
    // The remainder picks left, middle or right, the quotient baseline, middle or top. Anchor 5
    // gives 5 % 3 = 2 and 5 / 3 = 1: right edge, middle height. With ascent 60 and descent 16 that
    // height is 22 above the baseline.
    const double ax = (a % 3 == 0) ? 0.0 : (a % 3 == 1 ? width / 2 : width);
    const double ay = (a / 3 == 0) ? 0.0 : (a / 3 == 1 ? (ascent - descent) / 2 : ascent);
    // Outlines are in font pixels, so a character size of 32 scales them by 0.5.
    const double s = m_charSize / kFontPixels;

    CVec3d n = CVec3d(m_normal).Normalized();
    if (n.SquaredLength() == 0) n = {0, 0, 1};
    CVec3d ux = CVec3d(m_direction);
    // Just the part of the direction within the text plane counts, which keeps the axes
    // perpendicular and the glyphs unsheared.
    ux = (ux - n * ux.Dot(n)).Normalized();
    if (ux.SquaredLength() == 0) ux = std::fabs(n.x) < 0.9 ? n.Cross({0, 1, 0}).Normalized().Cross(n) : CVec3d(0, 1, 0).Cross(n).Normalized();
    const CVec3d uy = n.Cross(ux);
    const CVec3d origin(m_position);

    const size_t before = indices.size();
    size_t nv = 0, ni = 0;
    for (const auto &pm : placed) {
        nv += pm.first->points.size();
        ni += pm.first->triangles.size();
    }
    vertices.reserve(vertices.size() + nv);
    indices.reserve(indices.size() + ni);
    const CVec3d ex = ux * s, ey = uy * s;
    for (const auto &[mesh, pen] : placed) {
        // Mesh indices start at 0 for each glyph, so they are moved past the vertices already
        // present, the caller's included.
        const uint32_t base = uint32_t(vertices.size());
        const CVec3d o = origin + ex * (pen - ax) - ey * ay;
        for (const CVec3d &p : mesh->points) {
            const CVec3d q = o + ex * p.x + ey * p.y;
            vertices.emplace_back(float(q.x), float(q.y), float(q.z));
        }
        for (uint32_t t : mesh->triangles) indices.push_back(base + t);
    }
    return indices.size() > before;
}

} // namespace vgx
