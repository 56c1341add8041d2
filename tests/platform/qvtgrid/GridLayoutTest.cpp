#include "GridTestSupport.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace gridtest;

TEST(GridLayout, ReadsEveryPartOfTheLayout)
{
    auto g = QVTGridSetting::loadFromFile(itemsLayout);
    ASSERT_EQ(g->colCount(), 7);
    EXPECT_EQ(g->version(), QStringLiteral("2.2.6"));
    EXPECT_EQ(g->fixedCols(), 1);
    EXPECT_EQ(g->invalidValueLabel(), QStringLiteral("!非法值"));
    EXPECT_FALSE(g->gridColor().isValid()); // a system colour: the default
    EXPECT_EQ(g->colSettings(1)->displayWidth(), 120);
    EXPECT_EQ(g->colSettings(6)->autoWrapType(), int(cstFitColWidth));
    EXPECT_EQ(g->columnOfIdentity(QStringLiteral("QTY")), 2);
    ASSERT_EQ(g->titleRowCount(), 2);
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
    EXPECT_EQ(ts->totalRows()[0].cells[1].expr, QStringLiteral("=Grid.Sum(qty)"));
}

TEST(GridLayout, BadLayoutsNameTheLayoutAndShowNothing)
{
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
    f.addItem(1, QStringLiteral("a"), 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(c.name);
        if (c.xml) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.xml);
        }
        Grid grid(path, {f.items.createView()}, true);
        grid.view->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(grid.source.errorString().contains(path)) << grid.source.errorString().toStdString();
        EXPECT_TRUE(grid.source.errorString().contains(QLatin1String(c.expected))) << grid.source.errorString().toStdString();
        EXPECT_EQ(grid.model.rowCount(), 0);
        EXPECT_EQ(grid.model.columnCount(), 0);
    }
}

TEST(GridLayout, BuiltInCodeLikeFromAFile)
{
    GridFixture f;
    f.addItem(1, QStringLiteral("a"), 4);
    QVTGridSetting *g = QVTGridSetting::createQVTGridSetting();
    g->setColCount(2);
    g->setTitleRowCount(1);
    KRVTableSetting *ts = g->addTableSetting();
    ts->setRefTableName(QStringLiteral("item"));
    ts->fieldSettings(0)->setDisplayExpr(QStringLiteral("=@RowNo"));
    ts->fieldSettings(1)->setDisplayExpr(QStringLiteral("=name + '-' + IntToStr(qty)"));
    ts->fieldSettings(1)->setEditFieldName(QStringLiteral("name"));
    auto *rule = new KRVReadonlyRule;
    rule->setFieldCondition(QStringLiteral("EditFieldName = 'name'"));
    ts->insertRule(0, rule);
    Grid grid(g, {f.items.createView()});
    QVTGridDataSourceModel &model = grid.model;
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("a-4"));
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
}
