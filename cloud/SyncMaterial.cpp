#include "SyncMaterial.h"

#include "DecimalText.h"

#include "BarNames.h"
#include "QuantityTypeEvaluation.h"

#include <CommonServices.h>
#include <CsvFile.h>
#include <DirectoryZip.h>
#include <EdoManager.h>
#include <EdoPropertyAndQuantity.h>
#include <EdoQueries.h>
#include <Global.h>
#include <Int64Processor.h>
#include <KRVCommon.h>
#include <KRVException.h>
#include <MessageBoxes.h>
#include <MirelEdoManager.h>
#include <NetworkDataServer.h>
#include <PXMRestDay.h>
#include <ProgressScope.h>
#include <EVLEngine.h>
#include <QVTDatabase.h>
#include <QVTEngine.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTRecordList.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <ScheduleQueries.h>
#include <SyncError.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>

namespace {

QString g_dataRoot;

struct Field
{
    const char *name;
    int type;
    const char *master = nullptr;
};

const QList<QPair<QString, QList<Field>>> &schemas()
{
    static const QList<Field> dimension{{"building_id", qdtUInt64},     {"floor_id", qdtUInt64},
                                        {"element_type_id", qdtInteger}, {"plan_start_date", qdtDateTime},
                                        {"plan_end_date", qdtDateTime},  {"real_start_date", qdtDateTime},
                                        {"real_end_date", qdtDateTime}};
    static const QList<Field> segmentDimension{{"building_id", qdtUInt64},      {"floor_id", qdtUInt64},
                                               {"element_type_id", qdtInteger}, {"segment_id", qdtUInt64},
                                               {"plan_start_date", qdtDateTime}, {"plan_end_date", qdtDateTime},
                                               {"real_start_date", qdtDateTime}, {"real_end_date", qdtDateTime}};
    auto quantity = [](const char *fk, const char *master) {
        return QList<Field>{{fk, qdtUInt64, master}, {"material", qdtMemo}, {"spec", qdtMemo},
                            {"system_type", qdtMemo}, {"quantity_type", qdtMemo}, {"unit", qdtMemo},
                            {"quantity", qdtFloat}};
    };
    auto bar = [](const char *fk, const char *master) {
        return QList<Field>{{fk, qdtUInt64, master}, {"type", qdtInteger},     {"type_name", qdtString},
                            {"diam", qdtFloat},      {"level", qdtString},     {"weight", qdtFloat},
                            {"join_type", qdtString}, {"join_int", qdtFloat},  {"sizing", qdtString},
                            {"number", qdtInteger},  {"bar_lb", qdtInteger}};
    };
    static const QList<QPair<QString, QList<Field>>> all{
        {QStringLiteral("materialDimension"), dimension},
        {QStringLiteral("materialQuantity"), quantity("material_dimension_id", "materialDimension")},
        {QStringLiteral("materialDimensionSegment"), segmentDimension},
        {QStringLiteral("materialQuantitySegment"),
         quantity("material_dimension_segment_id", "materialDimensionSegment")},
        {QStringLiteral("barMaterialDimension"), dimension},
        {QStringLiteral("barMaterialQuantity"), bar("bar_material_dimension_id", "barMaterialDimension")},
        {QStringLiteral("barMaterialDimensionSegment"), segmentDimension},
        {QStringLiteral("barMaterialQuantitySegment"),
         bar("bar_material_dimension_segment_id", "barMaterialDimensionSegment")},
    };
    return all;
}

EdoManager *elementManager()
{
    return EdoManager::instance() ? EdoManager::instance() : MirelEdoManager::instance();
}

void setText(QVTRecord &r, const QString &field, const QString &text)
{
    if (text.isEmpty())
        r.setDataIsNull(field, true);
    else
        r.setAsString(field, text);
}

void setDates(QVTRecord &r, const ScheduleDates &d)
{
    setText(r, QStringLiteral("plan_start_date"), d.planStart);
    setText(r, QStringLiteral("plan_end_date"), d.planEnd);
    setText(r, QStringLiteral("real_start_date"), d.realStart);
    setText(r, QStringLiteral("real_end_date"), d.realEnd);
}

// What makes a dimension row: building, floor, element type, flow segment
// (0 in the floor tables) and the start dates (their pair by number).
struct DimensionKey
{
    quint64 building;
    quint64 floor;
    int type;
    quint64 segment;
    int starts;
    bool operator==(const DimensionKey &o) const
    {
        return building == o.building && floor == o.floor && type == o.type && segment == o.segment &&
               starts == o.starts;
    }
};

uint qHash(const DimensionKey &k, uint seed = 0)
{
    return ::qHash(k.building, seed) ^ ::qHash(k.floor, seed * 31 + 1) ^ ::qHash(k.type, seed * 17 + 3) ^
           ::qHash(k.segment, seed * 13 + 5) ^ ::qHash(k.starts, seed * 7 + 11);
}

// The dates of an element (or of its part in a segment), with the number
// of their pair of start dates: equal starts, equal numbers.
struct ElementDates
{
    ScheduleDates dates;
    int starts = 0; // 0: both empty
};

// Texts of the same characters are equal when they are as long.
bool sameSizes(const ScheduleDates &a, const ScheduleDates &b)
{
    return a.planStart.size() == b.planStart.size() && a.planEnd.size() == b.planEnd.size() &&
           a.realStart.size() == b.realStart.size() && a.realEnd.size() == b.realEnd.size();
}

using DimensionRows = QHash<DimensionKey, quint64>; // the row's id

int column(const QVTTable &table, const char *name)
{
    return table.tableSchema().fieldSchemas().indexOf(QLatin1String(name));
}

// Field positions of the detail rows, found once per computation.
struct QuantityColumns
{
    QuantityColumns(const QVTTable &t, const char *dimension)
        : dimension(column(t, dimension)), material(column(t, "material")), grade(column(t, "spec")),
          systemType(column(t, "system_type")), quantityType(column(t, "quantity_type")), unit(column(t, "unit")),
          quantity(column(t, "quantity"))
    {
    }
    int dimension, material, grade, systemType, quantityType, unit, quantity; // grade: the "spec" column
};

struct BarColumns
{
    BarColumns(const QVTTable &t, const char *dimension)
        : dimension(column(t, dimension)), type(column(t, "type")), typeName(column(t, "type_name")),
          barLb(column(t, "bar_lb")), diam(column(t, "diam")), level(column(t, "level")), weight(column(t, "weight")),
          joinType(column(t, "join_type")), joinInt(column(t, "join_int"))
    {
    }
    int dimension, type, typeName, barLb, diam, level, weight, joinType, joinInt;
};

// The id of the dimension row of the key in the map, created when new.
quint64 dimensionRow(DimensionRows &rows, QVTRecordList &created, const QVTTable &table, const DimensionKey &key,
                     quint64 building, quint64 floor, int storedType, const ScheduleDates &dates,
                     const quint64 *segment)
{
    auto it = rows.constFind(key);
    if (it != rows.constEnd())
        return it.value();
    QVTRecord r = table.newRecord();
    r.setAsUInt64(QStringLiteral("building_id"), building);
    r.setAsUInt64(QStringLiteral("floor_id"), floor);
    r.setAsInteger(QStringLiteral("element_type_id"), storedType);
    if (segment)
        r.setAsUInt64(QStringLiteral("segment_id"), *segment);
    setDates(r, dates);
    created.add(r);
    const quint64 id = r.id64();
    rows.insert(key, id);
    return id;
}

bool isSkipped(const Edo *edo)
{
    return edo->isSlice() || edo->isSite() || edo->elementTypeID() == 50000;
}

QString dateKey(quint64 segment, quint64 id)
{
    return QStringLiteral("%1-%2").arg(segment).arg(id);
}

// "%.9f" of a finite value below 2^52 in magnitude, rounded as printf rounds
// (the exact binary value, ties to even); false for any other value.
inline bool fixedNine(double v, char *out, int *length)
{
    if (!(std::fabs(v) < 4503599627370496.0))
        return false; // also NaN
    char *p = out;
    if (std::signbit(v)) {
        *p++ = '-';
        v = -v;
    }
    uint64_t whole = uint64_t(v);
    const double fraction = v - double(whole); // exact
    uint64_t ninths = 0;
    if (fraction != 0) {
        // fraction = mantissa / 2^shift, shift at least 53
        uint64_t bits;
        std::memcpy(&bits, &fraction, sizeof bits);
        const int exponent = int(bits >> 52) & 0x7FF;
        const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (exponent ? uint64_t(1) << 52 : 0);
        const int shift = exponent ? 1075 - exponent : 1074;
        if (shift < 120) {
            const unsigned __int128 product = (unsigned __int128)mantissa * 1000000000u;
            const unsigned __int128 one = 1;
            ninths = uint64_t(product >> shift);
            const unsigned __int128 rest = product & ((one << shift) - 1);
            const unsigned __int128 half = one << (shift - 1);
            if (rest > half || (rest == half && (ninths & 1)))
                ++ninths;
            if (ninths == 1000000000u) {
                ninths = 0;
                ++whole;
            }
        }
    }
    p = decimaltext::write(p, whole);
    *p++ = '.';
    *p++ = char('0' + ninths / 100000000u);
    decimaltext::eightDigits(p, uint32_t(ninths % 100000000u));
    p += 8;
    *length = int(p - out);
    return true;
}

// Nine places as "%.9f" writes them, always with a point.
int nineDecimals(double v, char (&buffer)[64])
{
    int length = 0;
    if (fixedNine(v, buffer, &length))
        return length;
    const std::to_chars_result out = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 9);
    if (out.ec == std::errc())
        return int(out.ptr - buffer);
    return std::snprintf(buffer, sizeof buffer, "%.9f", v) > 0 ? int(std::strlen(buffer)) : 0;
}

