/*
 * Resolves object ids to objects and keeps named records such as layers, styles, line types and
 * blocks in symbol tables. Tables and blocks store only ids, while the objects are handed to the
 * database through addObject; each access opens the id again and has to expect null for an erased
 * object. A lookup by name runs from getAt through getIdAt to OdDbObjectId::openObject. For DXF
 * output, a record's dxfOutFields writes the markers, name and flags, and dxfOutRecord then adds
 * the groups of the concrete type.
 */
#include "OdDbDatabase.h"
#include "OdDxfOut.h"

#include <cmath>

const OdDbObjectId OdDbObjectId::kNull;

// The open mode has no effect here. A null id gives a null pointer and no exception, so callers
// have to test the result.
OdDbObjectPtr OdDbObjectId::openObject(OdDb::OpenMode, bool openErased) const
{
    if (isNull())
        return {};
    return m_db->object(m_handle, openErased);
}

// The throwing counterpart of openObject: a null id and an object the database does not return
// raise different errors, so the returned pointer is never null.
OdDbObjectPtr OdDbObjectId::safeOpenObject(OdDb::OpenMode mode, bool openErased) const
{
    if (isNull())
        throw OdError(eNullObjectId);
    OdDbObjectPtr p = openObject(mode, openErased);
    if (p.isNull())
        throw OdError(eWasErased);
    return p;
}

// Symbol tables

OdDbSymbolTableIterator::OdDbSymbolTableIterator(std::vector<OdDbObjectId> ids) : m_ids(std::move(ids))
{
    // Erased records at the front are passed over at once, so the iterator starts on a live record
    // or is done when there is none.
    skipErased();
}

void OdDbSymbolTableIterator::step()
{
    ++m_pos;
    skipErased();
}

void OdDbSymbolTableIterator::skipErased()
{
    // done() has to be tested first, as it keeps m_pos inside the vector.
    while (!done() && m_ids[m_pos].openObject().isNull())
        ++m_pos;
}

// Throws if the record was erased after the iterator had stopped on it.
OdDbSymbolTableRecordPtr OdDbSymbolTableIterator::getRecord(OdDb::OpenMode mode) const
{
    return getRecordId().safeOpenObject(mode);
}

// An unknown name gives a null pointer, not an error. The erased flag must go to both calls;
// otherwise an erased record found by name would throw on opening.
OdDbSymbolTableRecordPtr OdDbSymbolTable::getAt(const OdString &name, OdDb::OpenMode mode, bool openErasedRec) const
{
    const OdDbObjectId id = getIdAt(name, openErasedRec);
    if (id.isNull())
        return {};
    return id.safeOpenObject(mode, openErasedRec);
}

// Searches in the order of insertion and returns the first match. Unless erased records are asked
// for, they open as null and are passed over, so a name can be found again under a newer record.
OdDbObjectId OdDbSymbolTable::getIdAt(const OdString &name, bool openErasedRec) const
{
    for (const OdDbObjectId &id : m_records) {
        OdDbSymbolTableRecordPtr r = id.openObject(OdDb::kForRead, openErasedRec);
        if (!r.isNull() && r->getName() == name)
            return id;
    }
    return {};
}

// All checks run before the database is touched, so a refused record changes neither the database
// nor the table. Names must be unique because getIdAt stops at the first match.
OdDbObjectId OdDbSymbolTable::add(const OdDbSymbolTableRecordPtr &record)
{
    if (record.isNull() || record->getName().isEmpty())
        throw OdError(eInvalidInput, L"a record needs a name");
    if (has(record->getName()))
        throw OdError(eDuplicateRecordName, record->getName());
    OdDbDatabase *db = database();
    const OdDbObjectId id = db->addObject(record.shared(), objectId());
    m_records.push_back(id);
    return id;
}

// Going through the iterator leaves erased records out, so the result can be shorter than
// m_records.
std::vector<OdDbObjectId> OdDbSymbolTable::recordIds() const
{
    std::vector<OdDbObjectId> ids;
    for (OdDbSymbolTableIterator it = newIterator(); !it.done(); it.step())
        ids.push_back(it.getRecordId());
    return ids;
}

void OdDbSymbolTable::dxfOutFields(OdDxfOut &out) const
{
    out.group(100, "AcDbSymbolTable");
    // Counts live records only, in line with recordIds.
    out.groupInt(70, (long long)recordIds().size());
    // The string_view makes this a comparison of characters, not of addresses. Only the dimension
    // style table has this second section.
    if (std::string_view(m_type) == "DIMSTYLE") {
        out.group(100, "AcDbDimStyleTable");
        out.groupInt(71, 0);
    }
}

// Records

