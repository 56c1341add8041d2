#pragma once
// The recent-project list: "Quillon.json" in the program folder, newest
// first, at most ten descriptor paths under one key.
#include <QString>
#include <QStringList>

namespace RecentProjects {

// "<program folder>/Quillon.json".
QString recentProjectsFilePath();
// The paths under the key; empty when the file is missing or unreadable.
QStringList load(const QString &file, const QString &key);
// Puts the path in front (remove false) or drops every copy of it (remove
// true). True when the file was rewritten.
bool save(const QString &file, const QString &key, const QString &path, bool remove);

} // namespace RecentProjects
