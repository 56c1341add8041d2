/*
 * Loads axis records from the project tables and serves them per floor, per raw id and as
 * flattened 2D lines and labels. LoadAxisEdoInfo has to run first: it fills floorEdoInfos, links
 * dependent records and builds m_rawIdIndex, whose entries point into the records that
 * floorEdoInfos holds. The net behind a record is reached through its graphic object, its geometry
 * and its scene node, and is remembered once found. GetDwgAxisData sends one DrawingWalk through
 * the visible nets of a floor; the walk multiplies transforms on the way down and takes shapes not
 * made yet straight from their deferred data.
 */
#include "AxisManager.h"

#include "AxisNumberText.h"
#include "LineRenderable.h"
#include "PXMAxisDimLineDec.h"
#include "PXMAxisGeoObject.h"
#include "PXMAxisGraphicObject.h"
#include "PXMAxisNet.h"
#include "PXMAxisStraightLine.h"
#include "PXMDimText.h"
#include "PXMLabelCircle.h"
#include "PXMStraightLine.h"

#include <Project.h>
#include <QDebug>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <ZYVException.h>

#include <vgx/CGroupNode.h>
#include <vgx/CNodeVisitor.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CRenderable.h>
#include <vgx/CVisualNode.h>

#include <algorithm>
#include <map>
#include <set>
#include <typeinfo>
#include <utility>
#include <vector>

namespace ZYVAxisNet {

// Set by the first Instence call and reset by ReleaseIns; a pointer kept from before ReleaseIns is
// dangling afterwards.
AxisManager *AxisManager::s_pIns = nullptr;

namespace {

const char kOpenFailed[] = "打开项目失败！";

// Throws instead of returning null, so callers can use the result unchecked.
Project *currentProject()
{
    Project *p = Project::instance();
    if (!p) throw ZYVException(QString::fromUtf8(kOpenFailed), 0);
    return p;
}

QVTTable projectTable(const char *name) { return currentProject()->getQVTTable(QString::fromLatin1(name)); }

// dynamic_cast<To *> answered once per dynamic type: the walk below meets
// a few node and renderable classes thousands of times.
template <class To, class From> class CastByType {
public:
    // p must not be null, because its dynamic type is read first. The static_cast is valid since
    // an object of the same dynamic type has already passed the dynamic_cast.
    To *operator()(From *p)
    {
        const std::type_info *type = &typeid(*p);
        // Neighbours in the tree are mostly of one class.
        if (type == m_last) return m_lastIs ? static_cast<To *>(p) : nullptr;
        // A linear search is enough for a handful of classes. Types are compared by address;
        // should one class have two type_info objects, it just gets two entries with the same
        // answer.
        for (const auto &[known, is] : m_known) {
            if (known == type) {
                m_last = type;
                m_lastIs = is;
                return is ? static_cast<To *>(p) : nullptr;
            }
        }
        // Only the first object of a class gets here. A failed cast is stored too, so classes that
        // are not a To are also answered without a second dynamic_cast.
        To *to = dynamic_cast<To *>(p);
        m_known.emplace_back(type, to != nullptr);
        m_last = type;
        m_lastIs = to != nullptr;
        return to;
    }

private:
    std::vector<std::pair<const std::type_info *, bool>> m_known;
    const std::type_info *m_last = nullptr;
    bool m_lastIs = false;
};

// Treats the point as a row vector: translation sits in row 3 and the result is divided by w. With
// a plain translation of (10, 20), the point (1, 2) becomes (11, 22). A null T means identity. z
// is dropped from the result but still counts when the matrix tilts or projects.
vgx::CVec2<double> transformed(double x, double y, double z, const vgx::CMatrix4f *T)
{
    if (!T) return {x, y};
    const auto e = [T](int r, int c) { return double((*T)(r, c)); };
    const double w = x * e(0, 3) + y * e(1, 3) + z * e(2, 3) + e(3, 3);
    return {(x * e(0, 0) + y * e(1, 0) + z * e(2, 0) + e(3, 0)) / w,
            (x * e(0, 1) + y * e(1, 1) + z * e(2, 1) + e(3, 1)) / w};
}

// Lines and labels of the visual nodes under a net, depth first in child
// order, hidden ones too; a group's own children (a shared group's too),
// by node kind without type queries. The transforms on the way down are
// kept, so a visual's absolute transform is multiplied in the order
// GetAbsoluteTransform uses (own first, then the ancestors upwards)
// without walking up again.
class DrawingWalk : public vgx::CNodeVisitor {
public:
    DrawingWalk(AxisManager::Lines &lines, AxisManager::Labels &labels)
        : CNodeVisitor(ALL_NODES), m_lines(lines), m_labels(labels)
    {
    }
    using CNodeVisitor::apply;
    void apply(vgx::CGroupNode &g) override
    {
        // Only a linear dimension is read from its deferred data; other groups go through their
        // children as usual.
        if (g.HasDeferredChildren())
            if (const auto *dim = m_asLinearDim(&g)) return deferredDimensions(*dim);
        children(g);
    }
    void apply(vgx::CRefGroupNode &g) override { children(g); }
    void apply(vgx::CVisualNode &v) override;

