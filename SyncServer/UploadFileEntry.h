#pragma once
// One file to upload to the document cloud: filled by the uploading
// operation and the upload-address request, completed by the upload task.
// Its owner keeps it alive until the task has finished.
#include <QString>
#include <QtGlobal>

struct UploadFileEntry
{
    quint64 id = 0;      // new id of the file
    QString fullPath;    // path in the document cloud
    QString localPath;   // the local file
    QString fileId;      // the document cloud's id of the uploaded file
    QString uploadUrl;   // address to upload to
    QString md5;         // lower-case hex
    qint64 size = 0;     // bytes of the local file
};
