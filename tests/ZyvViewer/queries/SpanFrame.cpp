/*
 * Builds the elements that the span queries run on. Small helpers make solids and property maps,
 * addElement joins them into an element filed in the shared element manager, and buildFrame uses
 * them to lay out one row per support situation. Queries read the manager and not the returned
 * Frame, which merely maps beam names to ids. A frame is therefore valid for listing until the
 * manager is cleared or refilled.
 */
#include "SpanFrame.h"

#include <SolidElementGraphic.h>
#include <LongSpanBeamQuery.h>
#include <MirelEdoManager.h>

#include <vgx/CBoxBody.h>
#include <vgx/CExtrusionBody.h>
#include <vgx/CPolygon.h>

#include <cmath>

namespace spanframe {

// The solid is passed as a raw pointer and wrapped in a reference-counted one, so callers hand
// over a fresh solid for each element. The returned element is already filed, yet can still be
// extended, for instance with a child.
Edo *addElement(quint64 id, quint64 floor, int type, vgx::CGeometry *solid, const QMap<QString, QString> &properties,
                const vgx::CMatrix4d &placement, const QString &name)
{
    auto *edo = new Edo(id, floor);
    edo->setTypeId(type);
    // Without a name the element is called E plus its id, such as E7.
    edo->setName(name.isEmpty() ? QStringLiteral("E%1").arg(id) : name);
    QMap<QString, EdoProperty> props;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        EdoProperty p;
        p.code = it.key();
        p.value = it.value();
        props.insert(it.key(), p);
    }
    edo->setProperty(props);
    // A null solid leaves the element without a graphic object, and the placement is then unused.
    if (solid) {
        auto object = std::make_shared<testsupport::ElementGeometry>(std::vector<vgx::CRefPtr<vgx::CGeometry>>{solid});
        edo->setGraphicObject(
            new testsupport::ElementGraphic(std::vector<std::shared_ptr<IGeometryObject>>{object}, placement));
    }
    MirelEdoManager::instance()->addEdo(edo);
    return edo;
}

// The box takes a corner and its sizes. beamBox(-400, 6400, 0) starts at (-400, -150, 2500) and
// measures 6800 by 300 by 500, so its top is at z = 3000.
vgx::CGeometry *beamBox(double x0, double x1, double y, double width, double height)
{
    return new vgx::CBoxBody({x0, y - width / 2, 2500}, {x1 - x0, width, height});
}

// With the default size, x = -200 covers -400 to 0. The default height of 3000 makes a column
// overlap a beam, while 2500 lets it just touch the underside.
vgx::CGeometry *columnBox(double x, double y, double size, double height)
{
    return new vgx::CBoxBody({x - size / 2, y - size / 2, 0}, {size, size, height});
}

// The outline runs counterclockwise from the start of the long leg. For x1 = 6400 and leg = 1500
// the short leg covers x from 6100 to 6400 and reaches y + 1650. The extrusion uses the same 2500
// and 500 as the box beams.
vgx::CGeometry *lBeam(double x0, double x1, double y, double leg)
{
    auto *profile = new vgx::CPolygon;
    const double w = 300;
    profile->AddLoop(vgx::CLoop::FromPoints({{x0, y - w / 2},
                                             {x1, y - w / 2},
                                             {x1, y + w / 2 + leg},
                                             {x1 - w, y + w / 2 + leg},
                                             {x1 - w, y + w / 2},
                                             {x0, y + w / 2}}));
    return new vgx::CExtrusionBody(profile, 2500, 500);
}

QMap<QString, QString> concrete()
{
    return {{QStringLiteral("Material"), QStringLiteral("C30混凝土")}};
}

QMap<QString, QString> masonry(bool airDefence)
{
    QMap<QString, QString> p{{QStringLiteral("Material"), QStringLiteral("砖砌体")}};
    // For ordinary masonry the property is absent, not set to a negative value.
    if (airDefence)
        p.insert(QStringLiteral("IsAirDefenseElement"), QStringLiteral("是"));
    return p;
}

// The sizes are stored as text and independently of the solid, so a caller has to keep the two in
// step.
QMap<QString, QString> section(int width, int height)
{
    return {{QStringLiteral("SectionWidth"), QString::number(width)},
            {QStringLiteral("SectionHeight"), QString::number(height)}};
}

void clearElements()
{
    MirelEdoManager::instance()->clear();
}

// Names come back in the map's key order, not in the order of the hits. Ids that do not belong to
// a beam of this frame are ignored.
QStringList Frame::listedFor(const QString &condition) const
{
    LongSpanBeamQuery q;
    q.setCondition(condition);
    const QList<quint64> ids = q.query({});
    QStringList names;
    for (auto it = beams.cbegin(); it != beams.cend(); ++it)
        if (ids.contains(it.value()))
            names << it.key();
    return names;
}

