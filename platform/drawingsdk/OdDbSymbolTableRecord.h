/*
 * Holds the records that symbol tables list by name: blocks, layers, text styles, linetypes,
 * dimension styles, viewports and application names. The base class stores the name and leaves the
 * type's own output to virtual hooks: a record supplies its DXF type name, its subclass marker and
 * its own groups, and may replace the flags. Setters store plain values, and references to other
 * records are held as object ids. A record is made with createObject(), named, and then added to
 * its table, which checks the name.
 */
#pragma once
#include "OdCmColor.h"
#include "OdDbObject.h"
#include "OdGe.h"

#include <vector>

class OdDbEntity;

// A named record of a symbol table.
class OdDbSymbolTableRecord : public OdDbObject
{
public:
    const OdString &getName() const { return m_name; }
    // Stores the name without looking at a table. The checks for an empty or a taken name are made
    // by OdDbSymbolTable::add, so the name has to be set before the record is added.
    void setName(const OdString &name) { m_name = name; }
    void dxfOutFields(OdDxfOut &out) const override;

protected:
    // The record's own groups after its name and flags.
    virtual void dxfOutRecord(OdDxfOut &out) const = 0;
    virtual const char *dxfSubclass() const = 0;
    // Zero unless a record type has flag bits of its own; OdDbTextStyleTableRecord is the one here
    // that replaces it.
    virtual int dxfFlags() const { return 0; }

private:
    OdString m_name;
};

// A block: an ordered list of entities (the model space is one).
class OdDbBlockTableRecord : public OdDbSymbolTableRecord
{
public:
    static OdSmartPtr<OdDbBlockTableRecord> createObject();

    // Takes the entity into the block's database; returns its id.
    OdDbObjectId appendOdDbEntity(const OdSmartPtr<OdDbEntity> &entity);
    // The list in drawing order. It can still name erased entities, so a caller has to test each
    // one as it opens it, as the DXF writer does.
    const std::vector<OdDbObjectId> &entityIds() const { return m_entities; }
    // Extents of the live entities; eInvalidExtents when there are none.
    OdResult getGeomExtents(OdGeExtents3d &extents) const;
    bool isLayout() const;

    const char *dxfName() const override { return "BLOCK_RECORD"; }

protected:
    void dxfOutRecord(OdDxfOut &out) const override;
    const char *dxfSubclass() const override { return "AcDbBlockTableRecord"; }

private:
    // The database fills in the handles below and reads them back when it writes the file; they
    // have no public access.
    friend class OdDbDatabase;
    std::vector<OdDbObjectId> m_entities;
    // Handle of the layout that shows this block. The database sets it for the model and paper
    // space blocks; 0 stands for no layout.
    uint64_t m_layoutHandle = 0;
    // Handles for the BLOCK and ENDBLK entries, which DXF writes as items separate from the block
    // record. OdDbDatabase::addBlock assigns them, so a block added straight to the table would
    // keep 0 in both.
    uint64_t m_blockHandle = 0, m_endBlockHandle = 0;
};

class OdDbLayerTableRecord : public OdDbSymbolTableRecord
{
public:
    static OdSmartPtr<OdDbLayerTableRecord> createObject();
    const OdCmColor &color() const { return m_color; }
    void setColor(const OdCmColor &c) { m_color = c; }
    const char *dxfName() const override { return "LAYER"; }

protected:
    void dxfOutRecord(OdDxfOut &out) const override;
    const char *dxfSubclass() const override { return "AcDbLayerTableRecord"; }

private:
    // A new layer starts with colour index 7. The index is given through a setter, so a lambda
    // called on the spot builds the value inside the initializer.
    OdCmColor m_color = [] { OdCmColor c; c.setColorIndex(7); return c; }();
};

class OdDbTextStyleTableRecord : public OdDbSymbolTableRecord
{
public:
    static OdSmartPtr<OdDbTextStyleTableRecord> createObject();
    double textSize() const { return m_size; }
    void setTextSize(double s) { m_size = s; }
    double obliquingAngle() const { return m_oblique; }
    void setObliquingAngle(double a) { m_oblique = a; }
    double xScale() const { return m_xScale; }
    void setXScale(double s) { m_xScale = s; }
    // Typeface by name; no font file is looked for.
    void setFont(const OdString &typeface, bool bold, bool italic, int charset, int pitchAndFamily);
    void font(OdString &typeface, bool &bold, bool &italic, int &charset, int &pitchAndFamily) const;
    bool isVertical() const { return m_vertical; }
    void setIsVertical(bool v) { m_vertical = v; }
    const OdString &fileName() const { return m_file; }
    void setFileName(const OdString &f) { m_file = f; }
    const char *dxfName() const override { return "STYLE"; }

protected:
    void dxfOutRecord(OdDxfOut &out) const override;
    const char *dxfSubclass() const override { return "AcDbTextStyleTableRecord"; }
    // Bit value 4 marks vertical text in the flags of a DXF STYLE record.
    int dxfFlags() const override { return m_vertical ? 4 : 0; }

private:
    double m_size = 0.0, m_oblique = 0.0, m_xScale = 1.0;
    OdString m_typeface, m_file;
    bool m_bold = false, m_italic = false, m_vertical = false;
    int m_charset = 0, m_pitch = 0;
};