    // The transforms above the net, nearest last.
    void start(const vgx::CSceneNode *net)
    {
        // The walk is reused from net to net, so the path of the previous one has to go first. The
        // path holds pointers to the nodes' own matrices, which must stay in place until the visit
        // ends.
        m_path.clear();
        for (const vgx::CSceneNode *n = net->GetParent(); n; n = n->GetParent())
            if (const vgx::CMatrix4f *t = n->GetTransform()) m_path.push_back(t);
        std::reverse(m_path.begin(), m_path.end());
    }

private:
    void children(vgx::CGroupNode &g)
    {
        const vgx::CMatrix4f *own = g.GetTransform();
        // Nodes without a transform add nothing to the path, so push and pop hang on the same
        // test; otherwise siblings visited later would get a wrong path.
        if (own) m_path.push_back(own);
        for (int i = 0; i < g.NumChildren(); ++i) visit(g.GetChild(i));
        if (own) m_path.pop_back();
    }
    // Combines own with the path, nearest ancestor first: for path [A, B] and own C the result is
    // C * B * A. Null means no transform at all. The result may point to m_world, so it holds only
    // until the next call; single matrices are returned without a copy.
    const vgx::CMatrix4f *absolute(const vgx::CMatrix4f *own)
    {
        const size_t n = m_path.size();
        if (!own) {
            if (n == 0) return nullptr;
            if (n == 1) return m_path[0];
            m_world = *m_path[n - 1];
        } else {
            if (n == 0) return own;
            m_world = *own * *m_path[n - 1];
        }
        // Starts at n - 2, as entry n - 1 is already in m_world; with n = 1 the body never runs.
        for (size_t i = n - 1; i-- > 0;) m_world = m_world * *m_path[i];
        return &m_world;
    }

