/*
 * Reads quantities, bar quantities and properties from three database tables into maps by element
 * id and hands them on to the manager's elements. The getters load on first use from the database
 * that the registered source returns; loadEdoPropAndQty can also be called directly, to replace
 * the maps or add to them. Rows are gathered in local maps first, so a failed read leaves the
 * members as they were.
 */
#include "EdoPropertyAndQuantity.h"

#include "EdoManager.h"

#include <XSqlDatabase.h>

#include <QDebug>
#include <QHash>

namespace {
EdoPropertyAndQuantity *s_instance = nullptr;

std::function<XSQLite::XSqlDatabase *()> &databaseSource()
{
    // Kept apart from the instance, so a source can be set before the instance exists and outlives
    // destroy.
    static std::function<XSQLite::XSqlDatabase *()> source;
    return source;
}

// The rows of a table, none when it does not exist.
std::vector<XSQLite::XSqlRecord> rowsOf(XSQLite::XSqlDatabase *db, const std::string &table, const std::string &order)
{
    // A placeholder can bind the table name as a value here, but cannot name the table after FROM.
    // There, table and order go into the text as they stand, so both must be fixed words from the
    // code.
    const std::vector<XSQLite::XSqlRecord> found =
        db->Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", {XSQLite::XSqlValue(table)});
    if (found.empty())
        return {};
    return db->Query("SELECT * FROM " + table + " ORDER BY " + order);
}

QString text(const XSQLite::XSqlRecord &r, const char *column)
{
    return r.GetValue(column).AsQString();
}

// Names, codes and units repeat over the elements: equal texts of one load
// share one string.
class SharedTexts
{
public:
    QString operator()(const XSQLite::XSqlRecord &r, const char *column)
    {
        const QString t = text(r, column);
        auto it = m_texts.constFind(t);
        if (it == m_texts.constEnd())
            it = m_texts.insert(t, t);
        // QString is implicitly shared, so the returned copy uses the stored text's buffer and the
        // one just read is dropped: a thousand rows with the same unit keep one buffer.
        return it.value();
    }

private:
    QHash<QString, QString> m_texts;
};
} // namespace

EdoPropertyAndQuantity *EdoPropertyAndQuantity::instance()
{
    if (!s_instance)
        s_instance = new EdoPropertyAndQuantity;
    return s_instance;
}

void EdoPropertyAndQuantity::destroy()
{
    // References handed out by the getters point into this instance and end with it.
    delete s_instance;
    s_instance = nullptr;
}

bool EdoPropertyAndQuantity::exists()
{
    return s_instance != nullptr;
}

void EdoPropertyAndQuantity::setDatabaseSource(std::function<XSQLite::XSqlDatabase *()> source)
{
    databaseSource() = std::move(source);
}