// The bytes of a file being written: room is handed out without checks
// beyond the one for growing.
class ByteSink
{
public:
    explicit ByteSink(int capacity) : m_data(new char[size_t(capacity)]), m_capacity(capacity) {}
    char *room(int n)
    {
        if (m_size + n > m_capacity)
            grow(m_size + n);
        char *p = m_data.get() + m_size;
        m_size += n;
        return p;
    }
    void put(char c) { *room(1) = c; }
    // Gives back the last n bytes of the room handed out.
    void unput(int n) { m_size -= n; }
    void put(const char *p, int n) { std::memcpy(room(n), p, size_t(n)); }
    void put(const QByteArray &bytes) { put(bytes.constData(), bytes.size()); }
    const char *data() const { return m_data.get(); }
    int size() const { return m_size; }
    void clear() { m_size = 0; }

private:
    void grow(int needed)
    {
        const int capacity = std::max(needed, 2 * m_capacity);
        std::unique_ptr<char[]> data(new char[size_t(capacity)]);
        std::memcpy(data.get(), m_data.get(), size_t(m_size));
        m_data = std::move(data);
        m_capacity = capacity;
    }
    std::unique_ptr<char[]> m_data;
    int m_capacity = 0;
    int m_size = 0;
};

// A cell of a number: plain ASCII, nothing to escape.
void appendNumberCell(ByteSink &out, const char *begin, const char *end)
{
    const int n = int(end - begin);
    char *to = out.room(n + 1);
    std::memcpy(to, begin, size_t(n));
    to[n] = ',';
}

