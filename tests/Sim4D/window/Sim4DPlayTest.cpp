// Play of the 4D window on the real driver thread: the ticks of a range at
// six a day, speed and factor, stopping, and what stays usable meanwhile.
#include "WindowFixture.h"

#include <InstantPopupButton.h>
#include <KRVDockItem.h>
#include <Sim4DModuleQVTHandle.h>
#include <SimulateDriver.h>
#include <TimeLine.h>
#include <TimeLineGrid.h>
#include <Ui_Sim4D.h>

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Plays ranges of a simulation in the 4D window and checks the ticks its scheme received. start()
// leaves one simulation in the table, makes the window and takes its driver; select() sets the
// range on the grid; playToEnd() plays while running the event loop on the test's thread. They
// have to run in that order, since the later ones use the window and driver start() made. The
// tests then compare ticks, log lines and the state of the window's controls.
class Sim4DPlayTest : public WindowFixture
{
protected:
    quint64 start(int duration, int playSpan, double speed)
    {
        // One simulation, whatever the cases before made; "duration" is
        // end_date - start_date + 1.
        auto *handle = Sim4DModule::Sim4DModuleQVTHandle::instance();
        const QVTTable simulations = table(QStringLiteral("simulation"));
        // The count is read again on each round, and the first row goes each time until the table
        // is empty.
        while (simulations.recordCount() > 0)
            handle->DeleteSimScheme(simulations.records(0).id64());
        const QDate first(2020, 3, 1);
        const QVTRecord row =
            handle->CreateSimScheme(QStringLiteral("播放"), playSpan, first, first.addDays(duration - 1));
        makeWindow();
        driver = window->driver();
        driver->setSpeed(speed);
        // A short period keeps the test quick; the ticks are the same.
        QObject::connect(window.get(), &Sim4D::sigSimulate, window.get(), [this](bool play) {
            if (play)
                driver->setInterval(5);
        });
        return row.id64();
    }
    void select(const QDateTime &s, const QDateTime &e, TimeLineDateType unit)
    {
        // The unit widens what is given: Monday to Monday with DateWeek selects up to Sunday
        // 23:59:59.999. Only the grid is set; no edit signal is emitted by hand.
        window->form()->m_timeLine->grid()->setSelection(s, e, unit);
    }
    // Plays to the end (or until stopAfter ticks, then stops).
    bool playToEnd(quint64 id, int stopAfter = -1)
    {
        // Made before play(), so the signal that the play has begun is caught as well as the one
        // that ends it.
        QSignalSpy spy(window.get(), &Sim4D::sigSimulate);
        if (!driver->play())
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (!spy.isEmpty() && !spy.last().at(0).toBool())
                return true;
            if (stopAfter >= 0 && scheme(id)->ticks.size() >= stopAfter) {
                during();
                driver->stop();
                // Cleared so that the hook and stop() run once; the loop then goes on until the
                // end is signalled.
                stopAfter = -1;
                continue;
            }
            // Waiting runs the event loop, which lets queued ticks reach the window; 20 ms bounds
            // the time until the tick count is looked at again.
            spy.wait(20);
        }
        return false;
    }
    // Run by playToEnd() once stopAfter ticks are in, before stop(); empty by default so that it
    // can be called without a check.
    std::function<void()> during = [] {};
    static qint64 at(const QDate &d, int hour, int minute = 0)
    {
        // Seconds are added to midnight, so hours past 23 work: 26 is 02:00 of the next day, which
        // QTime itself could not hold.
        return QDateTime(d, QTime(0, 0)).addSecs(hour * 3600 + minute * 60).toMSecsSinceEpoch();
    }
    // Taken anew by start() for each window. ClosingTheWindowMidPlayEndsThePlayWithoutWaiting
    // still reads it once the window is gone, so it has to outlive the window.
    SimulateDriver *driver = nullptr;
};

