#pragma once
// A progress window for long work on the GUI thread: a frameless window,
// modal over its parent, that shows a prompt above the bar. Every change
// repaints at once and lets the event loop draw, without user input, so
// the window stays current while the caller keeps the thread busy.
#include <QProgressBar>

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QString m_prompt;
};
