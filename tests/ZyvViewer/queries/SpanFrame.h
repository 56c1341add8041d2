#pragma once
// Model elements for the special-programme queries: box and L-shaped
// beams, columns and walls with their solids, filed in the element
// manager, and a three-floor frame with a known long beam for each case.
#include <Edo.h>

#include <vgx/CGeometry.h>
#include <vgx/CMatrix4.h>

#include <QMap>
#include <QString>
#include <QStringList>

namespace spanframe {

constexpr int kBeam = 1015, kColumn = 1025, kWall = 1000, kLinkBeam = 1017;

// Files an element with one solid (placed by the matrix) in the element
// manager; properties by code.
Edo *addElement(quint64 id, quint64 floor, int type, vgx::CGeometry *solid, const QMap<QString, QString> &properties = {},
                const vgx::CMatrix4d &placement = {}, const QString &name = QString());

// Solids; beams run along x from x0 to x1 centred on y, z from 2500 to
// 2500 + height; columns are squares centred on (x, y) from z = 0 up.
vgx::CGeometry *beamBox(double x0, double x1, double y, double width = 300, double height = 500);
vgx::CGeometry *columnBox(double x, double y, double size = 400, double height = 3000);
// A beam that is L-shaped in plan: a leg along x (x0..x1, width 300 about
// y) and a leg along +y at its x1 end, 300 wide and `leg` long.
vgx::CGeometry *lBeam(double x0, double x1, double y, double leg);

// Properties.
QMap<QString, QString> concrete();
QMap<QString, QString> masonry(bool airDefence);
QMap<QString, QString> section(int width, int height);

// The fixture frame: floors 1, 2 and 3 of building 1. Beam ids by name.
struct Frame {
    QMap<QString, quint64> beams;
    // Names of the beams listed for a condition.
    QStringList listedFor(const QString &condition) const;
};
Frame buildFrame();

// Clears the element manager.
void clearElements();

} // namespace spanframe
