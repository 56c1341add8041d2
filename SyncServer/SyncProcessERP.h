#pragma once
// Synchronises one enterprise-level table with the product service: the
// update downloads the table's whole listing and merges it, the commit
// posts the table's local changes one body after the other. Requests go
// through the program's HTTP client with the authorization and the tenant.
#include "SyncError.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>
#include <QVTRecord.h>

#include <json/value.h>

class QNetworkAccessManager;

class SyncProcessERP : public QObject
{
    Q_OBJECT

public:
    explicit SyncProcessERP(const QString &tableName, QObject *parent = nullptr);
    ~SyncProcessERP() override;

    // Download the listing and apply it.
    bool update();
    // Collect the local changes and upload them.
    bool commit();
    SyncError *lastError() const { return m_lastError; }
    QString tableName() const { return m_tableName; }

    virtual QString downloadUrl() const = 0;
    // "" when the table is not uploaded.
    virtual QString uploadUrl() const;
    virtual bool applyData(const Json::Value &data);
    virtual void collectUploadRows(QList<Json::Value *> &rows);

    // A failed request, an answer that is not JSON, a non-zero "code" and
    // an answer without "data" all fail; the table stays as it was.
    bool download(Json::Value &data);
    // Posts the bodies in order and stops at the first refused one; only
    // when all went through are the packed change-log rows removed.
    bool upload(const QList<Json::Value *> &rows);
    int httpGet(const QString &url, QByteArray &reply);
    int httpPostJson(const QString &url, const QByteArray &body, QByteArray &reply);
    bool postRow(const QString &url, const QByteArray &body);
    bool parseReply(const QByteArray &reply, Json::Value &data);

protected:
    // The pattern with %1 the product service base and %2 the project id.
    static QString serviceAddress(const QString &pattern);
    void setLastError(SyncError *error) { m_lastError = error; }
    // Change-log rows that the commit removes once the upload succeeded,
    // with the action and field list they had when they were packed.
    void setPackedLogRows(const QVTRecordList &rows);

private:
    int send(const QByteArray &method, const QString &url, const QByteArray &body, QByteArray &reply, int line);

    QNetworkAccessManager *m_networkManager = nullptr;
    QString m_tableName;
    SyncError *m_lastError = nullptr;
    QString m_currentUrl;
    struct PackedRow
    {
        QVTRecord row;
        int action = 0;
        QString fields;
    };
    QVector<PackedRow> m_packed;
};