    AxisManager::Lines &m_lines;
    AxisManager::Labels &m_labels;
    std::vector<const vgx::CMatrix4f *> m_path;
    vgx::CMatrix4f m_world;
    // What the children of a dimension not made yet would give: per
    // dimension its text, its line and its two ticks, as the text and line
    // nodes hold them (the lines' vertices in single precision).
    void deferredDimensions(const PXMAxisDimLineDec &dim)
    {
        const vgx::CMatrix4f *own = dim.GetTransform();
        // The dimension's own transform goes on the path as if its children were visited, so
        // absolute(nullptr) gives what a child without a transform would get. T stays valid
        // through the loop because nothing in it calls absolute again.
        if (own) m_path.push_back(own);
        const vgx::CMatrix4f *T = absolute(nullptr);
        const PXMAxisDimLineDec::Look &look = dim.DeferredLook();
        const double z = look.elevation;
        // The vertices are made by the line nodes' own conversion.
        vgx::CVec3f v[2];
        for (int i = 0; i < dim.DeferredCount(); ++i) {
            const PXMAxisDimLineDec::Deferred &d = dim.DeferredAt(i);
            m_labels.emplace_back(formatGeneral(d.length), transformed(d.text.x, d.text.y, z, T));
            lineVertices(vgx::CVec3d(d.p1.x, d.p1.y, z), vgx::CVec3d(d.p2.x, d.p2.y, z), v);
            addLine(v, 2, T);
            vgx::CVec3d ends[4];
            // Fills ends with two ticks as point pairs, 0-1 and 2-3, hence the step of 2 below.
            dimTickEnds(look.tickLength, z, d.p1, d.p2, std::nullopt, std::nullopt, ends);
            for (int k = 0; k < 4; k += 2) {
                lineVertices(ends[k], ends[k + 1], v);
                addLine(v, 2, T);
            }
        }
        if (own) m_path.pop_back();
    }
    // Appends one polyline of n points, each flattened to 2D by T.
    void addLine(const vgx::CVec3f *points, size_t n, const vgx::CMatrix4f *T)
    {
        std::vector<vgx::CVec2<double>> &line = m_lines.emplace_back(n);
        for (size_t i = 0; i < n; ++i) line[i] = transformed(points[i].x, points[i].y, points[i].z, T);
    }