template <class T>
void appendIntegerCell(ByteSink &out, T value)
{
    char *to = out.room(21);
    char *end = decimaltext::write(to, value);
    *end++ = ',';
    out.unput(int(to + 21 - end));
}

// UTF-8 of Latin-1 characters or of UTF-16 units without surrogates,
// appended; false (nothing appended) when there is a surrogate.
template <class C>
bool appendUtf8(ByteSink &out, const C *units, int n)
{
    int bytes = 0;
    for (int i = 0; i < n; ++i) {
        const uint u = units[i];
        if (u >= 0xD800 && u < 0xE000)
            return false;
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
    uchar *to = reinterpret_cast<uchar *>(out.room(bytes));
    for (int i = 0; i < n; ++i) {
        const uint u = units[i];
        if (u < 0x80) {
            *to++ = uchar(u);
        } else if (u < 0x800) {
            *to++ = uchar(0xC0 | (u >> 6));
            *to++ = uchar(0x80 | (u & 0x3F));
        } else {
            *to++ = uchar(0xE0 | (u >> 12));
            *to++ = uchar(0x80 | ((u >> 6) & 0x3F));
            *to++ = uchar(0x80 | (u & 0x3F));
        }
    }
    return true;
}

// Whether the bytes are ASCII without a character a cell escapes; eight
// at a time.
bool plainAscii(const char *p, int n)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    auto has = [](quint64 v, char c) {
        const quint64 x = v ^ (kOnes * uchar(c));
        return (x - kOnes) & ~x & kHigh;
    };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 v;
        std::memcpy(&v, p + i, sizeof v);
        if ((v & kHigh) || has(v, '"') || has(v, '\\') || has(v, '\r') || has(v, '\n') || has(v, '\t') || has(v, ','))
            return false;
    }
    for (; i < n; ++i) {
        const uchar u = uchar(p[i]);
        if (u >= 0x80 || u == '"' || u == '\\' || u == '\r' || u == '\n' || u == '\t' || u == ',')
            return false;
    }
    return true;
}

// A text cell with its comma: text without characters to escape is copied
// as it stands, other text escaped as appendCsvCell does.
template <class C, class Text>
void appendTextCell(ByteSink &out, const C *units, int n, const Text &text)
{
    bool plain = true, ascii = true;
    for (int i = 0; i < n && plain; ++i) {
        const uint u = units[i];
        plain = !(u == '"' || u == '\\' || u == '\r' || u == '\n' || u == '\t' || u == ',');
        ascii = ascii && u < 128;
    }
    if (plain) {
        if (ascii) {
            char *to = out.room(n + 1);
            for (int i = 0; i < n; ++i)
                to[i] = char(units[i]);
            to[n] = ',';
            return;
        }
        if (!appendUtf8(out, units, n))
            out.put(text().toUtf8());
        out.put(',');
        return;
    }
    QString line;
    SyncMaterial::appendCsvCell(line, text(), false);
    out.put(line.toUtf8());
}

// The bytes of a column's last two wide texts, for the next rows that
// share their characters (a table does not change while it is written).
struct WideTextMemo
{
    struct Entry
    {
        const char16_t *units = nullptr;
        qsizetype size = -1;
        QByteArray bytes;
    };
    Entry entries[2];
    int older = 0; // the entry a new text replaces
};

void appendLatin1Cell(ByteSink &out, QLatin1String latin1)
{
    if (plainAscii(latin1.data(), latin1.size())) {
        char *to = out.room(latin1.size() + 1);
        std::memcpy(to, latin1.data(), size_t(latin1.size()));
        to[latin1.size()] = ',';
        return;
    }
    appendTextCell(out, reinterpret_cast<const uchar *>(latin1.data()), latin1.size(),
                   [&] { return QString(latin1); });
}

void appendWideCell(ByteSink &out, QStringView units, WideTextMemo &memo)
{
    for (const WideTextMemo::Entry &e : memo.entries) {
        if (units.utf16() == e.units && units.size() == e.size) {
            out.put(e.bytes);
            return;
        }
    }
    const int before = out.size();
    appendTextCell(out, units.utf16(), int(units.size()), [&] { return units.toString(); });
    WideTextMemo::Entry &e = memo.entries[memo.older];
    memo.older = 1 - memo.older;
    e.units = units.utf16();
    e.size = units.size();
    e.bytes = QByteArray(out.data() + before, out.size() - before);
}

// The text of a cell (numbers in decimal, floating point with nine
// places), escaped as appendCsvCell does, in UTF-8, with its comma.
void appendCellBytes(ByteSink &out, const QVTRecordRef &r, int index, int type, WideTextMemo &memo)
{
    // a null text and an empty one give the same empty cell
    if (!qvt::isTextType(type) && r.dataIsNull(index)) {
        out.put(',');
        return;
    }
    switch (type) {
    case qdtBoolean:
        out.put(r.asBoolean(index) ? "1," : "0,", 2);
        return;
    case qdtInteger:
    case qdtSmallInt:
    case qdtByte:
    case qdtWord:
    case qdtLongWord:
        appendIntegerCell(out, int64_t(r.asInteger(index)));
        return;
    case qdtFloat:
    case qdtDecimal: {
        char buffer[64];
        appendNumberCell(out, buffer, buffer + nineDecimals(r.asFloat(index), buffer));
        return;
    }
    case qdtInt64:
        appendIntegerCell(out, int64_t(r.asInt64(index)));
        return;
    case qdtUInt64:
        appendIntegerCell(out, uint64_t(r.asUInt64(index)));
        return;
    default: {
        // the cell's own characters where the engine has them
        QLatin1String latin1;
        QStringView units;
        switch (r.textOf(index, &latin1, &units)) {
        case QVTRecordRef::Latin1Text:
            appendLatin1Cell(out, latin1);
            return;
        case QVTRecordRef::WideText:
            appendWideCell(out, units, memo);
            return;
        case QVTRecordRef::NoText:
            break;
        }
        const QString text = r.asString(index);
        appendTextCell(out, text.utf16(), text.size(), [&] { return text; });
        return;
    }
    }
}

