#pragma once
// Asks the model-viewing cloud, in its own thread, for the translation
// state of node-model files and reports those that are done. Failures and
// unfinished translations are silent.
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;

class SyncNodeModelTranslateStatus : public QObject
{
    Q_OBJECT

public:
    explicit SyncNodeModelTranslateStatus(QObject *parent = nullptr);
    ~SyncNodeModelTranslateStatus() override;

signals:
    void resultReady(const QString &fileId, const QString &idTranslateFile);

public slots:
    void ApendTask(const QStringList &lsNeedSyncNodeModel);

private slots:
    void HandleNodeModelStatusReply();

private:
    QNetworkAccessManager *m_manager = nullptr;
};
