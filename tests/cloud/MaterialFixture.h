/*
 * Sets up the process-wide state that the material computations read and lets a test fill it by
 * hand. SetUp makes empty project tables and an empty SQLite store, then publishes the tables
 * through the CommonServices lookup and the manager through EdoManager::s_pSelf. A test adds
 * project rows with row, elements with edo and stored values with quantity, bar and property, and
 * then calls load, which makes the store the database source and hands its rows to the elements.
 * TearDown withdraws these global links before the members are destroyed.
 */
#pragma once
// Project tables, an element store and an element manager made by hand for
// the material computations: floors, schedule tasks with their elements,
// summable quantity codes, and the elements' quantities, rebar and
// properties in a model database.
#include <CommonServices.h>
#include <EdoManager.h>
#include <EdoPropertyAndQuantity.h>
#include <QVT.h>
#include <QvtFields.h>
#include <TempDir.h>
#include <XSqlDatabase.h>

#include <QFile>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>

class MaterialFixture : public ::testing::Test
{
protected:
    class Manager : public EdoManager
    {
    };

    void SetUp() override
    {
        using testsupport::addField;
        model = qvtEngine().createModel(false, EVLEngine());
        model.setMode(qmDesign);
        db = model.New(QStringLiteral("DB"), QStringLiteral("material"));
        model.add(db);
        // Each field is a name, a type and a referenced table. A null third entry makes a plain
        // data field, so in schedule_edo the schedule_id is a foreign key to schedule while edo_id
        // is a bare number. Every table starts with an unsigned 64-bit primary key named id.
        auto table = [this](const char *name, std::initializer_list<std::tuple<const char *, int, const char *>> fields) {
            QVTTable t = db.tables().New(qtkNormal);
            t.setName(QLatin1String(name));
            addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
            for (const auto &f : fields)
                addField(t, std::get<2>(f) ? qfkForeignKey : qfkData, QLatin1String(std::get<0>(f)), std::get<1>(f),
                         std::get<2>(f) ? QLatin1String(std::get<2>(f)) : QString());
            db.tables().add(t);
        };
        table("building", {{"name", qdtString, nullptr}});
        table("floor", {{"name", qdtString, nullptr}, {"building_id", qdtUInt64, nullptr}});
        table("segment", {{"name", qdtString, nullptr}});
        table("schedule", {{"start_date_plan", qdtString, nullptr},
                           {"end_date_plan", qdtString, nullptr},
                           {"start_date_real", qdtString, nullptr},
                           {"end_date_real", qdtString, nullptr}});
        table("schedule_edo", {{"schedule_id", qdtUInt64, "schedule"}, {"edo_id", qdtUInt64, nullptr},
                               {"floor_id", qdtUInt64, nullptr}});
        table("node_model_file", {{"translate_file_id", qdtString, nullptr}});
        table("element_type_quantity",
              {{"element_type_id", qdtInt64, nullptr}, {"code", qdtString, nullptr}, {"is_enable_sum", qdtBoolean, nullptr}});
        model.setMode(qmNormal);
        // The lookup captures a copy of the database handle and not the fixture.
        QVTDatabase d = db;
        CommonServices::setTableLookup([d](const QString &n) { return d.findTable(n); });

        dbPath = dir.file(QStringLiteral("model.db"));
        // A file of zero bytes is a valid empty SQLite database.
        QFile(dbPath).open(QIODevice::WriteOnly);
        ASSERT_TRUE(store.Open(dbPath.toStdString(), true));
        // The helpers below insert by position without naming columns, so the column order here
        // and their value lists must change together.
        store.Execute("CREATE TABLE edo_quantity (edo_id INTEGER, code TEXT, name TEXT, unit TEXT, display_index REAL,"
                      " value REAL, is_shown INTEGER, is_enabled INTEGER)");
        store.Execute("CREATE TABLE edo_bar_quantity (edo_id INTEGER, seq INTEGER, grade TEXT, count INTEGER,"
                      " diameter REAL, multiplier REAL, type_code INTEGER, class_code INTEGER, joint_type_code INTEGER,"
                      " weight REAL)");
        store.Execute("CREATE TABLE edo_property (edo_id INTEGER, seq INTEGER, code TEXT, name TEXT, group_name TEXT,"
                      " value_type INTEGER, value TEXT, is_shown INTEGER, display_index REAL, flag INTEGER)");
        // Drops the singleton an earlier test may have left, so its data cannot leak into this
        // one.
        EdoPropertyAndQuantity::destroy();
        manager = std::make_unique<Manager>();
        EdoManager::s_pSelf = manager.get();
    }
    void TearDown() override
    {
        // The sample building test has already reset the manager by now; a second reset does
        // nothing.
        manager.reset();
        EdoManager::s_pSelf = nullptr;
        EdoPropertyAndQuantity::destroy();
        EdoPropertyAndQuantity::setDatabaseSource(nullptr);
        CommonServices::setTableLookup(nullptr);
        store.Close();
    }

