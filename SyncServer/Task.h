#pragma once
// The unit of work of a task scheduler. Created by its owner without a
// parent and never moved to another thread: only run() executes on a
// worker. The owner deletes it, usually in its handler of finished().
#include <QObject>
#include <QString>

class Task : public QObject
{
    Q_OBJECT

public:
    explicit Task(QObject *parent = nullptr);
    ~Task() override;

    QString key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }

    // Emits cancelled() at once, in the calling thread.
    void cancel();

signals:
    void cancelled();
    void finished();

public slots:
    // The work; the base does nothing. Subclasses emit finished() last.
    virtual void run();

private:
    QString m_key;
};
