/*
 * Finds the beams whose longest clear distance between neighbouring supports reaches the limit and
 * returns their IDs. query clears the result and starts the walk over the floors;
 * findLongSpanBeams sorts a floor's elements into beams and supports, and measureSpans intersects
 * their bodies to see where supports meet a beam and how far apart those places are. Beams of
 * six-faced bodies are measured along their longest edge, others by the plan distance between
 * meeting points. Lengths are in millimetres, the limit in metres. The walk reports progress up to
 * one half, and query reports the final 1.0.
 */
#include "LongSpanBeamQuery.h"

#include <Edo.h>
#include <EdoManager.h>
#include <MirelEdoManager.h>

#include <vgx/CBooleanOperate.h>
#include <vgx/CBrepBody.h>
#include <vgx/CPolyhedronBody.h>
#include <vgx/CPositionJudge.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kWall = 1000, kColumn = 1025, kBeam = 1015, kLinkBeam = 1017, kBarBeam = 2015;

// Compares the code field of each property, not the key of the map. A property that fails the test
// does not end the search, so a later one with the same code can still pass.
bool hasProperty(const Edo *edo, const QString &code, const std::function<bool(const QString &)> &test)
{
    const auto &props = edo->getProperty();
    for (auto it = props.cbegin(); it != props.cend(); ++it)
        if (it.value().code == code && test(it.value().value))
            return true;
    return false;
}

bool isConcrete(const Edo *edo)
{
    return hasProperty(edo, QStringLiteral("Material"),
                       [](const QString &v) { return v.contains(QStringLiteral("混凝土"), Qt::CaseSensitive); });
}

int wholeNumber(const Edo *edo, const QString &code)
{
    int value = 0;
    // The test returns true whatever it reads, so the first property with this code decides. A
    // missing property or text that is no whole number gives 0: "300" gives 300, "300.5" gives 0.
    hasProperty(edo, code, [&](const QString &v) {
        bool ok = false;
        const int n = v.toInt(&ok, 10);
        value = ok ? n : 0;
        return true;
    });
    return value;
}

// An unset callback is skipped. NaN and infinity become 0, and other values are held between 0 and
// 1.
void report(const SpecialProgramQueryBase::Progress &progress, double f)
{
    if (progress)
        progress(std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0);
}

using BrepList = QVector<vgx::CRefPtr<vgx::CBrepBody>>;

// Bodies that yield no B-rep are dropped, so positions in the result need not match those in the
// input.
BrepList brepsOf(const LongSpanBeamQuery::BodyList &bodies)
{
    BrepList out;
    for (const auto &b : bodies) {
        vgx::CRefPtr<vgx::CBody> brep(b->CreateBrepBody());
        if (auto *r = dynamic_cast<vgx::CBrepBody *>(brep.get()))
            out.push_back(vgx::CRefPtr<vgx::CBrepBody>(r));
    }
    return out;
}

// A support with its bodies and their widened boxes; the B-reps and their
// faceted forms are made when a beam first needs them.
struct Support {
    Edo *edo = nullptr;
    // Bodies and boxes share their index. The bodies must be complete before brep is first called,
    // because the lists below get their size then.
    LongSpanBeamQuery::BodyList bodies;
    QVector<vgx::CBox3d> boxes;
    mutable QVector<vgx::CRefPtr<vgx::CBrepBody>> breps;
    // Remembers attempts, not successes, so a body that cannot be converted is not tried again for
    // each beam.
    mutable QVector<bool> tried;
    mutable QVector<vgx::CRefPtr<vgx::CPolyhedronBody>> polys;
    const vgx::CBrepBody *brep(int i) const
    {
        if (breps.isEmpty()) {
            breps.resize(bodies.size());
            tried.resize(bodies.size());
            polys.resize(bodies.size());
        }
        if (!tried[i]) {
            tried[i] = true;
            vgx::CRefPtr<vgx::CBody> b(bodies[i]->CreateBrepBody());
            breps[i] = vgx::CRefPtr<vgx::CBrepBody>(dynamic_cast<vgx::CBrepBody *>(b.get()));
        }
        return breps[i].get();
    }
    // Gives null if the body has no B-rep or no polyhedron comes out of it; callers must test for
    // it.
    const vgx::CPolyhedronBody *poly(int i) const
    {
        const vgx::CBrepBody *b = brep(i);
        if (!b)
            return nullptr;
        if (!polys[i])
            polys[i] = vgx::CRefPtr<vgx::CPolyhedronBody>(dynamic_cast<vgx::CPolyhedronBody *>(b->CreatePolyhedronBody()));
        return polys[i].get();
    }
};

