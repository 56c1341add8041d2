/*
 * Provides the speed, play and stop buttons for the process-wide SimulateDriver. The play state is
 * kept in the driver, and updatePlayButtons() redraws the buttons from it after a play or stop
 * click and when sigEnd reports the end of a play. The speed is kept here as a power of two and
 * handed to the driver when it is changed and again before play or pause.
 */
#include "SimulationToolBar.h"

#include "Sim4DResources.h"
#include "SimulateDriver.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QKeyEvent>
#include <QToolTip>

namespace {
const char *const kPlayIcon = ":/Res/Pic/Play.png";
const char *const kPauseIcon = ":/Res/Pic/Pause.png";
const char *const kStopNormalIcon = ":/Sim4DToolBar/Res/Pic/Sim4DToolBar/StopNormal.png";
const char *const kStopDisabledIcon = ":/Sim4DToolBar/Res/Pic/Sim4DToolBar/StopDisabled.png";
} // namespace

SimulationToolBar::SimulationToolBar(QWidget *parent)
    : ToolBar(parent)
{
    initSim4DResources();
    m_back = addAction(QIcon(QStringLiteral(":/Res/Pic/Back.png")), QString());
    m_back->setToolTip(QStringLiteral("1x"));
    m_play = addAction(QIcon(QLatin1String(kPlayIcon)), QString());
    m_play->setToolTip(QStringLiteral("播放"));
    m_play->setCheckable(true);
    m_stop = addAction(QIcon(QLatin1String(kStopDisabledIcon)), QString());
    m_stop->setToolTip(QStringLiteral("停止"));
    m_forward = addAction(QIcon(QStringLiteral(":/Res/Pic/Forward.png")), QString());
    m_forward->setToolTip(QStringLiteral("1x"));

    connect(m_forward, &QAction::triggered, this, &SimulationToolBar::speedUp);
    connect(m_back, &QAction::triggered, this, &SimulationToolBar::slowDown);
    connect(m_play, &QAction::triggered, this, &SimulationToolBar::onPlayToggled);
    connect(m_stop, &QAction::triggered, this, &SimulationToolBar::onStop);

    resetSpeed();
    updatePlayButtons();
    // sigEnd may come from the timer's thread; the automatic connection then queues the update to
    // the toolbar's own thread.
    m_endConnection = connect(SimulateDriver::instance(), &SimulateDriver::sigEnd, this, &SimulationToolBar::updatePlayButtons);
}

SimulationToolBar::~SimulationToolBar()
{
    disconnect(m_endConnection);
}

QString SimulationToolBar::speedText(double speed)
{
    if (speed >= 1.0)
        return tr("%1x").arg(speed, 0, 'g');
    // A speed of 0.25 gives "1/4x"; halving keeps the reciprocal exact, so the cut to int loses
    // nothing.
    return tr("1/%1x").arg(int(1.0 / speed));
}

void SimulationToolBar::speedUp()
{
    // The test is made before doubling, so 16 still goes to 32, the highest speed.
    if (m_speed > 16)
        return;
    m_speed *= 2;
    SimulateDriver::instance()->setSpeed(m_speed);
    updateSpeedTip();
}

void SimulationToolBar::slowDown()
{
    // Here 0.0625 still halves to 0.03125, the lowest speed, shown as "1/32x".
    if (m_speed < 0.0625)
        return;
    m_speed /= 2;
    SimulateDriver::instance()->setSpeed(m_speed);
    updateSpeedTip();
}

void SimulationToolBar::updateSpeedTip()
{
    const QString text = speedText(m_speed);
    m_forward->setToolTip(text);
    m_back->setToolTip(text);
    QToolTip::showText(QCursor::pos(), text);
}

void SimulationToolBar::resetSpeed()
{
    m_forward->setToolTip(QStringLiteral("1x"));
    m_back->setToolTip(QStringLiteral("1x"));
    // Changes only the toolbar's value; the driver keeps its old speed until the next play or
    // speed change hands over a new one.
    m_speed = 1.0;
}

void SimulationToolBar::onPlayToggled(bool checked)
{
    SimulateDriver *driver = SimulateDriver::instance();
    driver->setSpeed(m_speed);
    if (checked)
        driver->play();
    else
        driver->pause();
    // play() may refuse and pause() may turn into a stop, so the buttons follow the driver's state
    // and not the checked argument.
    updatePlayButtons();
}

void SimulationToolBar::onStop()
{
    SimulateDriver::instance()->stop();
    resetSpeed();
    updatePlayButtons();
}

void SimulationToolBar::updatePlayButtons()
{
    switch (SimulateDriver::instance()->state()) {
    case SimulateDriver::Playing:
        m_play->setIcon(QIcon(QLatin1String(kPauseIcon)));
        m_play->setToolTip(QStringLiteral("暂停"));
        m_stop->setEnabled(true);
        m_stop->setIcon(QIcon(QLatin1String(kStopNormalIcon)));
        break;
    case SimulateDriver::Paused:
        m_play->setIcon(QIcon(QLatin1String(kPlayIcon)));
        m_play->setToolTip(QStringLiteral("播放"));
        m_stop->setEnabled(true);
        m_stop->setIcon(QIcon(QLatin1String(kStopNormalIcon)));
        break;
    default:
        m_play->setIcon(QIcon(QLatin1String(kPlayIcon)));
        m_play->setToolTip(QStringLiteral("播放"));
        // Unchecks the button when a play ended without a click on it. setChecked() does not emit
        // triggered(), so onPlayToggled() is not called again.
        m_play->setChecked(false);
        m_play->setEnabled(true);
        m_stop->setEnabled(false);
        m_stop->setIcon(QIcon(QLatin1String(kStopDisabledIcon)));
        break;
    }
}

void SimulationToolBar::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Equal)
            speedUp();
        else if (event->key() == Qt::Key_Minus)
            slowDown();
    }
    // The event goes on to QWidget even after a speed key was handled.
    QWidget::keyPressEvent(event);
}
