/*
 * Holds the graphical objects of a drawing as plain data that can report its extents and write
 * itself as DXF. Callers obtain an object from its class's createObject, fill it through setters
 * and add it to a database. What all of them share, such as layer, colour and visibility, sits in
 * the base, while each concrete class answers getGeomExtents, dxfName and dxfOutEntity for its own
 * geometry. A dimension also needs preparation, because its picture block has to exist before
 * writing starts.
 */
#pragma once
#include "OdCmColor.h"
#include "OdDbObject.h"
#include "OdGe.h"

#include <memory>
#include <vector>

// Base of every drawable object: layer, colour, linetype, visibility.
class OdDbEntity : public OdDbObject
{
public:
    // Layer, colour and linetype of the database's current settings.
    void setDatabaseDefaults(OdDbDatabase *db);
    void setColor(const OdCmColor &color, bool doSubents = true);
    const OdCmColor &color() const { return m_color; }
    void setLinetype(const OdDbObjectId &id, bool doSubents = true);
    OdDbObjectId linetypeId() const { return m_linetype; }
    OdDbObjectId layerId() const { return m_layer; }
    // Stores the id as given, so the caller must pass the id of a layer record in the entity's own
    // database.
    void setLayer(const OdDbObjectId &id) { m_layer = id; }
    void setVisibility(OdDb::Visibility v, bool doSubents = true);
    OdDb::Visibility visibility() const { return m_visibility; }
    // Does nothing, because the entity caches no graphics that a change could make stale.
    void recordGraphicsModified(bool) {}
    // Extents in the world; eInvalidExtents when the entity has none.
    virtual OdResult getGeomExtents(OdGeExtents3d &extents) const = 0;

    void dxfOutFields(OdDxfOut &out) const override;

protected:
    // The concrete classes here put their own data out through this hook and leave dxfOutFields to
    // the base.
    virtual void dxfOutEntity(OdDxfOut &out) const = 0;

private:
    // Both are null ids until setDatabaseDefaults or the setters fill them.
    OdDbObjectId m_layer, m_linetype;
    // Starts as by layer with index 256, the defaults of OdCmColor.
    OdCmColor m_color;
    OdDb::Visibility m_visibility = OdDb::kVisible;
};

class OdDbLine : public OdDbEntity
{
public:
    // The id is private to OdDbObject and its friend OdDbDatabase, so a new line has no handle
    // until a database gives it one.
    static OdSmartPtr<OdDbLine> createObject();
    void setStartPoint(const OdGePoint3d &p) { m_start = p; }
    void setEndPoint(const OdGePoint3d &p) { m_end = p; }
    const OdGePoint3d &startPoint() const { return m_start; }
    const OdGePoint3d &endPoint() const { return m_end; }
    OdResult getGeomExtents(OdGeExtents3d &extents) const override;
    const char *dxfName() const override { return "LINE"; }

protected:
    void dxfOutEntity(OdDxfOut &out) const override;

private:
    OdGePoint3d m_start, m_end;
};

class OdDbPolyline : public OdDbEntity
{
public:
    static OdSmartPtr<OdDbPolyline> createObject();
    // Inserts a vertex before index (appends at or past the end).
    void addVertexAt(unsigned index, const OdGePoint2d &p, double bulge = 0.0, double startWidth = -1.0,
                     double endWidth = -1.0, int vertexIdentifier = 0);
    void setWidthsAt(unsigned index, double startWidth, double endWidth);
    // Sets a flag and adds no vertex: a closed square has four vertices, and numVerts() stays 4.
    void setClosed(bool closed) { m_closed = closed; }
    bool isClosed() const { return m_closed; }
    unsigned numVerts() const { return unsigned(m_vertices.size()); }
    OdGePoint2d vertexAt(unsigned i) const;
    OdResult getGeomExtents(OdGeExtents3d &extents) const override;
    const char *dxfName() const override { return "LWPOLYLINE"; }

protected:
    void dxfOutEntity(OdDxfOut &out) const override;

private:
    // Bulge and widths describe the segment that starts at this vertex; in a closed polyline the
    // last vertex's segment runs back to the first.
    struct Vertex {
        OdGePoint2d p;
        // Bulge is the tangent of a quarter of the arc's included angle: 0 is a straight segment,
        // and a half circle gives tan(180° / 4) = 1. The sign tells the side, positive being
        // counterclockwise.
        double bulge, startWidth, endWidth;
    };
    std::vector<Vertex> m_vertices;
    bool m_closed = false;
};

