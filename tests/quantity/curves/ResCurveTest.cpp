// The resource curve window: the tool row by cost source, the curve
// settings in a transaction (kept on OK, rolled back on cancel), the
// budget and model resource curves of the own engine as the chart layer
// records them, the zoom, the picture export and the screenshots.
#include "ChartRecords.h"
#include "ResCurveFixture.h"

#include <Chart.h>
#include <InstantPopupButton.h>
#include <MirelProject.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <PXMSelectCurveForm.h>
#include <PXMTrendCurveSettingForm.h>
#include <ResCurve.h>
#include <TestPaths.h>
#include <WindowShots.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

void pick(InstantPopupButton *b, const QString &text)
{
    for (QAction *a : b->menuActions())
        if (a->text() == text) {
            a->trigger();
            return;
        }
    ADD_FAILURE() << text.toStdString();
}

class ResCurveTest : public ResCurveFixture
{
protected:
    // The settings answered: R1 chosen into a new curve "钢材", then OK or
    // cancel.
    void answerSettings(bool ok)
    {
        answers->push([](QWidget *w) {
            auto *form = qobject_cast<PXMTrendCurveSettingForm *>(w);
            if (!form)
                return;
            QVTTable t = form->resourceTable();
            for (int i = 0; i < t.recordCount(); ++i) {
                QVTRecord r = t.records(i);
                r.setAsBoolean(QStringLiteral("Selected"), r.asString(QStringLiteral("code")) == QLatin1String("R1") &&
                                                               r.asFloat(QStringLiteral("market_price")) == 1.0);
            }
            QMetaObject::invokeMethod(form, "addDimension", Qt::QueuedConnection);
        });
        answers->push([](QWidget *w) {
            if (auto *picker = qobject_cast<PXMSelectCurveForm *>(w)) {
                picker->comboBox()->setCurrentText(QStringLiteral("钢材"));
                picker->doOK();
            }
        });
        answers->push([ok](QWidget *w) {
            if (auto *form = qobject_cast<PXMTrendCurveSettingForm *>(w))
                QMetaObject::invokeMethod(form, ok ? "doOK" : "reject", Qt::QueuedConnection);
        });
    }
    void openRange(ResCurve &w)
    {
        w.setCostSource(1);
        w.needPreCal = false;
        w.rangeStart = QDate(2024, 3, 1);
        w.rangeEnd = QDate(2024, 4, 30);
    }
    // A window over the resource chain whose range reached the toolkit.
    std::unique_ptr<ResCurve> chainWindow()
    {
        resourceChain();
        auto w = std::make_unique<ResCurve>();
        openRange(*w);
        w->slotUpdateCurve();
        return w;
    }
};

TEST_F(ResCurveTest, CostSourceSetsTheToolRow)
{
    ResCurve w;
    const ResCurveForm *ui = w.form();
    EXPECT_EQ(w.objectName(), QStringLiteral("ResCurve"));
    EXPECT_EQ(w.costSource, 0);
    EXPECT_TRUE(w.needPreCal);
    EXPECT_EQ(ui->m_cbResType->count(), 2);
    EXPECT_EQ(ui->m_btnPreCal->text(), QStringLiteral("资源预计算"));
    for (QAction *a : {ui->m_acPlanConcrete, ui->m_acRealConcrete, ui->m_acPlanBar, ui->m_acRealBar})
        EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(w.toolWidgetShown(ui->m_cbResType));
    EXPECT_FALSE(w.toolWidgetShown(ui->m_acCurveSetting));
    EXPECT_TRUE(w.toolWidgetShown(ui->m_btnDetail));
    struct Case
    {
        int source, resType;
        bool combo, setting, detail;
    } cases[] = {{1, 0, true, true, false}, {1, 1, true, false, false}, {2, 1, false, false, true},
                 {1, 1, true, false, false}, {3, 0, true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source * 10 + c.resType);
        ui->m_cbResType->blockSignals(true);
        ui->m_cbResType->setCurrentIndex(c.resType);
        ui->m_cbResType->blockSignals(false);
        w.setCostSource(c.source);
        EXPECT_EQ(w.costSource, c.source);
        if (c.source == 3)
            continue; // stored only; visibility as before
        EXPECT_EQ(w.toolWidgetShown(ui->m_cbResType), c.combo);
        EXPECT_EQ(w.toolWidgetShown(ui->m_acCurveSetting), c.setting);
        EXPECT_EQ(w.toolWidgetShown(ui->m_btnDetail), c.detail);
    }
    // Choosing "预算资源量" shows the curve settings again.
    w.setCostSource(1);
    ui->m_cbResType->setCurrentIndex(1);
    EXPECT_FALSE(w.toolWidgetShown(ui->m_acCurveSetting));
    ui->m_cbResType->setCurrentIndex(0);
    EXPECT_TRUE(w.toolWidgetShown(ui->m_acCurveSetting));

    // 129 or 117 wide, or as wide as the text needs in the button's font.
    pick(ui->m_btnComputeMode, QStringLiteral("按开始时间统计"));
    EXPECT_EQ(ui->m_btnComputeMode->maximumWidth(), qMax(129, ui->m_btnComputeMode->sizeHint().width()));
    pick(ui->m_btnComputeMode, QStringLiteral("按工作日统计"));
    EXPECT_EQ(ui->m_btnComputeMode->maximumWidth(), qMax(117, ui->m_btnComputeMode->sizeHint().width()));

    w.hideToolBars(true);
    EXPECT_TRUE(ui->m_toolBar->isHidden());
    w.hideToolBars(false);
    EXPECT_FALSE(ui->m_toolBar->isHidden());
    w.setRecordingMode(true);
    EXPECT_TRUE(ui->m_toolBar->isHidden());
    w.setRecordingMode(false);
    EXPECT_FALSE(ui->m_toolBar->isHidden());
}

