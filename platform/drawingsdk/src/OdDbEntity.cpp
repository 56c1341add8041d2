/*
 * Computes the bounds of drawing entities (line, polyline, text, multi-line text, hatch, aligned
 * dimension) and writes them as DXF groups. Writing starts in dxfOutFields of the base class,
 * which puts out the properties shared by all entities and then calls dxfOutEntity for the groups
 * of the concrete type. Bounds are gathered in a local extents object and copied to the caller's
 * argument only on success, so a failed call leaves that argument as it was. Layers, line types
 * and styles are held as object ids and turned into names only while writing, through
 * OdDxfOut::recordName.
 */
#include "OdDbDatabase.h"
#include "OdDxfOut.h"

#include <QString>

#include <cmath>

// Common

void OdDbEntity::setDatabaseDefaults(OdDbDatabase *db)
{
    // Layer and line type are both read from the database, so a null one is refused before any
    // member has changed.
    if (!db)
        throw OdError(eNullObjectId, L"no database");
    m_layer = db->getCLAYER();
    // This is the id that dxfOutFields compares with, so an entity left at its defaults writes no
    // line type group.
    m_linetype = db->getLinetypeByLayerId();
    m_color = OdCmColor();
}

// The bool is ignored here and in the next two setters; only this entity's own member changes.
void OdDbEntity::setColor(const OdCmColor &color, bool)
{
    m_color = color;
}

void OdDbEntity::setLinetype(const OdDbObjectId &id, bool)
{
    m_linetype = id;
}

void OdDbEntity::setVisibility(OdDb::Visibility v, bool)
{
    m_visibility = v;
}


// The order matters: a 100 group opens a subclass section and the groups after it belong to that
// section. The common groups therefore come before dxfOutEntity, which opens the section of the
// concrete type.
void OdDbEntity::dxfOutFields(OdDxfOut &out) const
{
    out.group(100, "AcDbEntity");
    out.group(8, out.recordName(m_layer, "0"));
    // A missing group 6 means ByLayer in DXF, so it is written only for a different line type. The
    // null test on database() also covers entities that have not been added to one.
    if (!m_linetype.isNull() && database() && m_linetype != database()->getLinetypeByLayerId())
        out.group(6, out.recordName(m_linetype, "ByLayer"));
    // A true colour is written twice: as the nearest palette index for readers that know only
    // group 62, and exactly as RGB in group 420. ByLayer is the DXF default and is expressed by
    // writing nothing.
    switch (m_color.colorMethod()) {
    case OdCmColor::kByColor:
        out.groupInt(62, m_color.colorIndex());
        out.groupInt(420, m_color.rgb());
        break;
    case OdCmColor::kByACI:
        out.groupInt(62, m_color.colorIndex());
        break;
    case OdCmColor::kByBlock:
        out.groupInt(62, 0);
        break;
    case OdCmColor::kByLayer:
        break;
    }
    if (m_visibility == OdDb::kInvisible)
        out.groupInt(60, 1);
    dxfOutEntity(out);
}

