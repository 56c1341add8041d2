#pragma once
// Compact value storage of one record: one block of 8-byte cells followed
// by one tag byte per cell. Texts and binaries live in the cells as
// QString/QByteArray (both one pointer wide). Internal.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qvtd {

class CellStore
{
public:
    enum Tag : quint8 { Null = 0, Bool, Int, UInt, Double, Text, Bytes };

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
            // QString and QByteArray are relocatable: move the bits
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
            return QVariant(textAt(i));
        case Bytes:
            return QVariant(*reinterpret_cast<const QByteArray *>(&m_cells[i]));
        default:
            return QVariant();
        }
    }

    qint64 intAt(int i) const { return qint64(m_cells[i]); }
    double doubleAt(int i) const
    {
        double d;
        std::memcpy(&d, &m_cells[i], sizeof d);
        return d;
    }
    const QString &textAt(int i) const { return *reinterpret_cast<const QString *>(&m_cells[i]); }

    void set(int i, const QVariant &v)
    {
        if (i >= m_size)
            resize(i + 1);
        clear(i);
        if (!v.isValid())
            return;
        quint8 &t = tags()[i];
        switch (v.userType()) {
        case QMetaType::Bool:
            m_cells[i] = v.toBool() ? 1 : 0;
            t = Bool;
            break;
        case QMetaType::ULongLong:
        case QMetaType::UInt:
            m_cells[i] = v.toULongLong();
            t = UInt;
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            std::memcpy(&m_cells[i], &d, sizeof d);
            t = Double;
            break;
        }
        case QMetaType::QString:
            new (&m_cells[i]) QString(*static_cast<const QString *>(v.constData()));
            t = Text;
            break;
        case QMetaType::QByteArray:
            new (&m_cells[i]) QByteArray(*static_cast<const QByteArray *>(v.constData()));
            t = Bytes;
            break;
        default:
            m_cells[i] = quint64(v.toLongLong());
            t = Int;
        }
    }

    void setText(int i, QString &&s)
    {
        if (i >= m_size)
            resize(i + 1);
        clear(i);
        new (&m_cells[i]) QString(std::move(s));
        tags()[i] = Text;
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
        m_cells[i] = 0;
        t = Null;
    }

private:
    static_assert(sizeof(QString) == sizeof(quint64) && sizeof(QByteArray) == sizeof(quint64), "one pointer wide");
    quint8 *tags() const { return reinterpret_cast<quint8 *>(m_cells + m_size); }
    void release()
    {
        for (int i = 0; i < m_size; ++i)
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
