// The 4D window with stand-in schemes and panels: simulations and their
// viewports, the speed factor, the range fan-out, the cost source, the
// time-line modes and the window's own connections.
#include "WindowFixture.h"

#include <BarPictures.h>
#include <PictureMatch.h>
#include <QuietHandles.h>

#include <EdoTreeView.h>
#include <InstantPopupButton.h>
#include <SimulationToolBar.h>
#include <KRVDockItem.h>
#include <SchedulePlan.h>
#include <Sim4DModuleQVTHandle.h>
#include <TimeLine.h>
#include <TimeLineGrid.h>
#include <Ui_Sim4D.h>

#include <ModelViewer.h>
#include <SyncServer.h>
#include <ViewPointComboBox.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <gtest/gtest.h>


#include <cmath>
#include <functional>

namespace {

using Handle = Sim4DModule::Sim4DModuleQVTHandle;

// Drives the 4D window with fake schemes and panels that write their calls to a shared log, so a
// test can compare what the window asked of them and in which order. Simulations are put in the
// tables and the prepare hook is set before makeWindow(), as the window uses them when it is made.
// Tests then clear the log, act through a menu, slot or signal, and compare the lines. Splitter
// handles and tool bar pictures are checked here too, by counting paints and comparing icons.
class Sim4DWindowTest : public WindowFixture
{
protected:
    // "duration" is end_date - start_date + 1.
    QVTRecord sim(const QString &name, int duration = 60, int playSpan = 60)
    {
        const QDate start(2020, 3, 1);
        // Both ends count, so 60 days from 1 March end on 29 April.
        return Handle::instance()->CreateSimScheme(name, playSpan, start, start.addDays(duration - 1));
    }
    // The simulations in table order (the order of the menu).
    QList<QVTRecord> rows()
    {
        QList<QVTRecord> out;
        const QVTTable t = table(QStringLiteral("simulation"));
        for (int i = 0; i < t.recordCount(); ++i)
            out << t.records(i);
        return out;
    }
    QStringList names()
    {
        QStringList out;
        for (const QVTRecord &r : rows())
            out << r.asString(QStringLiteral("name"));
        return out;
    }
    // Every scheme made gets a toggle action for each of its viewport rows.
    void viewportsFromRows()
    {
        // The rows are looked up when a scheme is made, not now, so viewports added in between get
        // their action too.
        prepare = [this](FakeScheme *s) {
            const QVTRecordList rows =
                table(QStringLiteral("simulate_viewer"))
                    .createRecordList(QStringLiteral("simulation_id = %1").arg(s->simulationId()));
            for (int i = 0; i < rows.count(); ++i)
                s->addFakeViewer(rows.at(i).id64());
        };
    }
    // In menu order, so a comparison checks the order as well as the texts.
    QStringList menuTexts(InstantPopupButton *button) const
    {
        QStringList texts;
        for (QAction *a : button->menuActions())
            texts << a->text();
        return texts;
    }
    // Sets the grid and then emits the time line's edit signal by hand, as after a user's choice.
    // The signal carries s and e as given, so e has to be the true end of the range: for a week
    // Sunday 23:59:59.999, not the Monday again.
    void selectRange(const QDateTime &s, const QDateTime &e, TimeLineDateType unit)
    {
        window->form()->m_timeLine->grid()->setSelection(s, e, unit);
        emit window->form()->m_timeLine->editSelectionChanged(s, e, unit);
    }
};

TEST_F(Sim4DWindowTest, OfThreeSimulationsTheFirstIsShownWithItsViewports)
{
    sim(QStringLiteral("甲方案"));
    sim(QStringLiteral("乙方案"));
    sim(QStringLiteral("丙方案"));
    // Taken from the table, as the tests rely on row order and not on the order of creation.
    const QVTRecord a = rows().at(0);
    Handle::instance()->CreateSimSchemeViewer(a.id64(), QStringLiteral("视口2"));
    // Belongs to the second simulation, so it must not turn up in the menu.
    Handle::instance()->CreateSimSchemeViewer(rows().at(1).id64(), QStringLiteral("视口9"));
    viewportsFromRows();
    makeWindow();

    Ui_Sim4D *ui = window->form();
    EXPECT_EQ(ui->m_btnSimulation->text(), a.asString(QStringLiteral("name")));
    EXPECT_EQ(window->currentSimulationId(), a.id64());
    // Only the shown simulation has a scheme; the others get theirs when chosen.
    ASSERT_EQ(window->schemes().keys(), QList<UINT64>{a.id64()});
    EXPECT_EQ(ui->m_simScheme->currentWidget(), scheme(a.id64()));
    // The first simulation's two viewports (its own "主视口" and one more), in row order.
    QStringList viewers{QStringLiteral("添加视口")};
    const QVTRecordList viewerRows =
        table(QStringLiteral("simulate_viewer")).createRecordList(QStringLiteral("simulation_id = %1").arg(a.id64()));
    // One viewport comes with CreateSimScheme, one was added above.
    ASSERT_EQ(viewerRows.count(), 2);
    for (int i = 0; i < viewerRows.count(); ++i)
        viewers << QStringLiteral("视口%1").arg(viewerRows.at(i).id64());
    EXPECT_EQ(menuTexts(ui->m_btnMultiViewer), viewers);
    EXPECT_EQ(menuTexts(ui->m_btnSimulation), names());
    EXPECT_TRUE(ui->m_btnSimulation->menuActions().first()->isChecked());
}

TEST_F(Sim4DWindowTest, NoSplitterKeepsAHandleBesideADockHiddenBeforeTheFirstShow)
{
    sim(QStringLiteral("甲方案"));
    viewportsFromRows();
    makeWindow();
    // A stale handle is dropped on a later layout, after the viewports'
    // first frames, and resizes them.
    int splitters = 0;
    // handle(i) lies before widget i, so it should show only if that widget and an earlier one do.
    // With widgets hidden, shown, shown the handles are hidden, hidden, shown.
    for (QSplitter *s : window->findChildren<QSplitter *>()) {
        bool shownBefore = false;
        for (int i = 0; i < s->count(); ++i) {
            // isHidden() asks the widget's own flag, which isVisible() would mix with the state of
            // its parents.
            const bool hidden = s->widget(i)->isHidden();
            EXPECT_EQ(s->handle(i)->isHidden(), hidden || !shownBefore) << i << " of " << s->count();
            shownBefore = shownBefore || !hidden;
        }
        ++splitters;
    }
    // Without a splitter the loop would check nothing and pass.
    EXPECT_GT(splitters, 0);
}

// Events of one type an object receives (paints of a widget, exposes a
// native window passes on to its widget).
class EventCounter : public QObject
{
public:
    // Counts from here on, so events before the counter is made are left out. Qt drops the filter
    // when the counter is destroyed.
    EventCounter(QObject *o, QEvent::Type type) : m_type(type) { o->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == m_type)
            ++count;
        // False passes the event on, so the watched object behaves as it would without the
        // counter.
        return false;
    }

private:
    QEvent::Type m_type;
};

