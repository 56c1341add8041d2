#pragma once
// Compact value storage of one record: one block of 8-byte cells followed
// by one tag byte per cell. Texts of Latin-1 characters are kept one byte
// per character: up to 8 inline in the cell, longer ones in a block of
// [32-bit length][characters] (owned, or packed into memory the record
// owns). Other texts read from a file are packed the same way as UTF-16
// units; the rest, and binaries, live in the cells as QString/QByteArray
// (both one pointer wide). Internal.
#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QVariant>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qvtd {

class CellStore
{
public:
    // The order is load-bearing: Null is 0, so zeroed cells and tags (a
    // fresh record's) read as null; the Latin-1 forms Short, Latin1 and
    // Packed follow one another (isLatin1Tag), and they and Wide are the
    // last, so that every text form but Text is a tag >= Short (isTextTag,
    // text()). A new tag goes before Short unless it is such a text form.
    // Tags live only in memory: no file holds them.
    enum Tag : quint8 { Null = 0, Bool, Int, UInt, Double, Text, Bytes, Short, Latin1, Packed, Wide };

    CellStore() = default;
    ~CellStore() { release(); }
    // Uses memory handed in (n cells plus n tag bytes, zeroed) until a
    // resize needs more; that memory is not freed here.
    void adopt(void *block, int n)
    {
        m_cells = static_cast<quint64 *>(block);
        m_size = n;
        m_borrowed = true;
    }
    static size_t bytesFor(int n) { return size_t(n) * (sizeof(quint64) + 1); }
    CellStore(const CellStore &) = delete;
    CellStore &operator=(const CellStore &) = delete;

    int size() const { return m_size; }
    // The block of cells and tags (bytesFor(size()) bytes), for prefetching.
    const quint64 *cellData() const { return m_cells; }

    void resize(int n)
    {
        if (n <= m_size)
            return;
        void *block = std::calloc(size_t(n), sizeof(quint64) + 1);
        if (!block)
            throw std::bad_alloc();
        quint64 *cells = static_cast<quint64 *>(block);
        quint8 *tags = reinterpret_cast<quint8 *>(cells + n);
        if (m_cells) {
            // every cell form is relocatable (packed texts stay where they are)
            std::memcpy(cells, m_cells, sizeof(quint64) * size_t(m_size));
            std::memcpy(tags, this->tags(), size_t(m_size));
            if (!m_borrowed)
                std::free(m_cells);
        }
        m_cells = cells;
        m_size = n;
        m_borrowed = false;
    }

    Tag tag(int i) const { return i >= 0 && i < m_size ? Tag(tags()[i]) : Null; }
    bool isNull(int i) const { return tag(i) == Null; }
    static bool isTextTag(Tag t) { return t == Text || t >= Short; }
    static bool isLatin1Tag(Tag t) { return t >= Short && t <= Packed; }

    QVariant get(int i) const
    {
        switch (tag(i)) {
        case Bool:
            return QVariant(m_cells[i] != 0);
        case Int:
            return QVariant(qint64(m_cells[i]));
        case UInt:
            return QVariant(quint64(m_cells[i]));
        case Double:
            return QVariant(doubleAt(i));
        case Text:
        case Short:
        case Latin1:
        case Packed:
        case Wide:
            return QVariant(text(i));
        case Bytes:
            return QVariant(*reinterpret_cast<const QByteArray *>(&m_cells[i]));
        default:
            return QVariant();
        }
    }

