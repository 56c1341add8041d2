// Element quantities, rebar rows and properties read from the model
// database; the elements of an element store.
#include <EdoManager.h>
#include <EdoPropertyAndQuantity.h>
#include <EdoStore.h>
#include <TempDir.h>
#include <XSqlDatabase.h>

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Adds nothing to EdoManager; it gives the tests here a manager of their own, living on the stack.
class StoreManager : public EdoManager
{
};

// A new, empty database file in the folder, opened for writing.
void openNew(const testsupport::TempDir &dir, const char *name, XSQLite::XSqlDatabase &db)
{
    const QString path = dir.file(QLatin1String(name));
    // Opening for writing creates the file, and the temporary QFile closes it again at the end of
    // the statement. SQLite takes a file of zero length as an empty database, so the tables are up
    // to each test.
    QFile(path).open(QIODevice::WriteOnly);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(db.Open(path.toStdString(), true));
}

TEST(EdoQuantityStoreTest, RowsReachTheirElementsInOrder)
{
    testsupport::TempDir dir;
    XSQLite::XSqlDatabase db;
    openNew(dir, "model.db", db);
    db.Execute("CREATE TABLE edo_quantity (edo_id INTEGER, code TEXT, name TEXT, unit TEXT, display_index REAL, value REAL,"
               " is_shown INTEGER, is_enabled INTEGER)");
    db.Execute("CREATE TABLE edo_bar_quantity (edo_id INTEGER, seq INTEGER, grade TEXT, count INTEGER, diameter REAL,"
               " multiplier REAL, type_code INTEGER, class_code INTEGER, joint_type_code INTEGER, weight REAL)");
    // Element 1 gets two codes and element 2 one, but the manager will never be given an element
    // 2. Element 3 is the opposite case, an element without rows.
    db.Execute("INSERT INTO edo_quantity VALUES (1, 'TJ', '体积', 'm3', 1, 2.5, 1, 1), (1, 'MJ', '面积', 'm2', 2, 4, 1, 0),"
               " (2, 'TJ', '', '', 0, 9, 0, 1)");
    // The row with seq 2 goes in before the one with seq 1, so the order of insertion cannot pass
    // for the order by seq.
    db.Execute("INSERT INTO edo_bar_quantity VALUES (1, 2, 'HRB400', 1, 12, 0.6, 0, 0, 0, 0.5),"
               " (1, 1, 'HRB400', 3, 12, 2.5, 0, 0, 0, 1.5)");
    StoreManager manager;
    Edo *one = new Edo(1, 1);
    Edo *three = new Edo(3, 1);
    manager.addEdo(one);
    manager.addEdo(three);

    // One shared instance serves the whole test, so each load below starts from what the load
    // before it left behind.
    EdoPropertyAndQuantity *store = EdoPropertyAndQuantity::instance();
    ASSERT_TRUE(store->loadEdoPropAndQty(&db, &manager));
    // MJ comes before TJ although TJ was inserted first and has the lower display_index: the keys
    // are ordered by code.
    ASSERT_EQ(one->getQuantity().keys(), (QStringList{"MJ", "TJ"}));
    EXPECT_DOUBLE_EQ(one->getQuantity().value("TJ").value, 2.5);
    EXPECT_TRUE(one->getQuantity().value("TJ").enabled);
    // MJ was written with is_shown 1 and is_enabled 0, so a mix-up of the two columns would show
    // here.
    EXPECT_FALSE(one->getQuantity().value("MJ").enabled);
    EXPECT_EQ(one->getQuantity().value("TJ").unit, QStringLiteral("m3"));
    ASSERT_TRUE(one->hasBar());
    ASSERT_EQ(one->getBarQuantity().size(), 2);
    // The row with seq 1 carries count 3 and the one with seq 2 the multiplier 0.6, so both
    // positions are pinned.
    EXPECT_EQ(one->getBarQuantity().at(0).count, 3); // by seq
    EXPECT_DOUBLE_EQ(one->getBarQuantity().at(1).multiplier, 0.6);
    EXPECT_FALSE(three->hasBar());
    EXPECT_TRUE(three->getQuantity().isEmpty());
    // rows of elements the manager lacks stay in the store; the missing
    // property table reads as empty
    EXPECT_DOUBLE_EQ(store->getAllNoBarQuanity().value(2).value("TJ").value, 9.0);
    EXPECT_TRUE(store->getAllProperty().isEmpty());
    // A null database is refused, and the refusal leaves the earlier rows alone: element 1 still
    // has its two bar rows.
    EXPECT_FALSE(store->loadEdoPropAndQty(nullptr, &manager));
    EXPECT_EQ(store->getAllBarQuantity().value(1).size(), 2);

    // a second store joins the first: its elements' rows replace theirs, the others stay
    XSQLite::XSqlDatabase second;
    openNew(dir, "second.db", second);
    second.Execute("CREATE TABLE edo_quantity (edo_id INTEGER, code TEXT, name TEXT, unit TEXT, display_index REAL,"
                   " value REAL, is_shown INTEGER, is_enabled INTEGER)");
    second.Execute("INSERT INTO edo_quantity VALUES (2, 'TJ', '体积', 'm3', 0, 4, 1, 1), (3, 'MJ', '面积', 'm2', 0, 6, 1, 1)");
    // The third argument asks for joining. Element 2 goes from 9 to 4, element 3 gets its first
    // quantity, and element 1 keeps 2.5. Its bar rows stay too, as second.db has no bar table.
    ASSERT_TRUE(store->loadEdoPropAndQty(&second, &manager, true));
    EXPECT_DOUBLE_EQ(store->getAllNoBarQuanity().value(1).value("TJ").value, 2.5);
    EXPECT_DOUBLE_EQ(store->getAllNoBarQuanity().value(2).value("TJ").value, 4.0);
    EXPECT_DOUBLE_EQ(three->getQuantity().value("MJ").value, 6.0);
    EXPECT_EQ(store->getAllBarQuantity().value(1).size(), 2);
    // without joining, the second store's rows are all there is
    ASSERT_TRUE(store->loadEdoPropAndQty(&second, &manager));
    // Only elements 2 and 3 have rows in second.db, so element 1 is gone, and without a bar table
    // no bars are left.
    EXPECT_FALSE(store->getAllNoBarQuanity().contains(1));
    EXPECT_TRUE(store->getAllBarQuantity().isEmpty());
    // Drops the shared instance, so that these rows do not carry over into a later test of the
    // same process.
    EdoPropertyAndQuantity::destroy();
}

