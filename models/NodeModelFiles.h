#pragma once
// The node-model tables of the current project: catalogs, files and their
// versions, and where a translated model lies on disk.
#include <QMap>
#include <QString>
#include <QVTRecord.h>
#include <QVTTable.h>

#include <vector>

// The project's node-model folder: Global::projectAppDir + "NodeModel".
QString nodeModelFolder();
// nodeModelFolder() + "/" + id + "/thumbnail/96.png"; composition only.
QString nodeModelThumbnailPath(const QString &translateFileId);
// The history row of a file's current version: node_model_file_id is the
// file row's id and file_id the file row's file_id (the first such row);
// empty when there is none.
QVTRecord currentHistoryRecord(quint64 nodeModelFileId);
// A translate or cloud file id is used as a folder name and in requests:
// only decimal digits are accepted.
bool isSafeModelFileId(const QString &id);
// The bytes a model brings along: the file itself and, for a .gltf, the
// buffer and picture files it names (data: URIs are in its text already;
// a file named twice or missing counts once or not at all).
qint64 modelFileSetSize(const QString &path);

// Table work of the node-model dialog, apart from its widgets.
namespace NodeModelTables {

// Per catalog: its files plus those of its sub-catalogs at every depth,
// counted from the root catalogs (a catalog under a missing parent gets
// none).
QMap<quint64, int> catalogFileCounts(const QVTTable &catalogs, const QVTTable &files);
// The files of a catalog by order_no; equal order_no: the later row first.
std::vector<QVTRecord> catalogFiles(const QVTTable &files, quint64 catalogId);
// Whether an animation (a quillon row) is attached to the file's current
// version.
bool hasAnimation(const QVTRecord &file);
// Removes a catalog with its sub-catalogs at every depth, their files, the
// files' versions and the animations on those versions. fileRemoved is
// called for every file row before it goes (the cloud delete).
void removeCatalog(const QVTRecord &catalog, const std::function<void(const QVTRecord &file)> &fileRemoved = {});
// Removes one file with its versions and their animations.
void removeFile(const QVTRecord &file);
// A finished translation: the file and history rows of fileId that are not
// yet translated get status 1, the translate file id and the result id.
// Written with the change log suspended.
void markTranslated(const QString &fileId, const QString &databagId);

} // namespace NodeModelTables
