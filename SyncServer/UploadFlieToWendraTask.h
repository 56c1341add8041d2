#pragma once
// The upload task for addresses the product service hands out for the
// document cloud: the file travels as the one part "file" of a multipart
// form, to the address unchanged and without headers of its own.
#include "UploadTableFileTask.h"

class UploadFlieToWendraTask : public UploadTableFileTask
{
    Q_OBJECT

public:
    explicit UploadFlieToWendraTask(UploadFileEntry *entry, QObject *parent = nullptr);
    ~UploadFlieToWendraTask() override;

    // The Content-Type of the file part.
    void setContentType(const QString &contentType) { m_contentType = contentType; }
    QString contentType() const { return m_contentType; }

    void run() override;

protected:
    QNetworkReply *send(QNetworkAccessManager &manager, QFile &file) override;

private:
    QString m_contentType;
};
