// sample-building: writes the sample building of new projects as an OBJ
// model with its material file (packed into a node model at build time).
//
// A frame building of ten storeys on an 8 x 5 bay grid: footings and a
// ground slab, columns running through every storey with the beams framed
// into their faces (closed joints), a slab per bay and storey, brick walls
// on the short sides and glass on the long ones, a stair core of shear
// walls with a dog-leg stair in one inner bay, and a parapet round the
// roof. Lengths in millimetres, Z up. Object names are "<element id>-<name>"
// with the storey and the axes in the name, so the packer keeps the ids and
// the whole names.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kBaysX = 8, kBaysY = 5, kStoreys = 10;
constexpr double kBay = 6000, kStorey = 3600;
constexpr double kColumn = 600, kBeamWidth = 300, kBeamDepth = 600, kSlab = 120, kWall = 200;
constexpr double kGroundSlab = 150, kCoreWall = 250, kParapet = 1200;
// The stair core's bay.
constexpr int kCoreX = 3, kCoreY = 2;
constexpr int kRisers = 12;

class ObjWriter {
public:
    explicit ObjWriter(QTextStream &out) : m_out(out) {}

    // Starts an element; the boxes that follow make it up.
    void element(long id, const QString &name, const char *material)
    {
        m_out << "o " << id << '-' << name << "\nusemtl " << material << '\n';
        ++m_count;
    }
    void part(double x0, double y0, double z0, double x1, double y1, double z1)
    {
        for (int i = 0; i < 8; ++i)
            m_out << "v " << (i & 1 ? x1 : x0) << ' ' << (i & 2 ? y1 : y0) << ' ' << (i & 4 ? z1 : z0) << '\n';
        static const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto &q : quads)
            m_out << "f " << m_base + q[0] + 1 << ' ' << m_base + q[1] + 1 << ' ' << m_base + q[2] + 1 << ' '
                  << m_base + q[3] + 1 << '\n';
        m_base += 8;
    }
    void box(long id, const QString &name, const char *material, double x0, double y0, double z0, double x1,
             double y1, double z1)
    {
        element(id, name, material);
        part(x0, y0, z0, x1, y1, z1);
    }
    int count() const { return m_count; }

private:
    QTextStream &m_out;
    long m_base = 0;
    int m_count = 0;
};

// Axis letters run along Y (A, B, ...), numbers along X (1, 2, ...).
QString axis(int ix, int iy) { return QStringLiteral("%1-%2").arg(QChar('A' + iy)).arg(ix + 1); }

bool isCore(int ix, int iy) { return ix == kCoreX && iy == kCoreY; }