bool EdoPropertyAndQuantity::loadEdoPropAndQty(XSQLite::XSqlDatabase *db, EdoManager *manager, bool add)
{
    if (!db || !db->IsOpen())
        return false;
    QuantityMap quantities;
    BarMap bars;
    PropertyMap properties;
    SharedTexts shared;
    try {
        for (const XSQLite::XSqlRecord &r : rowsOf(db, "edo_quantity", "edo_id, rowid")) {
            EdoQuantity q;
            q.code = shared(r, "code");
            q.name = shared(r, "name");
            q.unit = shared(r, "unit");
            q.displayIndex = r.GetValue("display_index").AsDouble();
            q.value = r.GetValue("value").AsDouble();
            q.shown = r.GetValue("is_shown").AsInteger() != 0;
            q.enabled = r.GetValue("is_enabled").AsInteger() != 0;
            quantities[quint64(r.GetValue("edo_id").AsInt64())].insert(q.code, q);
        }
        // Rows are appended as they come, so seq sets the order of an element's bars and rowid
        // settles ties.
        for (const XSQLite::XSqlRecord &r : rowsOf(db, "edo_bar_quantity", "edo_id, seq, rowid")) {
            EdoBarQuantity b;
            b.index = r.GetValue("seq").AsInteger();
            b.grade = shared(r, "grade");
            b.count = r.GetValue("count").AsInteger();
            b.diameter = r.GetValue("diameter").AsDouble();
            b.multiplier = r.GetValue("multiplier").AsDouble();
            b.typeCode = r.GetValue("type_code").AsInteger();
            b.classCode = r.GetValue("class_code").AsInteger();
            b.jointTypeCode = r.GetValue("joint_type_code").AsInteger();
            b.weight = r.GetValue("weight").AsDouble();
            bars[quint64(r.GetValue("edo_id").AsInt64())].append(b);
        }
        for (const XSQLite::XSqlRecord &r : rowsOf(db, "edo_property", "edo_id, rowid")) {
            EdoProperty p;
            p.index = r.GetValue("seq").AsInteger();
            p.code = shared(r, "code");
            p.name = shared(r, "name");
            p.group = shared(r, "group_name");
            p.valueType = r.GetValue("value_type").AsInteger();
            // Goes round the pool, which would otherwise gain an entry for each distinct value.
            p.value = text(r, "value");
            p.shown = r.GetValue("is_shown").AsInteger() != 0;
            p.displayIndex = float(r.GetValue("display_index").AsDouble());
            p.flag = r.GetValue("flag").AsInteger() != 0;
            properties[quint64(r.GetValue("edo_id").AsInt64())].insert(p.code, p);
        }
    } catch (const XSQLite::XSqlException &e) {
        // A failure in one table drops the rows of all three, so the maps never come from a
        // half-finished read.
        qDebug() << "element quantities not read:" << QString::fromStdString(e.msg());
        return false;
    }
    // Adding works by whole elements: if element 7 had codes A and B and the new rows bring only
    // C, it ends up with C alone. Elements without new rows keep their entries. A first load takes
    // the other branch even with add set, as there is nothing to add to.
    if (add && m_loaded) {
        for (auto q = quantities.cbegin(); q != quantities.cend(); ++q)
            m_quantities.insert(q.key(), q.value());
        for (auto b = bars.cbegin(); b != bars.cend(); ++b)
            m_bars.insert(b.key(), b.value());
        for (auto p = properties.cbegin(); p != properties.cend(); ++p)
            m_properties.insert(p.key(), p.value());
    } else {
        m_quantities.swap(quantities);
        m_bars.swap(bars);
        m_properties.swap(properties);
    }
    // Set even when the tables were missing or empty, so the getters do not query again.
    m_loaded = true;
    if (manager) {
        for (EdoManager::FloorEdos &floor : manager->getAllEdo()) {
            for (Edo *edo : floor) {
                if (!edo)
                    continue;
                // Runs over the merged maps, so after an addition the elements of earlier loads
                // are written again too. An element without an entry is left as it is.
                const auto q = m_quantities.constFind(edo->edoID());
                if (q != m_quantities.constEnd())
                    edo->setQuantity(q.value());
                const auto b = m_bars.constFind(edo->edoID());
                if (b != m_bars.constEnd())
                    edo->setBarQuantity(b.value());
                const auto p = m_properties.constFind(edo->edoID());
                if (p != m_properties.constEnd())
                    edo->setProperty(p.value());
            }
        }
    }
    return true;
}

void EdoPropertyAndQuantity::ensureLoaded()
{
    // Without a source the getters return the maps as they are, empty at first. After a failed
    // load m_loaded is still false, so the next getter call tries again.
    if (m_loaded || !databaseSource())
        return;
    loadEdoPropAndQty(databaseSource()(), EdoManager::instance());
}

const EdoPropertyAndQuantity::BarMap &EdoPropertyAndQuantity::getAllBarQuantity()
{
    ensureLoaded();
    return m_bars;
}

const EdoPropertyAndQuantity::QuantityMap &EdoPropertyAndQuantity::getAllNoBarQuanity()
{
    ensureLoaded();
    return m_quantities;
}

const EdoPropertyAndQuantity::PropertyMap &EdoPropertyAndQuantity::getAllProperty()
{
    ensureLoaded();
    return m_properties;
}