// Paints of the handle while the pointer moves onto it from its splitter.
// A paint that is looked for is waited for (a loaded machine can take a
// while); one that should not come is given a fixed time to show up.
int paintsOnEnteringHandle(QSplitterHandle *handle, bool paintLookedFor = false)
{
    // Starting in the middle of the first pane puts the pointer off the handle, so the second move
    // really enters it.
    QWidget *first = handle->splitter()->widget(0);
    QTest::mouseMove(first, first->rect().center());
    // Lets paints caused by the first move finish before counting begins.
    QTest::qWait(50);
    EventCounter counter(handle, QEvent::Paint);
    QTest::mouseMove(handle, handle->rect().center());
    // The outcome of the wait is dropped because the count returned tells the same: it is still 0
    // if no paint came in 3 s.
    if (paintLookedFor)
        static_cast<void>(QTest::qWaitFor([&counter] { return counter.count > 0; }, 3000));
    else
        QTest::qWait(100);
    return counter.count;
}

// A handle whose hovered look is its plain look stops tracking the pointer,
// so entering it repaints nothing; a sheet with a hovered look keeps it.
TEST(QuietHandlesTest, OnlyHandlesThatLookTheSameHoveredStopRepaintingOnHover)
{
    const QString plain = QStringLiteral("QSplitter::handle { background: rgb(206, 221, 237); }");
    // Each sheet is tried on the splitter itself and on its parent, since a handle can take its
    // look from either.
    const struct
    {
        QString sheet;
        bool onParent;
        bool quiet;
    } cases[] = {
        {plain, false, true},
        {plain, true, true},
        {plain + QStringLiteral(" QSplitter::handle:hover { background: rgb(85, 170, 255); }"), false, false},
        {plain + QStringLiteral(" QSplitter::handle:hover { background: rgb(85, 170, 255); }"), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.sheet + (c.onParent ? QStringLiteral(" (parent)") : QString())));
        QWidget top;
        auto *layout = new QVBoxLayout(&top);
        auto *splitter = new QSplitter(Qt::Horizontal, &top);
        layout->addWidget(splitter);
        splitter->addWidget(new QLabel(QStringLiteral("左")));
        splitter->addWidget(new QLabel(QStringLiteral("右")));
        splitter->setHandleWidth(6);
        (c.onParent ? static_cast<QWidget *>(&top) : splitter)->setStyleSheet(c.sheet);
        top.resize(300, 200);
        // The first handle is always hidden.
        EXPECT_EQ(quietPlainSplitterHandles(&top), c.quiet ? 1 : 0);
        // Once is enough.
        EXPECT_EQ(quietPlainSplitterHandles(&top), 0);
        // Of the two handles only the one between the panes can be entered.
        QSplitterHandle *handle = splitter->handle(1);
        // The attribute is what makes Qt repaint on enter and leave, so it is checked before the
        // paints themselves.
        EXPECT_EQ(handle->testAttribute(Qt::WA_Hover), !c.quiet);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        const int paints = paintsOnEnteringHandle(handle, !c.quiet);
        if (c.quiet)
            EXPECT_EQ(paints, 0);
        else
            EXPECT_GT(paints, 0);
    }
}