// Palette colours return their stored index, ByBlock gives 0 and ByLayer 256. An RGB colour gets
// the index of the nearest of nine palette entries, measured by squared distance. Black, for
// example, is 3 * 128 * 128 = 49152 away from the grey (128, 128, 128) but 65025 from red, so it
// yields 8.
int16_t OdCmColor::colorIndex() const
{
    if (m_method == kByACI)
        return m_index;
    if (m_method != kByColor)
        return m_method == kByBlock ? 0 : 256;
    // The row order is significant: row i holds palette colour i + 1, which is why the result is
    // best + 1.
    static const int table[9][3] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255},  {0, 0, 255},
                                    {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
    int best = 0;
    long bestD = -1;
    for (int i = 0; i < 9; ++i) {
        const long dr = m_r - table[i][0], dg = m_g - table[i][1], db = m_b - table[i][2];
        const long d = dr * dr + dg * dg + db * db;
        // A negative bestD means that nothing has been compared yet. The strict comparison keeps
        // the lower index when two entries are equally near.
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return int16_t(best + 1);
}

// Line

OdDbLinePtr OdDbLine::createObject()
{
    return std::make_shared<OdDbLine>();
}

OdResult OdDbLine::getGeomExtents(OdGeExtents3d &extents) const
{
    OdGeExtents3d e;
    e.addPoint(m_start);
    e.addPoint(m_end);
    extents = e;
    return eOk;
}

void OdDbLine::dxfOutEntity(OdDxfOut &out) const
{
    out.group(100, "AcDbLine");
    out.point(10, m_start.x, m_start.y, m_start.z);
    out.point(11, m_end.x, m_end.y, m_end.z);
}

// Polyline

OdDbPolylinePtr OdDbPolyline::createObject()
{
    return std::make_shared<OdDbPolyline>();
}

// An index at or past the end appends instead of failing, unlike setWidthsAt and vertexAt, which
// throw eInvalidIndex. The last argument is ignored.
void OdDbPolyline::addVertexAt(unsigned index, const OdGePoint2d &p, double bulge, double startWidth,
                               double endWidth, int)
{
    const Vertex v{p, bulge, startWidth, endWidth};
    if (index >= m_vertices.size())
        m_vertices.push_back(v);
    else
        m_vertices.insert(m_vertices.begin() + index, v);
}

void OdDbPolyline::setWidthsAt(unsigned index, double startWidth, double endWidth)
{
    if (index >= m_vertices.size())
        throw OdError(eInvalidIndex);
    m_vertices[index].startWidth = startWidth;
    m_vertices[index].endWidth = endWidth;
}

OdGePoint2d OdDbPolyline::vertexAt(unsigned i) const
{
    if (i >= m_vertices.size())
        throw OdError(eInvalidIndex);
    return m_vertices[i].p;
}

OdResult OdDbPolyline::getGeomExtents(OdGeExtents3d &extents) const
{
    // Without vertices there is nothing to bound, so the caller gets an error code and not an
    // empty box. The vertices are two-dimensional, hence z is 0 below.
    if (m_vertices.empty())
        return eInvalidExtents;
    OdGeExtents3d e;
    for (const Vertex &v : m_vertices)
        e.addPoint({v.p.x, v.p.y, 0.0});
    extents = e;
    return eOk;
}

void OdDbPolyline::dxfOutEntity(OdDxfOut &out) const
{
    out.group(100, "AcDbPolyline");
    // The count must equal the number of vertices written below. Each group 10 starts a new
    // vertex, and the widths and bulge that follow belong to it.
    out.groupInt(90, (long long)m_vertices.size());
    out.groupInt(70, m_closed ? 1 : 0);
    for (const Vertex &v : m_vertices) {
        out.point2(10, v.p.x, v.p.y);
        // Negative widths are stored as given and become 0 only here, in the output.
        out.groupDouble(40, v.startWidth < 0 ? 0.0 : v.startWidth);
        out.groupDouble(41, v.endWidth < 0 ? 0.0 : v.endWidth);
        out.groupDouble(42, v.bulge);
    }
}

// Text

OdDbTextPtr OdDbText::createObject()
{
    return std::make_shared<OdDbText>();
}

// The width is an estimate from charAdvance, without font metrics. With height 2 and width factor
// 1, "AB" measures 2 * 0.6 * 2 = 2.4; centred at x = 10 it reaches from 8.8 to 11.2.
OdResult OdDbText::getGeomExtents(OdGeExtents3d &extents) const
{
    double w = 0;
    for (wchar_t c : m_text.str())
        w += OdDbMText::charAdvance(char32_t(c)) * m_height * m_widthFactor;
    double x0 = m_position.x;
    if (m_horz == kTextCenter)
        x0 -= w / 2;
    else if (m_horz == kTextRight)
        x0 -= w;
    OdGeExtents3d e;
    e.addPoint({x0, m_position.y, m_position.z});
    e.addPoint({x0 + w, m_position.y + m_height, m_position.z});
    extents = e;
    return eOk;
}

void OdDbText::dxfOutEntity(OdDxfOut &out) const
{
    out.group(100, "AcDbText");
    out.point(10, m_position.x, m_position.y, m_position.z);
    out.groupDouble(40, m_height);
    out.group(1, m_text);
    // Angles are kept in radians, while DXF wants degrees.
    out.groupDouble(50, m_rotation * 180.0 / M_PI);
    out.groupDouble(41, m_widthFactor);
    out.group(7, out.recordName(m_style, "Standard"));
    out.groupInt(72, int(m_horz));
    // For text that is not left-aligned, DXF readers take the anchor from group 11. m_position is
    // that anchor here, in agreement with getGeomExtents, which shifts the box relative to it.
    out.point(11, m_position.x, m_position.y, m_position.z);
    out.point(210, m_normal.x, m_normal.y, m_normal.z);
    // DXF splits a text entity into two sections with the same marker; group 73 belongs to the
    // second.
    out.group(100, "AcDbText");
    out.groupInt(73, 0);
}

// Multi-line text

OdDbMTextPtr OdDbMText::createObject()
{
    return std::make_shared<OdDbMText>();
}

namespace {

// Covers the blocks of East Asian characters, including Hangul and full-width forms. Both the
// width in charAdvance and the wrapping in measure depend on it, so changing a range alters line
// counts as well as widths.
bool breaksAnywhere(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Paragraphs of the contents: split at line feeds and at "\P".
std::vector<std::u32string> paragraphs(const OdString &text)
{
    // wchar_t holds UTF-32 on this platform.
    static_assert(sizeof(wchar_t) == 4, "UTF-32 wide text expected");
    const std::u32string all(text.str().begin(), text.str().end());
    // Starting with one empty paragraph means the result is never empty, and a break at the very
    // end adds an empty last paragraph: "A\PB" followed by a line feed gives "A", "B" and "".
    std::vector<std::u32string> out(1);
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == U'\n' || (all[i] == U'\\' && i + 1 < all.size() && all[i + 1] == U'P')) {
            // Skips the "P" as well, so that it does not show up in the next paragraph.
            if (all[i] == U'\\')
                ++i;
            out.emplace_back();
        } else if (all[i] != U'\r') {
            out.back().push_back(all[i]);
        }
    }
    return out;
}

} // namespace

