#pragma once
// Where the comment popup keeps attachment copies and thumbnails, the
// addresses it asks the cloud for, and the icons of attachment types.
#include <QMap>
#include <QString>

namespace attachmentfiles {

// "<project app folder>CommentsDescription".
QString rootFolder();
// The local copy of an attachment, or "" when the id or name would leave
// its folder: only the name's last component is kept; an empty name, "."
// and ".." are refused, and so is an id with other characters than letters,
// digits, '-' and '_'.
QString localPath(const QString &fileId, const QString &fileName);
// "<root>/<id>/<id>.png", or "" for a refused id.
QString thumbPath(const QString &fileId);
bool isSafeFileId(const QString &fileId);
// True when the path, resolved, lies inside the root folder.
bool liesUnderRoot(const QString &path);

// The product service's requests, every value encoded as a query value.
QString downloadUrlRequest(const QString &serviceBase, const QString &projectId, const QString &fileId,
                           const QString &fileName);
QString thumbUrlRequest(const QString &serviceBase, const QString &projectId, const QString &fileId);
// The file-viewer page behind the product page, values encoded.
QString fileViewerUrl(const QString &cloudDomain, const QString &token, const QString &projectId,
                      const QString &fileId, const QString &fileName);
// The product service's base address.
QString serviceBase();
// True when the address is on the host (and port) of the service base.
bool sameHost(const QString &url, const QString &serviceBase);

// Makes the icons (and the popup's close cross) reachable as resources.
void initResources();
// Icon key ("<lower-case extension>.png") → resource path.
const QMap<QString, QString> &iconTable();
QString waitingIcon();
// The icon of a file name's type: its key's, "file.png" for an unknown
// type, "" for a name without extension.
QString iconFor(const QString &fileName);

} // namespace attachmentfiles