class OdDbText : public OdDbEntity
{
public:
    enum TextHorzMode { kTextLeft = 0, kTextCenter = 1, kTextRight = 2 };
    static OdSmartPtr<OdDbText> createObject();
    // The base's setDatabaseDefaults is declared for layer, colour and linetype, so the text style
    // has to be set separately.
    void setTextStyle(const OdDbObjectId &id) { m_style = id; }
    OdDbObjectId textStyle() const { return m_style; }
    void setTextString(const OdString &s) { m_text = s; }
    const OdString &textString() const { return m_text; }
    void setPosition(const OdGePoint3d &p) { m_position = p; }
    const OdGePoint3d &position() const { return m_position; }
    void setRotation(double r) { m_rotation = r; }
    void setNormal(const OdGeVector3d &n) { m_normal = n; }
    void setHeight(double h) { m_height = h; }
    double height() const { return m_height; }
    void setWidthFactor(double f) { m_widthFactor = f; }
    double widthFactor() const { return m_widthFactor; }
    void setHorizontalMode(TextHorzMode m) { m_horz = m; }
    TextHorzMode horizontalMode() const { return m_horz; }
    OdResult getGeomExtents(OdGeExtents3d &extents) const override;
    const char *dxfName() const override { return "TEXT"; }

protected:
    void dxfOutEntity(OdDxfOut &out) const override;

private:
    OdDbObjectId m_style;
    OdString m_text;
    OdGePoint3d m_position;
    OdGeVector3d m_normal{0, 0, 1};
    // A text whose setters are not called is 0.2 high, unrotated and of normal width.
    double m_rotation = 0.0, m_height = 0.2, m_widthFactor = 1.0;
    TextHorzMode m_horz = kTextLeft;
};

// Multi-line text. Its box follows one rule (see the layer's README):
// lines break at line feeds and wrap at the box width, height times the
// number of lines apart by the line pitch, placed by the attachment.
class OdDbMText : public OdDbEntity
{
public:
    // Numbered row by row from 1, so the value minus 1 splits into row and column. kBottomCenter
    // is 8: 7 / 3 = 2 is the bottom row and 7 % 3 = 1 the centre column. Reordering the names
    // would change these numbers.
    enum AttachmentPoint {
        kTopLeft = 1, kTopCenter, kTopRight, kMiddleLeft, kMiddleCenter, kMiddleRight,
        kBottomLeft, kBottomCenter, kBottomRight
    };
    static OdSmartPtr<OdDbMText> createObject();
    void setTextStyle(const OdDbObjectId &id) { m_style = id; }
    OdDbObjectId textStyle() const { return m_style; }
    void setContents(const OdString &s) { m_contents = s; }
    const OdString &contents() const { return m_contents; }
    void setLocation(const OdGePoint3d &p) { m_location = p; }
    const OdGePoint3d &location() const { return m_location; }
    // The direction of the lines is given as a vector, where OdDbText takes an angle.
    void setDirection(const OdGeVector3d &d) { m_direction = d; }
    void setNormal(const OdGeVector3d &n) { m_normal = n; }
    void setTextHeight(double h) { m_height = h; }
    double textHeight() const { return m_height; }
    void setWidth(double w) { m_width = w; }
    double width() const { return m_width; }
    void setAttachment(AttachmentPoint a) { m_attachment = a; }
    AttachmentPoint attachment() const { return m_attachment; }

    // The text's box corners: top left, top right, bottom left, bottom
    // right (both gaps are added around the box).
    void getActualBoundingPoints(OdGePoint3dArray &points, double leftGap = 0.0, double rightGap = 0.0) const;
    // Number of lines and the widest line's width under the box rule.
    void measure(int &lines, double &widest) const;
    // Line pitch as a multiple of the text height.
    static constexpr double kLinePitch = 5.0 / 3.0;
    // Advance of a character as a multiple of the text height.
    static double charAdvance(char32_t c);

    OdResult getGeomExtents(OdGeExtents3d &extents) const override;
    const char *dxfName() const override { return "MTEXT"; }

protected:
    void dxfOutEntity(OdDxfOut &out) const override;

private:
    OdDbObjectId m_style;
    OdString m_contents;
    OdGePoint3d m_location;
    // By default the text runs along the x axis and lies in the xy plane.
    OdGeVector3d m_direction{1, 0, 0}, m_normal{0, 0, 1};
    // With the default height of 0.2 and kLinePitch of 5/3, successive lines are 0.333 apart, so a
    // third line sits 0.667 below the first.
    double m_height = 0.2, m_width = 0.0;
    AttachmentPoint m_attachment = kTopLeft;
};


