/*
 * Drives the schedule panel over fixture tables and checks the grid's filter text, its row count
 * and what the cells show. The fixture creates the two tables and installs a lookup by table name
 * before a test constructs its panel. A test then adds rows and calls init(), after which the plan
 * list and the grid's top view can be read. The category chosen in the plan list determines the
 * filter, and the filter decides which tasks become rows. The lookup and the static widget map
 * outlive a single test, so the fixture resets both.
 */
#include "ControlShot.h"
#include "CustomComboBox.h"
#include "HeaderSector.h"
#include "IntegrationTables.h"
#include "ProductScheduleEventHandler.h"
#include "ProductScheduleWgt.h"
#include "SyncServer.h"
#include "TableFixture.h"
#include "TempDir.h"
#include "TransBackgroundTableView.h"

#include "CustomLabel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QFile>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

using tabletest::Field;

class ProductSchedule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before any panel builds its grid, because the header widgets are later expected to
        // be HeaderSector objects.
        HeaderSector::registerWithGrids();
        schedule = m.addTable("schedule",
                              {Field("parent_id", qdtUInt64, qfkForeignKey, "schedule"), {"name", qdtString},
                               {"schedule_type", qdtInteger}, {"plan_customer_category_id", qdtUInt64},
                               {"plan_customer_code", qdtString}, {"start_date_plan", qdtDateTime},
                               {"end_date_plan", qdtDateTime}, {"start_date_real", qdtDateTime},
                               {"end_date_real", qdtDateTime}, {"duration_plan", qdtInteger},
                               {"pre_task", qdtString}});
        categories = m.addTable("plan_customer_category", {{"name", qdtString}, {"type", qdtInteger}});
        m.ready();
        // Any name other than "schedule" yields the category table. The lambda reads the fixture's
        // members through this, so it must not stay installed once the fixture is gone.
        setProjectTableSource([this](const QString &name) { return name == "schedule" ? schedule : categories; });
    }
    void TearDown() override
    {
        // Replaces the lookup while the tables it reads still exist, and empties the static map so
        // that no panel entry carries over into the next test.
        setProjectTableSource({});
        SortableHeaderWidget::setMaker(nullptr);
        ComponentWidgetBase::s_mapWidgets.clear();
    }
    static QVariant day(int month, int d) { return QDateTime(QDate(2024, month, d), QTime(0, 0)); }
    // The dates come in planned/real pairs, start first and then end; an empty QVariant stands for
    // a date not set. schedule_type is fixed at 1 because the panel's filter asks for that value.
    void addTask(quint64 id, quint64 category, const QString &code, const QVariant &startPlan,
                 const QVariant &startReal, const QVariant &endPlan, const QVariant &endReal)
    {
        m.add(schedule, id,
              {{"name", QStringLiteral("任务 %1").arg(id)}, {"schedule_type", 1},
               {"plan_customer_category_id", QVariant::fromValue<quint64>(category)}, {"plan_customer_code", code},
               {"start_date_plan", startPlan}, {"start_date_real", startReal}, {"end_date_plan", endPlan},
               {"end_date_real", endReal}});
    }
    static QString filterOf(ProductScheduleWgt &p) { return p.tableView()->viewAt(0).filter(); }
    // The grid's cell of a task (column numbered with the fixed column).
    static QModelIndex cell(ProductScheduleWgt &p, quint64 id, int column)
    {
        // Searches only the records of the current view, so a task that the filter leaves out
        // gives an invalid index. Callers check isValid() before they rely on the cell's data.
        const QVTView v = p.tableView()->viewAt(0);
        for (int i = 0; i < v.recordCount(); ++i)
            if (v.records(i).id64() == id)
                return p.tableView()->treeIndex(v.records(i), column);
        return QModelIndex();
    }

    tabletest::Model m;
    QVTTable schedule, categories;
};

// A task exists, but the category table is empty. The panel then has no category to filter by and
// uses the condition "false", which matches no row, while the list shows its prompt.
TEST_F(ProductSchedule, WithoutCategoriesNothingIsShown)
{
    addTask(1, 5, "A", day(5, 1), day(5, 3), QVariant(), QVariant());
    ProductScheduleWgt panel;
    panel.show();
    panel.init();
    EXPECT_EQ(panel.planList()->text(), QStringLiteral("请选择计划"));
    EXPECT_EQ(filterOf(panel), QStringLiteral("false"));
    EXPECT_EQ(panel.tableView()->viewAt(0).recordCount(), 0);
}

