#pragma once
// Checks on project folders built from project names, so that nothing
// outside the workspace folder is opened, emptied or removed.
#include <QString>

namespace ProjectFolders {

// A name that is one folder name of its own: not empty, not "." or "..",
// without "/" or "\".
bool isPlainName(const QString &name);

// True when path lies strictly inside workspace once links are resolved;
// the workspace must be an existing absolute folder.
bool liesInsideWorkspace(const QString &path, const QString &workspace);

} // namespace ProjectFolders