class OdDbHatch : public OdDbEntity
{
public:
    enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
    enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };
    using EdgeArray = std::vector<OdGeCurve2d *>;

    static OdSmartPtr<OdDbHatch> createObject();
    ~OdDbHatch() override;
    void setAssociative(bool a) { m_associative = a; }
    void setPattern(HatchPatternType type, const OdString &name);
    const OdString &patternName() const { return m_pattern; }
    // Goes by the pattern name alone and ignores m_patternType. A new hatch is solid, since
    // m_pattern starts as SOLID.
    bool isSolidFill() const { return m_pattern == OdString(L"SOLID"); }
    void setPatternScale(double s) { m_scale = s; }
    void setPatternAngle(double a) { m_angle = a; }
    double patternScale() const { return m_scale; }
    double patternAngle() const { return m_angle; }
    void setHatchStyle(HatchStyle s) { m_style = s; }
    // Takes over the curves of the array (line segments only).
    void appendLoop(int loopType, const EdgeArray &edges);
    int numLoops() const { return int(m_loops.size()); }
    // The start points of a loop's segments.
    std::vector<OdGeLineSeg2d> loopSegments(int loop) const;
    OdResult getGeomExtents(OdGeExtents3d &extents) const override;
    const char *dxfName() const override { return "HATCH"; }

protected:
    void dxfOutEntity(OdDxfOut &out) const override;

private:
    struct Loop {
        int type;
        // The hatch owns its edges from appendLoop on and frees them with the loop, so each curve
        // must come from new, and the caller must not delete it or add it to a second loop. The
        // unique_ptr also means that a hatch cannot be copied.
        std::vector<std::unique_ptr<OdGeCurve2d>> edges;
    };
    std::vector<Loop> m_loops;
    OdString m_pattern = L"SOLID";
    HatchPatternType m_patternType = kPreDefined;
    HatchStyle m_style = kNormal;
    double m_scale = 1.0, m_angle = 0.0;
    bool m_associative = false;
};

// Aligned dimension; its picture (lines, arrows, text) is written as an
// anonymous block of the database.
class OdDbAlignedDimension : public OdDbEntity
{
public:
    static OdSmartPtr<OdDbAlignedDimension> createObject();
    void setDimensionStyle(const OdDbObjectId &id) { m_style = id; }
    OdDbObjectId dimensionStyle() const { return m_style; }
    void setXLine1Point(const OdGePoint3d &p) { m_x1 = p; }
    void setXLine2Point(const OdGePoint3d &p) { m_x2 = p; }
    void setDimLinePoint(const OdGePoint3d &p) { m_dimLine = p; }
    const OdGePoint3d &xLine1Point() const { return m_x1; }
    const OdGePoint3d &xLine2Point() const { return m_x2; }
    const OdGePoint3d &dimLinePoint() const { return m_dimLine; }
    void setTextRotation(double r) { m_textRotation = r; }
    void setTextLineSpacingFactor(double f) { m_lineSpacing = f; }
    double textLineSpacingFactor() const { return m_lineSpacing; }
    void setDimensionText(const OdString &t) { m_text = t; }
    const OdString &dimensionText() const { return m_text; }
    OdResult getGeomExtents(OdGeExtents3d &extents) const override;
    const char *dxfName() const override { return "DIMENSION"; }

    // The picture's block, made by the database before writing.
    uint64_t blockHandle() const { return m_block; }

protected:
    // Being const, this cannot record a block in m_block, which is why the database makes the
    // picture beforehand.
    void dxfOutEntity(OdDxfOut &out) const override;

private:
    // m_block and m_blockName have no setters, so the database needs this access to record the
    // block it makes.
    friend class OdDbDatabase;
    // Where the dimension line crosses the two extension lines.
    void dimensionLineEnds(OdGePoint3d &a, OdGePoint3d &b) const;
    OdDbObjectId m_style;
    // The dimension line runs parallel to the line from m_x1 to m_x2 and passes through m_dimLine.
    // With (0,0), (10,0) and (3,5) its ends are (0,5) and (10,5); the 3 has no effect on them.
    OdGePoint3d m_x1, m_x2, m_dimLine;
    double m_textRotation = 0.0, m_lineSpacing = 1.0;
    OdString m_text;
    // Zero means no block yet; it cannot clash with a real one, because the database counts its
    // handles from 1.
    uint64_t m_block = 0;
    OdString m_blockName;
};

using OdDbEntityPtr = OdSmartPtr<OdDbEntity>;
using OdDbLinePtr = OdSmartPtr<OdDbLine>;
using OdDbPolylinePtr = OdSmartPtr<OdDbPolyline>;
using OdDbTextPtr = OdSmartPtr<OdDbText>;
using OdDbMTextPtr = OdSmartPtr<OdDbMText>;
using OdDbHatchPtr = OdSmartPtr<OdDbHatch>;
using OdDbAlignedDimensionPtr = OdSmartPtr<OdDbAlignedDimension>;
