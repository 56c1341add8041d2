#include "AxisEdoInfo.h"

#include "PXMAxisGraphicObject.h"

#include <stdexcept>

namespace ZYVAxisNet {

namespace {

// The initial properties, made once and shared by every record.
const QMap<QString, QString> &initialProperties()
{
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
    if (side < 0 || side > 3 || index < 0) return nullptr;
    const auto &list = sideEntries[size_t(side)];
    return size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
}

} // namespace ZYVAxisNet
