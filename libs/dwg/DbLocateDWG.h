/*
 * Holds what a drawing is made of and the open database it is drawn into. The setters only store;
 * nothing is drawn until WriteDWG, whose Build hands this object to the entities.
 */
#pragma once
#include "CADOdService.h"
#include "IDbLocateDWG.h"
#include "IndexPlacement.h"

#include <map>

namespace Cadrel {

// The writer behind IDbLocateDWG. Entities reach into it for the
// database, the model space and the label list.
class DbLocateDWG : public IDbLocateDWG
{
public:
    struct AxisData {
        AxisLines lines;
        AxisLabels labels;
    };

    explicit DbLocateDWG(EntityList entities);
    ~DbLocateDWG() override;

    void SetTitle(const std::wstring &title) override { m_title = title; }
    void AddEntity(const std::shared_ptr<ZYVDbEntity> &entity) override { m_entities.push_back(entity); }
    // The named parameter is an lvalue, so this copies too and the caller's pointer stays set.
    void AddEntity(std::shared_ptr<ZYVDbEntity> &&entity) override { m_entities.push_back(entity); }
    const std::wstring &GetFilePath() const override { return m_filePath; }
    void SetFilePath(const std::wstring &path) override { m_filePath = path; }
    void AddAxisData(std::wstring key, AxisLines &lines, AxisLabels &labels) override;
    void WriteDWG() override;

    std::wstring m_filePath;
    EntityList m_entities;
    std::wstring m_title;
    // Filled by the entities during Build and emptied before a repeated one, or each number would
    // be drawn twice.
    OrderIndexList m_orderIndexes;
    std::map<std::wstring, AxisData> m_axisData;
    // Declared ahead of the two drawing objects: if the constructor throws, members go in reverse
    // order and the service is released last.
    std::shared_ptr<CADOdService> m_service;
    OdDbDatabasePtr m_database;
    OdDbBlockTableRecordPtr m_modelSpace;

private:
    // A new database with its model space open.
    void SetUpDatabase();
    void Build();
    void DrawAxisGrid(const std::map<std::wstring, AxisData> &axis, const vgx::CVec2<double> &offset);
    void AddTitle();
    void Zoom();
    void WriteFile();
    bool m_built = false;
};

} // namespace Cadrel