TEST_F(ProductSchedule, WarningsAndDelays)
{
    m.add(categories, 5, {{"name", "主体结构"}});
    m.add(categories, 6, {{"name", "装修"}});
    // The warning needs both a late start and a linked part code; a late end alone does not raise
    // it. For the delay, a real end date takes precedence: task 3 ends on the 12th against the
    // 10th and shows "2". Without a real end the start counts: task 1 starts on the 4th against
    // the 1st and shows "3". Task 5 starts five days late but ends on time, so its delay is empty.
    const struct
    {
        quint64 id;
        const char *code;
        QVariant startPlan, startReal, endPlan, endReal;
        bool warning;
        const char *delay;
    } cases[] = {
        {1, "A", day(5, 1), day(5, 4), day(5, 10), QVariant(), true, "3"},  // late start, no real end
        {2, "", day(5, 1), day(5, 4), day(5, 10), QVariant(), false, ""},   // no linked part
        {3, "C", day(5, 1), day(5, 1), day(5, 10), day(5, 12), false, "2"}, // late end only
        {4, "D", day(5, 2), day(5, 1), day(5, 10), day(5, 9), false, ""},   // early
        {5, "E", day(5, 1), day(5, 6), day(5, 10), day(5, 10), true, ""},   // late start, end on time
    };
    for (const auto &c : cases)
        addTask(c.id, 5, QString::fromLatin1(c.code), c.startPlan, c.startReal, c.endPlan, c.endReal);
    // This task also starts late but belongs to category 6. The panel opens on category 5, the
    // first one, so the count below stays at 5.
    addTask(9, 6, "Z", day(5, 1), day(5, 9), QVariant(), QVariant());
    ProductScheduleWgt panel;
    panel.resize(1200, 400);
    panel.show();
    panel.init();
    ASSERT_TRUE(panel.warningHandler());
    EXPECT_EQ(panel.warningHandler()->warningColumn(), 2);
    EXPECT_EQ(panel.planList()->currentText(), QStringLiteral("主体结构"));
    EXPECT_EQ(filterOf(panel), QStringLiteral("(schedule_type=1) and (plan_customer_category_id=5)"));
    EXPECT_EQ(panel.tableView()->viewAt(0).recordCount(), 5);
    for (const auto &c : cases) {
        const QModelIndex warning = cell(panel, c.id, 2);
        ASSERT_TRUE(warning.isValid()) << c.id;
        const QVariant icon = warning.data(Qt::DecorationRole);
        // The warning is carried by the icon alone: an invalid or null pixmap means no warning,
        // and the display text is empty in both cases.
        EXPECT_EQ(icon.isValid() && !icon.value<QPixmap>().isNull(), c.warning) << c.id;
        EXPECT_EQ(warning.data(Qt::DisplayRole).toString(), QString()) << c.id;
        EXPECT_EQ(cell(panel, c.id, 8).data(Qt::DisplayRole).toString(), QString::fromLatin1(c.delay)) << c.id;
    }
    // Each caption sits over its own column.
    const QMap<int, QWidget *> &sectors = panel.tableView()->headerWidgets();
    if (QWidget *w = sectors.value(1)) {
        auto *sector = qobject_cast<HeaderSector *>(w);
        ASSERT_TRUE(sector);
        EXPECT_EQ(sector->captionLabel()->text().trimmed(), QStringLiteral("任务名称"));
    }
    QPalette pal = panel.palette();
    pal.setColor(QPalette::Window, QColor(45, 48, 56));
    pal.setColor(QPalette::Base, QColor(45, 48, 56));
    panel.setPalette(pal);
    panel.tableView()->setStyleSheet(QStringLiteral("QAbstractScrollArea{background-color: rgb(45, 48, 56);}"));
    // Lets the pending palette and style changes be handled before the panel is saved as a
    // picture.
    QCoreApplication::processEvents();
    saveControlShot(&panel, "zyvviewer_schedule_panel.png");
}

// After an update the chosen category is kept if it still exists; otherwise the first one is taken
// and the filter follows it. With 6 removed the list holds 5 and then 4, in the order they were
// added, so the choice falls to 5 and choose(1) then means 4.
TEST_F(ProductSchedule, CategoryKeptOrFirstAfterAnUpdate)
{
    m.add(categories, 5, {{"name", "主体结构"}});
    m.add(categories, 6, {{"name", "装修"}});
    ProductScheduleWgt panel;
    panel.init();
    panel.planList()->choose(1);
    ASSERT_EQ(filterOf(panel), QStringLiteral("(schedule_type=1) and (plan_customer_category_id=6)"));
    m.add(categories, 4, {{"name", "基础"}});
    emit SyncServer::instance()->sigEndUpdate();
    EXPECT_EQ(panel.planList()->currentText(), QStringLiteral("装修"));
    EXPECT_EQ(filterOf(panel), QStringLiteral("(schedule_type=1) and (plan_customer_category_id=6)"));
    categories.remove(categories.findByID64(6));
    emit SyncServer::instance()->sigEndUpdate();
    EXPECT_EQ(panel.planList()->currentText(), QStringLiteral("主体结构"));
    EXPECT_EQ(filterOf(panel), QStringLiteral("(schedule_type=1) and (plan_customer_category_id=5)"));
    // The user's choice still reaches the filter afterwards.
    panel.planList()->choose(1);
    EXPECT_EQ(filterOf(panel), QStringLiteral("(schedule_type=1) and (plan_customer_category_id=4)"));
}

TEST_F(ProductSchedule, NoHandlerWithoutALaterWarningColumn)
{
    QFile resource(QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/ProductSchedule.KQZ"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray layout = resource.readAll();
    testsupport::TempDir tmp;
    // QByteArray::replace leaves the text as it is when nothing matches. The second variant moves
    // the identity to the 25-wide column that had none, and the assertion proves that this edit
    // took place.
    QByteArray none = layout;
    none.replace("Identity=\"col_Warning\"", "Identity=\"col_Other\"");
    QByteArray first = none;
    first.replace("<ColSetting DisplayWidth=\"25\"/>", "<ColSetting DisplayWidth=\"25\" Identity=\"col_Warning\"/>");
    ASSERT_NE(first, none);
    for (const QByteArray &variant : {none, first}) {
        ProductScheduleWgt panel;
        // The comparison gives 1 or 0, so the variants get separate file names. The path has to be
        // set before init(), which loads the grid.
        panel.setGridLayoutPath(tmp.write(QStringLiteral("layout%1.KQZ").arg(variant == none), variant));
        panel.init();
        // A view that is not null shows that the layout did load, so the missing handler is due to
        // the position of the warning column and not to a failed load.
        EXPECT_FALSE(panel.tableView()->viewAt(0).isNull());
        EXPECT_EQ(panel.warningHandler(), nullptr);
    }
}

} // namespace
