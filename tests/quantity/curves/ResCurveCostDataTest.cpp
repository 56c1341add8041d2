// The resource curve window from the cost model's relations: the
// pre-calculation, the four concrete and rebar series as the chart layer
// records them, the whole span, the detail and summary dialogs it opens,
// and the screenshot.
#include "ChartRecords.h"
#include "CurveFixture.h"

#include <Chart.h>
#include <CurrentSchedulePlan.h>
#include <InstantPopupButton.h>
#include <ResCurve.h>
#include <ResDetail.h>
#include <ResSummaryForm.h>
#include <ResTimeFilterWgt.h>
#include <TestPaths.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QVTTableView.h>

#include <gtest/gtest.h>

namespace {

void choose(InstantPopupButton *b, const QString &text)
{
    for (QAction *a : b->menuActions())
        if (a->text() == text) {
            a->trigger();
            return;
        }
    ADD_FAILURE() << text.toStdString();
}

class ResCurveCostDataTest : public CurveFixture
{
protected:
    void TearDown() override
    {
        CurrentSchedulePlan::instance()->setKind(-1);
        CurveFixture::TearDown();
    }
    // 40 m3 of concrete and 800 kg of rebar planned from 30 March to
    // 2 April, both real on 1 April.
    void concreteTask()
    {
        task(1, "2024-03-30", "2024-04-02", "2024-04-01", "2024-04-01", displayPlan(1));
        Edo *e = element(10);
        e->setTypeId(1019);
        taskEdo(1, 10);
        QVTRecord c = relation(false, 100, 10, 0, billItem(1, QStringLiteral("C30"), 1, 1), 1, 40);
        c.setAsString(QStringLiteral("quantity_code"), QStringLiteral("TJ"));
        QVTRecord r = relation(true, 200, 10, 0, billItem(2, QStringLiteral("GJ"), 1, 1), 1, 800);
        r.setAsString(QStringLiteral("quantity_code"), QStringLiteral("TOTAL_WEIGHT"));
    }
};

TEST_F(ResCurveCostDataTest, PreCalculatedSeriesByMonthAndTheWholeSpan)
{
    concreteTask();
    ResCurve w;
    w.setCostSource(2);
    w.resize(1531, 350);
    w.rangeStart = QDate(2024, 3, 1);
    w.rangeEnd = QDate(2024, 4, 30);
    w.slotPreCal();
    EXPECT_FALSE(w.needPreCal);
    EXPECT_EQ(answers->texts, QStringList{QStringLiteral("预计算完成!")});
    EXPECT_EQ(chartSeries(w.chart()),
              (QStringList{"计划-混凝土(m3)|#0000ff|%.4f|2024年3月=20.0000 2024年4月=40.0000",
                           "实际-混凝土(m3)|#ffff00|%.4f|2024年3月=0.0000 2024年4月=40.0000",
                           "计划-钢筋(kg)|#00ff00|%.4f|2024年3月=400.0000 2024年4月=800.0000",
                           "实际-钢筋(kg)|#ff0000|%.4f|2024年3月=0.0000 2024年4月=800.0000"}));
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(testsupport::artifactPath(QStringLiteral("rescurve-concrete-rebar.png"))));

    // Without the real rebar, current values, bars: the others unchanged.
    w.form()->m_acRealBar->trigger();
    choose(w.form()->m_btnQuantityType, QStringLiteral("当前值"));
    choose(w.form()->m_btnCurveCate, QStringLiteral("柱状图"));
    EXPECT_EQ(chartSeries(w.chart()),
              (QStringList{"bar 计划-混凝土(m3)|#0000ff|%.4f|2024年3月=20.0000 2024年4月=20.0000",
                           "bar 实际-混凝土(m3)|#ffff00|%.4f|2024年3月=0.0000 2024年4月=40.0000",
                           "bar 计划-钢筋(kg)|#00ff00|%.4f|2024年3月=400.0000 2024年4月=400.0000"}));
    // The summary list copies the last sums.
    answers->push([](QWidget *dlg) {
        auto *form = qobject_cast<ResSummaryForm *>(dlg);
        if (!form)
            return;
        EXPECT_EQ(form->table().recordCount(), 4); // two periods × two resources
        form->reject();
    });
    w.slotResSummaryList();
    // The detail of the same tasks and range.
    answers->push([](QWidget *dlg) {
        auto *detail = qobject_cast<ResDetail *>(dlg);
        if (!detail)
            return;
        EXPECT_EQ(detail->grid()->model()->rowCount(), 2); // March and April
        detail->reject();
    });
    w.slotDetail();

    // "总曲线": the related tasks' span, kept by later redraws until the
    // time line sets a range again.
    w.slotResSummary();
    EXPECT_TRUE(w.totalCurve);
    EXPECT_EQ(w.rangeStart, QDate(2024, 3, 30));
    EXPECT_EQ(w.rangeEnd, QDate(2024, 4, 2));
    choose(w.form()->m_btnDateType, QStringLiteral("按日"));
    EXPECT_TRUE(w.totalCurve);
    EXPECT_EQ(chartSeries(w.chart())[0],
              QStringLiteral("bar 计划-混凝土(m3)|#0000ff|%.4f|2024-03-30=10.0000 2024-03-31=10.0000 "
                             "2024-04-01=10.0000 2024-04-02=10.0000"));
    w.slotTimeLineScope(QDate(2024, 4, 1), QDate(2024, 4, 30));
    EXPECT_FALSE(w.totalCurve);
    EXPECT_EQ(w.rangeStart, QDate(2024, 4, 1));
}

TEST_F(ResCurveCostDataTest, TimeFilterStartsAtTheRelatedSpanOrToday)
{
    ResCurve w;
    w.setCostSource(2);
    QDate start, end;
    w.proposedFilterRange(start, end);
    EXPECT_EQ(start, QDate::currentDate());
    EXPECT_EQ(end, QDate::currentDate());
    concreteTask();
    w.proposedFilterRange(start, end);
    EXPECT_EQ(start, QDate(2024, 3, 30));
    EXPECT_EQ(end, QDate(2024, 4, 2));
    // Accepted: the dialog's dates become the range.
    answers->push([](QWidget *dlg) {
        if (auto *f = qobject_cast<ResTimeFilterWgt *>(dlg)) {
            f->endEdit()->setDate(QDate(2024, 4, 1));
            f->accept();
        }
    });
    w.totalCurve = true;
    w.slotFilter();
    EXPECT_FALSE(w.totalCurve);
    EXPECT_EQ(w.rangeStart, QDate(2024, 3, 30));
    EXPECT_EQ(w.rangeEnd, QDate(2024, 4, 1));
}

} // namespace
