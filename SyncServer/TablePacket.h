#pragma once
// Table revisions and the requests and results of table downloads.
#include <QList>
#include <QString>
#include <QStringList>

#include <json/json.h>

struct TableRevision
{
    QString tableName;
    qint64 currentRevision = 0;
    qint64 previousRevision = 0;
};

// One table to download, built from the revision list and the local revisions.
struct TableDownloadRequest
{
    QString tableName;
    QString secondText;
    qint64 tableRevision = 0;     // local current revision
    qint64 serverRevision = 0;    // not sent
    qint64 maxRecordRevision = 0; // local maximum record revision
};

// The result of one table download, filled by its task.
struct TablePacket
{
    QString tableName;
    qint64 tableRevision = 0;
    QStringList files;
    Json::Value data; // the server's "data" object; null until the download succeeded
};