void OdDbSymbolTableRecord::dxfOutFields(OdDxfOut &out) const
{
    out.group(100, "AcDbSymbolTableRecord");
    out.group(100, dxfSubclass());
    out.group(2, m_name);
    out.groupInt(70, dxfFlags());
    dxfOutRecord(out);
}

OdDbBlockTableRecordPtr OdDbBlockTableRecord::createObject()
{
    return std::make_shared<OdDbBlockTableRecord>();
}

// A non-null object id marks an entity that has been added already, so none can end up in two
// blocks. The block itself must be in a database, since that is where the entity is stored.
OdDbObjectId OdDbBlockTableRecord::appendOdDbEntity(const OdDbEntityPtr &entity)
{
    if (entity.isNull())
        throw OdError(eInvalidInput, L"no entity");
    if (!entity->objectId().isNull())
        throw OdError(eInvalidInput, L"the entity is in a block already");
    const OdDbObjectId id = database()->addObject(entity.shared(), objectId());
    m_entities.push_back(id);
    return id;
}

// Merges the boxes of all entities that have one. Erased entities and those without valid extents,
// such as an empty polyline, are skipped; the call fails only if nothing is left.
OdResult OdDbBlockTableRecord::getGeomExtents(OdGeExtents3d &extents) const
{
    OdGeExtents3d all;
    for (const OdDbObjectId &id : m_entities) {
        OdDbEntityPtr e = id.openObject();
        if (e.isNull())
            continue;
        OdGeExtents3d one;
        if (e->getGeomExtents(one) == eOk)
            all.addExt(one);
    }
    if (!all.isValidExtents())
        return eInvalidExtents;
    extents = all;
    return eOk;
}

// A layout handle of 0 marks a block that belongs to no layout.
bool OdDbBlockTableRecord::isLayout() const
{
    return m_layoutHandle != 0;
}

void OdDbBlockTableRecord::dxfOutRecord(OdDxfOut &out) const
{
    out.groupHandle(340, m_layoutHandle);
    out.groupInt(280, 1);
    out.groupInt(281, 0);
}

OdDbLayerTableRecordPtr OdDbLayerTableRecord::createObject()
{
    return std::make_shared<OdDbLayerTableRecord>();
}

void OdDbLayerTableRecord::dxfOutRecord(OdDxfOut &out) const
{
    out.groupInt(62, m_color.colorMethod() == OdCmColor::kByColor ? m_color.colorIndex() : 7);
    if (m_color.colorMethod() == OdCmColor::kByColor)
        out.groupInt(420, m_color.rgb());
    out.group(6, "Continuous");
    out.groupInt(370, -3);
}

OdDbTextStyleTableRecordPtr OdDbTextStyleTableRecord::createObject()
{
    return std::make_shared<OdDbTextStyleTableRecord>();
}

// Replaces the five typeface fields together; the font file in m_file is separate and stays as it
// is.
void OdDbTextStyleTableRecord::setFont(const OdString &typeface, bool bold, bool italic, int charset,
                                       int pitchAndFamily)
{
    m_typeface = typeface;
    m_bold = bold;
    m_italic = italic;
    m_charset = charset;
    m_pitch = pitchAndFamily;
}

void OdDbTextStyleTableRecord::font(OdString &typeface, bool &bold, bool &italic, int &charset,
                                    int &pitchAndFamily) const
{
    typeface = m_typeface;
    bold = m_bold;
    italic = m_italic;
    charset = m_charset;
    pitchAndFamily = m_pitch;
}

void OdDbTextStyleTableRecord::dxfOutRecord(OdDxfOut &out) const
{
    out.groupDouble(40, m_size);
    out.groupDouble(41, m_xScale);
    out.groupDouble(50, m_oblique * 180.0 / M_PI);
    out.groupInt(71, 0);
    // Group 42 is the height used last. A style without a fixed height has size 0, so 2.5 is
    // written in its place.
    out.groupDouble(42, m_size > 0 ? m_size : 2.5);
    out.group(3, m_file);
    out.group(4, "");
    if (!m_typeface.isEmpty()) {
        // Typeface and its flags as extended data of the ACAD application.
        out.group(1001, "ACAD");
        out.group(1000, m_typeface);
        // Packs the font into one number: pitch in the low byte, charset in the next, italic at
        // bit 24 and bold at bit 25. Bold with charset 134 and pitch 2 gives 0x2008602. The masks
        // keep large values from spilling into neighbouring fields.
        const long long flags = (m_italic ? 0x1000000 : 0) | (m_bold ? 0x2000000 : 0) |
                                ((long long)(m_charset & 0xff) << 8) | (m_pitch & 0xff);
        out.groupInt(1071, flags);
    }
}

OdDbLinetypeTableRecordPtr OdDbLinetypeTableRecord::createObject()
{
    return std::make_shared<OdDbLinetypeTableRecord>();
}

