#pragma once
// The project's copies of the pictures of picture feature animations, in
// the folder "feature_animation/" of the project's application folder.
#include <QString>

namespace FeaturePictureFiles {

QString folder(const QString &projectAppDir);
// The copy's name: the row id and the file's suffix ("42.png"); only the id
// when the file has none.
QString copyName(quint64 rowId, const QString &sourceFile);
// The full path of a stored name; empty unless the name is a bare file name
// (no separator, not "." or "..").
QString resolve(const QString &projectAppDir, const QString &picName);
// Copies the picture under the name into the folder (replacing a former
// copy, nothing when source and target are one file). False with the
// reason when the copy did not arrive whole.
bool copyIn(const QString &projectAppDir, const QString &sourceFile, const QString &name, QString *error);

} // namespace FeaturePictureFiles
