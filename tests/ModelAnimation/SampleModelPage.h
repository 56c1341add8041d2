#pragma once
// The workspace page whose 新建动画 takes a given node-model file and name
// without asking, and an event pump for the page's tests.
#include <ModelAnimation.h>

#include <QApplication>
#include <QElapsedTimer>

class SampleModelPage : public ModelAnimation
{
public:
    explicit SampleModelPage(const QString &name) : m_name(name) {}
    quint64 fileId = 0;

protected:
    bool askNewAnimation(QString *name, quint64 *id, bool *byPart) override
    {
        *name = m_name;
        *id = fileId;
        *byPart = false;
        return fileId != 0;
    }

private:
    QString m_name;
};

inline void processEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}