double OdDbLinetypeTableRecord::dashLengthAt(int i) const
{
    if (i < 0 || i >= numDashes())
        throw OdError(eInvalidIndex);
    return m_dashes[size_t(i)];
}

void OdDbLinetypeTableRecord::setDashLengthAt(int i, double length)
{
    if (i < 0 || i >= numDashes())
        throw OdError(eInvalidIndex);
    m_dashes[size_t(i)] = length;
}

// Gaps are stored as negative lengths, so absolute values are added: 0.5, -0.25, 0 and -0.25 make
// a pattern of length 1.0.
double OdDbLinetypeTableRecord::patternLength() const
{
    double total = 0;
    for (double d : m_dashes)
        total += std::fabs(d);
    return total;
}

void OdDbLinetypeTableRecord::dxfOutRecord(OdDxfOut &out) const
{
    out.group(3, m_comments);
    out.groupInt(72, 65);
    // The count has to agree with the number of 49 groups below, each of which is followed by its
    // own 74.
    out.groupInt(73, numDashes());
    out.groupDouble(40, patternLength());
    for (double d : m_dashes) {
        out.groupDouble(49, d);
        out.groupInt(74, 0);
    }
}

OdDbDimStyleTableRecordPtr OdDbDimStyleTableRecord::createObject()
{
    return std::make_shared<OdDbDimStyleTableRecord>();
}

// The database looks up the arrow block, so the style must be added to one before setDimblk1 or
// setDimblk2 is called.
OdDbObjectId OdDbDimStyleTableRecord::arrowBlock(const OdString &name)
{
    if (!database())
        throw OdError(eNotApplicable, L"the dimension style is in no database");
    return database()->arrowBlock(name);
}

void OdDbDimStyleTableRecord::setDimblk1(const OdString &name)
{
    m_blk1 = arrowBlock(name);
}

void OdDbDimStyleTableRecord::setDimblk2(const OdString &name)
{
    m_blk2 = arrowBlock(name);
}

void OdDbDimStyleTableRecord::dxfOutRecord(OdDxfOut &out) const
{
    out.groupDouble(41, m_asz);
    out.groupDouble(44, m_exe);
    out.groupInt(73, m_tih);
    out.groupInt(74, m_toh);
    out.groupInt(77, m_tad);
    out.groupDouble(140, m_txt);
    out.groupInt(172, m_tofl);
    out.groupInt(173, m_sah);
    out.groupInt(174, m_tix);
    out.groupInt(271, m_dec);
    // Text style and arrows are written as handles, not names. Null ids are left out, so the
    // reader falls back on its own defaults.
    if (!m_txsty.isNull())
        out.groupHandle(340, m_txsty.handle());
    if (!m_blk1.isNull())
        out.groupHandle(343, m_blk1.handle());
    if (!m_blk2.isNull())
        out.groupHandle(344, m_blk2.handle());
}

OdDbViewportTableRecordPtr OdDbViewportTableRecord::createObject()
{
    return std::make_shared<OdDbViewportTableRecord>();
}

// Only the centre, the height and the aspect ratio come from the record; the remaining groups are
// constants.
void OdDbViewportTableRecord::dxfOutRecord(OdDxfOut &out) const
{
    out.point2(10, 0.0, 0.0);
    out.point2(11, 1.0, 1.0);
    out.point2(12, centerPoint().x, centerPoint().y);
    out.point2(13, 0.0, 0.0);
    out.point2(14, 10.0, 10.0);
    out.point2(15, 10.0, 10.0);
    out.point(16, 0.0, 0.0, 1.0);
    out.point(17, 0.0, 0.0, 0.0);
    out.groupDouble(40, height());
    // Group 41 is width divided by height, so 30 by 20 gives 1.5. A height of 0 would divide by
    // zero and yields 1.0.
    out.groupDouble(41, height() > 0 ? width() / height() : 1.0);
    out.groupDouble(42, 50.0);
    out.groupDouble(43, 0.0);
    out.groupDouble(44, 0.0);
    out.groupDouble(50, 0.0);
    out.groupDouble(51, 0.0);
    out.groupInt(71, 0);
    out.groupInt(72, 100);
    out.groupInt(73, 1);
    out.groupInt(74, 3);
    out.groupInt(75, 0);
    out.groupInt(76, 0);
    out.groupInt(77, 0);
    out.groupInt(78, 0);
    out.groupInt(281, 0);
    out.groupInt(65, 1);
    out.point(110, 0.0, 0.0, 0.0);
    out.point(111, 1.0, 0.0, 0.0);
    out.point(112, 0.0, 1.0, 0.0);
    out.groupInt(79, 0);
    out.groupDouble(146, 0.0);
}

OdSmartPtr<OdDbRegAppTableRecord> OdDbRegAppTableRecord::createObject()
{
    return std::make_shared<OdDbRegAppTableRecord>();
}
