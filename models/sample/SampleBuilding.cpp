// sample-building: writes the sample building of new projects as an OBJ
// model with its material file (packed into a node model at build time).
//
// A frame building of ten storeys on an 8 x 5 bay grid: footings, columns,
// beams both ways, a slab per bay and storey, brick walls on the short sides
// and glass on the long ones. Lengths in millimetres, Z up. Object names are
// "<element id>-<name>", so the packer keeps the ids and names.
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

class ObjWriter {
public:
    explicit ObjWriter(QTextStream &out) : m_out(out) {}

    void box(long id, const QString &name, const char *material, double x0, double y0, double z0, double x1,
             double y1, double z1)
    {
        m_out << "o " << id << '-' << name << "\nusemtl " << material << '\n';
        for (int i = 0; i < 8; ++i)
            m_out << "v " << (i & 1 ? x1 : x0) << ' ' << (i & 2 ? y1 : y0) << ' ' << (i & 4 ? z1 : z0) << '\n';
        static const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto &q : quads)
            m_out << "f " << m_base + q[0] + 1 << ' ' << m_base + q[1] + 1 << ' ' << m_base + q[2] + 1 << ' '
                  << m_base + q[3] + 1 << '\n';
        m_base += 8;
        ++m_count;
    }
    int count() const { return m_count; }

private:
    QTextStream &m_out;
    long m_base = 0;
    int m_count = 0;
};

QString axis(int ix, int iy) { return QStringLiteral("%1-%2").arg(QChar('A' + iy)).arg(ix + 1); }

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
    for (int s = 0; s < kStoreys; ++s) {
        const double z0 = s * kStorey, z1 = (s + 1) * kStorey;
        const QString storey = QStringLiteral("%1F").arg(s + 1);
        id = (s + 1) * 1000L + 1;
        for (int iy = 0; iy <= kBaysY; ++iy)
            for (int ix = 0; ix <= kBaysX; ++ix) {
                const double x = ix * kBay, y = iy * kBay;
                w.box(id++, QStringLiteral("框架柱 KZ1 %1 %2").arg(storey, axis(ix, iy)), "concrete", x - c, y - c,
                      s == 0 ? -600 : z0, x + c, y + c, z1 - kBeamDepth);
            }
        const double bz0 = z1 - kBeamDepth, bw = kBeamWidth / 2;
        for (int iy = 0; iy <= kBaysY; ++iy)
            for (int ix = 0; ix < kBaysX; ++ix) {
                const double y = iy * kBay;
                w.box(id++, QStringLiteral("框架梁 KL1 %1 %2").arg(storey, axis(ix, iy)), "beam", ix * kBay + c,
                      y - bw, bz0, (ix + 1) * kBay - c, y + bw, z1 - kSlab);
            }
        for (int ix = 0; ix <= kBaysX; ++ix)
            for (int iy = 0; iy < kBaysY; ++iy) {
                const double x = ix * kBay;
                w.box(id++, QStringLiteral("框架梁 KL2 %1 %2").arg(storey, axis(ix, iy)), "beam", x - bw,
                      iy * kBay + c, bz0, x + bw, (iy + 1) * kBay - c, z1 - kSlab);
            }
        for (int iy = 0; iy < kBaysY; ++iy)
            for (int ix = 0; ix < kBaysX; ++ix)
                w.box(id++, QStringLiteral("楼板 B1 %1 %2").arg(storey, axis(ix, iy)), "slab", ix * kBay, iy * kBay,
                      z1 - kSlab, (ix + 1) * kBay, (iy + 1) * kBay, z1);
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
    }
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        std::fprintf(stderr, "sample-building: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%d elements\n", w.count());
    return 0;
}