// The body's box widened by the tolerance; bodies whose widened boxes do
// not meet are apart, as the position test would say.
vgx::CBox3d boxOf(const vgx::CBody &body, double tolerance)
{
    vgx::CBox3d box;
    // If the body reports no bounding box, the box is returned as constructed, without widening.
    if (body.GetBoundingBox(box)) {
        box.m_min -= vgx::CVec3d(tolerance, tolerance, tolerance);
        box.m_max += vgx::CVec3d(tolerance, tolerance, tolerance);
    }
    return box;
}

// Where one support meets the beam, in turned coordinates: the points with the smallest and the
// largest x.
struct Extent {
    vgx::CVec3d lo, hi;
};

} // namespace

// Plain beams are in both the beam and the support list, since a larger beam can carry another;
// measureSpans leaves out the beam itself.
LongSpanBeamQuery::LongSpanBeamQuery()
    : m_beamTypes{kBeam}, m_supportTypes{kWall, kColumn, kBeam, kLinkBeam}, m_barBeamTypes{kBarBeam},
      m_barSupportTypes{2025, 2525, 2625, 2000, 2124, 2017, 2015}
{
}

QString LongSpanBeamQuery::name() const
{
    return QStringLiteral("梁单跨跨度≥ %1(m): ");
}

QList<quint64> LongSpanBeamQuery::query(Progress progress)
{
    m_result.clear();
    findLongSpanBeams(progress);
    if (progress)
        progress(1.0);
    return m_result;
}

// Appends to the list and then descends, so the bodies of child elements join those of their
// parent. An element without a graphic object ends the descent, and its children are not visited.
void LongSpanBeamQuery::collectBodies(const Edo *edo, BodyList &bodies)
{
    if (!edo)
        return;
    const IGraphicObject *graphic = edo->getGraphicObject();
    if (!graphic)
        return;
    for (int32_t i = 0; i < graphic->GetGeometryCount(); ++i) {
        const std::shared_ptr<IGeometryObject> part = graphic->GetGeometry(i);
        if (!part || part->GetGeometryCount() < 1)
            continue;
        const vgx::CRefPtr<vgx::CGeometry> first = part->GetGeometry(0);
        const auto *body = dynamic_cast<const vgx::CBody *>(first.get());
        if (!body)
            continue;
        // The placement is applied to a clone; moving the element's own geometry would shift it
        // once more with each query.
        vgx::CRefPtr<vgx::CBody> clone(static_cast<vgx::CBody *>(body->Clone()));
        const vgx::CMatrix4d placement = graphic->GetPlacement(i);
        // A body that cannot be placed is left out, as it would be measured in the wrong position.
        if (!placement.IsIdentity() && !clone->Transform(placement))
            continue;
        bodies.push_back(clone);
    }
    for (int c = 0; c < edo->getChildCount(); ++c)
        collectBodies(edo->getChild(c), bodies);
}