// The stair core of one storey: shear walls round the bay (a door in the
// wall on axis kCoreY), two flights and the half landing. The floor landing
// above is that storey's slab of the bay.
void stairCore(ObjWriter &w, long &id, int s, const QString &storey)
{
    const double x0 = kCoreX * kBay, x1 = x0 + kBay, y0 = kCoreY * kBay, y1 = y0 + kBay;
    const double z0 = s * kStorey, z1 = z0 + kStorey, top = z1 - kSlab;
    const double c = kColumn / 2, t = kCoreWall / 2;
    const QString core = QStringLiteral("核心筒 剪力墙 Q1 %1 ").arg(storey);
    w.box(id++, core + axis(kCoreX, kCoreY + 1), "concrete", x0 + c, y1 - t, z0, x1 - c, y1 + t, top);
    w.box(id++, core + axis(kCoreX, kCoreY) + QStringLiteral("~") + axis(kCoreX, kCoreY + 1), "concrete", x0 - t,
          y0 + c, z0, x0 + t, y1 - c, top);
    w.box(id++, core + axis(kCoreX + 1, kCoreY) + QStringLiteral("~") + axis(kCoreX + 1, kCoreY + 1), "concrete",
          x1 - t, y0 + c, z0, x1 + t, y1 - c, top);
    // The door wall: two piers and the lintel over a 1.2 m x 2.1 m door.
    const double door0 = x0 + 1000, door1 = door0 + 1200, doorTop = z0 + 2100;
    w.box(id++, core + axis(kCoreX, kCoreY) + QStringLiteral(" 左"), "concrete", x0 + c, y0 - t, z0, door0, y0 + t, top);
    w.box(id++, core + axis(kCoreX, kCoreY) + QStringLiteral(" 右"), "concrete", door1, y0 - t, z0, x1 - c, y0 + t, top);
    w.box(id++, QStringLiteral("连梁 LL1 %1 %2").arg(storey, axis(kCoreX, kCoreY)), "concrete", door0, y0 - t, doorTop,
          door1, y0 + t, top);
    if (s == kStoreys - 1) return; // no stair onto the roof

    // Landings 1.5 m deep at either end, flights of 12 risers between them:
    // the first rises along +X in the half at y0, the second back along -X.
    const double landing = 1500, flight0 = x0 + landing, flight1 = x1 - landing;
    const double going = (flight1 - flight0) / kRisers, rise = kStorey / 2 / kRisers, waist = 150;
    const double mid = y0 + kBay / 2, inner = kCoreWall / 2;
    for (int run = 0; run < 2; ++run) {
        w.element(id++, QStringLiteral("楼梯 LT1 %1 %2 第%3跑").arg(storey, axis(kCoreX, kCoreY)).arg(run + 1), "slab");
        const double base = z0 + run * kStorey / 2;
        const double ya = run == 0 ? y0 + inner : mid, yb = run == 0 ? mid : y1 - inner;
        for (int k = 0; k < kRisers; ++k) {
            const double xa = run == 0 ? flight0 + k * going : flight1 - (k + 1) * going;
            w.part(xa, ya, base + k * rise - waist, xa + going, yb, base + (k + 1) * rise);
        }
    }
    const double half = z0 + kStorey / 2;
    w.box(id++, QStringLiteral("休息平台 PT1 %1 %2").arg(storey, axis(kCoreX, kCoreY)), "slab", flight1, y0 + inner,
          half - kSlab, x1 - inner, y1 - inner, half);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample-building <output.obj>\n");
        return 2;
    }
    const QString objPath = QString::fromLocal8Bit(argv[1]);
    const QFileInfo info(objPath);
    const QString mtlName = info.completeBaseName() + QStringLiteral(".mtl");

    QSaveFile mtl(info.absolutePath() + QLatin1Char('/') + mtlName);
    if (!mtl.open(QIODevice::WriteOnly)) return 1;
    mtl.write("newmtl concrete\nKd 0.72 0.72 0.70\n"
              "newmtl beam\nKd 0.62 0.64 0.68\n"
              "newmtl slab\nKd 0.80 0.79 0.74\n"
              "newmtl brick\nKd 0.70 0.42 0.30\n"
              "newmtl glass\nKd 0.55 0.74 0.88\nd 0.45\n"
              "newmtl footing\nKd 0.45 0.45 0.44\n");
    if (!mtl.commit()) return 1;

    QSaveFile file(objPath);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(0);
    out << "# Sample building: " << kStoreys << " storeys, " << kBaysX << " x " << kBaysY << " bays\n";
    out << "mtllib " << mtlName << '\n';
    ObjWriter w(out);

    const double c = kColumn / 2;
    long id = 1;
    for (int iy = 0; iy <= kBaysY; ++iy)
        for (int ix = 0; ix <= kBaysX; ++ix) {
            const double x = ix * kBay, y = iy * kBay;
            w.box(id++, QStringLiteral("独立基础 J1 %1").arg(axis(ix, iy)), "footing", x - 1200, y - 1200, -1500,
                  x + 1200, y + 1200, -600);
        }
    for (int iy = 0; iy < kBaysY; ++iy)
        for (int ix = 0; ix < kBaysX; ++ix)
            w.box(id++, QStringLiteral("地坪 DP1 %1").arg(axis(ix, iy)), "slab", ix * kBay, iy * kBay, -kGroundSlab,
                  (ix + 1) * kBay, (iy + 1) * kBay, 0);
    for (int s = 0; s < kStoreys; ++s) {
        const double z0 = s * kStorey, z1 = (s + 1) * kStorey;
        const QString storey = QStringLiteral("%1F").arg(s + 1);
        id = (s + 1) * 1000L + 1;
        // Columns run up to the top of the floor above; the beams and walls
        // meet their faces, so every joint is solid.
        for (int iy = 0; iy <= kBaysY; ++iy)
            for (int ix = 0; ix <= kBaysX; ++ix) {
                const double x = ix * kBay, y = iy * kBay;
                w.box(id++, QStringLiteral("框架柱 KZ1 %1 %2").arg(storey, axis(ix, iy)), "concrete", x - c, y - c,
                      s == 0 ? -600 : z0, x + c, y + c, z1);
            }
        const double bz0 = z1 - kBeamDepth, bw = kBeamWidth / 2;
        for (int iy = 0; iy <= kBaysY; ++iy)
            for (int ix = 0; ix < kBaysX; ++ix) {
                const double y = iy * kBay;
                w.box(id++, QStringLiteral("框架梁 KL1 %1 %2~%3").arg(storey, axis(ix, iy), axis(ix + 1, iy)), "beam",
                      ix * kBay + c, y - bw, bz0, (ix + 1) * kBay - c, y + bw, z1 - kSlab);
            }
        for (int ix = 0; ix <= kBaysX; ++ix)
            for (int iy = 0; iy < kBaysY; ++iy) {
                const double x = ix * kBay;
                w.box(id++, QStringLiteral("框架梁 KL2 %1 %2~%3").arg(storey, axis(ix, iy), axis(ix, iy + 1)), "beam",
                      x - bw, iy * kBay + c, bz0, x + bw, (iy + 1) * kBay - c, z1 - kSlab);
            }
        for (int iy = 0; iy < kBaysY; ++iy)
            for (int ix = 0; ix < kBaysX; ++ix) {
                if (isCore(ix, iy) && s < kStoreys - 1) {
                    // The stair's floor landing is the slab of the core bay.
                    w.box(id++, QStringLiteral("楼板 B1 %1 %2 楼梯平台").arg(storey, axis(ix, iy)), "slab", ix * kBay,
                          iy * kBay, z1 - kSlab, ix * kBay + 1500, (iy + 1) * kBay, z1);
                    continue;
                }
                w.box(id++, QStringLiteral("楼板 B1 %1 %2").arg(storey, axis(ix, iy)), "slab", ix * kBay, iy * kBay,
                      z1 - kSlab, (ix + 1) * kBay, (iy + 1) * kBay, z1);
            }
        // Glass along the long sides, brick on the short ones.
        for (int ix = 0; ix < kBaysX; ++ix)
            for (int side = 0; side < 2; ++side) {
                const double y = side * kBaysY * kBay;
                w.box(id++, QStringLiteral("幕墙 MQ1 %1 %2").arg(storey, axis(ix, side * kBaysY)), "glass",
                      ix * kBay + c, y - kWall / 2, z0, (ix + 1) * kBay - c, y + kWall / 2, bz0);
            }
        for (int iy = 0; iy < kBaysY; ++iy)
            for (int side = 0; side < 2; ++side) {
                const double x = side * kBaysX * kBay;
                w.box(id++, QStringLiteral("砌体墙 QT1 %1 %2").arg(storey, axis(side * kBaysX, iy)), "brick",
                      x - kWall / 2, iy * kBay + c, z0, x + kWall / 2, (iy + 1) * kBay - c, bz0);
            }
        stairCore(w, id, s, storey);
    }
    // The parapet stands on the roof slab round its edge.
    const double roof = kStoreys * kStorey, wallTop = roof + kParapet, h = kWall / 2;
    id = (kStoreys + 1) * 1000L + 1;
    for (int ix = 0; ix < kBaysX; ++ix)
        for (int side = 0; side < 2; ++side) {
            const double y = side * kBaysY * kBay;
            // The long sides run out over the corners.
            w.box(id++, QStringLiteral("女儿墙 NQ1 屋面 %1~%2").arg(axis(ix, side * kBaysY), axis(ix + 1, side * kBaysY)), "concrete",
                  ix * kBay - (ix == 0 ? h : 0), y - h, roof, (ix + 1) * kBay + (ix == kBaysX - 1 ? h : 0), y + h,
                  wallTop);
        }
    for (int iy = 0; iy < kBaysY; ++iy)
        for (int side = 0; side < 2; ++side) {
            const double x = side * kBaysX * kBay;
            w.box(id++, QStringLiteral("女儿墙 NQ1 屋面 %1~%2").arg(axis(side * kBaysX, iy), axis(side * kBaysX, iy + 1)), "concrete", x - h,
                  iy == 0 ? h : iy * kBay, roof, x + h, iy == kBaysY - 1 ? kBaysY * kBay - h : (iy + 1) * kBay,
                  wallTop);
        }
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        std::fprintf(stderr, "sample-building: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%d elements\n", w.count());
    return 0;
}
