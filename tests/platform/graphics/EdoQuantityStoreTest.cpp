// Element quantities, rebar rows and properties read from the model database.
#include <EdoManager.h>
#include <EdoPropertyAndQuantity.h>
#include <TempDir.h>
#include <XSqlDatabase.h>

#include <QFile>
#include <gtest/gtest.h>

namespace {

class StoreManager : public EdoManager
{
};

TEST(EdoQuantityStoreTest, RowsReachTheirElementsInOrder)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("model.db"));
    QFile(path).open(QIODevice::WriteOnly);
    XSQLite::XSqlDatabase db;
    ASSERT_TRUE(db.Open(path.toStdString(), true));
    db.Execute("CREATE TABLE edo_quantity (edo_id INTEGER, code TEXT, name TEXT, unit TEXT, display_index REAL, value REAL,"
               " is_shown INTEGER, is_enabled INTEGER)");
    db.Execute("CREATE TABLE edo_bar_quantity (edo_id INTEGER, seq INTEGER, grade TEXT, count INTEGER, diameter REAL,"
               " multiplier REAL, type_code INTEGER, class_code INTEGER, joint_type_code INTEGER, weight REAL)");
    db.Execute("INSERT INTO edo_quantity VALUES (1, 'TJ', '体积', 'm3', 1, 2.5, 1, 1), (1, 'MJ', '面积', 'm2', 2, 4, 1, 0),"
               " (2, 'TJ', '', '', 0, 9, 0, 1)");
    db.Execute("INSERT INTO edo_bar_quantity VALUES (1, 2, 'HRB400', 1, 12, 0.6, 0, 0, 0, 0.5),"
               " (1, 1, 'HRB400', 3, 12, 2.5, 0, 0, 0, 1.5)");
    StoreManager manager;
    Edo *one = new Edo(1, 1);
    Edo *three = new Edo(3, 1);
    manager.addEdo(one);
    manager.addEdo(three);

    EdoPropertyAndQuantity *store = EdoPropertyAndQuantity::instance();
    ASSERT_TRUE(store->loadEdoPropAndQty(&db, &manager));
    ASSERT_EQ(one->getQuantity().keys(), (QStringList{"MJ", "TJ"}));
    EXPECT_DOUBLE_EQ(one->getQuantity().value("TJ").value, 2.5);
    EXPECT_TRUE(one->getQuantity().value("TJ").enabled);
    EXPECT_FALSE(one->getQuantity().value("MJ").enabled);
    EXPECT_EQ(one->getQuantity().value("TJ").unit, QStringLiteral("m3"));
    ASSERT_TRUE(one->hasBar());
    ASSERT_EQ(one->getBarQuantity().size(), 2);
    EXPECT_EQ(one->getBarQuantity().at(0).count, 3); // by seq
    EXPECT_DOUBLE_EQ(one->getBarQuantity().at(1).multiplier, 0.6);
    EXPECT_FALSE(three->hasBar());
    EXPECT_TRUE(three->getQuantity().isEmpty());
    // rows of elements the manager lacks stay in the store; the missing
    // property table reads as empty
    EXPECT_DOUBLE_EQ(store->getAllNoBarQuanity().value(2).value("TJ").value, 9.0);
    EXPECT_TRUE(store->getAllProperty().isEmpty());
    EXPECT_FALSE(store->loadEdoPropAndQty(nullptr, &manager));
    EXPECT_EQ(store->getAllBarQuantity().value(1).size(), 2);
    EdoPropertyAndQuantity::destroy();
}

} // namespace
