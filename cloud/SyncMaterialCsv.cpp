// The CSV files of the material tables: one file a table, the header of
// its field names and the user context closing every line; numbers and
// texts turned into bytes without a detour through QString.
#include "SyncMaterial.h"

#include "DecimalText.h"

#include <CsvFile.h>
#include <Global.h>
#include <KRVException.h>
#include <QVTDatabase.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

namespace {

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
