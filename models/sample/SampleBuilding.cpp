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
//
// "sample-building --store <velotrand.db>" then adds to the packed element
// store what a model file cannot hold: the building, its floors, element
// types, flow segments (two a floor; the slabs of one bay column are split
// between them), properties and rebar.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QTextStream>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBaysX = 8, kBaysY = 5, kStoreys = 10;
constexpr double kBay = 6000, kStorey = 3600;
constexpr double kColumn = 600, kBeamWidth = 300, kBeamDepth = 600, kSlab = 120, kWall = 200;
constexpr double kGroundSlab = 150, kCoreWall = 250, kParapet = 1200;
// The stair core's bay.
constexpr int kCoreX = 3, kCoreY = 2;
constexpr int kRisers = 12;

// What the element store is told of an element.
struct ElementInfo {
    long id = 0;
    QString name;
    int floor = 0; // 0 foundations, 1.. the storeys, kStoreys + 1 the roof
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
};

class ObjWriter {
public:
    explicit ObjWriter(QTextStream &out) : m_out(out) {}

    void setFloor(int floor) { m_floor = floor; }
    // Starts an element; the boxes that follow make it up.
    void element(long id, const QString &name, const char *material)
    {
        m_out << "o " << id << '-' << name << "\nusemtl " << material << '\n';
        ++m_count;
        ElementInfo e;
        e.id = id;
        e.name = name;
        e.floor = m_floor;
        m_elements.push_back(e);
    }
    void part(double x0, double y0, double z0, double x1, double y1, double z1)
    {
        ElementInfo &e = m_elements.back();
        const double lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
        for (int k = 0; k < 3; ++k) {
            e.lo[k] = std::min(e.lo[k], lo[k]);
            e.hi[k] = std::max(e.hi[k], hi[k]);
        }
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
    const std::vector<ElementInfo> &elements() const { return m_elements; }

private:
    QTextStream &m_out;
    long m_base = 0;
    int m_count = 0;
    int m_floor = 0;
    std::vector<ElementInfo> m_elements;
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

// The building's elements, written as OBJ objects.
void writeBuilding(ObjWriter &w)
{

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
        w.setFloor(s + 1);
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
    w.setFloor(kStoreys + 1);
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
}

// --- The element store ------------------------------------------------------

constexpr long kBuilding = 1;
// Flow segments: the west and the east half of a floor, parted at the middle
// of bay column kSplitBay (its slabs lie half in either).
constexpr int kSplitBay = 3;
constexpr double kSplitX = (kSplitBay + 0.5) * kBay;
constexpr long kFirstSlice = 1000001;

struct TypeInfo {
    const char *prefix;
    int type;
};
// By the start of the element's name.
const TypeInfo kTypes[] = {{"独立基础", 1010}, {"地坪", 1019},  {"框架柱", 1002}, {"框架梁", 1003}, {"连梁", 1003},
                           {"楼板", 1019},     {"休息平台", 1019}, {"幕墙", 1006},   {"砌体墙", 1000}, {"核心筒", 1000},
                           {"女儿墙", 1000},   {"楼梯", 1005}};

int typeOf(const QString &name)
{
    for (const TypeInfo &t : kTypes)
        if (name.startsWith(QString::fromUtf8(t.prefix))) return t.type;
    return 0;
}

long floorId(int floor) { return floor + 1; }
long segmentId(int floor, int half) { return floorId(floor) * 10 + half; }

QString floorName(int floor)
{
    if (floor == 0) return QStringLiteral("基础层");
    if (floor > kStoreys) return QStringLiteral("屋面层");
    return QStringLiteral("%1F").arg(floor);
}

class Store {
public:
    explicit Store(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail();
    }
    ~Store() { sqlite3_close(m_db); }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    void exec(const char *sql)
    {
        if (m_ok && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    }
    // One row; values are numbers (double) or texts (QString).
    void insert(const char *table, const QList<QVariant> &values)
    {
        if (!m_ok) return;
        QString sql = QStringLiteral("INSERT INTO %1 VALUES (").arg(QLatin1String(table));
        for (int i = 0; i < values.size(); ++i) sql += i ? QStringLiteral(", ?") : QStringLiteral("?");
        sql += QLatin1Char(')');
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            fail();
            return;
        }
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values.at(i);
            if (v.type() == QVariant::String) {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, text.constData(), text.size(), SQLITE_TRANSIENT);
            } else if (v.type() == QVariant::Double) {
                sqlite3_bind_double(st, i + 1, v.toDouble());
            } else {
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            }
        }
        if (sqlite3_step(st) != SQLITE_DONE) fail();
        sqlite3_finalize(st);
    }

private:
    void fail()
    {
        m_ok = false;
        m_error = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
    }
    sqlite3 *m_db = nullptr;
    bool m_ok = true;
    QString m_error;
};

