#pragma once
// Runs an action on the next visible modal widget of a type, for tests
// that drive slots opening dialogs with exec().
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

template <class T>
class OnModal
{
public:
    explicit OnModal(std::function<void(T *)> action)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
            auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!w || !w->isVisible())
                return;
            m_timer.stop();
            seen = true;
            action(w);
        });
        m_timer.start();
    }
    bool seen = false;

private:
    QTimer m_timer;
};
