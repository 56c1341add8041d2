/*
 * Checks how grid layouts are read, refused and applied. Layouts come from a shared file, from
 * small XML texts written to a temporary directory, or from calls in code, and are joined with a
 * view of the fixture's items in a Grid. The tests then read the parsed settings, the error text
 * of the data source, or the cells of the model.
 */
#include "GridTestSupport.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace gridtest;

TEST(GridLayout, ReadsEveryPartOfTheLayout)
{
    auto g = QVTGridSetting::loadFromFile(itemsLayout);
    // The checks below address columns by number, so the test stops here if the count is wrong;
    // the title row, table setting and rule counts are asserted for the same reason.
    ASSERT_EQ(g->colCount(), 7);
    EXPECT_EQ(g->version(), QStringLiteral("2.2.6"));
    EXPECT_EQ(g->fixedCols(), 1);
    EXPECT_EQ(g->invalidValueLabel(), QStringLiteral("!非法值"));
    EXPECT_FALSE(g->gridColor().isValid()); // a system colour: the default
    EXPECT_EQ(g->colSettings(1)->displayWidth(), 120);
    EXPECT_EQ(g->colSettings(6)->autoWrapType(), int(cstFitColWidth));
    EXPECT_EQ(g->columnOfIdentity(QStringLiteral("QTY")), 2);
    ASSERT_EQ(g->titleRowCount(), 2);
    // The first title row holds the group titles, tied together by merge ids; the captions of
    // single columns stand in the second.
    EXPECT_EQ(g->titleRows(0)->cells(2)->mergeId(), 1);
    EXPECT_EQ(g->titleRows(1)->cells(1)->caption(), QStringLiteral("名称"));
    EXPECT_EQ(g->titleRows(0)->cells(3)->backColor(), QColor(0xFF, 0xF0, 0xE8));
    ASSERT_EQ(g->tableSettingCount(), 1);
    const KRVTableSetting *ts = g->tableSettings(0);
    EXPECT_EQ(ts->refTableName(), QStringLiteral("item"));
    EXPECT_EQ(ts->defRowHeight(), 18);
    EXPECT_EQ(ts->fieldSettings(3)->editFieldName(), QStringLiteral("&kind"));
    ASSERT_EQ(ts->ruleCount(), 2);
    EXPECT_EQ(ts->rules(0)->ruleType(), int(grtReadOnly));
    EXPECT_EQ(ts->rules(1)->color(), QColor(255, 0, 0));
    ASSERT_EQ(ts->totalRows().size(), 1u);
    // The total is kept as the text of its expression, with the equals sign, and not as a computed
    // value.
    EXPECT_EQ(ts->totalRows()[0].cells[1].expr, QStringLiteral("=Grid.Sum(qty)"));
}

TEST(GridLayout, BadLayoutsNameTheLayoutAndShowNothing)
{
    // Each layout has a single fault, from a missing file through broken XML to names that do not
    // resolve, such as kinds where the field is called kind. The expected text is the part of the
    // message that points at that fault.
    const struct {
        const char *name;
        const char *xml; // null: the file is missing
        const char *expected;
    } cases[] = {
        {"missing.KQZ", nullptr, "file not found"},
        {"broken.KQZ", "<GridSetting><ColSettings>", "not well-formed XML"},
        {"root.KQZ", "<Grid/>", "not <GridSetting>"},
        {"display.KQZ",
         "<GridSetting><TableSettings><TableSetting><FieldSettings><FieldSetting DisplayExpr='=nosuch'/>"
         "</FieldSettings></TableSetting></TableSettings></GridSetting>",
         "nosuch"},
        {"edit.KQZ",
         "<GridSetting><TableSettings><TableSetting><FieldSettings><FieldSetting DisplayExpr='=name' EditFieldName='nope'/>"
         "</FieldSettings></TableSetting></TableSettings></GridSetting>",
         "nope"},
        {"caption.KQZ",
         "<GridSetting><TableSettings><TableSetting><FieldSettings><FieldSetting DisplayExpr='=&amp;kinds'/>"
         "</FieldSettings></TableSetting></TableSettings></GridSetting>",
         "kinds"},
        {"rule.KQZ",
         "<GridSetting><TableSettings><TableSetting><GridRules><GridRule RuleType='grtBogus'/></GridRules>"
         "</TableSetting></TableSettings></GridSetting>",
         "grtBogus"},
        {"condition.KQZ",
         "<GridSetting><TableSettings><TableSetting><FieldSettings><FieldSetting DisplayExpr='=name'/></FieldSettings>"
         "<GridRules><GridRule RuleType='grtHide' RecordCondition='missing_field = 1'/></GridRules>"
         "</TableSetting></TableSettings></GridSetting>",
         "missing_field"},
        {"width.KQZ", "<GridSetting><ColSettings><ColSetting DisplayWidth='wide'/></ColSettings></GridSetting>", "DisplayWidth"},
    };
    testsupport::TempDir dir;
    GridFixture f;
    // One record is present, so the zero row count below is due to the refused layout and not to
    // an empty table.
    f.addItem(1, QStringLiteral("a"), 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(c.name);
        if (c.xml) {
            // The file object lives only in this block. Leaving the block closes it and flushes
            // the text, which has to happen before the grid reads the path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.xml);
        }
        Grid grid(path, {f.items.createView()}, true);
        // Showing the view and handling its events makes it work with a model that has no rows or
        // columns, which must not crash.
        grid.view->show();
        QCoreApplication::processEvents();
        // The message has to carry the full path as well as the cause, so that a user with many
        // layouts knows which one to mend.
        EXPECT_TRUE(grid.source.errorString().contains(path)) << grid.source.errorString().toStdString();
        EXPECT_TRUE(grid.source.errorString().contains(QLatin1String(c.expected))) << grid.source.errorString().toStdString();
        EXPECT_EQ(grid.model.rowCount(), 0);
        EXPECT_EQ(grid.model.columnCount(), 0);
    }
}

