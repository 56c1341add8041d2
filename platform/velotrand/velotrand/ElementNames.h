#pragma once
// The element names of a node-model package (property/velotrand.db).
#include <QHash>
#include <QString>

namespace velo_trand {

// Reads table "element" (id, family_name) of the database file into names.
// The file is opened read-only and unchanged, in defensive mode without a
// trusted schema, and refused unless "element" is a plain table without
// computed columns and the file passes a quick check: views, triggers and
// generated columns of a hostile file never run. False with the reason in
// error; names are then left empty.
bool ReadElementNames(const QString &databasePath, QHash<int, QString> &names, QString *error = nullptr);

} // namespace velo_trand