    // These answers live as long as the walk, so they carry over from one net to the next.
    CastByType<const PXMDimText, const vgx::CVisualNode> m_asText;
    CastByType<const PXMStraightLine, const vgx::CVisualNode> m_asStraight;
    CastByType<const PXMAxisStraightLine, const vgx::CVisualNode> m_asAxisStraight;
    CastByType<const PXMLabelCircle, const vgx::CVisualNode> m_asCircle;
    CastByType<const PXMAxisDimLineDec, const vgx::CGroupNode> m_asLinearDim;
    CastByType<vgx::CRefRenderable, vgx::CRenderable> m_asRef;
    CastByType<const vgx::CPrimitiveRenderable, const vgx::CRenderable> m_asPrimitive;
};

void DrawingWalk::apply(vgx::CVisualNode &v)
{
    const vgx::CMatrix4f *T = absolute(v.GetTransform());
    // A text gives only its label; returning here keeps its renderables out of the lines.
    if (const auto *text = m_asText(&v)) {
        const vgx::CVec3d &p = text->GetPosition();
        m_labels.emplace_back(text->GetText(), transformed(p.x, p.y, p.z, T));
        return;
    }
    // A line or label circle whose renderable is not made yet: its vertices
    // as the renderable would hold them.
    if (v.HasDeferredRenderables()) {
        // A deferred visual of some other class falls through to the renderable loop below.
        if (const auto *straight = m_asStraight(&v)) return addLine(straight->DeferredVertices(), 2, T);
        if (const auto *axis = m_asAxisStraight(&v)) return addLine(axis->DeferredVertices(), 2, T);
        if (const auto *circle = m_asCircle(&v)) {
            vgx::CVec3f ring[PXMLabelCircle::kOutlineVertices];
            circle->DeferredVertices(ring);
            return addLine(ring, PXMLabelCircle::kOutlineVertices, T);
        }
    }
    for (int k = 0; k < v.GetRenderableCount(); ++k) {
        vgx::CRenderable *r = v.GetRenderable(k);
        if (!r) continue;
        // A reference is followed one step to its source, which may be null and is checked next.
        if (auto *ref = m_asRef(r)) r = ref->GetSource();
        const auto *prim = r ? m_asPrimitive(r) : nullptr;
        // Only primitives without indices are taken, since their vertex order is the line itself.
        // One with no vertices still adds an empty line.
        if (!prim || !prim->GetIndexArray().empty()) continue;
        const std::vector<vgx::CVec3f> &points = prim->GetVertexArray();
        addLine(points.data(), points.size(), T);
    }
}

} // namespace

// Tells from the parsed fields alone, without building anything, whether a record gets a net.
// LoadAxisEdoInfo uses it to choose the records for the raw-id index, so ParseContent must have
// run before.
bool recordMakesNet(const AxisEdoInfo &r)
{
    if (!r.refusal.isEmpty()) return false;
    // For auxiliary records the net kind does not matter, only the format source.
    if (r.isAuxiliary) return r.formatSource == 1 || r.formatSource == 2;
    if (r.formatSource == 2) return true;
    if (r.formatSource != 1) return false;
    switch (r.netKind) {
    case 0:
    case 1:
    case 6:
    case 7: return true;
    case 2: {
        // The arc net reads these strictly.
        for (const char *key : {"StartRadius", "ClockWise", "IPX", "IPY"})
            if (!r.properties.contains(QString::fromLatin1(key))) return false;
        return true;
    }
    default: return false;
    }
}

// Returns null as soon as one link from record to net is missing or of another class. The shared
// pointers are released on return, so the result keeps nothing alive.
PXMAxisNet *recordNet(AxisEdoInfo *record)
{
    // Asked once per reference and per exported record: the casts answer
    // once per class (GUI thread only).
    static CastByType<PXMAxisGeoObject, IGeometryObject> asAxis;
    static CastByType<PXMAxisNet, vgx::CSceneNode> asNet;
    const std::shared_ptr<IGraphicObject> graphic = record->GetGraphicObject();
    const std::shared_ptr<IGeometryObject> geometry = graphic ? graphic->GetGeometry(0) : nullptr;
    PXMAxisGeoObject *axis = geometry ? asAxis(geometry.get()) : nullptr;
    vgx::CSceneNode *node = axis ? axis->GetSceneNode() : nullptr;
    return node ? asNet(node) : nullptr;
}

AxisManager::AxisManager()
{
    // Opens the project database when needed, so that a failure reaches the
    // caller of Instence.
    projectTable("axis_edo");
}

AxisManager::AxisManager(const AxisManager &) {}

AxisManager::~AxisManager() = default;

// The records are shared, not cloned: both managers then refer to the same AxisEdoInfo objects.
// The index must be copied along with the floor map, which keeps its record pointers valid.
AxisManager &AxisManager::operator=(const AxisManager &other)
{
    floorEdoInfos = other.floorEdoInfos;
    m_rawIdIndex = other.m_rawIdIndex;
    return *this;
}

AxisManager *AxisManager::Instence()
{
    // If the constructor throws, s_pIns stays null and the next call tries again.
    if (!s_pIns) s_pIns = new AxisManager;
    return s_pIns;
}

void AxisManager::ReleaseIns()
{
    AxisManager *ins = s_pIns;
    // Cleared before the delete, so s_pIns never points to an object being destroyed.
    s_pIns = nullptr;
    delete ins;
}

// An unknown floor gets an empty entry rather than an error.
AxisManager::RecordMap &AxisManager::GetFloorAxisEdoInfo(uint64_t floorId) { return floorEdoInfos[floorId]; }

void AxisManager::LoadAxisEdoInfo()
{
    // Both go together, since the index points into these records. Clearing ahead of the table
    // check means a load that stops there leaves the manager empty, not stale.
    floorEdoInfos.clear();
    m_rawIdIndex.clear();
    const QVTTable axes = projectTable("axis_edo");
    const QVTTable buildings = projectTable("building");
    const QVTTable floors = projectTable("floor");
    const QVTTable specialties = projectTable("specialty");
    if (axes.isNull() || buildings.isNull() || floors.isNull() || specialties.isNull()) return;

    const QString kFloorId = QStringLiteral("floor_id"), kType = QStringLiteral("element_type_id"),
                  kRaw = QStringLiteral("axis_raw_id");
    // One pass over the records: counted records per floor and the first
    // record of each raw id (table order), as the per-floor filters and the
    // raw-id lookups would find them.
    std::unordered_map<uint64_t, int> countedPerFloor;
    std::unordered_map<uint64_t, uint64_t> firstByRawId;
    const int axisCount = axes.recordCount();
    for (int i = 0; i < axisCount; ++i) {
        const QVTRecord r = axes.records(i);
        // Only type 1074 counts towards orderIndex; records of other types are still loaded below.
        if (r.asInteger(kType) == 1074) ++countedPerFloor[r.asUInt64(kFloorId)];
        // emplace keeps the first entry: if rows with ids 5 and 9 share raw id 40, then 40 leads
        // to 5.
        firstByRawId.emplace(r.asUInt64(kRaw), r.id64());
    }

    std::unordered_map<uint64_t, uint64_t> floorToBuilding;
    std::map<uint64_t, int> buildingCount;
    for (int b = 0; b < buildings.recordCount(); ++b) {
        const uint64_t buildingId = buildings.records(b).id64();
        const QVTRecordList list =
            floors.createRecordList(QStringLiteral("%1 = %2").arg(QStringLiteral("building_id")).arg(buildingId));
        int sum = 0;
        for (int f = 0; f < list.count(); ++f) {
            const uint64_t floorId = list.records(f).id64();
            floorToBuilding[floorId] = buildingId;
            auto it = countedPerFloor.find(floorId);
            sum += it == countedPerFloor.end() ? 0 : it->second;
        }
        // A building without floors is entered with 0, so a missing entry means an unknown
        // building.
        buildingCount.emplace(buildingId, sum);
    }

    // Plain pointers to the records accepted so far; floorEdoInfos holds the references that keep
    // them alive.
    std::map<uint64_t, AxisEdoInfo *> taken;
    for (int i = 0; i < axisCount; ++i) {
        const QVTRecord row = axes.records(i);
        const uint64_t id = row.id64();
        if (taken.count(id)) continue;
        vgx::CRefPtr<AxisEdoInfo> rec(new AxisEdoInfo);
        rec->id = id;
        rec->rawId = row.asUInt64(kRaw);
        rec->name = row.asString(QStringLiteral("name"));
        rec->floorId = row.asUInt64(kFloorId);
        // A floor that belongs to no building gives building id 0 here, and the record is dropped
        // below unless a building has that id.
        rec->buildingId = floorToBuilding[rec->floorId];
        rec->specialtyId = row.asUInt64(QStringLiteral("specialty_id"));
        const auto count = buildingCount.find(rec->buildingId);
        if (count == buildingCount.end()) continue;
        const QVTRecord floor = floors.findByID64(rec->floorId);
        const int orderNo = floor.isNull() ? 0 : floor.asInteger(QStringLiteral("order_no"));
        // Counts down from the building's total of counted records: with 5 of them and order_no 1
        // the index is 5 - 1 - 1 = 3. A missing floor row counts as order_no 0.
        rec->orderIndex = count->second - orderNo - 1;
        const QVTRecord specialty = specialties.findByID64(rec->specialtyId);
        if (specialty.isNull()) continue;
        // Entered only after the building and specialty checks, so a skipped record can be neither
        // a base nor a dependent later.
        taken[id] = rec.get();
        const QString elevationField = specialty.asInteger(QStringLiteral("elevation_system")) == 1
                                           ? QStringLiteral("architectural_elevation")
                                           : QStringLiteral("structural_elevation");
        const int type = row.asInteger(kType);
        rec->isAuxiliary = type == 1075;
        rec->fileRevisionId = row.asUInt64(QStringLiteral("file_revision_id"));
        rec->ParseContent(row.asString(QStringLiteral("content")));
        if (!rec->refusal.isEmpty())
            qWarning().noquote() << QStringLiteral("轴网“%1”(%2)：%3").arg(rec->name).arg(rec->id).arg(rec->refusal);
        // Set after ParseContent, which therefore runs with isAuxiliary false for type 1133 but
        // true for 1075; moving this up would change what the parser sees.
        if (type == 1133) rec->isAuxiliary = true;
        // Scaled by 1000, so a stored 3.6 becomes 3600. Without a floor row the elevation keeps
        // the value it had.
        if (!floor.isNull()) rec->elevation = floor.asFloat(elevationField) * 1000;
        const QString &base = rec->PropertyOrEmpty(QStringLiteral("RawGridID"));
        bool ok = false;
        // Empty or non-numeric text leaves ok false, and 0 also stands for no base grid.
        const qlonglong raw = base.toLongLong(&ok, 10);
        if (ok && raw != 0) {
            // Turns the raw id into a record id. That record may itself have been skipped, so the
            // dependents loop looks it up again in taken.
            const auto hit = firstByRawId.find(uint64_t(raw));
            if (hit != firstByRawId.end()) rec->baseRecordId = hit->second;
        }
        floorEdoInfos[rec->floorId][id] = rec;
    }

    // Dependents: each record is entered into every record above it; a
    // record seen again on the way ends the walk.
    for (const auto &[id, rec] : taken) {
        // Starting with the record itself stops a loop such as A on B on A. For C on B on A, C is
        // entered in the dependents of both B and A.
        std::set<const AxisEdoInfo *> seen{rec};
        const AxisEdoInfo *cur = rec;
        while (cur->baseRecordId) {
            const auto b = taken.find(cur->baseRecordId);
            if (b == taken.end() || seen.count(b->second)) break;
            b->second->dependents[id] = rec;
            seen.insert(b->second);
            cur = b->second;
        }
    }

    // If several records that make a net share a raw id, the first one met here keeps the entry.
    // The net is left unset and looked up on first request.
    for (const auto &[floorId, records] : floorEdoInfos)
        for (const auto &[id, rec] : records)
            if (recordMakesNet(*rec)) m_rawIdIndex.emplace(rec->rawId, RawIdEntry{rec.get()});
}

void AxisManager::LoadAxisEdoGeometry(uint64_t floorId)
{
    for (const auto &[id, rec] : GetFloorAxisEdoInfo(floorId)) {
        const std::shared_ptr<IGraphicObject> g = rec->GetGraphicObject();
        // A record without a graphic object, or with one of another class, gives null here and is
        // passed over.
        if (auto *axis = dynamic_cast<PXMAxisGraphicObject *>(g.get())) axis->BuildGeometry();
    }
}

// Appends to lines and labels without clearing them, so results of several floors can be
// collected.
void AxisManager::GetDwgAxisData(uint64_t floorId, Lines &lines, Labels &labels)
{
    DrawingWalk walk(lines, labels);
    for (const auto &[id, rec] : GetFloorAxisEdoInfo(floorId)) {
        const std::shared_ptr<IGraphicObject> g = rec->GetGraphicObject();
        const std::shared_ptr<IGeometryObject> geo = g ? g->GetGeometry(0) : nullptr;
        auto *axis = dynamic_cast<PXMAxisGeoObject *>(geo.get());
        if (!axis) continue;
        vgx::CSceneNode *net = axis->GetSceneNode();
        // Visibility is tested on the net node alone; hidden nodes beneath a visible net are still
        // written out.
        if (!net || !net->IsVisible()) continue;
        // Must come before visit, or the net would be placed with the ancestors of the previous
        // one.
        walk.start(net);
        walk.visit(net);
    }
}

const PXMAxisNet *AxisManager::GetAxisNetByRawId(uint64_t rawId) const
{
    const auto it = m_rawIdIndex.find(rawId);
    if (it == m_rawIdIndex.end()) return nullptr;
    // Null while the net is being built (a reference back to it): asked again later.
    const RawIdEntry &e = it->second;
    // Filled in from a const method as a cache. Only a net that was found is remembered, and
    // LoadAxisEdoInfo drops the entries with the index.
    if (!e.net) e.net = recordNet(e.record);
    return e.net;
}

// rawGridId selects the net, which then resolves the reference itself. Null when the raw id is not
// indexed or its net is not available yet.
const PXMAxisLineDec *AxisManager::GetAxisLineDec(const AxisLineRefInfo &ref) const
{
    const PXMAxisNet *net = GetAxisNetByRawId(ref.rawGridId);
    return net ? net->GetLineDec(ref) : nullptr;
}

} // namespace ZYVAxisNet
