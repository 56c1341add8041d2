// The generated data sets hold what their size asks for.
#include <EdoIndex.h>
#include <QuantityDataSet.h>
#include <QuantityWorkspace.h>
#include <TempDir.h>

#include <gtest/gtest.h>

namespace {

using namespace quantitydata;

// Generates one set with seed 7 and compares row counts and the element index with the sizes asked
// for; a second run with the same seed checks that the result repeats.
TEST(QuantityDataSetTest, SizesSlicesChildrenAndCalendar)
{
    testsupport::TempDir dir;
    QuantityWorkspace space(dir.file(QStringLiteral("model.db")));
    DataSetSize size;
    size.tasks = 40;
    size.elements = 500;
    size.bills = 60;
    size.days = 400;
    size.scopeRows = 2000;
    size.relateRows = 3000;
    QuantityDataSet data(size, 7);
    data.generate(space.mainDb, space.consultDb, space.modelDb, *space.manager);
    // The index is rebuilt after generate() so that the counts below see the new elements.
    allEdoIndex().rebuildAllEdoIndex();
    EXPECT_EQ(space.mainDb.findTable("schedule").recordCount(), 40);
    EXPECT_EQ(space.consultDb.findTable("bill_scope_edo").recordCount(), 2000);
    EXPECT_EQ(space.consultDb.findTable("bill_scope_relate").recordCount(), 3000);
    // A lower bound, as the table may hold more rows than the 60 bills asked for.
    EXPECT_GE(space.consultDb.findTable("bqitem").recordCount(), 60);
    EXPECT_EQ(allEdoIndex().size(), 500);
    int slices = 0, parents = 0, rebar = 0;
    for (Edo *e : allEdoIndex()) {
        slices += e->isSlice();
        parents += e->getChildCount() > 0;
        // Integer division keeps the thousands: codes 2000 to 2999 count, 3000 does not.
        rebar += e->elementTypeID() / 1000 == 2;
    }
    // One in ten of the 500 elements is a slice, and the sliced_edo table must agree.
    EXPECT_EQ(slices, 50);
    EXPECT_GT(parents, 0);
    EXPECT_GT(rebar, 0);
    EXPECT_EQ(space.modelDb.Query("SELECT COUNT(*) FROM sliced_edo").at(0).GetValue(0).AsInteger(), 50);
    EXPECT_FALSE(space.mainDb.findTable("schedule_calendar").records(0).asString("one_day_rest").isEmpty());
    // the same seed gives the same model
    testsupport::TempDir other;
    {
        // The inner scope ends this workspace before its temporary folder is removed.
        QuantityWorkspace again(other.file(QStringLiteral("model.db")));
        QuantityDataSet(size, 7).generate(again.mainDb, again.consultDb, again.modelDb, *again.manager);
        EXPECT_EQ(again.consultDb.findTable("bill_scope_relate").records(17).asString("quantity_expr"),
                  space.consultDb.findTable("bill_scope_relate").records(17).asString("quantity_expr"));
    }
}

} // namespace