TEST_F(ResCurveTest, NoSourceDrawsNothingAndKeepsThePendingPreCalculation)
{
    ResCurve w;
    w.slotPreCal();
    EXPECT_TRUE(w.needPreCal);
    EXPECT_FALSE(w.preCalculate());
    w.slotResSummary();
    w.slotResSummaryList();
    pick(w.form()->m_btnDateType, QStringLiteral("按周"));
    EXPECT_EQ(w.dateType, 2);
    EXPECT_TRUE(w.chart()->series().empty());
    EXPECT_TRUE(answers->texts.isEmpty());
    // A hidden window only stores the time line's range.
    w.totalCurve = true;
    w.slotTimeLineScope(QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_FALSE(w.totalCurve);
    EXPECT_EQ(w.rangeEnd, QDate(2024, 3, 31));
}

TEST_F(ResCurveTest, SettingsKeptOnOkRolledBackOnCancelAndDrawn)
{
    resourceChain();
    ResCurve w;
    openRange(w);
    w.slotUpdateCurve(); // the time line's range reaches the toolkit
    QVTTable d = w.toolkit()->model().tableByName(QStringLiteral("Dimension"));

    answerSettings(false);
    w.slotDoCurveSetting();
    EXPECT_EQ(d.recordCount(), 0); // rolled back
    EXPECT_FALSE(w.toolkit()->model().inTransaction());
    EXPECT_TRUE(w.chart()->series().empty());
    PXMTrendCurveSettingForm *form = w.settingForm();
    ASSERT_NE(form, nullptr);

    answerSettings(true);
    w.slotDoCurveSetting();
    EXPECT_EQ(w.settingForm(), form); // kept for later use
    EXPECT_FALSE(w.toolkit()->model().inTransaction());
    ASSERT_EQ(d.recordCount(), 2);
    // Plan 10 in March (task 1), 5 more in April (task 2); real 10 in March
    // and carried into April, where only the plan has a row.
    const QString color = QColor::fromRgb(QRgb(quint32(d.records(0).asInteger(QStringLiteral("Color"))))).name();
    const QString real = QColor::fromRgb(QRgb(quint32(d.records(0).asInteger(QStringLiteral("ColorRealTime"))))).name();
    EXPECT_EQ(chartSeries(w.chart()),
              QStringList({QStringLiteral("计划-钢材(t)|%1|%.3f|2024年3月=10.000 2024年4月=15.000").arg(color),
                           QStringLiteral("实际-钢材(t)|%1|%.3f|2024年3月=10.000 2024年4月=10.000").arg(real)}));

    // The curve survives a restart: a new window's toolkit reads the file.
    ResCurve again;
    openRange(again);
    again.slotPreCal();
    EXPECT_FALSE(again.needPreCal);
    EXPECT_EQ(again.toolkit()->model().tableByName(QStringLiteral("Dimension")).recordCount(), 2);
    EXPECT_EQ(chartSeries(again.chart()), chartSeries(w.chart()));

    // Current values and bars by week.
    pick(w.form()->m_btnQuantityType, QStringLiteral("当前值"));
    pick(w.form()->m_btnCurveCate, QStringLiteral("柱状图"));
    pick(w.form()->m_btnDateType, QStringLiteral("按周"));
    EXPECT_EQ(chartSeries(w.chart()),
              QStringList({QStringLiteral("bar 计划-钢材(t)|%1|%.3f|2024年10周=10.000 2024年11周=0.000 2024年14周=5.000").arg(color),
                           QStringLiteral("bar 实际-钢材(t)|%1|%.3f|2024年10周=8.000 2024年11周=2.000 "
                                          "2024年14周=0.000")
                               .arg(real)}));
}

TEST_F(ResCurveTest, SettingsFailureAfterTheCommitIsShownAndKeepsTheSettings)
{
    const auto window = chainWindow();
    ResCurve &w = *window;
    QVTModel model = w.toolkit()->model();
    QVTTable d = model.tableByName(QStringLiteral("Dimension"));
    // The pre-calculation after OK finds no table of element resources.
    QVTTable gone = model.tableByName(QStringLiteral("ScheduleEDORes_All"));
    ASSERT_FALSE(gone.isNull());
    model.setMode(qmDesign);
    gone.database().tables().remove(gone);
    model.setMode(qmNormal);

    answerSettings(true);
    const int shown = answers->texts.size();
    w.slotDoCurveSetting(); // the failure stays in the slot
    EXPECT_FALSE(model.inTransaction());
    EXPECT_EQ(d.recordCount(), 2); // written before the failure
    ASSERT_EQ(answers->texts.size(), shown + 1);
    EXPECT_TRUE(answers->texts.last().startsWith(QStringLiteral("曲线设置失败: "))) << answers->texts.last().toStdString();
    EXPECT_TRUE(answers->texts.last().contains(QStringLiteral("ScheduleEDORes_All"))) << answers->texts.last().toStdString();
}

TEST_F(ResCurveTest, SettingsFailureBeforeTheCommitRollsBackRowsAndFile)
{
    const auto window = chainWindow();
    ResCurve &w = *window;
    QVTModel model = w.toolkit()->model();
    QVTTable d = model.tableByName(QStringLiteral("Dimension"));
    QVTTable info = model.tableByName(QStringLiteral("ScheduleInfo"));
    const int infoRows = info.recordCount();
    ASSERT_GT(infoRows, 0);
    const QString file = PXMScheduleChartCalcToolkit::dimensionsFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    // A view of the dated rows fails once when the series are cleared,
    // inside the open transaction.
    bool thrown = false;
    const int observer = info.addObserver([&thrown] {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("view refresh failed");
        }
    });

    const struct
    {
        const char *former; // the file before the dialog, null for none
    } cases[] = {{nullptr}, {"earlier curves"}};
    for (const auto &c : cases) {
        thrown = false;
        QFile::remove(file);
        if (c.former) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.former);
        }
        answerSettings(true);
        const int shown = answers->texts.size();
        w.slotDoCurveSetting(); // the failure stays in the slot
        EXPECT_TRUE(thrown);
        EXPECT_FALSE(model.inTransaction());
        EXPECT_EQ(d.recordCount(), 0);            // the dialog's rows rolled back
        EXPECT_EQ(info.recordCount(), infoRows); // the cleared series back
        ASSERT_EQ(answers->texts.size(), shown + 1);
        EXPECT_EQ(answers->texts.last(), QStringLiteral("曲线设置失败: view refresh failed"));
        // the file as it was before the dialog
        QFile f(file);
        EXPECT_EQ(f.exists(), c.former != nullptr);
        if (c.former) {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray(c.former));
        }
    }
    info.removeObserver(observer);
    QFile::remove(file);

    // The next settings go through and draw.
    answerSettings(true);
    w.slotDoCurveSetting();
    EXPECT_EQ(d.recordCount(), 2);
    EXPECT_EQ(chartSeries(w.chart()).size(), 2);
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(ResCurveTest, ModelResourcesFollowTheCurveTypeActions)
{
    resourceChain();
    ResCurve w;
    openRange(w);
    w.toolkit()->preCalcResources();
    w.form()->m_cbResType->setCurrentIndex(1);
    w.slotUpdateCurve();
    // No concrete or rebar in the chain: the zero rows make the series.
    QStringList series = chartSeries(w.chart());
    ASSERT_EQ(series.size(), 4);
    EXPECT_TRUE(series[0].startsWith(QStringLiteral("计划-混凝土(m3)|#0000ff|%.3f|2024年3月=0.000")));
    w.form()->m_acRealBar->setChecked(false);
    w.slotUpdateCurve();
    series = chartSeries(w.chart());
    EXPECT_TRUE(series[3].startsWith(QStringLiteral("hidden 实际-钢筋(t)|#ff0000"))) << series[3].toStdString();
    EXPECT_FALSE(series[2].startsWith(QStringLiteral("hidden")));
    // The summary list of the model resources opens over the last summaries.
    answers->push([](QWidget *w) {
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
    });
    w.slotResSummaryList();
}

