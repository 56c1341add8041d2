#pragma once
#include "OdDbEntity.h"
#include "OdDbSymbolTable.h"
#include "OdDbSymbolTableRecord.h"

#include <unordered_map>
#include <memory>
#include <string>

class OdStreamBuf;

// A drawing: symbol tables, blocks (model space, paper space) and their
// entities, written as ASCII DXF of format AC1027.
class OdDbDatabase
{
public:
    // Made by OdDbHostAppServices::createDatabase.
    OdDbDatabase(bool defaultContents, OdDb::MeasurementValue measurement);
    ~OdDbDatabase();
    OdDbDatabase(const OdDbDatabase &) = delete;
    OdDbDatabase &operator=(const OdDbDatabase &) = delete;

    OdDbObjectId getBlockTableId() const { return m_blockTable; }
    OdDbObjectId getLayerTableId() const { return m_layerTable; }
    OdDbObjectId getTextStyleTableId() const { return m_styleTable; }
    OdDbObjectId getLinetypeTableId() const { return m_linetypeTable; }
    OdDbObjectId getDimStyleTableId() const { return m_dimStyleTable; }
    OdDbObjectId getViewportTableId() const { return m_viewportTable; }
    OdDbObjectId getRegAppTableId() const { return m_appIdTable; }
    OdDbObjectId getModelSpaceId() const { return m_modelSpace; }
    OdDbObjectId getPaperSpaceId() const { return m_paperSpace; }
    OdDbObjectId getTextStyleStandardId() const { return m_standardStyle; }
    OdDbObjectId getDimStyleStandardId() const { return m_standardDimStyle; }
    OdDbObjectId getLayerZeroId() const { return m_layerZero; }
    OdDbObjectId getLinetypeByLayerId() const { return m_byLayer; }
    OdDbObjectId getLinetypeByBlockId() const { return m_byBlock; }
    OdDbObjectId getLinetypeContinuousId() const { return m_continuous; }
    OdDbObjectId getCLAYER() const { return m_layerZero; }
    OdDb::MeasurementValue getMEASUREMENT() const { return m_measurement; }

    // Ends reading (nothing is read lazily here).
    void closeInput() {}

    // Reads a linetype of that name from a .lin file into the linetype
    // table. Raises eCantOpenFile for a missing file and eKeyNotFound for a
    // name the file lacks; a name already in the table is left as it is.
    void loadLineTypeFile(const OdString &name, const OdString &fileName, int duplicateHandling = 0,
                          int encoding = 0);

    // Writes the drawing into the stream as DXF (AC1027, UTF-8). Raises
    // eInvalidInput for another version or a binary save type.
    void writeFile(OdStreamBuf *stream, OdDb::SaveType type, OdDb::DwgVersion version, bool saveThumbnail = false,
                   int precision = 16);
    // The DXF text writeFile produces.
    std::string dxfText();

    // Object store.
    OdDbObjectPtr object(uint64_t handle, bool openErased = false) const;
    OdDbObjectId addObject(const std::shared_ptr<OdDbObject> &object, const OdDbObjectId &owner);
    uint64_t newHandle() { return m_nextHandle++; }
    // A block record of that name made for an arrow head ("_DotSmall").
    OdDbObjectId arrowBlock(const OdString &name);

private:
    void setUpDefaults();
    OdDbObjectId addTable(const std::shared_ptr<OdDbSymbolTable> &table);
    OdDbObjectId addRecord(const OdDbObjectId &table, const OdSmartPtr<OdDbSymbolTableRecord> &record);
    OdDbObjectId addBlock(const OdString &name);
    void writeHeader(OdDxfOut &out) const;
    void writeTables(OdDxfOut &out) const;
    void writeBlocks(OdDxfOut &out) const;
    void writeEntities(OdDxfOut &out) const;
    void writeObjects(OdDxfOut &out) const;
    void writeObject(OdDxfOut &out, const OdDbObject &object) const;
    void prepareDimensionBlocks();

    std::unordered_map<uint64_t, std::shared_ptr<OdDbObject>> m_objects;
    int m_dimensions = 0; // aligned dimensions added
    uint64_t m_nextHandle = 1;
    OdDb::MeasurementValue m_measurement;
    OdDbObjectId m_blockTable, m_layerTable, m_styleTable, m_linetypeTable, m_dimStyleTable, m_viewportTable,
        m_appIdTable;
    OdDbObjectId m_modelSpace, m_paperSpace, m_standardStyle, m_standardDimStyle, m_layerZero, m_byLayer,
        m_byBlock, m_continuous;
    uint64_t m_viewTable = 0, m_ucsTable = 0, m_rootDict = 0, m_groupDict = 0, m_layoutDict = 0, m_modelLayout = 0, m_paperLayout = 0;
    int m_dimBlocks = 0;
};

using OdDbDatabasePtr = std::shared_ptr<OdDbDatabase>;
