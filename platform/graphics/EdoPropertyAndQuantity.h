#pragma once
#include "EdoBarQuantity.h"
#include "EdoProperty.h"
#include "EdoQuantity.h"

#include <QHash>
#include <QMap>
#include <QVector>

#include <functional>

class EdoManager;
namespace XSQLite {
class XSqlDatabase;
}

// Process-wide store of the elements' properties and quantities, read
// from the model database tables "edo_quantity", "edo_bar_quantity" and
// "edo_property" (see README.md). The program releases it (instance, then
// destroy) when a project closes or its model is reset; the next instance
// starts empty.
class EdoPropertyAndQuantity
{
public:
    using QuantityMap = QHash<quint64, QMap<QString, EdoQuantity>>;
    using BarMap = QHash<quint64, QVector<EdoBarQuantity>>;
    using PropertyMap = QHash<quint64, QMap<QString, EdoProperty>>;

    static EdoPropertyAndQuantity *instance();
    static void destroy();
    // Whether an instance exists (without making one).
    static bool exists();
    // Where the getters load from on first use; none: they load nothing.
    static void setDatabaseSource(std::function<XSQLite::XSqlDatabase *()> source);

    // Reads the three tables (a missing table reads as empty) and hands
    // every element of the manager (when given) the rows of its id. The
    // rows replace what was loaded before, or with add join it (an element
    // of both takes the new rows). False when the database is not open;
    // what was loaded before then stays.
    bool loadEdoPropAndQty(XSQLite::XSqlDatabase *db, EdoManager *manager, bool add = false);
    bool isLoaded() const { return m_loaded; }

    // The rows of every element, loading them first when not loaded yet.
    const BarMap &getAllBarQuantity();
    const QuantityMap &getAllNoBarQuanity();
    const PropertyMap &getAllProperty();

    EdoPropertyAndQuantity(const EdoPropertyAndQuantity &) = delete;
    EdoPropertyAndQuantity &operator=(const EdoPropertyAndQuantity &) = delete;

private:
    EdoPropertyAndQuantity() = default;
    ~EdoPropertyAndQuantity() = default;
    void ensureLoaded();

    bool m_loaded = false;
    QuantityMap m_quantities;
    BarMap m_bars;
    PropertyMap m_properties;
};