    QVTTable t(const char *name) const { return db.findTable(QLatin1String(name)); }
    QVTRecord row(const char *name, const QVariantMap &values, quint64 id = 0)
    {
        QVTTable table = t(name);
        QVTRecord r = table.newRecord();
        // An id of 0 means none was given, and the record keeps what newRecord assigned.
        if (id)
            r.setID64(id);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            r.setAsVariant(it.key(), it.value());
        table.append(r);
        return r;
    }
    Edo *edo(quint64 id, quint64 floor, int type, int specialty = 1)
    {
        Edo *e = new Edo(id, floor);
        e->setTypeId(type);
        e->setSpecialtyId(specialty);
        manager->addEdo(e);
        return e;
    }
    void quantity(quint64 edo, const char *code, const char *name, const char *unit, double value)
    {
        // Seventeen significant digits let the double survive the trip through SQL text unchanged.
        // The display index is 0, and the shown and enabled flags are both on.
        store.Execute(QStringLiteral("INSERT INTO edo_quantity VALUES (%1, '%2', '%3', '%4', 0, %5, 1, 1)")
                          .arg(edo).arg(QLatin1String(code), QString::fromUtf8(name), QString::fromUtf8(unit))
                          .arg(value, 0, 'g', 17)
                          .toStdString());
    }
    void bar(quint64 edo, int seq, const char *grade, int count, double diameter, double joints, int type, int cls,
             int jointType, double weight)
    {
        // arg() fills the lowest marker left, so the calls must follow the column order; %10 is
        // read as marker ten.
        store.Execute(QStringLiteral("INSERT INTO edo_bar_quantity VALUES (%1, %2, '%3', %4, %5, %6, %7, %8, %9, %10)")
                          .arg(edo).arg(seq).arg(QLatin1String(grade)).arg(count).arg(diameter).arg(joints)
                          .arg(type).arg(cls).arg(jointType).arg(weight)
                          .toStdString());
    }
    void property(quint64 edo, const char *code, const char *name, const char *value, bool flag)
    {
        store.Execute(QStringLiteral("INSERT INTO edo_property VALUES (%1, 0, '%2', '%3', '', 0, '%4', 1, 0, %5)")
                          .arg(edo).arg(QLatin1String(code), QString::fromUtf8(name), QString::fromUtf8(value))
                          .arg(flag ? 1 : 0)
                          .toStdString());
    }
    // Hands the store's rows to the elements.
    void load()
    {
        // The elements must be in the manager and the rows in the store before this point. The
        // source keeps a bare pointer to the member store, and TearDown withdraws it before
        // closing the store.
        XSQLite::XSqlDatabase *s = &store;
        EdoPropertyAndQuantity::setDatabaseSource([s] { return s; });
        ASSERT_TRUE(EdoPropertyAndQuantity::instance()->loadEdoPropAndQty(&store, manager.get()));
    }

    // Declared first and so destroyed last, after the store whose file lies in it.
    testsupport::TempDir dir;
    QString dbPath;
    QVTModel model;
    QVTDatabase db;
    XSQLite::XSqlDatabase store;
    std::unique_ptr<Manager> manager;
};
