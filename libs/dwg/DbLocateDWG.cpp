/*
 * Builds a drawing in memory from axis lines, entities, number labels and a title, then writes it
 * to a file. Build holds the order: entities queue their labels while they are drawn, the labels
 * are arranged once all are known, and title and zoom follow because both measure the model space.
 * WriteDWG wraps this and needs the file path set beforehand.
 */
#include "DbLocateDWG.h"

#include "DrawingFunctions.h"
#include "PXMCADLine.h"
#include "PXMCADMText.h"

#include <QString>

#include <iostream>
#include <stdexcept>

namespace Cadrel {

ZYVDbEntity::~ZYVDbEntity() = default;
IDbLocateDWG::~IDbLocateDWG() = default;

std::shared_ptr<IDbLocateDWG> CreateLocateDWG(EntityList &&entities)
{
    // Copied, not moved: the caller keeps its list.
    return std::make_shared<DbLocateDWG>(EntityList(entities));
}

std::shared_ptr<IDbLocateDWG> CreateLocateDWG(const EntityList &entities)
{
    return std::make_shared<DbLocateDWG>(entities);
}

std::shared_ptr<IDbLocateDWG> CreateLocateDWG()
{
    return std::make_shared<DbLocateDWG>(EntityList());
}

DbLocateDWG::DbLocateDWG(EntityList entities) : m_entities(std::move(entities))
{
    m_service = CADOdService::Instance();
    SetUpDatabase();
}

DbLocateDWG::~DbLocateDWG()
{
    // Drawing objects first, then the service reference.
    m_modelSpace.release();
    m_database.reset();
    m_service.reset();
}

void DbLocateDWG::SetUpDatabase()
{
    OdDbDatabasePtr db = m_service->m_services.createDatabase(true, OdDb::kEnglish);
    OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
    // The old model space is let go before the next line replaces the database it belongs to.
    m_modelSpace.release();
    m_database = db;
    m_modelSpace = ms;
}

void DbLocateDWG::AddAxisData(std::wstring key, AxisLines &lines, AxisLabels &labels)
{
    // A key used again replaces its earlier lines and labels.
    m_axisData[std::move(key)] = AxisData{lines, labels};
}

void DbLocateDWG::DrawAxisGrid(const std::map<std::wstring, AxisData> &axis, const vgx::CVec2<double> &offset)
{
    OdDbDatabase *db = m_database.get();
    OdDbBlockTableRecord *ms = m_modelSpace.get();
    for (const auto &entry : axis) {
        for (const auto &points : entry.second.lines)
            for (size_t i = 0; i + 1 < points.size(); i += 2) {
                PXMCADLine line({points[i].x, points[i].y, 0}, {points[i + 1].x, points[i + 1].y, 0});
                line.m_color = vgx::CColor(0, 255, 0, 255);
                line.Move({offset.x, offset.y, 0});
                line.WriteToDatabase(db, ms);
            }
        for (const auto &label : entry.second.labels) {
            PXMCADMText text({label.second.x + offset.x, label.second.y + offset.y, 0}, label.first);
            text.m_width = 1000;
            text.m_height = 300;
            text.m_attachment = 5;
            text.m_color = vgx::CColor(255, 255, 255, 255);
            text.WriteToDatabase(db, ms);
        }
    }
}

void DbLocateDWG::AddTitle()
{
    if (m_title.empty())
        return;
    OdGeExtents3d ext;
    if (m_modelSpace->getGeomExtents(ext) != eOk)
        return;
    const double minX = ext.minPoint().x, maxX = ext.maxPoint().x, minY = ext.minPoint().y;
    // Placed provisionally at the bottom centre, only to measure its height; it is written after
    // the move.
    PXMCADMText title({minX + (maxX - minX) / 2, minY, 0}, m_title);
    title.m_width = 5000;
    title.m_height = 500;
    title.m_attachment = 5;
    title.m_color = vgx::CColor(255, 255, 255, 255);
    OdGePoint3dArray pts;
    title.GetBoundingPoints(m_database.get(), pts);
    if (pts.size() < 3)
        throw OdError(eInvalidIndex);
    // Half the title's height plus 1000 below the drawing: with minY 0 and corners 600 apart, y is
    // 0 - 300 - 1000 = -1300.
    const double y = minY - (pts[0].y - pts[2].y) / 2 - 1000;
    title.SetLocation({minX + (maxX - minX) / 2, y, 0});
    title.WriteToDatabase(m_database.get(), m_modelSpace.get());
}

void DbLocateDWG::Zoom()
{
    OdGeExtents3d ext;
    if (m_modelSpace->getGeomExtents(ext) != eOk)
        return;
    const double w = ext.maxPoint().x - ext.minPoint().x, h = ext.maxPoint().y - ext.minPoint().y;
    // Shows 1.2 times the extents around their middle: 1000 by 500 becomes 1200 by 600, a margin
    // of 100 at each side and 50 above and below.
    ZoomActiveViewport(m_database.get(), {ext.minPoint().x + w / 2, ext.minPoint().y + h / 2}, w * 1.2, h * 1.2);
}

void DbLocateDWG::WriteFile()
{
    const OdString path(m_filePath);
    m_database->closeInput();
    OdDbSystemServices &system = m_service->m_services;
    OdStreamBufPtr stream = system.createFile(path, Oda::FileAccessMode(Oda::kFileRead | Oda::kFileWrite),
                                              Oda::kShareDenyReadWrite, Oda::kCreateAlways);
    // Version and file type are read from the shared service, so a change there affects every
    // writer holding it.
    m_database->writeFile(stream.get(), OdDb::SaveType(m_service->m_fileType),
                          OdDb::DwgVersion(m_service->m_dwgVersion), true, 16);
    stream.reset();
}

void DbLocateDWG::Build()
{
    // Each call draws the same drawing: a second one starts afresh.
    if (m_built) {
        SetUpDatabase();
        m_orderIndexes.clear();
    }
    // Set before drawing, so a run after one that threw halfway also starts with a new database.
    m_built = true;
    const std::map<std::wstring, AxisData> axis = m_axisData;
    DrawAxisGrid(axis, {0, 0});
    for (const auto &entity : m_entities)
        if (entity)
            entity->AddToDatabase(this);
    ArrangeOrderIndexes(m_orderIndexes);
    for (size_t i = 0; i < m_orderIndexes.size(); ++i)
        m_orderIndexes[i]->AddToDatabase(this);
    AddTitle();
    Zoom();
    WriteFile();
}

// Only OdError is turned into a runtime_error, with the path in front; other exceptions pass
// through unchanged.
void DbLocateDWG::WriteDWG()
{
    try {
        Build();
    } catch (const OdError &e) {
        const std::string message =
            QString::fromStdWString(m_filePath).toUtf8().toStdString() + ": " + e.description().toUtf8();
        std::cout << message << std::flush;
        throw std::runtime_error(message);
    }
}

} // namespace Cadrel