// Rebar of one kind in an element: weight from the bar length (kg/m =
// 0.00617 d^2 for d in mm).
struct Bars {
    const char *grade;
    int count;
    double diameter, length; // mm, m
    int classCode, jointType;
    double joints; // per bar
};

double barWeight(const Bars &b) { return b.count * b.length * 0.00617 * b.diameter * b.diameter; }

std::vector<Bars> barsOf(int type, const ElementInfo &e)
{
    const double dx = (e.hi[0] - e.lo[0]) / 1000, dy = (e.hi[1] - e.lo[1]) / 1000, dz = (e.hi[2] - e.lo[2]) / 1000;
    const double length = std::max({dx, dy, dz});
    const int stirrups = int(std::floor(length / 0.2)) + 1;
    switch (type) {
    case 1002: // columns: 12 C25 bars joined by electroslag welding, C8 hoops
        return {{"HRB400", 12, 25, length, 1, 3, 1}, {"HPB300", stirrups, 8, 2.4, 2, 0, 0}};
    case 1003: // beams: 3 C22 top and bottom, threaded couplers, C8 stirrups
        return {{"HRB400", 6, 22, length, 1, 5, 1}, {"HPB300", stirrups, 8, 1.7, 2, 0, 0}};
    case 1019: // slabs: C10 at 200 both ways, tied
        if (e.name.startsWith(QStringLiteral("地坪"))) return {};
        return {{"HRB400", int(std::floor(dy / 0.2)) + 1, 10, dx, 1, 0, 0},
                {"HRB400", int(std::floor(dx / 0.2)) + 1, 10, dy, 1, 0, 0}};
    default:
        return {};
    }
}

struct Property {
    const char *code, *name, *value;
};

std::vector<Property> propertiesOf(int type, const QString &name)
{
    const bool masonry = name.startsWith(QStringLiteral("砌体墙"));
    switch (type) {
    case 1000:
        if (masonry)
            return {{"Material", "材质", "加气混凝土砌块"}, {"MortarTypeID", "砂浆类型", "混合砂浆"},
                    {"MortarGradeID", "砂浆标号", "M5"}};
        return {{"Material", "材质", "现浇混凝土"}, {"ConcTypeID", "砼类型", "商品混凝土"},
                {"ConcGradeID", "砼标号", name.startsWith(QStringLiteral("女儿墙")) ? "C25" : "C40"}};
    case 1002:
        return {{"ConcTypeID", "砼类型", "商品混凝土"}, {"ConcGradeID", "砼标号", "C40"}};
    case 1003:
    case 1005:
    case 1010:
        return {{"ConcTypeID", "砼类型", "商品混凝土"}, {"ConcGradeID", "砼标号", "C30"}};
    case 1019:
        return {{"ConcTypeID", "砼类型", "商品混凝土"},
                {"ConcGradeID", "砼标号", name.startsWith(QStringLiteral("地坪")) ? "C20" : "C30"}};
    case 1006:
        return {{"Material", "材质", "中空玻璃"}, {"GlassThickness", "玻璃厚度(mm)", "6+12A+6"}};
    default:
        return {};
    }
}