bool isIntegerColumn(int type)
{
    return type == qdtInteger || type == qdtSmallInt || type == qdtByte || type == qdtWord || type == qdtLongWord;
}

// A row's cells as appendCellBytes writes them, from the views of one read;
// a cell of another form than its column's goes through appendCellBytes.
void appendRowBytes(ByteSink &out, const QVTRecordRef &r, const QVTRecordRef::Cell *cells, const int *types, int n,
                    WideTextMemo *memos)
{
    for (int i = 0; i < n; ++i) {
        const QVTRecordRef::Cell &c = cells[i];
        const int type = types[i];
        switch (c.kind) {
        case QVTRecordRef::Cell::Null:
            out.put(',');
            continue;
        case QVTRecordRef::Cell::Float:
            if (type == qdtFloat || type == qdtDecimal) {
                char buffer[64];
                appendNumberCell(out, buffer, buffer + nineDecimals(c.number, buffer));
                continue;
            }
            break;
        case QVTRecordRef::Cell::Unsigned:
            if (type == qdtUInt64) {
                appendIntegerCell(out, uint64_t(c.unsignedValue));
                continue;
            }
            break;
        case QVTRecordRef::Cell::Integer:
            if (type == qdtInt64) {
                appendIntegerCell(out, int64_t(c.integer));
                continue;
            }
            if (isIntegerColumn(type)) {
                appendIntegerCell(out, int64_t(int(c.integer))); // as asInteger reads it
                continue;
            }
            break;
        case QVTRecordRef::Cell::Boolean:
            if (type == qdtBoolean) {
                out.put(c.integer ? "1," : "0,", 2);
                continue;
            }
            break;
        case QVTRecordRef::Cell::Latin1:
            appendLatin1Cell(out, QLatin1String(c.latin1, c.size));
            continue;
        case QVTRecordRef::Cell::Wide:
            appendWideCell(out, QStringView(c.units, c.size), memos[i]);
            continue;
        case QVTRecordRef::Cell::Other:
            break;
        }
        appendCellBytes(out, r, i, type, memos[i]);
    }
}

} // namespace

SyncMaterial::SyncMaterial(QObject *parent) : QObject(parent)
{
    m_model = qvtEngine(QString()).createModel(false, EVLEngine());
    m_model.setMode(0);
    QVTDatabase db = m_model.New(QStringLiteral("db"), QStringLiteral("mydb"));
    m_model.add(db);
    for (const auto &table : schemas()) {
        QVTTable t = db.tables().New(qtkNormal);
        t.setName(table.first);
        QVTFieldSchema key = t.tableSchema().fieldSchemas().add(qfkPrimaryKey);
        key.setFieldName(table.first + QStringLiteral("ID"));
        key.setDataType(qdtUInt64);
        for (const Field &f : table.second) {
            QVTFieldSchema s = t.tableSchema().fieldSchemas().add(f.master ? qfkForeignKey : qfkData);
            s.setFieldName(QLatin1String(f.name));
            s.setDataType(f.type);
            if (f.master) {
                s.foreignKeySchema().setMasterTableName(QLatin1String(f.master));
                s.foreignKeySchema().setOption(true);
            }
        }
        db.tables().add(t);
    }
    Kernova::Int64Processor::instance()->upgradeInt64Fields(m_model);
    m_model.setMode(2);
    QVTTable *handles[] = {&materialDimension,    &materialQuantity,    &materialDimensionSegment,
                           &materialQuantitySegment, &barMaterialDimension, &barMaterialQuantity,
                           &barMaterialDimensionSegment, &barMaterialQuantitySegment};
    for (int i = 0; i < 8; ++i)
        *handles[i] = db.findTable(schemas().at(i).first);
    m_cacheGeneration = EdoManager::unloadGeneration();
}

SyncMaterial::~SyncMaterial() = default;

void SyncMaterial::setDataRoot(const QString &folder)
{
    g_dataRoot = folder;
}