void LongSpanBeamQuery::findLongSpanBeams(const Progress &progress)
{
    EdoManager::AllEdos &all = MirelEdoManager::instance()->getAllEdo();
    // Progress runs over the floors of the element map (the floor table may
    // hold another number of floors).
    const int floors = all.size();
    // Also keeps the divisions by the number of floors away from zero.
    if (floors == 0)
        return;
    int k = 0;
    for (auto floor = all.begin(); floor != all.end(); ++floor, ++k) {
        QVector<Edo *> beams, candidates, supports;
        for (Edo *edo : floor.value()) {
            if (!edo)
                continue;
            if (m_beamTypes.contains(edo->elementTypeID()))
                beams.push_back(edo);
            if (m_supportTypes.contains(edo->elementTypeID()))
                candidates.push_back(edo);
        }
        // Sizes are stored for plain beams alone; a lookup for another element gives 0.
        QHash<quint64, int> heights, widths;
        for (Edo *edo : candidates) {
            // A wall counts if it is concrete or has the air defence property set to yes, a column
            // if it is concrete. Beams and link beams count whatever their material.
            switch (edo->elementTypeID()) {
            case kWall:
                if (isConcrete(edo) || hasProperty(edo, QStringLiteral("IsAirDefenseElement"),
                                                   [](const QString &v) { return v == QStringLiteral("是"); }))
                    supports.push_back(edo);
                break;
            case kColumn:
                if (isConcrete(edo))
                    supports.push_back(edo);
                break;
            case kBeam:
                widths.insert(edo->ID(), wholeNumber(edo, QStringLiteral("SectionWidth")));
                heights.insert(edo->ID(), wholeNumber(edo, QStringLiteral("SectionHeight")));
                supports.push_back(edo);
                break;
            case kLinkBeam:
                supports.push_back(edo);
                break;
            default:
                break;
            }
        }
        // The divisor spreads the floors over half the progress range. With 4 floors it is 8, so
        // floor index 1 runs from 1/8 to 2/8, and its end agrees with the next report: 2 / 4 * 0.5
        // = 0.25.
        measureSpans(beams, supports, heights, widths, progress, k, 2 * floors);
        report(progress, double(k + 1) / floors * 0.5);
    }
}

