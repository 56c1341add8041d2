#pragma once
#include <QDialog>

class QProgressBar;
class QPushButton;

// Progress of the frame recording with pause, stop and cancel. The dialog
// stops nothing itself: the recorder reads its flags before each frame.
class ExportVideoProcessDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ExportVideoProcessDlg(QWidget *parent = nullptr);

    void setMaximum(int n);
    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    // One frame done: value + 1 up to the maximum, then one pass of the
    // pending events, so the buttons answer during the recording.
    void step();

    bool isPaused() const { return m_paused; }
    bool isStopped() const { return m_stopped; }
    bool isCancelled() const { return m_cancelled; }

    QPushButton *pauseButton() const { return m_btnPause; }
    QPushButton *stopButton() const { return m_btnStop; }
    QPushButton *cancelButton() const { return m_btnCancel; }

public slots:
    void slotPause();
    void slotStop();
    void slotCancel();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QProgressBar *m_progress = nullptr;
    QPushButton *m_btnPause = nullptr;
    QPushButton *m_btnStop = nullptr;
    QPushButton *m_btnCancel = nullptr;
    int m_value = 0;
    int m_maximum = 100;
    bool m_paused = false;
    bool m_stopped = false;
    bool m_cancelled = false;
};