TEST_F(Sim4DPlayTest, TicksOfARangeBySpeedAndFactor)
{
    const QDate day(2020, 3, 4);
    const QDate monday(2020, 3, 2);
    const QDateTime midnight(day, QTime(0, 0));
    // The step is 4 h times speed times factor (duration / playSpan). Speed 2 gives 8 h steps: 0,
    // 8, 16, 24. Factor 30 / 60 gives 2 h steps, and 14 ticks reach 13 * 2 = 26 h. A week is 7 * 6
    // = 42 steps and 43 ticks, the last at the selected Sunday's 23:59:59.999 plus a day.
    const struct
    {
        const char *name;
        QDateTime s, e;
        TimeLineDateType unit;
        int duration, playSpan;
        double speed;
        qint64 tickCount;
        QList<qint64> first;
        int count;
        qint64 last;
    } cases[] = {
        {"one midnight", midnight, midnight, DateDay, 60, 60, 1.0, 6,
         {at(day, 0), at(day, 4), at(day, 8), at(day, 12), at(day, 16), at(day, 20), at(day, 24)}, 7, at(day, 24)},
        {"speed 2", midnight, midnight, DateDay, 60, 60, 2.0, 6, {at(day, 0), at(day, 8), at(day, 16), at(day, 24)}, 4,
         at(day, 24)},
        {"factor 0.5 ends half a step after", midnight, midnight, DateDay, 30, 60, 1.0, 6,
         {at(day, 0), at(day, 2), at(day, 4)}, 14, at(day, 26)},
        {"a week", QDateTime(monday, QTime(0, 0)), QDateTime(monday, QTime(0, 0)), DateWeek, 60, 60, 1.0, 42,
         {at(monday, 0)}, 43,
         QDateTime(monday.addDays(7), QTime(23, 59, 59, 999)).toMSecsSinceEpoch()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The old window goes before start() deletes the simulation it shows.
        window.reset();
        log.clear();
        const quint64 id = start(c.duration, c.playSpan, c.speed);
        select(c.s, c.e, c.unit);
        ASSERT_TRUE(playToEnd(id));
        EXPECT_EQ(driver->tickCount(), c.tickCount);
        const QList<qint64> ticks = scheme(id)->ticks;
        QStringList shown;
        for (qint64 t : ticks)
            shown << QDateTime::fromMSecsSinceEpoch(t).toString(Qt::ISODateWithMs);
        ASSERT_EQ(ticks.size(), c.count) << shown.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(ticks.mid(0, c.first.size()), c.first);
        EXPECT_EQ(ticks.last(), c.last);
        EXPECT_TRUE(window->playEnded());
        EXPECT_EQ(driver->position(), 0.0);
    }
}

TEST_F(Sim4DPlayTest, StoppingReenablesTheWindowAndShowsTheSelectedEnd)
{
    const quint64 id = start(60, 60, 1.0);
    const QDate monday(2020, 3, 2);
    select(QDateTime(monday, QTime(0, 0)), QDateTime(monday, QTime(0, 0)), DateWeek);
    Ui_Sim4D *ui = window->form();
    const QStringList disabledDocks{QStringLiteral("scheduleComponent"), QStringLiteral("animationMangerWgt"),
                                    QStringLiteral("edoPropertyPanel"), QStringLiteral("relateEdoTree"),
                                    QStringLiteral("seniorQueryElementQuantityWgt"), QStringLiteral("costcurve"),
                                    QStringLiteral("rescurve")};
    const QList<QWidget *> buttons{ui->m_btnSimulation, ui->m_btnViewCtrl,      ui->m_btnMultiViewer,
                                   ui->m_btnTimeLineMode, ui->m_stateStyle,     ui->m_btnSimulationMgr,
                                   ui->m_btnDisplaySetting, ui->m_btnExportVedio, ui->m_btnScreenShot,
                                   ui->m_CostSource};
    // Proves the checks ran: a play that ended before the third tick would skip them.
    bool checked = false;
    during = [&] {
        checked = true;
        for (const QString &key : disabledDocks)
            EXPECT_FALSE(window->dock(key)->widget()->isEnabled()) << key.toStdString();
        EXPECT_TRUE(window->dock(QStringLiteral("billQty"))->widget()->isEnabled());
        for (QWidget *w : buttons)
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_FALSE(ui->m_timeLine->contextMenuEnabled());
        EXPECT_TRUE(ui->m_timeLine->grid()->indicatorVisible());
        EXPECT_FALSE(ui->m_timeLine->grid()->interactive());
        EXPECT_FALSE(window->playEnded());
    };
    log.clear();
    ASSERT_TRUE(playToEnd(id, 3));
    EXPECT_TRUE(checked);
    EXPECT_LT(scheme(id)->ticks.size(), 43);
    for (const QString &key : disabledDocks)
        EXPECT_TRUE(window->dock(key)->widget()->isEnabled()) << key.toStdString();
    for (QWidget *w : buttons)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(ui->m_timeLine->contextMenuEnabled());
    EXPECT_FALSE(ui->m_timeLine->grid()->indicatorVisible());
    EXPECT_TRUE(ui->m_timeLine->grid()->interactive());
    const QStringList schemeCalls = log.matching(QStringLiteral("scheme"));
    ASSERT_GE(schemeCalls.size(), 3);
    // The selected Sunday is shown at 00:00:03.600, not at the 23:59:59.999 the grid holds. Ticks
    // come between begin and end but leave no scheme line.
    EXPECT_EQ(schemeCalls.mid(schemeCalls.size() - 3),
              (QStringList{QStringLiteral("scheme %1 begin").arg(id), QStringLiteral("scheme %1 end").arg(id),
                           QStringLiteral("scheme %1 showAtTime 2020-03-08T00:00:03.600").arg(id)}));
}

TEST_F(Sim4DPlayTest, ClosingTheWindowMidPlayEndsThePlayWithoutWaiting)
{
    const quint64 id = start(60, 60, 1.0);
    const QDate monday(2020, 3, 2);
    select(QDateTime(monday, QTime(0, 0)), QDateTime(monday, QTime(0, 0)), DateWeek);
    bool closed = false;
    during = [&] {
        // A tick may be queued to the window, its driver thread waiting.
        QThread::msleep(20);
        log.clear();
        window.reset();
        closed = true;
    };
    // The driver is watched, not the window, which will be gone when the count is read.
    QSignalSpy ended(driver, &SimulateDriver::sigEnd);
    ASSERT_TRUE(driver->play());
    QElapsedTimer clock;
    clock.start();
    // playToEnd() cannot serve here: it waits for a signal of the window and calls stop() itself,
    // while here closing alone has to end the play.
    while (!closed && clock.elapsed() < 30000) {
        if (window && scheme(id)->ticks.size() >= 2)
            during();
        else
            QTest::qWait(5);
    }
    ASSERT_TRUE(closed);
    // Checked before events run again: closing the window must itself have ended the play, and
    // once.
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("scheme %1 end").arg(id)).size(), 1);
    QTest::qWait(50);
    EXPECT_EQ(driver->state(), int(SimulateDriver::Idle));
    EXPECT_FALSE(driver->busy());
}