// The result is a multiple of the text height, so callers multiply by the height themselves.
double OdDbMText::charAdvance(char32_t c)
{
    return breaksAnywhere(c) ? 1.0 : 0.6;
}

// Wraps greedily, token by token, and returns the line count and the widest line without its
// trailing spaces. With height 1 and width 3, "ab cd ef" adds 1.2 + 0.6 + 1.2 = 3.0 for "ab cd",
// which still fits; "ef" no longer does, so the result is 2 lines and a widest line of 3.0.
void OdDbMText::measure(int &lines, double &widest) const
{
    lines = 0;
    widest = 0;
    const double h = m_height;
    for (const std::u32string &para : paragraphs(m_contents)) {
        // Tokens: a CJK character alone, a run of other non-space
        // characters, or one space.
        double line = 0, ink = 0; // ink: the width without trailing spaces
        bool lineHasInk = false;
        size_t i = 0;
        ++lines;
        while (i < para.size()) {
            size_t j = i + 1;
            if (para[i] != U' ' && !breaksAnywhere(para[i]))
                while (j < para.size() && para[j] != U' ' && !breaksAnywhere(para[j]))
                    ++j;
            double w = 0;
            for (size_t k = i; k < j; ++k)
                w += charAdvance(para[k]) * h;
            const bool space = para[i] == U' ';
            // A width of 0 or less turns wrapping off. Asking for ink first keeps a token wider
            // than the limit on its own line without an empty line before it, and the small
            // tolerance stops rounding errors from wrapping text that fits exactly.
            if (m_width > 0 && lineHasInk && line + w > m_width + 1e-9 && !space) {
                widest = std::max(widest, ink);
                ++lines;
                line = ink = 0;
                lineHasInk = false;
            }
            // Since a paragraph also starts without ink, its leading spaces are dropped too and
            // add no width.
            if (space && !lineHasInk) {
                i = j;
                continue; // a wrapped line starts without its space
            }
            line += w;
            if (!space)
                ink = line;
            lineHasInk = lineHasInk || !space;
            i = j;
        }
        widest = std::max(widest, ink);
    }
    if (lines == 0)
        lines = 1;
}

void OdDbMText::getActualBoundingPoints(OdGePoint3dArray &points, double leftGap, double rightGap) const
{
    int lines = 0;
    double w = 0;
    measure(lines, w);
    // The first line counts one text height, and each further line adds kLinePitch heights.
    const double h = m_height * (1.0 + (lines - 1) * kLinePitch);
    // Attachments run from 1 to 9, row by row from the top left; anything else is treated as 1.
    // For 6, col is 2 and row is 1, so the text ends at the location's x and is centred vertically
    // on its y.
    const int a = int(m_attachment) < 1 || int(m_attachment) > 9 ? 1 : int(m_attachment);
    const int col = (a - 1) % 3, row = (a - 1) / 3;
    // The gaps push the sides outwards and do not move the text itself.
    const double left = m_location.x - w * 0.5 * col - leftGap;
    const double right = m_location.x - w * 0.5 * col + w + rightGap;
    const double top = m_location.y + h * 0.5 * row;
    const double bottom = top - h;
    const double z = m_location.z;
    // The corner order is top left, top right, bottom left, bottom right.
    points = {{left, top, z}, {right, top, z}, {left, bottom, z}, {right, bottom, z}};
}

