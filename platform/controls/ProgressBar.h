#pragma once
// A progress window for long work on the GUI thread: a frameless window,
// modal over its parent, that shows a prompt above the bar. Every change
// repaints at once and lets the event loop draw, without user input, so
// the window stays current while the caller keeps the thread busy.
// With a cancel button those changes also take the user's input, so a
// click on the button (or Esc) reaches the window during the work; the
// caller polls wasCanceled() or listens to canceled().
#include <QProgressBar>

class QPushButton;

class ProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr, int minimum = 0, int maximum = 100);

    // Shows the window now, centred over its parent.
    void ShowImmediately();
    void SetMaxRange(int maximum);
    void UpdateProgress(int value);
    // Advances by one step, up to the maximum.
    void GotoNextPos();
    void UpdatePrompt(const QString &prompt);
    QString prompt() const { return m_prompt; }
    // Where the prompt's line and the bar are drawn: the prompt above.
    QRect promptRect() const;
    QRect barRect() const;

    // A cancel button with this text in the lower right corner; an empty
    // text removes it. Showing the window again clears a cancel.
    void setCancelButtonText(const QString &text);
    bool isCancelable() const { return m_cancel != nullptr; }
    bool wasCanceled() const { return m_canceled; }
    void cancel();

signals:
    void canceled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void placeCancelButton();

    QString m_prompt;
    QPushButton *m_cancel = nullptr;
    bool m_canceled = false;
};
