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
// The animation that was open when the project at the path was last saved
// (0 for none); saving 0 forgets it. True when the file was rewritten.
quint64 openAnimation(const QString &file, const QString &path);
bool saveOpenAnimation(const QString &file, const QString &path, quint64 id);

} // namespace RecentProjects
