#pragma once
// Names read from model files (texture names of 3DS models and packages)
// become files inside a given folder only.
#include <QString>

// The name's file-name part (after the last "/" or "\"); "" for an empty
// name, ".", "..", a drive ("C:") or a name holding a NUL.
QString plainFileName(const QString &name);
// folder + "/" + plainFileName(name), or "" when the name has no usable part.
QString fileInsideFolder(const QString &folder, const QString &name);