TEST_F(Sim4DPlayTest, TicksOfANewDayMoveTheCurvesAlongTheRange)
{
    const quint64 id = start(60, 60, 1.0);
    const QDate day(2020, 3, 4);
    // Two days at six ticks, plus the one at the start, make 13; the last is midnight of the 6th.
    select(QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)), DateDay);
    log.clear();
    ASSERT_TRUE(playToEnd(id));
    // The first tick is the indicator's own day; days 5 and 6 are new.
    EXPECT_EQ(log.matching(QStringLiteral("costCurve scope")),
              (QStringList{QStringLiteral("costCurve scope 2020-03-04 2020-03-05"),
                           QStringLiteral("costCurve scope 2020-03-04 2020-03-06")}));
    EXPECT_EQ(scheme(id)->ticks.size(), 13);
}

TEST_F(Sim4DPlayTest, WhatCannotPlayDoesNotStart)
{
    const struct
    {
        const char *name;
        int playSpan;
        bool selected;
        bool message;
    } cases[] = {{"no selection", 60, false, false}, {"play span 0", 0, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        log.clear();
        const quint64 id = start(30, c.playSpan, 1.0);
        if (c.selected)
            select(QDateTime(QDate(2020, 3, 4), QTime(0, 0)), QDateTime(QDate(2020, 3, 4), QTime(0, 0)), DateDay);
        ModalAnswers answers;
        // The answer is set up before play(), so a message box it opens gets closed.
        answers.yes();
        QSignalSpy spy(window.get(), &Sim4D::sigSimulate);
        EXPECT_FALSE(driver->play());
        // Delivers what play() may have queued, so that the checks for nothing are not made too
        // early.
        QCoreApplication::processEvents();
        EXPECT_EQ(driver->tickCount(), 0);
        EXPECT_TRUE(spy.isEmpty());
        EXPECT_TRUE(window->playEnded());
        EXPECT_TRUE(scheme(id)->ticks.isEmpty());
        EXPECT_TRUE(window->form()->m_btnExportVedio->isEnabled());
        EXPECT_EQ(!answers.texts.isEmpty(), c.message);
        driver->stop();
    }
}

} // namespace