bool writeStore(const QString &path, const std::vector<ElementInfo> &elements, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("%1: no element store (pack the model first)").arg(path);
        return false;
    }
    Store db(path);
    db.exec("BEGIN");
    for (const char *table : {"building", "floor", "element_type", "edo", "segment", "segment_edo", "sliced_edo",
                              "edo_property", "edo_bar_quantity"})
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)).toUtf8().constData());
    db.exec("CREATE TABLE building (id INTEGER PRIMARY KEY, name TEXT)");
    db.exec("CREATE TABLE floor (id INTEGER PRIMARY KEY, name TEXT, building_id INTEGER, elevation REAL)");
    db.exec("CREATE TABLE element_type (id INTEGER PRIMARY KEY, name TEXT, specialty_id INTEGER)");
    db.exec("CREATE TABLE edo (id INTEGER PRIMARY KEY, parent_id INTEGER, floor_id INTEGER, element_type_id INTEGER,"
            " specialty_id INTEGER)");
    db.exec("CREATE TABLE segment (id INTEGER PRIMARY KEY, name TEXT, floor_id INTEGER)");
    db.exec("CREATE TABLE segment_edo (id INTEGER PRIMARY KEY, edo_id INTEGER, segment_id INTEGER,"
            " sliced_edo_id INTEGER)");
    db.exec("CREATE TABLE sliced_edo (id INTEGER PRIMARY KEY, edo_volume_percent REAL)");
    db.exec("CREATE TABLE edo_property (edo_id INTEGER, seq INTEGER, code TEXT, name TEXT, group_name TEXT,"
            " value_type INTEGER, value TEXT, is_shown INTEGER, display_index REAL, flag INTEGER)");
    db.exec("CREATE TABLE edo_bar_quantity (edo_id INTEGER, seq INTEGER, grade TEXT, count INTEGER, diameter REAL,"
            " multiplier REAL, type_code INTEGER, class_code INTEGER, joint_type_code INTEGER, weight REAL)");

    db.insert("building", {qlonglong(kBuilding), QStringLiteral("示例楼")});
    for (int f = 0; f <= kStoreys + 1; ++f) {
        db.insert("floor", {qlonglong(floorId(f)), floorName(f), qlonglong(kBuilding),
                            double(f == 0 ? -1500 : (f - 1) * kStorey)});
        for (int half = 1; half <= 2; ++half)
            db.insert("segment", {qlonglong(segmentId(f, half)),
                                  QStringLiteral("%1 %2段").arg(floorName(f), half == 1 ? QStringLiteral("一")
                                                                                        : QStringLiteral("二")),
                                  qlonglong(floorId(f))});
    }
    static const std::pair<int, const char *> typeNames[] = {{1000, "墙"},  {1002, "柱"},      {1003, "梁"},
                                                             {1005, "楼梯"}, {1006, "幕墙"},   {1010, "独立基础"},
                                                             {1019, "现浇板"}};
    for (const auto &t : typeNames)
        db.insert("element_type", {qlonglong(t.first), QString::fromUtf8(t.second), qlonglong(1)});

    long link = 1, slice = kFirstSlice;
    for (const ElementInfo &e : elements) {
        const int type = typeOf(e.name);
        db.insert("edo", {qlonglong(e.id), qlonglong(0), qlonglong(floorId(e.floor)), qlonglong(type), qlonglong(1)});
        const bool split = e.lo[0] >= kSplitBay * kBay && e.hi[0] <= (kSplitBay + 1) * kBay && type == 1019 &&
                           e.lo[0] < kSplitX && e.hi[0] > kSplitX;
        if (split) {
            const double west = (kSplitX - e.lo[0]) / (e.hi[0] - e.lo[0]);
            for (int half = 1; half <= 2; ++half) {
                db.insert("sliced_edo", {qlonglong(slice), half == 1 ? west : 1 - west});
                db.insert("segment_edo", {qlonglong(link++), qlonglong(e.id), qlonglong(segmentId(e.floor, half)),
                                          qlonglong(slice++)});
            }
        } else {
            const double centre = (e.lo[0] + e.hi[0]) / 2;
            db.insert("segment_edo", {qlonglong(link++), qlonglong(e.id),
                                      qlonglong(segmentId(e.floor, centre < kSplitX ? 1 : 2)), qlonglong(0)});
        }
        int seq = 0;
        for (const Property &p : propertiesOf(type, e.name))
            db.insert("edo_property", {qlonglong(e.id), qlonglong(seq++), QString::fromUtf8(p.code),
                                       QString::fromUtf8(p.name), QStringLiteral("属性"), qlonglong(0),
                                       QString::fromUtf8(p.value), qlonglong(1), double(seq), qlonglong(1)});
        seq = 0;
        for (const Bars &b : barsOf(type, e))
            db.insert("edo_bar_quantity", {qlonglong(e.id), qlonglong(seq++), QString::fromLatin1(b.grade),
                                           qlonglong(b.count), b.diameter, b.joints, qlonglong(0),
                                           qlonglong(b.classCode), qlonglong(b.jointType), barWeight(b)});
    }
    db.exec("COMMIT");
    if (!db.ok()) *error = QStringLiteral("%1: %2").arg(path, db.error());
    return db.ok();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--store") {
        QString text;
        QTextStream none(&text);
        ObjWriter w(none);
        writeBuilding(w);
        QString error;
        if (!writeStore(QString::fromLocal8Bit(argv[2]), w.elements(), &error)) {
            std::fprintf(stderr, "sample-building: %s\n", error.toUtf8().constData());
            return 1;
        }
        std::printf("%d elements in the store\n", w.count());
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample-building <output.obj>\n       sample-building --store <velotrand.db>\n");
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
    writeBuilding(w);
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        std::fprintf(stderr, "sample-building: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%d elements\n", w.count());
    return 0;
}