TEST(GridLayout, AlignmentRulesAlignOnlyTheCellsTheyPick)
{
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter), right = int(Qt::AlignRight | Qt::AlignVCenter);
    const int centre = int(Qt::AlignCenter);
    // Without a rule the columns are right, left and left, as the field settings below say. The
    // rule centres what both conditions pick: with qty > 10, row 0 (20) gets a centred third cell
    // and row 1 (5) keeps left. Identities match in any letter case, Column counts from 0, and an
    // unknown identity or a disabled rule changes nothing.
    const struct {
        const char *enabled;
        const char *fields;
        const char *records;
        int rows[2][3]; // alignment of the cells of rows 0 (qty 20) and 1 (qty 5)
    } cases[] = {
        {"True", "Identity = 'col_count'", "", {{right, left, centre}, {right, left, centre}}},
        {"True", "identity = 'COL_COUNT'", "", {{right, left, centre}, {right, left, centre}}},
        {"True", "Identity = 'col_count'", "qty &gt; 10", {{right, left, centre}, {right, left, left}}},
        {"True", "Identity = 'col_count' or Column = 0", "", {{centre, left, centre}, {centre, left, centre}}},
        {"True", "Identity = 'col_none'", "", {{right, left, left}, {right, left, left}}},
        {"False", "Identity = 'col_count'", "", {{right, left, left}, {right, left, left}}},
    };
    testsupport::TempDir dir;
    GridFixture f;
    f.addItem(1, QStringLiteral("a"), 20);
    f.addItem(2, QStringLiteral("b"), 5);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.enabled) + " " + c.fields + " " + c.records);
        const QString path = dir.path() + QStringLiteral("/align.KQZ");
        QFile file(path);
        // Every case writes to the same path, so the previous layout must be cut off first.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The field condition contains single quotes and therefore sits in double quotes. The
        // record condition is in single quotes, so a case may not use them there, and its
        // comparison sign is written as an entity.
        file.write(QStringLiteral("<GridSetting><ColSettings><ColSetting Identity='col_name'/><ColSetting Identity='col_qty'/>"
                                  "<ColSetting Identity='col_count'/></ColSettings><TableSettings><TableSetting><FieldSettings>"
                                  "<FieldSetting DisplayExpr='=name' HorzAlignment='2'/><FieldSetting DisplayExpr='=qty'/>"
                                  "<FieldSetting HorzAlignment='0'/></FieldSettings><GridRules>"
                                  "<GridRule Name='对齐' RuleType='grtAlignment' Enabled='%1' FieldCondition=\"%2\" "
                                  "RecordCondition='%3' HorzAlignment='3'/></GridRules></TableSetting></TableSettings></GridSetting>")
                       .arg(QLatin1String(c.enabled), QLatin1String(c.fields), QLatin1String(c.records))
                       .toUtf8());
        // The file object stays in scope while the grid is built, so it must be closed by hand for
        // the text to reach the disk in time.
        file.close();
        Grid grid(path, {f.items.createView()});
        // A refused layout shows no rows, so checking the error first gives the reason instead of
        // a bare wrong count.
        ASSERT_TRUE(grid.source.errorString().isEmpty()) << grid.source.errorString().toStdString();
        ASSERT_EQ(grid.model.rowCount(), 2);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
                EXPECT_EQ(grid.model.index(row, col).data(Qt::TextAlignmentRole).toInt(), c.rows[row][col]) << row << "," << col;
    }
}

TEST(GridLayout, BuiltInCodeLikeFromAFile)
{
    GridFixture f;
    f.addItem(1, QStringLiteral("a"), 4);
    // No file is involved here: the settings are made by calls, and the finished object goes to
    // the Grid in place of a path.
    QVTGridSetting *g = QVTGridSetting::createQVTGridSetting();
    g->setColCount(2);
    g->setTitleRowCount(1);
    KRVTableSetting *ts = g->addTableSetting();
    ts->setRefTableName(QStringLiteral("item"));
    ts->fieldSettings(0)->setDisplayExpr(QStringLiteral("=@RowNo"));
    ts->fieldSettings(1)->setDisplayExpr(QStringLiteral("=name + '-' + IntToStr(qty)"));
    // The column shows a computed text but edits the name field; the rule below finds the column
    // by this edit field.
    ts->fieldSettings(1)->setEditFieldName(QStringLiteral("name"));
    auto *rule = new KRVReadonlyRule;
    // The condition matches column 1 alone, since column 0 is given no edit field.
    rule->setFieldCondition(QStringLiteral("EditFieldName = 'name'"));
    ts->insertRule(0, rule);
    Grid grid(g, {f.items.createView()});
    QVTGridDataSourceModel &model = grid.model;
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("1"));
    // The expression joins the name a, a dash and the quantity 4 turned into text.
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("a-4"));
    // The rule must take away the editable flag even though the column has an edit field.
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
}
