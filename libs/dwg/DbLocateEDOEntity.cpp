/*
 * Turns the solids of a model element into flat outlines in the drawing, with a number at their
 * centre. AddToDatabase drives it: the polygons are worked out once, passed to the virtual
 * AddEDOEntity for drawing, then to the virtual OrderIndex for the label. Labels are only queued
 * on the writer, which arranges and draws them after the entities. Columns override both steps.
 */
#include "DbLocateEDOEntity.h"

#include "DbLocateColumn.h"
#include "DbLocateDWG.h"
#include "DrawingFunctions.h"

#include <vgx/CContourLine.h>
#include <vgx/CSolidBody.h>
#include <vgx/CTinyPolyhedronBody.h>

#include <cmath>
#include <limits>

namespace Cadrel {

DbEDOEntity::~DbEDOEntity() = default;
DbLocateEDOEntity::~DbLocateEDOEntity() = default;
DbLocateColumn::~DbLocateColumn() = default;

DbLocateEDOEntity::DbLocateEDOEntity(const std::shared_ptr<IGraphicObject> &graphic) : m_graphic(graphic) {}

namespace {

// Within single-precision noise of the identity.
bool nearIdentity(const vgx::CMatrix4f &m)
{
    float offDiagonal = 0;
    for (int i = 0; i < 16; ++i) {
        // 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix; the other twelve are judged
        // together by their squares.
        if (i % 5 == 0) {
            if (std::fabs(m.m[i] - 1.0f) > 2.384185791015625e-7f)
                return false;
        } else {
            offDiagonal += m.m[i] * m.m[i];
        }
    }
    // The limit is the diagonal tolerance squared, which saves a square root. A shift of 0.001
    // gives 1e-6 and so counts as a real placement.
    return offDiagonal <= 5.684342e-14f;
}

// The solid a geometry stands for; null for other kinds.
vgx::CRefPtr<vgx::CSolidBody> bodyOf(vgx::CGeometry *g)
{
    switch (g->GetType()) {
    case vgx::GEOM_EXTRUSION_BODY:
    case vgx::GEOM_BOX_BODY:
    case vgx::GEOM_CYLINDER_SOLID:
    case vgx::GEOM_BREP_BODY:
        if (auto *solid = dynamic_cast<vgx::CSolidBody *>(g))
            return solid->Body();
        return {};
    case vgx::GEOM_TINY_POLYHEDRON:
        if (auto *mesh = dynamic_cast<vgx::CTinyPolyhedronBody *>(g))
            return vgx::CRefPtr<vgx::CSolidBody>(mesh->CreatePolyhedronBody());
        return {};
    default:
        return {};
    }
}

} // namespace

// Kinds without a solid, bodies that are not BREP and empty contours are skipped without an error,
// so the list can be empty or shorter than the geometry count.
OutlinePolygons DbLocateEDOEntity::OutlinePolygonsOf() const
{
    OutlinePolygons polygons;
    if (!m_graphic)
        return polygons;
    const int32_t count = m_graphic->GetGeometryCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::shared_ptr<IGeometryObject> object = m_graphic->GetGeometry(i);
        if (!object || object->GetGeometryCount() == 0)
            continue;
        const vgx::CMatrix4f placement(m_graphic->GetPlacement(0));
        const bool identity = nearIdentity(placement);
        for (int32_t k = 0; k < object->GetGeometryCount(); ++k) {
            vgx::CRefPtr<vgx::CGeometry> geometry = object->GetGeometry(k);
            if (!geometry)
                continue;
            vgx::CRefPtr<vgx::CSolidBody> body = bodyOf(geometry.get());
            if (!body)
                continue;
            if (!identity)
                body->Transform(vgx::CMatrix4d(placement));
            if (!body->IsKindOf(vgx::BODY_KIND_BREP))
                continue;
            vgx::CRefPtr<vgx::CPolygon> contour(vgx::hpartCreateContourLineApprox(*body, 0.1, 0.031415926535897934));
            if (contour->IsEmpty())
                continue;
            contour->MergeCoedges();
            polygons.push_back(contour);
        }
    }
    return polygons;
}

vgx::CBox2<double> DbLocateEDOEntity::EDOEntityBox(const OutlinePolygons &polygons) const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Starts inside out so that the first point sets both corners. With no valid polygon it stays
    // so, which OrderIndex takes as having no place for a label.
    vgx::CBox2<double> box({inf, inf}, {-inf, -inf});
    for (const auto &p : polygons)
        if (p) {
            const vgx::CBox2<double> b = p->Box();
            if (b.IsValid()) {
                box.AddPoint(b.m_min);
                box.AddPoint(b.m_max);
            }
        }
    return box;
}

std::shared_ptr<DbLocateOrderIndex> DbLocateEDOEntity::OrderIndex(const OutlinePolygons &polygons)
{
    const vgx::CBox2<double> box = EDOEntityBox(polygons);
    // 1e-12 lets a box of no width or height through, while the infinite one fails. Written as a
    // negated test, it also turns down NaN.
    if (!(box.m_max.x + 1e-12 >= box.m_min.x && box.m_max.y + 1e-12 >= box.m_min.y))
        return {};
    const vgx::CVec2<double> centre((box.m_min.x + box.m_max.x) / 2, (box.m_min.y + box.m_max.y) / 2);
    return std::make_shared<DbLocateOrderIndex>(m_orderIndex, centre, 0);
}

void DbLocateEDOEntity::AddEDOEntity(OdDbDatabase *db, OdDbBlockTableRecord *space, const OutlinePolygons &polygons)
{
    for (const auto &p : polygons) {
        vgx::CRefPtr<vgx::CPolygon> taken = p;
        AddPolygonOutline(taken, db, space, {0, 0});
    }
}

void DbLocateEDOEntity::AddToDatabase(IDbLocateDWG *writer)
{
    // Any other writer class is ignored silently, as the database and label list are members of
    // DbLocateDWG.
    auto *dwg = dynamic_cast<DbLocateDWG *>(writer);
    if (!dwg)
        return;
    const OutlinePolygons polygons = OutlinePolygonsOf();
    AddEDOEntity(dwg->m_database.get(), dwg->m_modelSpace.get(), polygons);
    // -1 means no number; the outline is drawn all the same.
    if (m_orderIndex == -1)
        return;
    if (std::shared_ptr<DbLocateOrderIndex> label = OrderIndex(polygons))
        dwg->m_orderIndexes.push_back(label);
}

std::shared_ptr<DbLocateOrderIndex> DbLocateColumn::OrderIndex(const OutlinePolygons &polygons)
{
    std::shared_ptr<DbLocateOrderIndex> label = DbLocateEDOEntity::OrderIndex(polygons);
    // Marks the number to stay at the column's centre when labels are arranged.
    if (label)
        label->m_fixed = 1;
    return label;
}

void DbLocateColumn::AddEDOEntity(OdDbDatabase *db, OdDbBlockTableRecord *space, const OutlinePolygons &polygons)
{
    DbLocateEDOEntity::AddEDOEntity(db, space, polygons);
    AddEDOEntityHatch(db, space, polygons);
}

void DbLocateColumn::AddEDOEntityHatch(OdDbDatabase *db, OdDbBlockTableRecord *space, const OutlinePolygons &polygons)
{
    if (polygons.empty())
        return;
    // Only the first outline is filled; further ones of the same column stay as lines.
    vgx::CRefPtr<vgx::CPolygon> first = polygons.front();
    AddPolygonHatch(first, db, space, {0, 0}, 0);
}

} // namespace Cadrel
