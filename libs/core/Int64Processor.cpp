/*
 * Hooks a model to an id source and converts its marked fields to the engine's unsigned 64-bit
 * type. The upgrade walks the databases, tables and fields, then writes a marker property into the
 * model; a later call that finds it stops after installing the hooks. Both properties are looked
 * up by exact code.
 */
#include "Int64Processor.h"

#include <QVTDatabase.h>
#include <QVTExtProperties.h>
#include <QVTFieldSchemas.h>
#include <QVTModel.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <QVTTypes.h>
#include <XObjectID.h>

namespace Kernova {

namespace {

const QString kUpgradedMarker = QStringLiteral("IgnoreProcessInt64");
const QString kDataTypeProperty = QStringLiteral("DataType");

// First extension property whose code is exactly the given one.
QVTExtProperty exactProperty(const QVTExtProperties &properties, const QString &code)
{
    // Gives a null property when nothing matches, so callers test isNull before reading the value.
    for (int i = 0; i < properties.count(); ++i) {
        const QVTExtProperty p = properties.items(i);
        if (p.code() == code)
            return p;
    }
    return QVTExtProperty();
}

} // namespace

Int64Processor::Int64Processor(std::function<quint64()> idSource) : QVTIdProvider(std::move(idSource)) {}

Int64Processor::~Int64Processor() = default;

Int64Processor *Int64Processor::instance()
{
    static Int64Processor processor([] { return XObjectID::NewID(); });
    return &processor;
}

void Int64Processor::installIdHooks(QVTModel model)
{
    if (!model.isNull())
        install(model);
}

void Int64Processor::upgradeInt64Fields(QVTModel model)
{
    if (model.isNull())
        return;
    // Comes before the marker test, so a model upgraded earlier still gets its ids.
    installIdHooks(model);
    const QVTExtProperty marker = exactProperty(model.extProperties(), kUpgradedMarker);
    if (!marker.isNull() && marker.value() == QLatin1String("True"))
        return;

    model.setMode(qmDesign);
    for (int d = 0; d < model.databaseCount(); ++d) {
        const QVTTables tables = model.databases(d).tables();
        for (int t = 0; t < tables.count(); ++t) {
            const QVTFieldSchemas fields = tables.items(t).tableSchema().fieldSchemas();
            for (int f = 0; f < fields.count(); ++f) {
                QVTFieldSchema field = fields.items(f);
                const QVTExtProperty type = exactProperty(field.extProperties(), kDataTypeProperty);
                // The comparison is case-sensitive: "Int64" switches the field to qdtUInt64, while
                // "int64" or a missing property leaves its type alone.
                if (!type.isNull() && type.value() == QLatin1String("Int64"))
                    field.setDataType(qdtUInt64);
            }
        }
    }
    // Added after the loops, so the marker appears only once the fields have been visited.
    QVTExtProperty added = model.extProperties().add();
    added.setCode(kUpgradedMarker);
    added.setValue(QStringLiteral("True"));
}

} // namespace Kernova
