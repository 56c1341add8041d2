#pragma once
// Asks the model-viewing cloud, in its own thread, for the translation
// state of node-model files and reports those that are done. Failures and
// unfinished translations are silent. stop() may be called from any
// thread: the request in flight ends and no further one is sent.
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class QNetworkAccessManager;

class SyncNodeModelTranslateStatus : public QObject
{
    Q_OBJECT

public:
    explicit SyncNodeModelTranslateStatus(QObject *parent = nullptr);
    ~SyncNodeModelTranslateStatus() override;

    void stop() { m_stop = true; }

signals:
    void resultReady(const QString &fileId, const QString &idTranslateFile);

public slots:
    void ApendTask(const QStringList &lsNeedSyncNodeModel);

private:
    QNetworkAccessManager *m_manager = nullptr;
    std::atomic<bool> m_stop{false};
};
