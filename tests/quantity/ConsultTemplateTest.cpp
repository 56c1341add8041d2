// The consultation template of new projects holds every table and field
// the quantity engine reads and writes.
#include <ModelFiles.h>
#include <QVT.h>
#include <TestPaths.h>

#include <gtest/gtest.h>

namespace {

// Only absence fails here: the template may hold further tables and fields. A missing table ends
// the test at once, so the entries after it in the list go unchecked in that run, whereas missing
// fields are gathered.
TEST(ConsultTemplateTest, HoldsTheEngineTables)
{
    // The template is read from the Template folder beside the program, so that folder must be in
    // place where the tests run.
    const QVTModel model = loadTableModel(testsupport::programDir() + QStringLiteral("/Template/ConsultTemplate.qvt"));
    const struct
    {
        const char *table;
        QStringList fields;
    } expected[] = {
        {"bqitem",
         {"budget_file_id", "quantity", "price", "bq_type", "calc_expr", "unit_labor_rate", "unit_work_day",
          "bneed_calc_resource"}},
        {"budget_file", {"budget_type"}},
        {"bill_scope_edo", {"edo_id", "bill_scope_id", "manual_flag", "bar_quantity", "bar_number"}},
        {"bill_scope_relate", {"bill_scope_id", "ht_bqitem_id", "budget_bqitem_id", "quantity_expr"}},
        {"measure_bill", {"bill_id", "measure_id"}},
        {"norm_item", {"pid", "bqitem_id", "usage"}},
        {"budget_usage", {"norm_item_id", "resource_id", "usage"}},
        {"resource", {"type", "unit", "market_price", "mix_res_type"}},
        {"resource_mixture_ratio", {"resource_id", "mixture_resource_id", "usage"}},
        {"capital_summary",
         {"schedule_date", "input_time", "unit", "current_plan_amount", "current_real_amount", "remark",
          "accumulate_plan_amount", "accumulate_real_amount", "current_balance", "accumulate_balance"}},
        {"consult_contract", {"contract_category"}},
        {"report_cycle_register", {"consult_contract_id", "measure_date", "approved_amount", "current_payment"}},
        {"contract_extend", {"pay_date", "amount"}},
        {"other_fee", {"plan_pay_date", "real_pay_date", "code", "name", "type", "budget_type", "contract_amount"}},
    };
    for (const auto &e : expected) {
        // Puts the table name into each failure of this round, as the assertions below do not
        // print it.
        SCOPED_TRACE(e.table);
        const QVTTable table = model.findTable(QStringLiteral("DB"), QLatin1String(e.table));
        ASSERT_FALSE(table.isNull());
        // indexOf gives -1 for a name the schema lacks, so 0 or more means present. The check does
        // not stop the loop, and the streamed name tells which field is missing, so one run lists
        // every gap of a table.
        for (const QString &f : e.fields)
            EXPECT_GE(table.tableSchema().fieldSchemas().indexOf(f), 0) << f.toStdString();
    }
    // the scope link resolves to its scope
    const QVTTable relate = model.findTable(QStringLiteral("DB"), QStringLiteral("bill_scope_relate"));
    const int link = relate.tableSchema().fieldSchemas().indexOf(QStringLiteral("bill_scope_id"));
    // Only the name of the master table is compared, not the key field on its side.
    EXPECT_EQ(relate.tableSchema().fieldSchemas()[link].foreignKeySchema().masterTableName(),
              QStringLiteral("bill_scope"));
}

} // namespace
