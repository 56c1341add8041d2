/*
 * Holds the storage and lookup side of an axis-net record, while the parser fills it. A new record
 * starts from one shared property map and changes only its own copy. AxisPoints switches between
 * in-place points and a heap block by its size alone, so the size and the active union member must
 * change together. The side lookups check their codes and indexes, because what a text lists for a
 * side and what it draws there can differ in number.
 */
#include "AxisEdoInfo.h"

#include "PXMAxisGraphicObject.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace ZYVAxisNet {

namespace {

// The initial properties, made once and shared by every record.
const QMap<QString, QString> &initialProperties()
{
    // QMap shares its data until written, so records pay for a copy only when they set a property.
    static const QMap<QString, QString> map = [] {
        QMap<QString, QString> m;
        for (const char *key : {"Name", "IPX", "IPY", "CrossAngle", "StartRadius", "ClockWise", "IncludedAngle"})
            m.insert(QString::fromLatin1(key), QString());
        m.insert(QStringLiteral("RefAxisRawID"), QStringLiteral("-1"));
        for (const char *key : {"Offset", "RawGridID", "Part", "Index"})
            m.insert(QString::fromLatin1(key), QStringLiteral("0"));
        return m;
    }();
    return map;
}

} // namespace

// The union in AxisPoints drops its in-place points without destroying them, which is allowed only
// for such a type.
static_assert(std::is_trivially_copyable_v<vgx::CVec2d> && std::is_trivially_destructible_v<vgx::CVec2d>);

AxisPoints::AxisPoints(AxisPoints &&other) noexcept : AxisPoints()
{
    *this = std::move(other);
}

AxisPoints &AxisPoints::operator=(const AxisPoints &other)
{
    if (this != &other) assign(other.data(), other.size());
    return *this;
}

AxisPoints &AxisPoints::operator=(AxisPoints &&other) noexcept
{
    if (this == &other) return *this;
    release();
    if (other.m_size > kInPlace) {
        m_heap = other.m_heap;
    } else {
        for (size_t i = 0; i < other.m_size; ++i) new (&m_inPlace[i]) vgx::CVec2d(other.m_inPlace[i]);
    }
    m_size = other.m_size;
    other.m_size = 0;
    other.m_heap = nullptr;
    return *this;
}

void AxisPoints::assign(const vgx::CVec2d *points, size_t count)
{
    // The new block is filled before the old one is released, so a failed allocation leaves the
    // points as they were.
    vgx::CVec2d *block = count > kInPlace ? new vgx::CVec2d[count] : nullptr;
    if (block) std::copy(points, points + count, block);
    release();
    if (block) {
        m_heap = block;
    } else {
        for (size_t i = 0; i < count; ++i) new (&m_inPlace[i]) vgx::CVec2d(points[i]);
    }
    m_size = count;
}

void AxisPoints::release() noexcept
{
    if (m_size > kInPlace) delete[] m_heap;
    m_size = 0;
    // This overwrites the storage of the in-place points too, so the size must already be zero.
    m_heap = nullptr;
}

bool AxisPoints::operator==(const AxisPoints &other) const
{
    return m_size == other.m_size && std::equal(begin(), end(), other.begin());
}

AxisEdoInfo::AxisEdoInfo() : properties(initialProperties())
{
}

AxisEdoInfo::~AxisEdoInfo() = default;

std::shared_ptr<IGraphicObject> AxisEdoInfo::GetGraphicObject()
{
    if (!graphicObject) graphicObject = std::make_shared<PXMAxisGraphicObject>(this);
    return graphicObject;
}

QString &AxisEdoInfo::Property(const QString &key)
{
    return properties[key];
}

const QString &AxisEdoInfo::PropertyOrEmpty(const QString &key) const
{
    static const QString empty;
    const auto it = properties.constFind(key);
    return it == properties.constEnd() ? empty : it.value();
}

const QString &AxisEdoInfo::PropertyAt(const QString &key) const
{
    const auto it = properties.constFind(key);
    if (it == properties.constEnd()) throw std::out_of_range("no record property " + key.toStdString());
    return it.value();
}

int32_t AxisEdoInfo::SideAxisCount(int32_t side) const
{
    if (side < 0 || side > 3) return 0;
    return int32_t(sides[size_t(side)].labels.size());
}

const AxisEntry *AxisEdoInfo::GetAxisEntry(int32_t side, int32_t index) const
{
    // The bound is the entry list itself, not SideAxisCount, which counts labels.
    if (side < 0 || side > 3 || index < 0) return nullptr;
    const auto &list = sideEntries[size_t(side)];
    return size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
}

} // namespace ZYVAxisNet
