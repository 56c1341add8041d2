#pragma once
// Names that cloud replies and synced records hand over and that become
// parts of local paths or addresses: accepted only in plain forms.
#include <QString>

namespace CloudNames {

// An id or table name: letters, digits, "_" and "-", not empty.
bool isPlainId(const QString &text);
// A file extension with its dot: "." and 1 to 8 letters or digits.
bool isPlainExtension(const QString &text);
// Whether path lies inside folder once both are made absolute and clean
// (no symbolic link is followed out of it either).
bool isInsideFolder(const QString &path, const QString &folder);

} // namespace CloudNames
