#pragma once
#include <QString>

namespace GlobalUtils {

// Packs the files of a folder (with its subfolders, named relative to it)
// into an archive, replacing an existing one. Does nothing when the folder
// does not exist. useSevenZip false writes a ZIP archive; true runs 7z
// with an argument list and throws KRVException "zip file error!error
// code:<n>" when it fails. A ZIP writer failure throws KRVException too.
void zipDirectory(const QString &folder, const QString &archivePath, bool useSevenZip);

} // namespace GlobalUtils