OdResult OdDbMText::getGeomExtents(OdGeExtents3d &extents) const
{
    OdGePoint3dArray pts;
    getActualBoundingPoints(pts);
    OdGeExtents3d e;
    for (const OdGePoint3d &p : pts)
        e.addPoint(p);
    extents = e;
    return eOk;
}

void OdDbMText::dxfOutEntity(OdDxfOut &out) const
{
    out.group(100, "AcDbMText");
    out.point(10, m_location.x, m_location.y, m_location.z);
    out.groupDouble(40, m_height);
    out.groupDouble(41, m_width);
    out.groupInt(71, int(m_attachment));
    out.groupInt(72, 1);
    // Long contents in chunks of 250 bytes (code 3), the rest under code 1,
    // cut between UTF-8 sequences.
    std::string text = OdDxfOut::mtextValue(m_contents);
    size_t pos = 0;
    while (text.size() - pos > 250) {
        size_t cut = pos + 250;
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so the cut moves back to the start
        // of that character. If byte 250 is the third byte of one, the cut falls at 248 and the
        // whole character goes into the next chunk.
        while (cut > pos && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        out.group(3, std::string_view(text).substr(pos, cut - pos));
        pos = cut;
    }
    out.group(1, std::string_view(text).substr(pos));
    out.group(7, out.recordName(m_style, "Standard"));
    out.point(210, m_normal.x, m_normal.y, m_normal.z);
    out.point(11, m_direction.x, m_direction.y, m_direction.z);
    out.groupInt(73, 1);
    out.groupDouble(44, 1.0);
}

// Hatch

OdDbHatchPtr OdDbHatch::createObject()
{
    return std::make_shared<OdDbHatch>();
}

OdDbHatch::~OdDbHatch() = default;

void OdDbHatch::setPattern(HatchPatternType type, const OdString &name)
{
    m_patternType = type;
    m_pattern = name;
}

// The loop takes ownership of the curves, and it is stored only after all its edges have passed
// the check, so a rejected edge leaves m_loops unchanged.
void OdDbHatch::appendLoop(int loopType, const EdgeArray &edges)
{
    Loop loop{loopType, {}};
    for (OdGeCurve2d *c : edges) {
        std::unique_ptr<OdGeCurve2d> owned(c);
        // This check is what allows the static casts to OdGeLineSeg2d in loopSegments,
        // getGeomExtents and dxfOutEntity. A new curve type would need changes in all three. A
        // null edge fails here as well.
        if (!dynamic_cast<OdGeLineSeg2d *>(c))
            throw OdError(eInvalidInput, L"hatch loops take line segments only");
        loop.edges.push_back(std::move(owned));
    }
    m_loops.push_back(std::move(loop));
}

// Returns copies, so the segments remain usable after the hatch has changed or gone.
std::vector<OdGeLineSeg2d> OdDbHatch::loopSegments(int i) const
{
    if (i < 0 || i >= numLoops())
        throw OdError(eInvalidIndex);
    std::vector<OdGeLineSeg2d> out;
    for (const auto &c : m_loops[size_t(i)].edges)
        out.push_back(*static_cast<const OdGeLineSeg2d *>(c.get()));
    return out;
}

OdResult OdDbHatch::getGeomExtents(OdGeExtents3d &extents) const
{
    OdGeExtents3d e;
    for (const Loop &l : m_loops)
        for (const auto &c : l.edges) {
            const auto *s = static_cast<const OdGeLineSeg2d *>(c.get());
            e.addPoint({s->startPoint().x, s->startPoint().y, 0.0});
            e.addPoint({s->endPoint().x, s->endPoint().y, 0.0});
        }
    // Catches a hatch without loops as well as one whose loops have no edges.
    if (!e.isValidExtents())
        return eInvalidExtents;
    extents = e;
    return eOk;
}

void OdDbHatch::dxfOutEntity(OdDxfOut &out) const
{
    out.group(100, "AcDbHatch");
    out.point(10, 0.0, 0.0, 0.0);
    out.point(210, 0.0, 0.0, 1.0);
    out.group(2, m_pattern);
    out.groupInt(70, isSolidFill() ? 1 : 0);
    out.groupInt(71, m_associative ? 1 : 0);
    // Codes such as 10 and 72 recur within a hatch, so readers find their way by the counts in 91,
    // 93 and 78. Each count has to match what is written after it.
    out.groupInt(91, (long long)m_loops.size());
    for (const Loop &l : m_loops) {
        // Edge loops (the polyline bit stays clear).
        out.groupInt(92, l.type & ~2);
        out.groupInt(93, (long long)l.edges.size());
        for (const auto &c : l.edges) {
            const auto *s = static_cast<const OdGeLineSeg2d *>(c.get());
            // Edge type 1 is a line, the only kind appendLoop accepts.
            out.groupInt(72, 1);
            out.point2(10, s->startPoint().x, s->startPoint().y);
            out.point2(11, s->endPoint().x, s->endPoint().y);
        }
        out.groupInt(97, 0);
    }
    out.groupInt(75, int(m_style));
    out.groupInt(76, int(m_patternType));
    // Pattern angle, scale and line families are written only for pattern fills; a solid fill goes
    // straight on to the seed points.
    if (!isSolidFill()) {
        out.groupDouble(52, m_angle * 180.0 / M_PI);
        out.groupDouble(41, m_scale);
        out.groupInt(77, 0);
        // Two line families at 45 and 135 degrees (a cross hatch), spaced
        // 0.125 drawing units before scaling.
        out.groupInt(78, 2);
        for (double deg : {45.0, 135.0}) {
            const double a = (deg) * M_PI / 180.0 + m_angle;
            const double step = 0.125 * m_scale;
            out.groupDouble(53, a * 180.0 / M_PI);
            out.point2(43, 0.0, 0.0);
            // The offset to the next parallel line is perpendicular to the line direction. At 45
            // degrees with scale 1 and no extra angle it is about (-0.0884, 0.0884), which has
            // length 0.125.
            out.point2(45, -std::sin(a) * step, std::cos(a) * step);
            out.groupInt(79, 0);
        }
    }
    out.groupInt(98, 1);
    out.point2(10, 0.0, 0.0);
}

// Aligned dimension

OdDbAlignedDimensionPtr OdDbAlignedDimension::createObject()
{
    return std::make_shared<OdDbAlignedDimension>();
}

// Moves both measured points along the normal of their connection until they lie on the dimension
// line; d is the signed distance. For (0, 0) and (10, 0) with a line through (4, 3), the normal is
// (0, 1) and d is 3, giving (0, 3) and (10, 3). Only x and y take part, and each end keeps its
// point's z.
void OdDbAlignedDimension::dimensionLineEnds(OdGePoint3d &a, OdGePoint3d &b) const
{
    double ux = m_x2.x - m_x1.x, uy = m_x2.y - m_x1.y;
    const double len = std::hypot(ux, uy);
    if (len > 0) {
        ux /= len;
        uy /= len;
    } else {
        // Coinciding points have no direction, so a horizontal one is assumed, which avoids
        // dividing by zero.
        ux = 1;
        uy = 0;
    }
    const double nx = -uy, ny = ux;
    const double d = (m_dimLine.x - m_x1.x) * nx + (m_dimLine.y - m_x1.y) * ny;
    a = {m_x1.x + nx * d, m_x1.y + ny * d, m_x1.z};
    b = {m_x2.x + nx * d, m_x2.y + ny * d, m_x2.z};
}

OdResult OdDbAlignedDimension::getGeomExtents(OdGeExtents3d &extents) const
{
    OdGePoint3d a, b;
    dimensionLineEnds(a, b);
    OdGeExtents3d e;
    for (const OdGePoint3d &p : {m_x1, m_x2, a, b})
        e.addPoint(p);
    extents = e;
    return eOk;
}

void OdDbAlignedDimension::dxfOutEntity(OdDxfOut &out) const
{
    OdGePoint3d a, b;
    dimensionLineEnds(a, b);
    out.group(100, "AcDbDimension");
    out.group(2, m_blockName);
    // Group 10 is the end of the dimension line on the second point's side, and 11 puts the text
    // halfway between both ends.
    out.point(10, b.x, b.y, b.z);
    out.point(11, (a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
    out.groupInt(70, 1 | 32);
    out.groupInt(71, 5);
    out.group(1, m_text);
    out.groupDouble(41, m_lineSpacing);
    out.groupDouble(53, m_textRotation * 180.0 / M_PI);
    out.group(3, out.recordName(m_style, "Standard"));
    out.group(100, "AcDbAlignedDimension");
    out.point(13, m_x1.x, m_x1.y, m_x1.z);
    out.point(14, m_x2.x, m_x2.y, m_x2.z);
}
