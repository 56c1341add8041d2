#pragma once
#include <ToolBar.h>

class QAction;

// Play control of the 4D window: slower, play/pause, stop and faster. The
// speed is a power of two from 1/32 to 32 and is handed to the process-wide
// SimulateDriver, which the buttons start, pause and stop.
class SimulationToolBar : public ToolBar
{
    Q_OBJECT
public:
    explicit SimulationToolBar(QWidget *parent = nullptr);
    ~SimulationToolBar() override;

    double speed() const { return m_speed; }
    QAction *backAction() const { return m_back; }
    QAction *playAction() const { return m_play; }
    QAction *stopAction() const { return m_stop; }
    QAction *forwardAction() const { return m_forward; }

    // "%1x" from 1 on, "1/%1x" below.
    static QString speedText(double speed);

public slots:
    void speedUp();
    void slowDown();
    void updatePlayButtons();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void onPlayToggled(bool checked);
    void onStop();

private:
    void updateSpeedTip();
    void resetSpeed();

    double m_speed = 1.0;
    QAction *m_back = nullptr;
    QAction *m_play = nullptr;
    QAction *m_stop = nullptr;
    QAction *m_forward = nullptr;
    QMetaObject::Connection m_endConnection;
};