    // Whether the cell holds v, as get(i) == v of the same type would say,
    // without making the cell's QVariant for numbers and texts.
    bool holds(int i, const QVariant &v) const
    {
        const Tag t = tag(i);
        if (!v.isValid())
            return t == Null;
        if (t == Null)
            return false;
        switch (v.userType()) {
        case QMetaType::LongLong:
            return t == Int && qint64(m_cells[i]) == *static_cast<const qlonglong *>(v.constData());
        case QMetaType::ULongLong:
            return t == UInt && m_cells[i] == *static_cast<const qulonglong *>(v.constData());
        case QMetaType::Bool:
            return t == Bool && (m_cells[i] != 0) == *static_cast<const bool *>(v.constData());
        case QMetaType::QString: {
            const QString &s = *static_cast<const QString *>(v.constData());
            if (t == Text)
                return qstringAt(i) == s;
            if (t == Wide)
                return wideAt(i) == QStringView(s);
            if (isLatin1Tag(t))
                return latin1At(i) == s;
            return false;
        }
        default:
            break;
        }
        const QVariant mine = get(i);
        return mine.userType() == v.userType() && mine == v;
    }

    qint64 intAt(int i) const { return qint64(m_cells[i]); }
    double doubleAt(int i) const
    {
        double d;
        std::memcpy(&d, &m_cells[i], sizeof d);
        return d;
    }
    // The text of a cell of tag Text.
    const QString &qstringAt(int i) const { return *reinterpret_cast<const QString *>(&m_cells[i]); }
    // The units of a cell of tag Wide.
    QStringView wideAt(int i) const
    {
        const char *block = reinterpret_cast<const char *>(m_cells[i]);
        quint32 len;
        std::memcpy(&len, block, sizeof len);
        return QStringView(reinterpret_cast<const QChar *>(block + sizeof len), qsizetype(len));
    }
    // The characters of a cell of tag Short, Latin1 or Packed.
    QLatin1String latin1At(int i) const
    {
        if (tags()[i] == Short) {
            const char *p = reinterpret_cast<const char *>(&m_cells[i]);
            return QLatin1String(p, int(strnlen(p, sizeof(quint64))));
        }
        const char *block = reinterpret_cast<const char *>(m_cells[i]);
        quint32 len;
        std::memcpy(&len, block, sizeof len);
        return QLatin1String(block + sizeof len, int(len));
    }
    // Any text cell as a QString; other cells give a null string.
    QString text(int i) const
    {
        const Tag t = tag(i);
        if (t == Text)
            return qstringAt(i);
        if (t == Wide)
            return wideAt(i).toString();
        if (t >= Short)
            return QString(latin1At(i));
        return QString();
    }

    void set(int i, const QVariant &v)
    {
        if (!v.isValid()) {
            clear(i);
            return;
        }
        switch (v.userType()) {
        case QMetaType::Bool:
            setNumber(i, v.toBool() ? 1 : 0, Bool);
            break;
        case QMetaType::ULongLong:
        case QMetaType::UInt:
            setNumber(i, v.toULongLong(), UInt);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            setDouble(i, v.toDouble());
            break;
        case QMetaType::QString:
            setText(i, *static_cast<const QString *>(v.constData()));
            break;
        case QMetaType::QByteArray:
            prepare(i);
            new (&m_cells[i]) QByteArray(*static_cast<const QByteArray *>(v.constData()));
            tags()[i] = Bytes;
            break;
        default:
            setNumber(i, quint64(v.toLongLong()), Int);
        }
    }

    // A cell as it is kept, moved out whole, so that a journal keeps the
    // old value without a copy. Cells whose value lives in the cell, in the
    // record's own memory or in a Latin-1 block (which goes with it) move;
    // see canMove.
    class Moved
    {
    public:
        Moved() = default;
        Moved(Moved &&o) noexcept : m_bits(o.m_bits), m_tag(o.m_tag), m_used(o.m_used) { o.m_used = false; }
        Moved &operator=(Moved &&o) noexcept
        {
            if (this != &o) {
                free();
                m_bits = o.m_bits;
                m_tag = o.m_tag;
                m_used = o.m_used;
                o.m_used = false;
            }
            return *this;
        }
        Moved(const Moved &) = delete;
        Moved &operator=(const Moved &) = delete;
        ~Moved() { free(); }
        bool used() const { return m_used; }

