#pragma once
// A project files folder with a real model file and SQLite file.
#include <QString>
#include <QVT.h>
#include <QvtFields.h>

namespace kernovatest {

using testsupport::addField;

// A model with database "DB": "project" (id, workspace_id), "element_type"
// (id, node_type, element_type_id, name), "specialty" (id, name) and
// "segment" (id marked Int64 but stored as an integer, length marked Int64).
QVTModel buildProjectModel(quint64 projectId, const QString &workspaceId);

// Writes "PXMProjectTemplate.QVT" and "PXMProjectTemplate.db" (table "edo")
// into the folder, which is created.
void writeProjectFiles(const QString &folder, const QVTModel &model);

} // namespace kernovatest
