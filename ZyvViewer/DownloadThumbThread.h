#pragma once
// Asks the product service for the thumbnail address of each attachment,
// one after the other, off the GUI thread. A stop aborts the request in
// flight; no reply is reported after it.
#include <QByteArray>
#include <QString>
#include <QThread>
#include <QVector>
#include <atomic>

class DownloadThumbThread : public QThread
{
    Q_OBJECT
public:
    DownloadThumbThread();
    ~DownloadThumbThread() override;

    void setFileIds(const QVector<QString> &ids) { m_vecFileIds = ids; }
    // The values the requests need, read on the GUI thread before start.
    void setRequestContext(const QString &serviceBase, const QString &projectId, const QString &token);
    void stop() { m_bStop = true; }
    bool isStopped() const { return m_bStop; }

signals:
    void sigThumb(int index, const QByteArray &data);

protected:
    void run() override;

private:
    QVector<QString> m_vecFileIds;
    QString m_serviceBase;
    QString m_projectId;
    QString m_token;
    std::atomic<bool> m_bStop{false};
};