    private:
        friend class CellStore;
        void free()
        {
            if (m_used && m_tag == Latin1)
                std::free(reinterpret_cast<void *>(quintptr(m_bits)));
            m_used = false;
        }
        quint64 m_bits = 0;
        Tag m_tag = Null;
        bool m_used = false;
    };
    bool canMove(int i) const
    {
        const Tag t = tag(i);
        return t != Text && t != Bytes;
    }
    // Cell i's value handed over; the cell is left null.
    Moved moveOut(int i)
    {
        Moved out;
        out.m_used = true;
        if (i < m_size) {
            out.m_bits = m_cells[i];
            out.m_tag = Tag(tags()[i]);
            m_cells[i] = 0;
            tags()[i] = Null;
        }
        return out;
    }
    // Cell i takes back a value moved out of it.
    void moveIn(int i, Moved &&v)
    {
        prepare(i);
        m_cells[i] = v.m_bits;
        tags()[i] = v.m_tag;
        v.m_used = false;
    }

    // Whether cell j of src holds a value of the stored form the variant
    // type gives (see storageType); a null cell always does.
    static bool hasForm(const CellStore &src, int j, int variantType)
    {
        const Tag t = src.tag(j);
        switch (t) {
        case Null:
            return true;
        case Bool:
            return variantType == QMetaType::Bool;
        case Int:
            return variantType == QMetaType::LongLong;
        case UInt:
            return variantType == QMetaType::ULongLong;
        case Double:
            return variantType == QMetaType::Double;
        case Bytes:
            return variantType == QMetaType::QByteArray;
        default:
            return variantType == QMetaType::QString;
        }
    }
    // Cell i becomes a copy of cell j of src, without a QVariant between.
    void copyCell(int i, const CellStore &src, int j)
    {
        const Tag t = src.tag(j);
        switch (t) {
        case Null:
            clear(i);
            return;
        case Bool:
        case Int:
        case UInt:
        case Double:
        case Short:
            setNumber(i, src.m_cells[j], t);
            return;
        case Text:
            prepare(i);
            new (&m_cells[i]) QString(src.qstringAt(j));
            tags()[i] = Text;
            return;
        case Bytes:
            prepare(i);
            new (&m_cells[i]) QByteArray(*reinterpret_cast<const QByteArray *>(&src.m_cells[j]));
            tags()[i] = Bytes;
            return;
        case Latin1:
        case Packed: {
            const QLatin1String text = src.latin1At(j);
            prepare(i);
            char *block = static_cast<char *>(std::malloc(sizeof(quint32) + size_t(text.size())));
            if (!block)
                throw std::bad_alloc();
            const quint32 len = quint32(text.size());
            std::memcpy(block, &len, sizeof len);
            std::memcpy(block + sizeof len, text.data(), size_t(text.size()));
            m_cells[i] = quint64(reinterpret_cast<quintptr>(block));
            tags()[i] = Latin1;
            return;
        }
        case Wide:
            setText(i, src.text(j));
            return;
        }
    }