TEST(EdoQuantityStoreTest, AStoreFilesItsElementsSlicesAndChildren)
{
    testsupport::TempDir dir;
    XSQLite::XSqlDatabase db;
    openNew(dir, "velotrand.db", db);
    StoreManager manager;
    // A database without tables answers 0 and a null one -1, so a caller can tell an empty store
    // from none.
    EXPECT_EQ(loadEdoStore(&db, &manager), 0); // no tables: nothing to file
    EXPECT_EQ(loadEdoStore(nullptr, &manager), -1);

    db.Execute("CREATE TABLE edo (id INTEGER PRIMARY KEY, parent_id INTEGER, floor_id INTEGER, element_type_id INTEGER,"
               " specialty_id INTEGER)");
    // Element 3 is a child of element 1, and element 4 lies alone on floor 20.
    db.Execute("INSERT INTO edo VALUES (1, 0, 10, 1000, 1), (2, 0, 10, 3033, 1), (3, 1, 10, 1128, 2), (4, 0, 20, 1000, 1)");
    db.Execute("CREATE TABLE segment (id INTEGER PRIMARY KEY, name TEXT, floor_id INTEGER)");
    db.Execute("INSERT INTO segment VALUES (7, '一段', 10), (8, '二段', 10)");
    // A sliced_edo_id of 0 puts the whole element into the segment; another value is the id of the
    // slice lying there. The last row below names an element 9 that the edo table lacks, and it
    // adds nothing to the count.
    db.Execute("CREATE TABLE segment_edo (id INTEGER PRIMARY KEY, edo_id INTEGER, segment_id INTEGER, sliced_edo_id INTEGER)");
    db.Execute("CREATE TABLE sliced_edo (id INTEGER PRIMARY KEY, edo_volume_percent REAL)");
    // element 2 lies in two segments; element 1 in one; the slice 102 has no share row
    db.Execute("INSERT INTO segment_edo VALUES (1, 1, 7, 0), (2, 2, 7, 101), (3, 2, 8, 102), (4, 9, 8, 0)");
    db.Execute("INSERT INTO sliced_edo VALUES (101, 0.25)");
    // an element the manager holds already stays as it is
    Edo *held = new Edo(4, 20);
    // Type 5 differs from the 1000 in the table's row for element 4, so an overwrite would be
    // noticed.
    held->setTypeId(5);
    manager.addEdo(held);

    EXPECT_EQ(loadEdoStore(&db, &manager), 5); // elements 1, 2, 3 and the two slices
    Edo *one = manager.getEdo(10, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->elementTypeID(), 1000);
    EXPECT_EQ(one->specialtyID(), 1);
    EXPECT_EQ(one->segmentID(), 7u);
    EXPECT_EQ(one->segmentName(), QStringLiteral("一段"));
    ASSERT_EQ(one->getChildCount(), 1);
    EXPECT_EQ(one->getChild(0), manager.getEdo(10, 3));
    EXPECT_EQ(manager.getEdo(10, 3)->parentID(), 1u);
    EXPECT_EQ(manager.getEdo(10, 3)->specialtyID(), 2);
    Edo *two = manager.getEdo(10, 2);
    ASSERT_NE(two, nullptr);
    // Element 2 is split between segments 7 and 8, so it has no segment of its own; its slices
    // carry them.
    EXPECT_EQ(two->segmentID(), 0u);
    ASSERT_EQ(two->getSliced().size(), 2);
    const Edo *a = two->getSliced().at(0), *b = two->getSliced().at(1);
    EXPECT_EQ(a, manager.getEdo(10, 101));
    EXPECT_TRUE(a->isSlice());
    EXPECT_EQ(a->getParent(), two);
    // The slice tables hold no type or floor. Slice 101 has type 3033 and floor 10 from its whole
    // element.
    EXPECT_EQ(a->elementTypeID(), 3033);
    EXPECT_EQ(a->segmentID(), 7u);
    EXPECT_FLOAT_EQ(a->getPercent(), 0.25f);
    EXPECT_EQ(b->segmentID(), 8u);
    EXPECT_EQ(b->segmentName(), QStringLiteral("二段"));
    // Without a share row a slice counts as the full element, 1.0.
    EXPECT_FLOAT_EQ(b->getPercent(), 1.0f);
    EXPECT_EQ(manager.getEdo(20, 4), held);
    EXPECT_EQ(held->elementTypeID(), 5);

    // a second read files nothing new; a store of only ids files elements of type 0 on floor 0
    EXPECT_EQ(loadEdoStore(&db, &manager), 0);
    // This table has no floor or type column and there are no segment tables, yet the element is
    // still filed.
    XSQLite::XSqlDatabase plain;
    openNew(dir, "plain.db", plain);
    plain.Execute("CREATE TABLE edo (id INTEGER PRIMARY KEY, parent_id INTEGER)");
    plain.Execute("INSERT INTO edo VALUES (50, 0)");
    StoreManager other;
    EXPECT_EQ(loadEdoStore(&plain, &other), 1);
    ASSERT_NE(other.getEdo(0, 50), nullptr);
    EXPECT_EQ(other.getEdo(0, 50)->elementTypeID(), 0);
}

} // namespace