void LongSpanBeamQuery::measureSpans(const QVector<Edo *> &beams, const QVector<Edo *> &supportList,
                                     const QHash<quint64, int> &heights, const QHash<quint64, int> &widths,
                                     const Progress &progress, int floorIndex, int divisor)
{
    // The condition is in metres and the geometry in millimetres: 8 becomes 8000. Text that is no
    // number gives 0.
    const double limit = m_condition.toDouble() * 1000.0;
    const vgx::CBooleanOperate op(true, true, true, true);
    const vgx::CPositionJudge judge;

    // Each support's bodies once per floor; every beam sees the same ones.
    QVector<Support> supports;
    // Leaves before the bodies of the supports are collected, work that no beam would use.
    if (beams.isEmpty())
        return;
    supports.reserve(supportList.size());
    // Long steps between the reports repeat the last one, so that the
    // window keeps painting.
    QElapsedTimer sinceReport;
    sinceReport.start();
    double lastReported = double(floorIndex) / divisor;
    const auto keepAlive = [&] {
        if (progress && sinceReport.elapsed() >= 50) {
            report(progress, lastReported);
            sinceReport.restart();
        }
    };
    for (Edo *edo : supportList) {
        keepAlive();
        Support s;
        s.edo = edo;
        collectBodies(edo, s.bodies);
        for (const auto &b : s.bodies)
            s.boxes.push_back(boxOf(*b, judge.Tolerance()));
        supports.push_back(std::move(s));
    }

    const int count = beams.size();
    for (int i = 0; i < count; ++i) {
        Edo *beam = beams[i];
        BodyList bodies;
        collectBodies(beam, bodies);
        const BrepList breps = brepsOf(bodies);
        // Stays at -1 when no two supports meet the beam, which is below any limit from 0 up.
        // Otherwise it becomes the largest gap over all bodies of the beam.
        double span = -1;

        // Six faces and twelve edges mark a box-like body with a usable direction. One body that
        // differs sends all bodies of the beam down the other path.
        bool boxPath = !breps.isEmpty();
        for (const auto &b : breps)
            if (b->FaceCount() != 6 || b->EdgeCount() != 12)
                boxPath = false;

        const int ownHeight = heights.value(beam->ID()), ownWidth = widths.value(beam->ID());
        QVector<const Support *> counting;
        for (const Support &s : supports) {
            if (s.edo->ID() == beam->ID())
                continue;
            const int type = s.edo->elementTypeID();
            if (type == kBeam || type == kBarBeam) {
                const int h = heights.value(s.edo->ID()), w = widths.value(s.edo->ID());
                // Another beam supports this one if it is higher, or equally high and wider. For a
                // beam 500 high and 250 wide, 600 x 200 and 500 x 300 count, while 500 x 250 and
                // 400 x 600 do not. Of two equal beams neither supports the other.
                if (!(h > ownHeight || (h == ownHeight && w > ownWidth)))
                    continue;
            }
            // Points into supports, so that list must not change while the beams are measured.
            counting.push_back(&s);
        }

        for (const auto &body : breps) {
            // No widening here, as the boxes of the supports already carry the tolerance.
            const vgx::CBox3d bodyBox = boxOf(*body, 0.0);
            vgx::CRefPtr<vgx::CBody> ownPolyhedron;
            if (boxPath) {
                // The longest edge (lengths truncated against the full
                // length chosen so far) gives the beam's direction.
                vgx::CRefPtr<vgx::CCurve3d> chosen;
                double chosenLength = 0;
                for (int e = 0; e < body->EdgeCount(); ++e) {
                    vgx::CRefPtr<vgx::CCurve3d> c = body->GetEdge(e)->Curve();
                    const double len = c->Length();
                    // After an edge of 12.3, one of 12.9 is not taken (12 is not above 12.3) but
                    // one of 13.1 is, so nearly equal edges leave the first one chosen.
                    if (std::trunc(len) > chosenLength) {
                        chosen = c;
                        chosenLength = len;
                    }
                }
                if (!chosen)
                    continue; // every edge under 1 mm: no direction
                const vgx::CVec3d start = chosen->StartPoint(), end = chosen->EndPoint();
                double ux = end.x - start.x, uy = end.y - start.y;
                const double plan = std::hypot(ux, uy);
                // A vertical edge has no length in plan, and dividing by it must be avoided.
                if (plan < std::numeric_limits<double>::epsilon()) {
                    ux = uy = 0;
                } else {
                    ux /= plan;
                    uy /= plan;
                }
                // Rounding can push ux slightly past 1 or -1, where acos would give NaN.
                const double a = ux > 1 ? 0.0 : (ux < -1 ? M_PI : std::acos(ux));
                // acos loses the sign of y, so uy supplies it. Direction (0, 1) gives a = 90
                // degrees and a turn of -90, which lays the edge along +x; from then on x is the
                // position along the beam.
                const double angle = uy < 0 ? a : -a;
                const vgx::CMatrix4d turn = vgx::CMatrix4d::Rotation(angle, {0, 0, 1}, start);

                QVector<Extent> extents;
                // All bodies of one support share one extent, so a gap between parts of the same
                // support is not taken for a span.
                for (const Support *s : counting) {
                    bool joined = false;
                    Extent extent;
                    for (int sb = 0; sb < s->boxes.size(); ++sb) {
                        keepAlive();
                        if (!bodyBox.Intersects(s->boxes[sb]))
                            continue;
                        const vgx::CBrepBody *other = s->brep(sb);
                        if (!other)
                            continue;
                        vgx::CRefPtr<vgx::CBrepBody> region;
                        // Overlapping bodies share a volume that can be intersected. Bodies that
                        // merely touch are compared in faceted form with a distance of 1.0, and
                        // any other position adds nothing.
                        const int position = judge.GetBodyPosition(body.get(), other, true);
                        if (position == vgx::CPositionJudge::Overlap) {
                            vgx::CRefPtr<vgx::CBody> r(op.Intersect(body.get(), other, 0));
                            region = vgx::CRefPtr<vgx::CBrepBody>(dynamic_cast<vgx::CBrepBody *>(r.get()));
                        } else if (position == vgx::CPositionJudge::Touch) {
                            // Made at the first touching support and kept for the further supports
                            // of this body.
                            if (!ownPolyhedron)
                                ownPolyhedron = vgx::CRefPtr<vgx::CBody>(body->CreatePolyhedronBody());
                            const auto *ownPoly = dynamic_cast<const vgx::CPolyhedronBody *>(ownPolyhedron.get());
                            const vgx::CPolyhedronBody *otherPoly = s->poly(sb);
                            if (!ownPoly || !otherPoly)
                                continue;
                            vgx::CRefPtr<vgx::CPolyhedronBody> touch(vgx::PolyhedronTouch(ownPoly, otherPoly, 1.0));
                            if (!touch)
                                continue;
                            vgx::CRefPtr<vgx::CBody> r(touch->CreateBrepBody());
                            region = vgx::CRefPtr<vgx::CBrepBody>(dynamic_cast<vgx::CBrepBody *>(r.get()));
                        } else {
                            continue;
                        }
                        if (!region || region->EdgeCount() < 1)
                            continue;
                        // The region turned by R: a rigid turn moves the
                        // edges' end points exactly as it moves the shape.
                        for (int e = 0; e < region->EdgeCount(); ++e) {
                            const vgx::CRefPtr<vgx::CCurve3d> c = region->GetEdge(e)->Curve();
                            for (const vgx::CVec3d &p :
                                 {turn.TransformPoint(c->StartPoint()), turn.TransformPoint(c->EndPoint())}) {
                                // The first point sets both ends, so lo.x never exceeds hi.x and a
                                // later point can move just one of them.
                                if (!joined) {
                                    extent.lo = extent.hi = p;
                                    joined = true;
                                } else if (p.x < extent.lo.x) {
                                    extent.lo = p;
                                } else if (p.x > extent.hi.x) {
                                    extent.hi = p;
                                }
                            }
                        }
                    }
                    if (joined)
                        extents.push_back(extent);
                }
                std::sort(extents.begin(), extents.end(),
                          [](const Extent &l, const Extent &r) { return l.lo.x < r.lo.x; });
                // Measures from the end of one support to the start of the next. Extents 0 to 400,
                // 6400 to 6800 and 14800 to 15200 give gaps of 6000 and 8000, so the span is 8000.
                for (int e = 1; e < extents.size(); ++e)
                    span = std::max(span, extents[e].lo.x - extents[e - 1].hi.x);
            } else {
                QVector<QVector<vgx::CVec3d>> groups;
                for (const Support *s : counting) {
                    QVector<vgx::CVec3d> group;
                    for (int sb = 0; sb < s->boxes.size(); ++sb) {
                        keepAlive();
                        // Bodies apart by their boxes share nothing.
                        if (!bodyBox.Intersects(s->boxes[sb]) || !s->brep(sb))
                            continue;
                        vgx::CRefPtr<vgx::CBody> r(op.Intersect(body.get(), s->brep(sb), 0));
                        const auto *region = dynamic_cast<const vgx::CBrepBody *>(r.get());
                        if (!region)
                            continue;
                        for (int e = 0; e < region->EdgeCount(); ++e) {
                            const vgx::CRefPtr<vgx::CCurve3d> c = region->GetEdge(e)->Curve();
                            vgx::CVec3d p = c->StartPoint(), q = c->EndPoint();
                            // Heights are dropped so that distances are taken in plan, also for
                            // sloping beams.
                            p.z = q.z = 0;
                            group << p << q;
                        }
                    }
                    // A support without shared edges is left out; the sort below reads the first
                    // point of each group and needs one there.
                    if (!group.isEmpty())
                        groups.push_back(group);
                }
                // Without a beam direction the supports are ordered by their first point, by x and
                // then by y, and neighbours in this order are compared.
                std::sort(groups.begin(), groups.end(), [](const QVector<vgx::CVec3d> &l, const QVector<vgx::CVec3d> &r) {
                    return l.first().x < r.first().x || (l.first().x == r.first().x && l.first().y < r.first().y);
                });
                for (int g = 1; g < groups.size(); ++g) {
                    // Compares each point of one group with each of the next. Distances are cut to
                    // whole millimetres, so 8000.7 counts as 8000 and 7999.6 as 7999. Both groups
                    // have points, so the infinity is replaced.
                    double nearest = std::numeric_limits<double>::infinity();
                    for (const auto &p : groups[g - 1])
                        for (const auto &q : groups[g])
                            nearest = std::min(nearest, std::trunc((q - p).Length()));
                    span = std::max(span, nearest);
                }
            }
        }
        // Turned and cut bodies carry rounding noise far below 1e-6 mm: a
        // span that equals the limit on paper must reach it.
        if (span >= limit - 1e-6)
            m_result.append(beam->ID());
        // For beam 5 of 10 on floor index 1 of 4 this is (0.5 + 1) / 8 = 0.1875. keepAlive repeats
        // this value during the next beam.
        lastReported = (double(i + 1) / count + floorIndex) / divisor;
        report(progress, lastReported);
        sinceReport.restart();
    }
}
