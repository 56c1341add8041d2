/*
 * Keeps named records as an ordered list of object ids, looks them up by name and hands out
 * iterators over them. A table holds ids, not the records themselves, so a record is reached by
 * opening its id, and iteration passes over the ids of erased records. The concrete tables differ
 * only in the type name they give the base class, which the DXF writer puts at the head of the
 * table.
 */
#pragma once
#include "OdDbObject.h"

#include <vector>

class OdDbSymbolTableRecord;

// Walks a table's records in order, erased ones skipped.
class OdDbSymbolTableIterator
{
public:
    // Takes the ids by value, so the walk runs over the list as it was when the iterator was made:
    // a record added afterwards is not visited, and the table may grow during the walk.
    explicit OdDbSymbolTableIterator(std::vector<OdDbObjectId> ids);
    bool done() const { return m_pos >= m_ids.size(); }
    void step();
    // Past the end this gives a null id instead of reading outside the list.
    OdDbObjectId getRecordId() const { return done() ? OdDbObjectId() : m_ids[m_pos]; }
    OdSmartPtr<OdDbSymbolTableRecord> getRecord(OdDb::OpenMode mode = OdDb::kForRead) const;

private:
    void skipErased();
    std::vector<OdDbObjectId> m_ids;
    size_t m_pos = 0;
};

// A named table of records (layers, styles, linetypes, viewports...).
class OdDbSymbolTable : public OdDbObject
{
public:
    explicit OdDbSymbolTable(const char *type) : m_type(type) {}

    // The record of that name (exact, case-sensitive); null when absent.
    OdSmartPtr<OdDbSymbolTableRecord> getAt(const OdString &name, OdDb::OpenMode mode = OdDb::kForRead,
                                            bool openErasedRec = false) const;
    OdDbObjectId getIdAt(const OdString &name, bool openErasedRec = false) const;
    bool has(const OdString &name) const { return !getIdAt(name).isNull(); }
    // Adds a new record; raises eDuplicateRecordName when the name is taken
    // and eInvalidInput for an empty name.
    OdDbObjectId add(const OdSmartPtr<OdDbSymbolTableRecord> &record);
    OdDbSymbolTableIterator newIterator() const { return OdDbSymbolTableIterator(m_records); }
    // Live records in table order.
    std::vector<OdDbObjectId> recordIds() const;

    const char *tableName() const { return m_type; }
    const char *dxfName() const override { return "TABLE"; }
    void dxfOutFields(OdDxfOut &out) const override;

private:
    // Kept as a bare pointer, so the text must outlive the table; the tables below pass string
    // literals.
    const char *m_type;
    std::vector<OdDbObjectId> m_records;
};

class OdDbBlockTable : public OdDbSymbolTable
{
public:
    OdDbBlockTable() : OdDbSymbolTable("BLOCK_RECORD") {}
};
class OdDbLayerTable : public OdDbSymbolTable
{
public:
    OdDbLayerTable() : OdDbSymbolTable("LAYER") {}
};
class OdDbTextStyleTable : public OdDbSymbolTable
{
public:
    OdDbTextStyleTable() : OdDbSymbolTable("STYLE") {}
};
class OdDbLinetypeTable : public OdDbSymbolTable
{
public:
    OdDbLinetypeTable() : OdDbSymbolTable("LTYPE") {}
};
class OdDbDimStyleTable : public OdDbSymbolTable
{
public:
    OdDbDimStyleTable() : OdDbSymbolTable("DIMSTYLE") {}
};
class OdDbViewportTable : public OdDbSymbolTable
{
public:
    OdDbViewportTable() : OdDbSymbolTable("VPORT") {}
};
class OdDbAppIdTable : public OdDbSymbolTable
{
public:
    OdDbAppIdTable() : OdDbSymbolTable("APPID") {}
};

using OdDbSymbolTablePtr = OdSmartPtr<OdDbSymbolTable>;
using OdDbBlockTablePtr = OdSmartPtr<OdDbBlockTable>;
using OdDbLayerTablePtr = OdSmartPtr<OdDbLayerTable>;
using OdDbTextStyleTablePtr = OdSmartPtr<OdDbTextStyleTable>;
using OdDbLinetypeTablePtr = OdSmartPtr<OdDbLinetypeTable>;
using OdDbDimStyleTablePtr = OdSmartPtr<OdDbDimStyleTable>;
using OdDbViewportTablePtr = OdSmartPtr<OdDbViewportTable>;