// The window's handles (docks, panels) look the same hovered: none that
// shows repaints the window when the pointer crosses it.
TEST_F(Sim4DWindowTest, TheWindowsSplitterHandlesDoNotRepaintOnHover)
{
    sim(QStringLiteral("甲方案"));
    viewportsFromRows();
    makeWindow();
    const QList<QSplitterHandle *> handles = window->findChildren<QSplitterHandle *>();
    ASSERT_FALSE(handles.isEmpty());
    window->resize(1200, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    int crossed = 0;
    for (QSplitterHandle *h : handles) {
        // The pointer cannot enter a handle that is hidden or has no area.
        if (!h->isVisible() || h->width() < 1 || h->height() < 1)
            continue;
        EXPECT_FALSE(h->testAttribute(Qt::WA_Hover));
        EXPECT_EQ(paintsOnEnteringHandle(h), 0) << h->splitter()->metaObject()->className();
        // Counted so that skipping all the handles fails the test.
        ++crossed;
    }
    EXPECT_GT(crossed, 0);
}

TEST_F(Sim4DWindowTest, NoSimulationReadsDefaultAndSlotsDoNothing)
{
    // No simulation is made, so the window has no scheme. The ids below belong to nothing, and the
    // slots have to return without reaching for a scheme.
    makeWindow();
    EXPECT_EQ(window->form()->m_btnSimulation->text(), QStringLiteral("默认方案"));
    EXPECT_EQ(window->currentScheme(), nullptr);
    window->slotNewModelViewer();
    window->slotDelModelViewer(5);
    window->slotViewerProperty(5);
    window->slotSetCurViewer(5);
    window->slotAddOrEditAnimation(0, 0, 1);
    window->slotEditCameraAni(1, QDate(2020, 3, 1));
    window->slotChangeViewPoint(2);
    EXPECT_TRUE(log.matching(QStringLiteral("scheme")).isEmpty());
}

// Every button of the tool bar, the play buttons and the bar's menu marks show
// a picture; the material button shows the one of the chosen style.
TEST_F(Sim4DWindowTest, TheToolBarShowsAPictureOnEveryButton)
{
    makeWindow();
    Ui_Sim4D *ui = window->form();
    const testsupport::BarPictures pictures = testsupport::barPictures(ui->toolbtnbar);
    // An empty list of missing pictures would also come from buttons that were not looked at, so
    // they are first checked by name.
    for (const char *name : {"m_btnSimulation", "m_btnSimulationMgr", "m_btnViewCtrl", "m_btnMultiViewer",
                             "m_btnDisplaySetting", "m_CostSource", "m_btnExportVedio", "m_btnTimeLineMode",
                             "m_stateStyle", "m_btnViewPoint", "m_btnScreenShot", "m_btnExportVrData"})
        EXPECT_TRUE(pictures.buttons.contains(QLatin1String(name))) << name;
    EXPECT_TRUE(ui->toolbtnbar->styleSheet().contains(QLatin1String("exclusive_checked_24x24.png")));
    EXPECT_TRUE(pictures.missing.isEmpty()) << pictures.missing.join(QStringLiteral(", ")).toStdString();
    for (QAction *a : {ui->m_simToolbar->backAction(), ui->m_simToolbar->playAction(), ui->m_simToolbar->stopAction(),
                       ui->m_simToolbar->forwardAction()})
        EXPECT_FALSE(a->icon().pixmap(24).isNull()) << a->toolTip().toStdString();

    // An icon's pixmap comes back from Qt's premultiplied form a unit or two
    // off in its semi-transparent pixels: each channel may move 3 units, no
    // pixel further.
    const int channel = 3, beyond = 0;
    const QString icons = QStringLiteral(":/Sim4DToolBar/Res/Pic/Sim4DToolBar/");
    const struct {
        const char *style;
        const char *picture;
    } styles[] = {{"颜色贴图", "Solid.png"}, {"材质贴图", "Texture.png"}};
    for (const auto &c : styles) {
        SCOPED_TRACE(c.picture);
        QAction *action = nullptr;
        // Found by text, so the order of the menu does not matter.
        for (QAction *a : ui->m_stateStyle->menuActions())
            if (a->text() == QString::fromUtf8(c.style))
                action = a;
        ASSERT_NE(action, nullptr);
        choose(ui->m_stateStyle, action);
        EXPECT_TRUE(testsupport::iconShows(ui->m_stateStyle->icon(), ui->m_stateStyle->iconSize(),
                                           icons + QLatin1String(c.picture), channel, beyond));
    }
}

TEST_F(Sim4DWindowTest, SpeedFactorIsDurationOverPlaySpan)
{
    // The factor is days over seconds of play, divided as real numbers: 7 / 2 is 3.5 and 30 / 60
    // is 0.5, where whole numbers would give 3 and 0.
    const struct
    {
        int duration, playSpan;
        double factor;
    } cases[] = {{30, 10, 3.0}, {60, 60, 1.0}, {30, 60, 0.5}, {7, 2, 3.5}};
    QHash<QString, double> expected;
    for (const auto &c : cases) {
        // The name carries the numbers, which makes it a key: the menu's order need not be that of
        // the cases.
        const QString name = QStringLiteral("S%1_%2").arg(c.duration).arg(c.playSpan);
        sim(name, c.duration, c.playSpan);
        expected.insert(name, c.factor);
    }
    makeWindow();
    const QList<QAction *> actions = window->form()->m_btnSimulation->menuActions();
    ASSERT_EQ(actions.size(), 4);
    for (QAction *action : actions) {
        choose(window->form()->m_btnSimulation, action);
        EXPECT_DOUBLE_EQ(window->speedFactor(), expected.value(action->text())) << action->text().toStdString();
    }
}

TEST_F(Sim4DWindowTest, AZeroPlaySpanGivesAFactorPlayRefuses)
{
    sim(QStringLiteral("零"), 30, 0);
    makeWindow();
    // 30 / 0 is infinite as a double. Sim4DPlayTest checks with the same numbers that play() then
    // refuses and shows a message.
    EXPECT_FALSE(std::isfinite(window->speedFactor()));
}

TEST_F(Sim4DWindowTest, AWeekShowsItsLastDayAndFansOutInOrder)
{
    sim(QStringLiteral("甲"));
    const QVTRecord a = rows().at(0);
    makeWindow();
    // Making the window may log calls of its own; only those caused by the selection are compared.
    log.clear();
    const QDateTime monday(QDate(2020, 3, 2), QTime(0, 0));
    const QDateTime sunday(QDate(2020, 3, 8), QTime(23, 59, 59, 999));
    selectRange(monday, sunday, DateWeek);

    const QString week = QStringLiteral("2020-03-02 2020-03-08");
    // The last day is shown at 00:00:03.600, though the selection ends at 23:59:59.999 of that
    // day.
    const QStringList expected{QStringLiteral("scheme %1 showAtTime 2020-03-08T00:00:03.600").arg(a.id64()),
                               QStringLiteral("costCurve scope ") + week, QStringLiteral("resCurve scope ") + week,
                               QStringLiteral("billQty scope ") + week};
    // The whole log is compared, so an extra call fails as well as a wrong order: scheme,
    // costCurve, resCurve, billQty.
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(window->schedulePlan()->scopeStart(), QDate(2020, 3, 2));
    EXPECT_EQ(window->schedulePlan()->scopeEnd(), QDate(2020, 3, 8));
}

TEST_F(Sim4DWindowTest, SwitchingShowsTheNewSchemeAtTheSelectedEnd)
{
    sim(QStringLiteral("甲"));
    sim(QStringLiteral("乙"));
    const QVTRecord b = rows().at(1);
    makeWindow();
    // Selected before the switch: the range belongs to the time line and not to a scheme, so the
    // new scheme has to take it over.
    selectRange(QDateTime(QDate(2020, 3, 2), QTime(0, 0)), QDateTime(QDate(2020, 3, 8), QTime(23, 59, 59, 999)),
                DateWeek);
    log.clear();
    choose(window->form()->m_btnSimulation, window->form()->m_btnSimulation->menuActions().at(1));
    EXPECT_EQ(window->currentSimulationId(), b.id64());
    EXPECT_EQ(log.matching(QStringLiteral("scheme")),
              (QStringList{QStringLiteral("scheme %1 focus").arg(b.id64()),
                           QStringLiteral("scheme %1 showAtTime 2020-03-08T00:00:03.600").arg(b.id64())}));
}

TEST_F(Sim4DWindowTest, DeletingTheCurrentSimulationFallsBackToTheFirst)
{
    sim(QStringLiteral("甲"));
    sim(QStringLiteral("乙"));
    sim(QStringLiteral("丙"));
    const QVTRecord a = rows().at(0), b = rows().at(1), c = rows().at(2);
    // Copied now, since the rows are deleted below and the names are still compared afterwards.
    const QString nameA = a.asString(QStringLiteral("name")), nameB = b.asString(QStringLiteral("name"));
    makeWindow();
    Ui_Sim4D *ui = window->form();
    choose(ui->m_btnSimulation, ui->m_btnSimulation->menuActions().at(1));
    ASSERT_EQ(window->currentSimulationId(), b.id64());
    // The first simulation's scheme came with the window, the second's with the choice; the third
    // never got one.
    ASSERT_EQ(window->schemes().size(), 2);

    // Another simulation deleted: the current one stays.
    Handle::instance()->DeleteSimScheme(c.id64());
    // The row was deleted through the handle, and this call makes the window read the table again.
    window->reloadSimulations();
    EXPECT_EQ(window->currentSimulationId(), b.id64());
    EXPECT_EQ(menuTexts(ui->m_btnSimulation), (QStringList{nameA, nameB}));

    // The current one deleted: its scheme goes, the first is shown.
    Handle::instance()->DeleteSimScheme(b.id64());
    window->reloadSimulations();
    EXPECT_EQ(window->currentSimulationId(), a.id64());
    EXPECT_FALSE(window->schemes().contains(b.id64()));
    EXPECT_EQ(ui->m_simScheme->currentWidget(), scheme(a.id64()));
    EXPECT_EQ(ui->m_btnSimulation->text(), nameA);
    EXPECT_EQ(menuTexts(ui->m_btnSimulation), QStringList{nameA});

    // All gone.
    Handle::instance()->DeleteSimScheme(a.id64());
    window->reloadSimulations();
    EXPECT_EQ(ui->m_btnSimulation->text(), QStringLiteral("默认方案"));
    EXPECT_EQ(window->currentScheme(), nullptr);
}

TEST_F(Sim4DWindowTest, CostSourceShowsTheBillQuantitiesOnlyForTheIntermediaryCost)
{
    sim(QStringLiteral("甲"));
    makeWindow();
    Ui_Sim4D *ui = window->form();
    KRVDockItem *billDock = window->dock(QStringLiteral("billQty"));
    // Made with 商务成本.
    EXPECT_EQ(window->costSource(), 2);
    EXPECT_FALSE(ui->m_acBillQty->isVisible());
    EXPECT_FALSE(billDock->isVisible());
    EXPECT_EQ(ui->m_CostSource->text(), QStringLiteral("商务成本"));

    // The dock follows the action's check mark, but only while the action is visible. Row 1 has it
    // unchecked, so the dock stays hidden though the index is rebuilt; row 3 has it checked, yet
    // the other source hides both.
    const struct
    {
        const char *action;
        bool checkedBefore;
        bool actionShown, dockShown, indexRebuilt;
    } cases[] = {
        {"中介成本", false, true, false, true},
        {"中介成本", true, true, true, true},
        {"商务成本", true, false, false, false},
        {"商务成本", false, false, false, false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.action);
        // Set before the log is cleared, so what the check mark itself sets off is not counted.
        ui->m_acBillQty->setChecked(c.checkedBefore);
        log.clear();
        QAction *action = menuAction(ui->m_CostSource, text);
        ASSERT_NE(action, nullptr);
        choose(ui->m_CostSource, action);
        EXPECT_EQ(ui->m_acBillQty->isVisible(), c.actionShown) << c.action << c.checkedBefore;
        EXPECT_EQ(billDock->isVisible(), c.dockShown) << c.action << c.checkedBefore;
        EXPECT_EQ(log.lines.contains(QStringLiteral("billQty rebuildIndex")), c.indexRebuilt) << c.action;
        // The number is read from the window, so both curves must have been told the source it
        // holds.
        const QString n = QString::number(window->costSource());
        EXPECT_EQ(log.matching(QStringLiteral("costCurve costSource")), QStringList{"costCurve costSource " + n});
        EXPECT_EQ(log.matching(QStringLiteral("resCurve costSource")), QStringList{"resCurve costSource " + n});
        EXPECT_EQ(ui->m_CostSource->text(), text);
    }
}

TEST_F(Sim4DWindowTest, TimeLineModeSetsTheSliderRange)
{
    makeWindow();
    QSlider *slider = window->form()->m_dateSlider;
    // A new window starts with the range of ModeYearMonthWeek, 18 to 143.
    EXPECT_EQ(slider->minimum(), 18);
    EXPECT_EQ(slider->maximum(), 143);
    // ModeYearMonthDay comes twice, so going back to it from the wider range is covered as well.
    const struct
    {
        TimeLineMode mode;
        int min, max;
    } cases[] = {{ModeYearMonthDay, 12, 100}, {ModeYearMonthWeek, 18, 143}, {ModeFree, 18, 143},
                 {ModeYearMonthDay, 12, 100}};
    for (const auto &c : cases) {
        window->slotTimeLineModeChanged(c.mode);
        EXPECT_EQ(slider->minimum(), c.min) << int(c.mode);
        EXPECT_EQ(slider->maximum(), c.max) << int(c.mode);
        EXPECT_EQ(window->form()->m_timeLine->grid()->mode(), int(c.mode));
        // A new range can clamp the slider, and it must still agree with the grid's zoom
        // afterwards.
        EXPECT_EQ(slider->value(), window->form()->m_timeLine->grid()->zoomValue());
    }
}

TEST_F(Sim4DWindowTest, TheWindowsOwnSlotsRunOnceWhateverTheSchemesMade)
{
    sim(QStringLiteral("甲"));
    sim(QStringLiteral("乙"));
    sim(QStringLiteral("丙"));
    makeWindow();
    // Choosing each simulation makes its scheme. A connection made once per scheme would then run
    // its slot three times, which the counts of 1 below rule out.
    for (QAction *a : window->form()->m_btnSimulation->menuActions())
        choose(window->form()->m_btnSimulation, a);
    ASSERT_EQ(window->schemes().size(), 3);

    log.clear();
    emit window->schedulePlan()->sigRelateChanged(QVTRecordList());
    EXPECT_EQ(log.matching(QStringLiteral("costCurve recompute")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("billQty stale")).size(), 1);

    log.clear();
    emit qobject_cast<FakeQuantityPage *>(window->panels().elementQuantity->widget())->sigDateTypeChanged(1);
    EXPECT_EQ(log.matching(QStringLiteral("elementQuantity stale")).size(), 1);
    // Date type 1 turns planDates() off.
    EXPECT_FALSE(window->planDates());

    log.clear();
    emit window->relatedEdoTree()->sigSelectedEDOIds({{11, {501}}});
    EXPECT_EQ(log.matching(QStringLiteral("property show")), QStringList{QStringLiteral("property show 501 1")});
}

TEST_F(Sim4DWindowTest, HighlightShowsPropertiesOnlyForOneElement)
{
    makeWindow();
    // Keys are floors, values the elements on them. Two elements show nothing whether they share
    // floor 11 or lie on 11 and 12, and neither does an empty selection.
    const struct
    {
        QHash<FLOORID, QSet<EDOID>> edos;
        QStringList shown;
    } cases[] = {
        {{{11, {501}}}, {QStringLiteral("property show 501 1")}},
        {{{11, {501, 502}}}, {}},
        {{{11, {501}}, {12, {601}}}, {}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        log.clear();
        window->slotHighLightEdos(c.edos);
        EXPECT_EQ(log.matching(QStringLiteral("property")), c.shown);
    }
}

TEST_F(Sim4DWindowTest, ViewportsAddedAndCopiedJoinTheMenuAndShowTheSelectedEnd)
{
    sim(QStringLiteral("甲"));
    const QVTRecord a = rows().at(0);
    makeWindow();
    FakeScheme *s = scheme(a.id64());
    Ui_Sim4D *ui = window->form();
    selectRange(QDateTime(QDate(2020, 3, 2), QTime(0, 0)), QDateTime(QDate(2020, 3, 8), QTime(23, 59, 59, 999)),
                DateWeek);
    log.clear();
    // The id the fake scheme gives its next viewport; 0 stands for none made.
    s->nextNewViewer = 77;
    menuAction(ui->m_btnMultiViewer, QStringLiteral("添加视口"))->trigger();
    s->nextNewViewer = 78;
    window->slotCopyModelViewer(77);
    // With no viewport made the window still asks the scheme, but shows nothing and adds no menu
    // entry: the last log line is a bare new.
    s->nextNewViewer = 0;
    window->slotNewModelViewer();
    EXPECT_EQ(log.matching(QStringLiteral("scheme")),
              (QStringList{QStringLiteral("scheme %1 new").arg(a.id64()),
                           QStringLiteral("scheme %1 showViewerAtTime 77 2020-03-08T00:00:03.600").arg(a.id64()),
                           QStringLiteral("scheme %1 copy 77").arg(a.id64()),
                           QStringLiteral("scheme %1 showViewerAtTime 78 2020-03-08T00:00:03.600").arg(a.id64()),
                           QStringLiteral("scheme %1 new").arg(a.id64())}));
    EXPECT_EQ(menuTexts(ui->m_btnMultiViewer),
              (QStringList{QStringLiteral("添加视口"), QStringLiteral("视口77"), QStringLiteral("视口78")}));
}

TEST_F(Sim4DWindowTest, LocatingSelectsTheSimulationsOrTheTasksRangeAndFansItOut)
{
    const QDate first(2020, 3, 1);
    // The simulation and the task do not overlap, so the range found tells which of the two was
    // used.
    Handle::instance()->CreateSimScheme(QStringLiteral("甲"), 60, first, QDate(2020, 4, 15));
    task(QStringLiteral("2020-05-04"), QStringLiteral("2020-05-20"), {{11, 501}});
    makeWindow();
    const UINT64 id = rows().at(0).id64();
    // The mode decides the unit: by weeks the grid would widen 1 March, a Sunday, back to Monday
    // 24 February.
    window->slotTimeLineModeChanged(ModeYearMonthDay);
    const struct
    {
        const char *name;
        std::function<void()> locate;
        QString range;
    } cases[] = {
        {"the simulation", [this] { emit window->form()->m_timeLine->sigLocateSimScheme(); },
         QStringLiteral("2020-03-01 2020-04-15")},
        {"the related tasks", [this] { emit window->form()->m_timeLine->signalUpdataProjectTime(); },
         QStringLiteral("2020-05-04 2020-05-20")},
    };
    for (const auto &c : cases) {
        log.clear();
        c.locate();
        EXPECT_EQ(log.matching(QStringLiteral("costCurve scope")), QStringList{"costCurve scope " + c.range}) << c.name;
        EXPECT_EQ(log.matching(QStringLiteral("billQty scope")), QStringList{"billQty scope " + c.range}) << c.name;
        // The second date of the range, 2020-04-15 in the first case.
        const QString end = c.range.section(QLatin1Char(' '), 1);
        EXPECT_EQ(log.matching(QStringLiteral("scheme %1 showAtTime").arg(id)),
                  QStringList{QStringLiteral("scheme %1 showAtTime %2T00:00:03.600").arg(id).arg(end)})
            << c.name;
        QDateTime s, e;
        int type = 0;
        window->form()->m_timeLine->grid()->selection(s, e, type);
        EXPECT_EQ(s.date().toString(Qt::ISODate) + QLatin1Char(' ') + e.date().toString(Qt::ISODate), c.range);
        EXPECT_EQ(type, int(DateDay));
    }
}

TEST_F(Sim4DWindowTest, TheAnimationManagersDateSelectsThatDayWithoutEchoes)
{
    sim(QStringLiteral("甲"));
    makeWindow();
    const struct
    {
        TimeLineMode mode;
        TimeLineDateType unit;
    } cases[] = {{ModeYearMonthDay, DateDay}, {ModeYearMonthWeek, DateWeek}};
    for (const auto &c : cases) {
        window->slotTimeLineModeChanged(c.mode);
        // Made after the change of mode, so signals from that change are not counted.
        QSignalSpy edits(window->form()->m_timeLine, &TimeLine::editSelectionChanged);
        QSignalSpy changes(window->form()->m_timeLine, &TimeLine::selectionChanged);
        log.clear();
        window->slotAniIndicatorChangedChanged(QDate(2020, 3, 4));
        EXPECT_TRUE(edits.isEmpty());
        EXPECT_TRUE(changes.isEmpty());
        // The cost curve gets the one day in both modes, even where the grid marks it as a week.
        EXPECT_EQ(log.matching(QStringLiteral("costCurve scope")),
                  QStringList{QStringLiteral("costCurve scope 2020-03-04 2020-03-04")});
        EXPECT_EQ(window->form()->m_timeLine->grid()->selectionType(), c.unit);
        log.clear();
        // An invalid date is ignored: no call at all reaches the log.
        window->slotAniIndicatorChangedChanged(QDate());
        EXPECT_TRUE(log.lines.isEmpty());
    }
}

TEST_F(Sim4DWindowTest, AfterACloudUpdateSchemesRefreshAndTheViewportMenuIsRebuilt)
{
    sim(QStringLiteral("甲"));
    sim(QStringLiteral("乙"));
    viewportsFromRows();
    makeWindow();
    Ui_Sim4D *ui = window->form();
    // Makes a second scheme, so the refresh is seen on the shown one and on the one behind it.
    choose(ui->m_btnSimulation, ui->m_btnSimulation->menuActions().at(1));
    const QDateTime monday(QDate(2020, 3, 2), QTime(0, 0));
    ui->m_timeLine->grid()->setSelection(monday, monday, DateWeek);
    const UINT64 current = window->currentSimulationId();
    log.clear();
    emit SyncServer::instance()->sigEndUpdate();
    EXPECT_EQ(window->currentSimulationId(), current);
    for (UINT64 id : window->schemes().keys())
        EXPECT_EQ(log.matching(QStringLiteral("scheme %1 refreshAfterSync").arg(id)).size(), 1);
    QStringList viewers{QStringLiteral("添加视口")};
    // The keys give the menu's order after the fixed first entry.
    for (UINT64 v : scheme(current)->viewerActions().keys())
        viewers << QStringLiteral("视口%1").arg(v);
    EXPECT_EQ(menuTexts(ui->m_btnMultiViewer), viewers);
    QDateTime s, e;
    int type = 0;
    ui->m_timeLine->grid()->selection(s, e, type);
    // The update leaves the selection alone. Monday given twice was widened to the whole week when
    // it was set, which is why the end is Sunday.
    EXPECT_EQ(s, monday);
    EXPECT_EQ(e, QDateTime(QDate(2020, 3, 8), QTime(23, 59, 59, 999)));
    EXPECT_EQ(type, int(DateWeek));
}

TEST_F(Sim4DWindowTest, FocusTakesTheViewportsViewPoint)
{
    sim(QStringLiteral("甲"));
    prepare = [](FakeScheme *s) { s->addFakeViewer(901, true); };
    makeWindow();
    ModelViewer *viewer = scheme(window->currentSimulationId())->fakeViewer();
    // Without a stored index the box goes to 7, otherwise to the stored one.
    const struct
    {
        QVariant stored;
        int index;
    } cases[] = {{QVariant(), 7}, {QVariant(2), 2}, {QVariant(5), 5}};
    for (const auto &c : cases) {
        // An invalid QVariant removes a dynamic property, so the first case is a viewport that has
        // no index stored.
        viewer->setProperty("ViewPointIndex", c.stored);
        log.clear();
        window->slotViewerFocusChanged(901);
        EXPECT_EQ(window->form()->m_cbViewPoint->currentIndex(), c.index);
    }
}

} // namespace