// The model resources of a chain without concrete or rebar are rows of
// zeros: their "0.000" labels stay inside the plot, off the period labels,
// and the axis has every period of the range by month and by day.
TEST_F(ResCurveTest, ModelResourceLabelsStayOffThePeriodLabels)
{
    resourceChain();
    ResCurve w;
    openRange(w);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.toolkit()->preCalcResources();
    w.form()->m_cbResType->setCurrentIndex(1);
    w.slotUpdateCurve();
    QTest::qWait(0);
    QTest::qWait(0);
    EXPECT_EQ(w.chart()->categories(), (QStringList{QStringLiteral("2024年3月"), QStringLiteral("2024年4月")}));
    EXPECT_EQ(w.chart()->categoryLabels(), (QStringList{QStringLiteral("2024-03"), QStringLiteral("2024-04")}));
    EXPECT_EQ(chartLayoutFaults(w.chart()), QStringList());
    EXPECT_TRUE(w.grab().save(testsupport::artifactPath(QStringLiteral("rescurve-model-axis.png"))));

    pick(w.form()->m_btnDateType, QStringLiteral("按日"));
    QTest::qWait(0);
    QTest::qWait(0);
    const QStringList days = w.chart()->categories();
    ASSERT_EQ(days.size(), 61);
    EXPECT_EQ(days.front(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(days.back(), QStringLiteral("2024-04-30"));
    EXPECT_EQ(w.chart()->categoryLabels().front(), QStringLiteral("03-01"));
    EXPECT_EQ(chartLayoutFaults(w.chart()), QStringList());
}

TEST_F(ResCurveTest, ResourcePreCalculationIsToldByTheWindowNotTheToolkit)
{
    resourceChain();
    ResCurve w;
    openRange(w);
    const int shown = answers->texts.size();
    w.toolkit()->preCalcResources();
    EXPECT_EQ(answers->texts.size(), shown);
    w.setCostSource(1);
    EXPECT_TRUE(w.preCalculate());
    EXPECT_EQ(answers->texts.mid(shown), QStringList{QStringLiteral("资源预计算完成!")});
}

TEST_F(ResCurveTest, ZoomByWheelAndResize)
{
    ResCurve w;
    w.resize(900, 350);
    w.show();
    QApplication::processEvents();
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    const struct
    {
        int width, delta, expected;
    } cases[] = {{1000, 120, 1200}, {1000, -120, 833}, {850, -120, 850}, {screen * 10 + 1, 120, screen * 10 + 1}};
    for (const auto &c : cases) {
        w.chart()->setFixedWidth(c.width);
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&w, &e);
        EXPECT_EQ(w.chart()->width(), c.expected) << c.width << " " << c.delta;
    }
    w.resize(950, 350);
    QApplication::processEvents();
    EXPECT_EQ(w.chart()->width(), w.form()->m_ChartArea->width());
}

TEST_F(ResCurveTest, ChartExportIsCheckedAndPictures)
{
    testsupport::useChineseUi();
    resourceChain();
    ResCurve w;
    openRange(w);
    w.slotUpdateCurve();
    answerSettings(true);
    w.slotDoCurveSetting();
    testsupport::shootAtScreenSizes(w, QStringLiteral("rescurve-budget"));

    saveAnswer.clear();
    w.slotExportChart();
    EXPECT_EQ(saveQuestions, QStringList{QStringLiteral("导出资源图表|资源图表|PNG(*.png)")});
    const int before = answers->texts.size();
    saveAnswer = testsupport::artifactPath(QStringLiteral("rescurve-export.png"));
    QFile::remove(saveAnswer);
    w.slotExportChart();
    EXPECT_EQ(answers->texts.mid(before), QStringList{QStringLiteral("导出成功")});
    QProcess identify;
    identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w"), saveAnswer});
    ASSERT_TRUE(identify.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(identify.readAllStandardOutput()).trimmed(),
              QStringLiteral("PNG %1").arg(w.chart()->width()));
    saveAnswer = QStringLiteral("/nonexistent-folder/x.png");
    w.slotExportChart();
    EXPECT_EQ(answers->texts.last(), QStringLiteral("导出失败"));

    w.form()->m_cbResType->setCurrentIndex(1);
    testsupport::shoot(w, QStringLiteral("rescurve-model"), w.size());
}

} // namespace
