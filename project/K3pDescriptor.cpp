#include "K3pDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtDebug>

bool writeK3pDescriptor(const QString &path, const K3pDescriptor &descriptor)
{
    QJsonObject object;
    object.insert(QStringLiteral("Product"), descriptor.product);
    if (!descriptor.projectName.isEmpty())
        object.insert(QStringLiteral("ProjectName"), descriptor.projectName);
    if (!descriptor.projectId.isEmpty())
        object.insert(QStringLiteral("ProjectID"), descriptor.projectId);
    if (!descriptor.userId.isEmpty())
        object.insert(QStringLiteral("UserID"), descriptor.userId);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Couldn't open save file.");
        return false;
    }
    const QByteArray bytes = QJsonDocument(object).toBinaryData();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning("Couldn't open save file.");
        return false;
    }
    return true;
}

bool readK3pDescriptor(const QString &path, K3pDescriptor &descriptor)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0) {
        qWarning("k3p file is not exists or empty.");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Couldn't open save file.");
        return false;
    }
    const QJsonObject object = QJsonDocument::fromBinaryData(file.readAll(), QJsonDocument::Validate).object();
    const QJsonValue product = object.value(QStringLiteral("Product"));
    descriptor.product = product.isDouble() ? product.toInt() : 1;
    descriptor.projectName = object.value(QStringLiteral("ProjectName")).toString();
    descriptor.projectId = object.value(QStringLiteral("ProjectID")).toString();
    descriptor.userId = object.value(QStringLiteral("UserID")).toString();
    return true;
}