    void setNumber(int i, quint64 bits, Tag t)
    {
        // a cell in range that owns no memory is simply overwritten
        if (i < 0 || i >= m_size || ownsMemory(Tag(tags()[i])))
            prepare(i);
        m_cells[i] = bits;
        tags()[i] = t;
    }
    void setDouble(int i, double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof d);
        setNumber(i, bits, Double);
    }

    void setText(int i, const QString &s)
    {
        prepare(i);
        const int n = s.size();
        const char16_t *c = reinterpret_cast<const char16_t *>(s.constData());
        // one pass without early exit, so that it vectorises
        char16_t high = n > 0 ? char16_t(c[0] & 0xFF00) : 0;
        bool nul = false;
        if (!high) {
            for (int k = 0; k < n; ++k) {
                high |= char16_t(c[k] & 0xFF00);
                nul |= c[k] == 0;
            }
        }
        if (high) {
            new (&m_cells[i]) QString(s);
            tags()[i] = Text;
            return;
        }
        if (n <= int(sizeof(quint64)) && !nul) {
            char *p = reinterpret_cast<char *>(&m_cells[i]);
            for (int k = 0; k < n; ++k)
                p[k] = char(c[k]);
            tags()[i] = Short;
            return;
        }
        char *block = static_cast<char *>(std::malloc(sizeof(quint32) + size_t(n)));
        if (!block)
            throw std::bad_alloc();
        const quint32 len = quint32(n);
        std::memcpy(block, &len, sizeof len);
        for (int k = 0; k < n; ++k)
            block[sizeof len + size_t(k)] = char(c[k]);
        m_cells[i] = quint64(reinterpret_cast<quintptr>(block));
        tags()[i] = Latin1;
    }

    // Bytes packText needs for ASCII text of len bytes (0: fits inline).
    static size_t packedBytes(int len) { return len <= int(sizeof(quint64)) ? 0 : sizeof(quint32) + size_t(len); }
    static bool isAscii(const char *p, int len)
    {
        // eight bytes at a time: no high bit and no zero byte
        constexpr quint64 ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        int k = 0;
        for (; k + 8 <= len; k += 8) {
            quint64 w;
            std::memcpy(&w, p + k, sizeof w);
            if ((w & highs) || ((w - ones) & ~w & highs))
                return false;
        }
        for (; k < len; ++k)
            if (static_cast<unsigned char>(p[k]) >= 0x80 || p[k] == 0)
                return false;
        return true;
    }
    // ASCII text without NUL (see isAscii) into an empty cell; longer texts
    // go to *room, which advances by packedBytes(len) and must outlive the cell.
    void packText(int i, const char *p, int len, char **room)
    {
        if (len <= int(sizeof(quint64))) {
            std::memcpy(&m_cells[i], p, size_t(len));
            tags()[i] = Short;
            return;
        }
        char *block = *room;
        const quint32 n = quint32(len);
        std::memcpy(block, &n, sizeof n);
        std::memcpy(block + sizeof n, p, size_t(len));
        *room += packedBytes(len);
        m_cells[i] = quint64(reinterpret_cast<quintptr>(block));
        tags()[i] = Packed;
    }

    // As packText, for ASCII text given as UTF-16 units.
    void packText(int i, const char16_t *p, int len, char **room)
    {
        char *to = len <= int(sizeof(quint64)) ? reinterpret_cast<char *>(&m_cells[i]) : *room + sizeof(quint32);
        for (int k = 0; k < len; ++k)
            to[k] = char(p[k]);
        if (len <= int(sizeof(quint64))) {
            tags()[i] = Short;
            return;
        }
        char *block = *room;
        const quint32 n = quint32(len);
        std::memcpy(block, &n, sizeof n);
        *room += packedBytes(len);
        m_cells[i] = quint64(reinterpret_cast<quintptr>(block));
        tags()[i] = Packed;
    }

    // UTF-16 units needed for UTF-8 text, or -1 unless it is well formed
    // (no overlong forms, surrogates or values past U+10FFFF) and starts
    // without a byte order mark: such texts are left to QString::fromUtf8.
    static int wideUnits(const char *p, int len)
    {
        const auto *s = reinterpret_cast<const unsigned char *>(p);
        if (len >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
            return -1;
        int units = 0;
        for (int k = 0; k < len;) {
            const unsigned char b = s[k];
            int n;
            quint32 c;
            if (b < 0x80) {
                ++k;
                ++units;
                continue;
            } else if (b >= 0xC2 && b < 0xE0) {
                n = 1;
                c = b & 0x1Fu;
            } else if (b >= 0xE0 && b < 0xF0) {
                n = 2;
                c = b & 0x0Fu;
            } else if (b >= 0xF0 && b < 0xF5) {
                n = 3;
                c = b & 0x07u;
            } else {
                return -1;
            }
            if (k + n >= len)
                return -1;
            for (int j = 1; j <= n; ++j) {
                if ((s[k + j] & 0xC0) != 0x80)
                    return -1;
                c = (c << 6) | (s[k + j] & 0x3Fu);
            }
            if ((n == 2 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)))
                return -1;
            units += c >= 0x10000 ? 2 : 1;
            k += n + 1;
        }
        return units;
    }
    // Where packWide leaves room that was at offset 'at' from an 8-byte
    // boundary, for a text of that many UTF-16 units (its block aligned).
    static size_t afterWide(size_t at, int units) { return alignUp(at) + sizeof(quint32) + sizeof(char16_t) * size_t(units); }
    // Well-formed UTF-8 (see wideUnits) of that many units into an empty
    // cell; *room advances as afterWide says and must outlive the cell.
    void packWide(int i, const char *p, int len, int units, char **room)
    {
        char *block = *room + (alignUp(quintptr(*room)) - quintptr(*room));
        const quint32 n = quint32(units);
        std::memcpy(block, &n, sizeof n);
        auto *out = reinterpret_cast<char16_t *>(block + sizeof n);
        const auto *s = reinterpret_cast<const unsigned char *>(p);
        for (int k = 0; k < len;) {
            const unsigned char b = s[k];
            quint32 c;
            if (b < 0x80) {
                c = b;
                k += 1;
            } else if (b < 0xE0) {
                c = (quint32(b & 0x1F) << 6) | (s[k + 1] & 0x3Fu);
                k += 2;
            } else if (b < 0xF0) {
                c = (quint32(b & 0x0F) << 12) | (quint32(s[k + 1] & 0x3F) << 6) | (s[k + 2] & 0x3Fu);
                k += 3;
            } else {
                c = (quint32(b & 0x07) << 18) | (quint32(s[k + 1] & 0x3F) << 12) | (quint32(s[k + 2] & 0x3F) << 6) | (s[k + 3] & 0x3Fu);
                k += 4;
            }
            if (c >= 0x10000) {
                c -= 0x10000;
                *out++ = char16_t(0xD800 + (c >> 10));
                *out++ = char16_t(0xDC00 + (c & 0x3FF));
            } else {
                *out++ = char16_t(c);
            }
        }
        *room = reinterpret_cast<char *>(out);
        m_cells[i] = quint64(reinterpret_cast<quintptr>(block));
        tags()[i] = Wide;
    }

    void clear(int i)
    {
        if (i < 0 || i >= m_size)
            return;
        quint8 &t = tags()[i];
        if (t == Text)
            reinterpret_cast<QString *>(&m_cells[i])->~QString();
        else if (t == Bytes)
            reinterpret_cast<QByteArray *>(&m_cells[i])->~QByteArray();
        else if (t == Latin1)
            std::free(reinterpret_cast<void *>(m_cells[i]));
        m_cells[i] = 0;
        t = Null;
    }

