#pragma once
// Acts on the modal windows that open while it lives: each modal window
// not met before gets the next step (a test's function of it), in order.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quantitytest {

class ModalSteps : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;
    explicit ModalSteps(QList<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalSteps::poll);
        m_timer.start();
    }
    int done() const { return m_done; }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || m_steps.isEmpty())
            return;
        for (const QPointer<QWidget> &seen : m_seen)
            if (seen == w)
                return;
        m_seen << w;
        ++m_done;
        // Run after this poll returns: a step may open a modal window of
        // its own, which the timer must be free to see.
        const Step step = m_steps.takeFirst();
        QPointer<QWidget> target(w);
        QTimer::singleShot(0, this, [step, target] {
            if (target)
                step(target);
        });
    }

    QList<Step> m_steps;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_seen;
    int m_done = 0;
};

} // namespace quantitytest