Frame buildFrame()
{
    clearElements();
    Frame f;
    // Beams and supports draw from one counter, which starts again at 1 because the manager was
    // just emptied.
    quint64 next = 1;
    const auto beam = [&](const QString &name, quint64 floor, vgx::CGeometry *solid, const QMap<QString, QString> &props,
                          const vgx::CMatrix4d &placement = {}) {
        const quint64 id = next++;
        addElement(id, floor, kBeam, solid, props, placement, name);
        // Names must be unique within the frame: inserting one again would replace the earlier
        // beam's id.
        f.beams.insert(name, id);
    };
    const auto add = [&](quint64 floor, int type, vgx::CGeometry *solid, const QMap<QString, QString> &props,
                         const vgx::CMatrix4d &placement = {}) { addElement(next++, floor, type, solid, props, placement); };
    const auto sec = section(300, 500);

    // Floor 1, one row (3000 apart in y) per case.
    double y = 0;
    // Columns overlapping the beam ends, facing faces 6000 apart.
    beam("overlap 6000", 1, beamBox(-400, 6400, y), sec);
    add(1, kColumn, columnBox(-200, y), concrete());
    add(1, kColumn, columnBox(6200, y), concrete());
    // The beam rests on two lower columns: touching regions 5950 apart.
    y += 3000;
    beam("resting 5950", 1, beamBox(-400, 6350, y), sec);
    // These columns stop at z = 2500, the beam's underside. They cover -400 to 0 and 5950 to 6350,
    // hence the clear 5950.
    add(1, kColumn, columnBox(-200, y, 400, 2500), concrete());
    add(1, kColumn, columnBox(6150, y, 400, 2500), concrete());
    // An L-shaped beam: nearest contact points 5999.9 apart in plan.
    y += 3000;
    beam("L-shaped 5999.9", 1, lBeam(-400, 6400, y, 1500), sec);
    add(1, kColumn, columnBox(-200, y), concrete());
    // The near face is at 6199.9 - 200 = 5999.9, just short of the 6 m limit.
    add(1, kColumn, columnBox(6199.9, y), concrete());
    // One support only.
    y += 3000;
    beam("one support", 1, beamBox(-400, 6400, y), sec);
    add(1, kColumn, columnBox(-200, y), concrete());
    // Two supports at the same end, overlapping along the beam.
    y += 3000;
    beam("overlapping supports", 1, beamBox(-400, 6400, y), sec);
    add(1, kColumn, columnBox(-200, y), concrete());
    // The wall covers x from -200 to 200 and the column -400 to 0, so there is no clear distance
    // between them.
    add(1, kWall, new vgx::CBoxBody({-200, y - 1000, 0}, {400, 2000, 3000}), concrete());
    // Masonry walls: only an air-defence one carries.
    y += 3000;
    beam("masonry wall", 1, beamBox(-400, 6400, y), sec);
    add(1, kColumn, columnBox(-200, y), concrete());
    // The wall begins at x = 6000, so this row would also reach 6 m if plain masonry carried.
    add(1, kWall, new vgx::CBoxBody({6000, y - 1000, 0}, {200, 2000, 3000}), masonry(false));
    y += 3000;
    beam("air-defence wall", 1, beamBox(-400, 6400, y), sec);
    add(1, kColumn, columnBox(-200, y), concrete());
    add(1, kWall, new vgx::CBoxBody({6000, y - 1000, 0}, {200, 2000, 3000}), masonry(true));
    y += 3000;
    beam("concrete wall", 1, beamBox(-400, 6400, y), sec);
    add(1, kColumn, columnBox(-200, y), concrete());
    add(1, kWall, new vgx::CBoxBody({6000, y - 1000, 0}, {200, 2000, 3000}), concrete());
    // Secondary beams ending in a crossing beam 6000 from the column.
    const auto crossing = [&](const QString &name, const QString &mainName, int w, int h) {
        y += 3000;
        beam(name, 1, beamBox(-400, 6300, y), sec);
        add(1, kColumn, columnBox(-200, y), concrete());
        beam(mainName, 1, new vgx::CBoxBody({6000.0, y - 1500, 3000.0 - h}, {double(w), 3000.0, double(h)}), section(w, h));
    };
    crossing("on a higher beam", "higher main beam", 300, 700);
    crossing("on a wider beam", "wider main beam", 400, 500);
    // The same 300 by 500 section as the secondary beam, neither higher nor wider, so it gives no
    // support and the beam is not listed.
    crossing("on an equal beam", "equal main beam", 300, 500);
    // Turned 30 degrees about z, columns turned with it.
    {
        y += 3000;
        // The row's offset is part of the matrix, so the three solids are built around y = 0 and
        // share one placement.
        const vgx::CMatrix4d turn = vgx::CMatrix4d::Rotation(M_PI / 6, {0, 0, 1}) *
                                    vgx::CMatrix4d::Translation({0, y, 0});
        beam("turned 30 degrees", 1, beamBox(-400, 6400, 0), sec, turn);
        add(1, kColumn, columnBox(-200, 0), concrete(), turn);
        add(1, kColumn, columnBox(6200, 0), concrete(), turn);
    }
    // Floor 2: a beam where floor 1's first columns stand, none of its own.
    beam("other floor's columns", 2, beamBox(-400, 6400, 0), sec);
    add(2, kColumn, columnBox(20000, 20000), concrete());
    // Floor 3: columns overlapping, 5950 apart.
    beam("floor 3 5950", 3, beamBox(-400, 6350, 0), sec);
    // The same faces as in the resting row, 0 and 5950, but with columns of full height that
    // overlap the beam.
    add(3, kColumn, columnBox(-200, 0), concrete());
    add(3, kColumn, columnBox(6150, 0), concrete());
    return f;
}

} // namespace spanframe