QString SyncMaterial::dataRoot()
{
    QString root = g_dataRoot;
    if (root.isEmpty())
        root = Global::instance()->appDir;
    if (root.isEmpty())
        root = QCoreApplication::applicationDirPath();
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

void SyncMaterial::clearTables()
{
    for (QVTTable t : {materialDimension, materialQuantity, materialDimensionSegment, materialQuantitySegment,
                       barMaterialDimension, barMaterialQuantity, barMaterialDimensionSegment,
                       barMaterialQuantitySegment})
        t.clear();
}

void SyncMaterial::collectScheduleDates(QMap<QString, ScheduleDates> &dates, QVTTable elementRows)
{
    forEachElementDates(elementRows, [&dates](quint64 segment, quint64 id, const ScheduleDates &d) {
        dates.insert(dateKey(segment, id), d);
    });
}

void SyncMaterial::forEachElementDates(const QVTTable &elementRows,
                                       const std::function<void(quint64, quint64, const ScheduleDates &)> &take)
{
    if (elementRows.isNull())
        return;
    EdoManager *manager = elementManager();
    QHash<quint64, ScheduleDates> taskDates;
    const QVTFieldSchemas fields = elementRows.tableSchema().fieldSchemas();
    const int edoColumn = fields.indexOf(QStringLiteral("edo_id"));
    const int floorColumn = fields.indexOf(QStringLiteral("floor_id"));
    const int taskColumn = fields.indexOf(QStringLiteral("schedule_id"));
    const int n = elementRows.recordCount();
    for (int i = 0; i < n; ++i) {
        const QVTRecord r = elementRows.records(i);
        const quint64 edoId = r.asUInt64(edoColumn);
        const quint64 floorId = r.asUInt64(floorColumn);
        const Edo *edo = manager ? manager->getEdo(floorId, edoId) : nullptr;
        if (!edo)
            continue;
        // rows of one task share its dates
        const quint64 task = r.asUInt64(taskColumn);
        auto known = task != 0 ? taskDates.constFind(task) : taskDates.constEnd();
        if (known == taskDates.constEnd()) {
            ScheduleDates d;
            d.planStart = r.evalExpr(QStringLiteral("~schedule_id.start_date_plan")).asString();
            d.realStart = r.evalExpr(QStringLiteral("~schedule_id.start_date_real")).asString();
            d.planEnd = r.evalExpr(QStringLiteral("~schedule_id.end_date_plan")).asString();
            d.realEnd = r.evalExpr(QStringLiteral("~schedule_id.end_date_real")).asString();
            if (task == 0) {
                take(0, edoId, d);
                if (edo->segmentID() != 0)
                    take(edo->segmentID(), edoId, d);
                continue;
            }
            known = taskDates.insert(task, d);
        }
        take(0, edoId, known.value());
        if (edo->segmentID() != 0)
            take(edo->segmentID(), edoId, known.value());
    }
}

void SyncMaterial::splitByWorkDays(PXMRestDay &calendar, QVTTable dimension, QVTTable quantity,
                                   const QString &relation, const QString &foreignKey,
                                   const QStringList &quantityFields)
{
    QVTRecordList removed = QVTRecordList::create();
    QVTRecordList newDimensions = QVTRecordList::create();
    QVTRecordList newQuantities = QVTRecordList::create();
    const int n = dimension.recordCount();
    for (int i = 0; i < n; ++i) {
        const QVTRecord source = dimension.records(i);
        if (source.dataIsNull(QStringLiteral("plan_start_date")) || source.dataIsNull(QStringLiteral("plan_end_date")))
            continue;
        const QDateTime start =
            QDateTime::fromString(source.asString(QStringLiteral("plan_start_date")), Qt::ISODate);
        const QDateTime end = QDateTime::fromString(source.asString(QStringLiteral("plan_end_date")), Qt::ISODate);
        const int days = calendar.workDayCount(start.date(), end.date());
        if (days == 0)
            continue;
        const QVTRecordList details = source.detailRecords(quantity.name(), relation);
        const float share = float(1.0 / days);
        QDateTime at = start;
        for (int k = 0; k < days; ++k) {
            QVTRecord row = dimension.newRecord();
            const quint64 id = row.id64();
            row.assign(source);
            row.setID64(id);
            for (int guard = 0; calendar.isRestDay(at.date()) && guard < 3660; ++guard)
                at = at.addDays(1);
            row.setAsFloat(QStringLiteral("plan_start_date"), dateTimeToDouble(at));
            row.setAsFloat(QStringLiteral("plan_end_date"), dateTimeToDouble(at));
            newDimensions.add(row);
            at = at.addDays(1);
            for (int d = 0; d < details.count(); ++d) {
                const QVTRecord detail = details.items(d);
                QVTRecord q = quantity.newRecord();
                const quint64 qid = q.id64();
                q.assign(detail);
                q.setID64(qid);
                q.setAsUInt64(foreignKey, id);
                for (const QString &f : quantityFields)
                    q.setAsFloat(f, detail.asFloat(f) * double(share));
                newQuantities.add(q);
            }
        }
        // the source's detail rows go with it (they would count twice)
        for (int d = 0; d < details.count(); ++d)
            removed.add(details.items(d));
        removed.add(source);
    }
    dimension.append(newDimensions);
    quantity.append(newQuantities);
    if (removed.count() > 0)
        m_model.batchRemoveRecord(removed);
}

void SyncMaterial::buildMaterialTables()
{
    QVTRecordList lists[8];
    for (QVTRecordList &l : lists)
        l = QVTRecordList::create();
    QVTRecordList &mDim = lists[0], &mQty = lists[1], &mDimSeg = lists[2], &mQtySeg = lists[3];
    QVTRecordList &bDim = lists[4], &bQty = lists[5], &bDimSeg = lists[6], &bQtySeg = lists[7];

    const QVTTable scheduleEdo = CommonServices::table(QStringLiteral("schedule_edo"));
    const QVTTable floors = CommonServices::table(QStringLiteral("floor"));

    ProgressScope progress(tr("准备物资数据..."), 6);
    progress.setPrompt(QStringLiteral("准备物资数据..."));
    progress.advance();

    // The cache belongs to the elements it was filled from.
    if (m_cacheGeneration != EdoManager::unloadGeneration()) {
        materialFieldValueCache.clear();
        m_cacheGeneration = EdoManager::unloadGeneration();
    }

    EdoManager *manager = elementManager();
    if (manager)
        manager->ensureLoaded();
    EdoManager::AllEdos empty;
    const EdoManager::AllEdos &all = manager ? manager->getAllEdo() : empty;
    progress.advance();
    EdoPropertyAndQuantity *store = EdoPropertyAndQuantity::instance();
    const EdoPropertyAndQuantity::QuantityMap &quantities = store->getAllNoBarQuanity();
    progress.advance();
    const EdoPropertyAndQuantity::BarMap &bars = store->getAllBarQuantity();
    progress.advance();
    const bool fillCache = materialFieldValueCache.isEmpty();

    // Each element once (the first listed of its id; one listed on its
    // floor and as a child elsewhere counts once), floor by floor, each
    // followed by its children.
    std::vector<Edo *> elements;
    QSet<quint64> listed;
    auto list = [&](Edo *edo) {
        if (isSkipped(edo))
            return;
        const quint64 id = edo->ID();
        const int before = listed.size();
        listed.insert(id);
        if (listed.size() == before)
            return;
        elements.push_back(edo);
        if (fillCache && !materialFieldValueCache.contains(id)) {
            MaterialFieldValues values;
            evaluateMaterialFieldValues(edo, values);
            materialFieldValueCache.insert(id, values);
        }
    };
    for (auto f = all.cbegin(); f != all.cend(); ++f) {
        for (Edo *edo : f.value()) {
            if (!edo || isSkipped(edo))
                continue;
            list(edo);
            for (int c = 0; c < edo->getChildCount(); ++c)
                if (Edo *child = edo->getChild(c))
                    list(child);
        }
    }

    // the dates of collectScheduleDates by (segment, element id), without
    // the texts of its keys: each set of dates kept once (0: none), found
    // by its texts' characters, which the kept sets hold on to
    std::vector<ElementDates> dateSets(1);
    QHash<QPair<quint64, quint64>, int> dates;
    using TextsKey = QPair<QPair<const QChar *, const QChar *>, QPair<const QChar *, const QChar *>>;
    QHash<TextsKey, int> setsByTexts;
    QHash<QPair<QString, QString>, int> startPairs;
    startPairs.insert(qMakePair(QString(), QString()), 0);
    forEachElementDates(scheduleEdo, [&](quint64 segment, quint64 id, const ScheduleDates &d) {
        const TextsKey texts(qMakePair(d.planStart.constData(), d.planEnd.constData()),
                             qMakePair(d.realStart.constData(), d.realEnd.constData()));
        auto set = setsByTexts.constFind(texts);
        if (set == setsByTexts.constEnd() || !sameSizes(dateSets[size_t(set.value())].dates, d)) {
            const QPair<QString, QString> starts(d.planStart, d.realStart);
            auto known = startPairs.constFind(starts);
            if (known == startPairs.constEnd())
                known = startPairs.insert(starts, startPairs.size());
            dateSets.push_back(ElementDates{d, known.value()});
            set = setsByTexts.insert(texts, int(dateSets.size()) - 1);
        }
        dates.insert(qMakePair(segment, id), set.value());
    });
    auto datesOf = [&](quint64 segment, quint64 id) -> const ElementDates & {
        return dateSets[size_t(dates.value(qMakePair(segment, id)))];
    };
    QHash<quint64, quint64> buildings; // by floor
    progress.advance();

    DimensionRows mDims, mDimSegs, bDims, bDimSegs;
    const QuantityColumns quantityColumns(materialQuantity, "material_dimension_id"),
        quantitySegmentColumns(materialQuantitySegment, "material_dimension_segment_id");
    const BarColumns barColumns(barMaterialQuantity, "bar_material_dimension_id"),
        barSegmentColumns(barMaterialQuantitySegment, "bar_material_dimension_segment_id");
    const QVector<EdoBarQuantity> noBars;
    const QMap<QString, EdoQuantity> noQuantities;
    const QStringList summable = GlobalUtils::summableQuantityKeys();
    QHash<QPair<int, QString>, bool> summableCodes; // by element type and code
    for (Edo *edo : elements) {
        const quint64 id = edo->ID();
        const int ownType = edo->elementTypeID();
        const Edo *parent = nullptr;
        if (edo->parentID() != 0 && manager)
            parent = manager->getEdo(edo->parentID());
        const int storedType = parent ? parent->elementTypeID() : ownType;
        GlobalUtils::SegmentShareMap shares;
        GlobalUtils::addEdoSegmentShares(edo, shares);
        const quint64 floorId = edo->floorID();
        auto knownBuilding = buildings.constFind(floorId);
        if (knownBuilding == buildings.constEnd()) {
            const QVTRecord floorRow = floors.isNull() ? QVTRecord() : floors.findByID64(floorId);
            knownBuilding = buildings.insert(
                floorId, floorRow.isNull() ? 0 : floorRow.asUInt64(QStringLiteral("building_id")));
        }
        const quint64 building = knownBuilding.value();
        const ElementDates &whole = datesOf(0, id);
        // the id of the element's dimension row in a segment's table
        auto segmentDimension = [&](DimensionRows &rows, QVTRecordList &created, const QVTTable &table,
                                    quint64 segment) {
            const ElementDates &sd = datesOf(segment, id);
            const DimensionKey key{building, floorId, ownType, segment, sd.starts};
            return dimensionRow(rows, created, table, key, building, floorId, storedType, sd.dates, &segment);
        };

        if (edo->specialtyID() == 2 || edo->hasBar()) {
            const auto barsOf = bars.constFind(id);
            const QVector<EdoBarQuantity> &entries = barsOf == bars.constEnd() ? noBars : barsOf.value();
            for (const EdoBarQuantity &b : entries) {
                const DimensionKey key{building, floorId, storedType, 0, whole.starts};
                const quint64 dim = dimensionRow(bDims, bDim, barMaterialDimension, key, building, floorId,
                                                   storedType, whole.dates, nullptr);
                auto fill = [&](QVTRecord &q, const BarColumns &c, double share) {
                    q.setAsInteger(c.type, b.typeCode);
                    q.setAsString(c.typeName, barTypeName(b.typeCode));
                    q.setAsInteger(c.barLb, b.classCode);
                    q.setAsFloat(c.diam, b.diameter);
                    q.setAsString(c.level, b.grade);
                    q.setAsFloat(c.weight, b.weight * share);
                    q.setAsString(c.joinType, joinTypeName(b.jointTypeCode));
                    if (b.jointTypeCode == 0)
                        q.setDataIsNull(c.joinInt, true);
                    else
                        q.setAsFloat(c.joinInt, b.count * b.multiplier * share);
                };
                QVTRecord q = barMaterialQuantity.newRecord();
                q.setAsUInt64(barColumns.dimension, dim);
                fill(q, barColumns, 1.0);
                bQty.add(q);
                for (auto s = shares.cbegin(); s != shares.cend(); ++s) {
                    if (!(s.value().second > 0))
                        continue;
                    const quint64 sdim =
                        segmentDimension(bDimSegs, bDimSeg, barMaterialDimensionSegment, s.key());
                    QVTRecord sq = barMaterialQuantitySegment.newRecord();
                    sq.setAsUInt64(barSegmentColumns.dimension, sdim);
                    fill(sq, barSegmentColumns, double(s.value().second));
                    bQtySeg.add(sq);
                }
            }
        }

        const auto cached = materialFieldValueCache.constFind(id);
        if (cached == materialFieldValueCache.constEnd() || cached.value().isEmpty())
            continue;
        const auto quantitiesOf = quantities.constFind(id);
        const QMap<QString, EdoQuantity> &qmap =
            quantitiesOf == quantities.constEnd() ? noQuantities : quantitiesOf.value();
        for (auto grp = cached.value().cbegin(); grp != cached.value().cend(); ++grp) {
            const QHash<QString, QString> &fields = grp.value();
            const QString qtyText = fields.value(QStringLiteral("QuantityType"));
            QString unit, code, display = qtyText;
            const double v = evaluateQuantityType(qtyText, ownType, qmap, unit, code, display);
            if (!std::isfinite(v))
                throw KRVException(tr("构件 %1 的工程量“%2”不是有限的数值（除以零或超出范围），无法提交物资数据")
                                       .arg(id)
                                       .arg(qtyText.size() > 200 ? qtyText.left(200) + QStringLiteral("…") : qtyText));
            if (v > -1e-06 && v < 1e-06)
                continue;
            display.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            const ElementDates &md = datesOf(0, edo->edoID());
            const DimensionKey key{building, floorId, ownType, 0, md.starts};
            const quint64 dim =
                dimensionRow(mDims, mDim, materialDimension, key, building, floorId, storedType, md.dates, nullptr);
            const QString material = fields.value(QStringLiteral("Material"));
            const QString grade = fields.value(QStringLiteral("Spec"));
            const QString systemType = fields.value(QStringLiteral("SystemType"));
            auto fill = [&](QVTRecord &q, const QuantityColumns &c, double value) {
                q.setAsString(c.material, material);
                q.setAsString(c.grade, grade);
                q.setAsString(c.systemType, systemType);
                q.setAsString(c.quantityType, display);
                q.setAsString(c.unit, unit);
                q.setAsFloat(c.quantity, value);
            };
            QVTRecord q = materialQuantity.newRecord();
            q.setAsUInt64(quantityColumns.dimension, dim);
            fill(q, quantityColumns, v);
            mQty.add(q);
            auto summableCode = summableCodes.constFind(qMakePair(ownType, code));
            if (summableCode == summableCodes.constEnd())
                summableCode = summableCodes.insert(qMakePair(ownType, code),
                                                    GlobalUtils::isSummableQuantity(summable, ownType, code));
            const bool split = summableCode.value();
            for (auto s = shares.cbegin(); s != shares.cend(); ++s) {
                if (!(s.value().second > 0))
                    continue;
                const quint64 sdim = segmentDimension(mDimSegs, mDimSeg, materialDimensionSegment, s.key());
                QVTRecord sq = materialQuantitySegment.newRecord();
                sq.setAsUInt64(quantitySegmentColumns.dimension, sdim);
                fill(sq, quantitySegmentColumns, split ? double(s.value().second) * v * double(edo->getPercent()) : v);
                mQtySeg.add(sq);
            }
        }
    }
    progress.advance();
    materialDimension.append(mDim);
    materialQuantity.append(mQty);
    materialDimensionSegment.append(mDimSeg);
    materialQuantitySegment.append(mQtySeg);
    barMaterialDimension.append(bDim);
    barMaterialQuantity.append(bQty);
    barMaterialDimensionSegment.append(bDimSeg);
    barMaterialQuantitySegment.append(bQtySeg);
}

void SyncMaterial::inform(const QString &text)
{
    m_lastMessage = text;
    showInformation(text);
}

bool SyncMaterial::commitMaterialData()
{
    try {
        materialFieldValueCache.clear();
        clearTables();
        buildMaterialTables();
        submitMaterialData();
        return true;
    } catch (const KRVException &e) {
        inform(tr("Sync ScheduleCost failed:") + e.message());
    } catch (...) {
        inform(tr("Sync ScheduleCost failed"));
    }
    return false;
}

void SyncMaterial::appendCsvCell(QString &line, const QString &cell, bool last)
{
    bool plain = true;
    for (const QChar c : cell) {
        const ushort u = c.unicode();
        if (u == '"' || u == '\\' || u == '\r' || u == '\n' || u == '\t' || u == ',') {
            plain = false;
            break;
        }
    }
    if (plain) {
        line += cell;
        line += last ? QLatin1String("\r\n") : QLatin1String(",");
        return;
    }
    QString text = cell;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    if (text.contains(QLatin1Char(',')))
        text = QLatin1Char('"') + text + QLatin1Char('"');
    line += text;
    line += last ? QStringLiteral("\r\n") : QStringLiteral(",");
}

void SyncMaterial::writeCsvFiles(const QString &folder)
{
    const QVTDatabase db = m_model.databases(0);
    // the user context closes every line
    QString contextLine;
    appendCsvCell(contextLine, QString::number(Global::instance()->projectId), false);
    appendCsvCell(contextLine, QString::number(Global::instance()->orgId), false);
    appendCsvCell(contextLine, Global::instance()->tenantID, true);
    const QByteArray context = contextLine.toUtf8();
    const int kChunk = 1 << 20;
    // One buffer fills while the other is being written.
    ByteSink buffers[2] = {ByteSink(kChunk + 64 * 1024), ByteSink(kChunk + 64 * 1024)};
    int filling = 0;
    for (int t = 0; t < db.tables().count(); ++t) {
        const QVTTable table = db.tables().items(t);
        const QString path = QDir(folder).filePath(table.name() + QStringLiteral(".csv"));
        // an older file of the name is replaced whole; a file that could
        // not be written whole is not left behind
        CsvFile file;
        if ((!QFile::remove(path) && QFile::exists(path)) || !file.open(path))
            throw KRVException(tr("Cannot write %1").arg(path), KRVException::File);
        const QVTFieldSchemas fields = table.tableSchema().fieldSchemas();
        const int n = fields.count();
        QVector<int> types(n);
        std::vector<WideTextMemo> memos(static_cast<size_t>(n));
        QString header;
        for (int i = 0; i < n; ++i) {
            const QVTFieldSchema f = fields.items(i);
            types[i] = f.dataType();
            appendCsvCell(header, f.fieldKind() == qfkPrimaryKey ? QStringLiteral("id") : f.fieldName(), false);
        }
        appendCsvCell(header, QStringLiteral("project_id"), false);
        appendCsvCell(header, QStringLiteral("org_id"), false);
        appendCsvCell(header, QStringLiteral("tenant_id"), true);
        ByteSink *text = &buffers[filling];
        text->clear();
        text->put(header.toUtf8());
        const int rows = table.recordCount();
        bool written = true;
        std::future<bool> pending;
        auto finishPending = [&] {
            if (pending.valid())
                written = pending.get() && written;
        };
        std::vector<QVTRecordRef::Cell> cells(static_cast<size_t>(n));
        for (int r = 0; r < rows && written; ++r) {
            const QVTRecordRef record = table.recordRef(r);
            const int read = record.cells(cells.data(), n);
            for (int i = read; i < n; ++i)
                cells[size_t(i)].kind = QVTRecordRef::Cell::Other;
            appendRowBytes(*text, record, cells.data(), types.constData(), n, memos.data());
            text->put(context);
            // a megabyte at a time, written while the next one fills
            if (text->size() >= kChunk) {
                finishPending();
                const ByteSink *full = text;
                pending = std::async(std::launch::async,
                                     [&file, full] { return file.writeBytes(full->data(), full->size()); });
                filling = 1 - filling;
                text = &buffers[filling];
                text->clear();
            }
        }
        finishPending();
        written = written && file.writeBytes(text->data(), text->size());
        file.close();
        file.release();
        if (!written) {
            QFile::remove(path);
            throw KRVException(tr("Cannot write %1").arg(path), KRVException::File);
        }
    }
}

bool SyncMaterial::submitMaterialData()
{
    ProgressScope progress(QStringLiteral("提交物资数据..."), 6);
    progress.advance();
    auto fail = [this](const QString &reason) {
        inform(QStringLiteral("提交失败") + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
        return false;
    };
    const QString root = dataRoot();
    const QString csvFolder = root + QStringLiteral("temp") + QStringLiteral("/ProjectInfo");
    if (directoryExists(csvFolder))
        deleteTree(csvFolder);
    if (!forceDirectories(csvFolder))
        return fail(tr("Cannot create the folder %1").arg(csvFolder));
    progress.advance();
    try {
        writeCsvFiles(csvFolder);
    } catch (const KRVException &e) {
        return fail(e.message());
    }
    const QString zipFolder = root + QStringLiteral("temp") + QStringLiteral("/MaterialZip");
    if (!directoryExists(zipFolder))
        forceDirectories(zipFolder);
    const QString archive = zipFolder + QStringLiteral("/Material.zip");
    try {
        GlobalUtils::zipDirectory(csvFolder, archive, false);
    } catch (const KRVException &e) {
        return fail(e.message());
    }
    progress.advance();
    QFile file(archive);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return fail(tr("The archive %1 is missing or cannot be read.").arg(archive));
    const QByteArray bytes = file.readAll();
    file.close();
    NetworkDataServer server;
    progress.advance();
    auto reason = [&server] { return server.lastError() ? server.lastError()->message() : QString(); };
    if (!server.importFile(bytes))
        return fail(reason());
    progress.setPrompt(QStringLiteral("等待物资提交结束..."));
    progress.advance();
    if (!server.waitForCsvImport())
        return fail(reason());
    inform(QStringLiteral("提交成功"));
    return true;
}
