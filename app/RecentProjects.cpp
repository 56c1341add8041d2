#include "RecentProjects.h"

#include <MirelProject.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtDebug>

namespace {

const int kMaxEntries = 10;

QJsonObject readTop(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QJsonObject();
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}

QStringList listOf(const QJsonObject &top, const QString &key)
{
    QStringList paths;
    const QJsonArray array = top.value(key).toArray();
    for (const QJsonValue &value : array) {
        const QString path = value.toObject().value(QStringLiteral("fullpath")).toString();
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

} // namespace

namespace RecentProjects {

QString recentProjectsFilePath()
{
    return MirelProject::programFolder() + QStringLiteral("Quillon.json");
}

QStringList load(const QString &file, const QString &key)
{
    qDebug().noquote() << key << " : " << file;
    QFile f(file);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
        qWarning("recent projects file not exists or couldn't open by read only mode.");
        return QStringList();
    }
    f.close();
    return listOf(readTop(file), key);
}

bool save(const QString &file, const QString &key, const QString &path, bool remove)
{
    QJsonObject top = readTop(file);
    QStringList paths = listOf(top, key);
    if (remove) {
        if (paths.removeAll(path) == 0)
            return false;
    } else {
        if (!paths.isEmpty() && paths.first() == path)
            return false;
        paths.removeAll(path);
        paths.prepend(path);
    }
    QJsonArray array;
    for (int i = 0; i < paths.size() && i < kMaxEntries; ++i)
        array.append(QJsonObject{{QStringLiteral("fullpath"), paths.at(i)}});
    top.insert(key, array);

    // Written whole or not at all.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        qWarning("Couldn't open file.");
        return false;
    }
    out.write(QJsonDocument(top).toJson(QJsonDocument::Indented));
    if (!out.commit()) {
        qWarning("Couldn't open file.");
        return false;
    }
    return true;
}

} // namespace RecentProjects