class OdDbLinetypeTableRecord : public OdDbSymbolTableRecord
{
public:
    static OdSmartPtr<OdDbLinetypeTableRecord> createObject();
    const OdString &comments() const { return m_comments; }
    void setComments(const OdString &c) { m_comments = c; }
    int numDashes() const { return int(m_dashes.size()); }
    // A negative count is taken as 0. Growing keeps the present dashes and fills the new places
    // with 0.0, shrinking drops the tail: after {0.5, -0.25}, a count of 3 gives {0.5, -0.25,
    // 0.0}. The count has to be set before setDashLengthAt can reach a place.
    void setNumDashes(int n) { m_dashes.resize(size_t(n < 0 ? 0 : n), 0.0); }
    // Raises eInvalidIndex outside 0..numDashes-1.
    double dashLengthAt(int i) const;
    void setDashLengthAt(int i, double length);
    double patternLength() const;
    const char *dxfName() const override { return "LTYPE"; }

protected:
    void dxfOutRecord(OdDxfOut &out) const override;
    const char *dxfSubclass() const override { return "AcDbLinetypeTableRecord"; }

private:
    OdString m_comments;
    // In the order of the pattern, with the signs of the linetype file: a positive number is a
    // dash, a negative one a gap and 0 a dot.
    std::vector<double> m_dashes;
};

class OdDbDimStyleTableRecord : public OdDbSymbolTableRecord
{
public:
    static OdSmartPtr<OdDbDimStyleTableRecord> createObject();
    void setDimtxsty(const OdDbObjectId &id) { m_txsty = id; }
    OdDbObjectId dimtxsty() const { return m_txsty; }
    void setDimsah(bool v) { m_sah = v; }
    bool dimsah() const { return m_sah; }
    void setDimtxt(double v) { m_txt = v; }
    double dimtxt() const { return m_txt; }
    void setDimtih(bool v) { m_tih = v; }
    bool dimtih() const { return m_tih; }
    void setDimtoh(bool v) { m_toh = v; }
    bool dimtoh() const { return m_toh; }
    void setDimtad(int v) { m_tad = v; }
    int dimtad() const { return m_tad; }
    // Arrow blocks by name; the block is made in the database when missing.
    void setDimblk1(const OdString &name);
    void setDimblk2(const OdString &name);
    OdDbObjectId dimblk1() const { return m_blk1; }
    OdDbObjectId dimblk2() const { return m_blk2; }
    void setDimasz(double v) { m_asz = v; }
    double dimasz() const { return m_asz; }
    void setDimdec(int v) { m_dec = v; }
    int dimdec() const { return m_dec; }
    void setDimtix(bool v) { m_tix = v; }
    bool dimtix() const { return m_tix; }
    void setDimtofl(bool v) { m_tofl = v; }
    bool dimtofl() const { return m_tofl; }
    void setDimexe(double v) { m_exe = v; }
    double dimexe() const { return m_exe; }
    const char *dxfName() const override { return "DIMSTYLE"; }

protected:
    void dxfOutRecord(OdDxfOut &out) const override;
    const char *dxfSubclass() const override { return "AcDbDimStyleTableRecord"; }

private:
    OdDbObjectId arrowBlock(const OdString &name);
    OdDbObjectId m_txsty, m_blk1, m_blk2;
    bool m_sah = false, m_tih = true, m_toh = true, m_tix = false, m_tofl = false;
    // OdDbDatabase::prepareDimensionBlocks falls back to the same 0.18 for text height and
    // extension when a dimension's style cannot be opened; change the numbers in both places
    // together.
    double m_txt = 0.18, m_asz = 0.18, m_exe = 0.18;
    int m_tad = 0, m_dec = 4;
};

// The view of a table record that has one (viewports).
class OdDbAbstractViewTableRecord : public OdDbSymbolTableRecord
{
public:
    OdGePoint2d centerPoint() const { return m_center; }
    void setCenterPoint(const OdGePoint2d &c) { m_center = c; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    void setWidth(double w) { m_width = w; }
    void setHeight(double h) { m_height = h; }

private:
    // Private to this class, so a derived record such as the viewport reads the view through the
    // accessors as well.
    OdGePoint2d m_center{0.0, 0.0};
    double m_width = 17.0, m_height = 9.0;
};

class OdDbViewportTableRecord : public OdDbAbstractViewTableRecord
{
public:
    static OdSmartPtr<OdDbViewportTableRecord> createObject();
    const char *dxfName() const override { return "VPORT"; }

protected:
    void dxfOutRecord(OdDxfOut &out) const override;
    const char *dxfSubclass() const override { return "AcDbViewportTableRecord"; }
};

class OdDbRegAppTableRecord : public OdDbSymbolTableRecord
{
public:
    static OdSmartPtr<OdDbRegAppTableRecord> createObject();
    const char *dxfName() const override { return "APPID"; }

protected:
    // An application name has no groups beyond its name and flags, but the hook is pure virtual,
    // so an empty body is needed for the record to be created.
    void dxfOutRecord(OdDxfOut &) const override {}
    const char *dxfSubclass() const override { return "AcDbRegAppTableRecord"; }
};

using OdDbSymbolTableRecordPtr = OdSmartPtr<OdDbSymbolTableRecord>;
using OdDbBlockTableRecordPtr = OdSmartPtr<OdDbBlockTableRecord>;
using OdDbLayerTableRecordPtr = OdSmartPtr<OdDbLayerTableRecord>;
using OdDbTextStyleTableRecordPtr = OdSmartPtr<OdDbTextStyleTableRecord>;
using OdDbLinetypeTableRecordPtr = OdSmartPtr<OdDbLinetypeTableRecord>;
using OdDbDimStyleTableRecordPtr = OdSmartPtr<OdDbDimStyleTableRecord>;
using OdDbViewportTableRecordPtr = OdSmartPtr<OdDbViewportTableRecord>;
using OdDbAbstractViewTableRecordPtr = OdSmartPtr<OdDbAbstractViewTableRecord>;
