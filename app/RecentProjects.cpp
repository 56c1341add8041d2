/*
 * Keeps path lists by key and an animation id by path in one JSON file. Each call reads the file
 * afresh and no state is held between calls. The two savers change one key of the object they have
 * read and write the whole object back, so the other keys survive. Both return false without
 * writing when nothing would change.
 */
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

// A missing file, malformed JSON and a top level that is not an object all give an empty object,
// so callers need no error branch.
QJsonObject readTop(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QJsonObject();
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}

// Written whole or not at all.
bool writeTop(const QString &file, const QJsonObject &top)
{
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

const char kOpenAnimations[] = "openAnimations";

QStringList listOf(const QJsonObject &top, const QString &key)
{
    QStringList paths;
    const QJsonArray array = top.value(key).toArray();
    for (const QJsonValue &value : array) {
        // An entry that is not an object, or has no fullpath string, yields an empty path and is
        // dropped.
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
        // Already the newest, so the file is left alone. Otherwise the path moves up: saving C
        // into A, B, C gives C, A, B.
        if (!paths.isEmpty() && paths.first() == path)
            return false;
        paths.removeAll(path);
        paths.prepend(path);
    }
    QJsonArray array;
    for (int i = 0; i < paths.size() && i < kMaxEntries; ++i)
        array.append(QJsonObject{{QStringLiteral("fullpath"), paths.at(i)}});
    top.insert(key, array);
    return writeTop(file, top);
}

quint64 openAnimation(const QString &file, const QString &path)
{
    // Each missing level converts to an empty value and at last to 0, the value for none.
    return readTop(file).value(QLatin1String(kOpenAnimations)).toObject().value(path).toString().toULongLong();
}

bool saveOpenAnimation(const QString &file, const QString &path, quint64 id)
{
    QJsonObject top = readTop(file);
    QJsonObject open = top.value(QLatin1String(kOpenAnimations)).toObject();
    // Zero becomes the empty text, which equals the lookup of an absent path, so forgetting an
    // unknown project writes nothing.
    const QString text = id ? QString::number(id) : QString();
    if (open.value(path).toString() == text)
        return false;
    if (id)
        open.insert(path, text); // as text: ids exceed a double's exact range
    else
        open.remove(path);
    top.insert(QLatin1String(kOpenAnimations), open);
    return writeTop(file, top);
}

} // namespace RecentProjects