private:
    static bool ownsMemory(Tag t) { return t == Text || t == Bytes || t == Latin1; }
    static size_t alignUp(size_t at) { return (at + alignof(quint32) - 1) / alignof(quint32) * alignof(quint32); }
    static_assert(sizeof(QString) == sizeof(quint64) && sizeof(QByteArray) == sizeof(quint64), "one pointer wide");
    static_assert(sizeof(quintptr) <= sizeof(quint64), "pointer fits a cell");
    quint8 *tags() const { return reinterpret_cast<quint8 *>(m_cells + m_size); }
    // (out of line: the setters' common case, a cell in range owning
    // nothing, stays small enough to be inlined)
    __attribute__((noinline)) void prepare(int i)
    {
        if (i >= m_size) {
            resize(i + 1);
            return; // a new cell is null
        }
        quint8 &t = tags()[i];
        if (t == Text || t == Bytes || t == Latin1)
            clear(i);
        m_cells[i] = 0;
        t = Null;
    }
    void release()
    {
        // only cells that own memory need a visit
        const quint8 *t = tags();
        for (int i = 0; i < m_size; ++i)
            if (t[i] == Text || t[i] == Bytes || t[i] == Latin1)
                clear(i);
        if (!m_borrowed)
            std::free(m_cells);
        m_cells = nullptr;
        m_size = 0;
    }

    quint64 *m_cells = nullptr;
    int m_size = 0;
    bool m_borrowed = false;
};

} // namespace qvtd
