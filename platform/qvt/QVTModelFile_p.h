#pragma once
// Readers and writers of model files. Internal.
#include "QVTData_p.h"

#include <QByteArray>
#include <QString>

namespace qvtfile {

// A model read from a file, not yet installed into a QVTModel.
struct Loaded {
    std::vector<std::shared_ptr<qvtd::DatabaseData>> dbs;
    std::shared_ptr<qvtd::ExtPropsData> ext;
    int mode = qmNormal;
};

Loaded readSqlite(const QByteArray &bytes, const QString &name);
Loaded readSqliteFile(const QString &path);
Loaded readJson(const QByteArray &bytes, const QString &name);
void writeSqliteFile(const qvtd::ModelData &m, const QString &path);
QByteArray writeSqliteData(const qvtd::ModelData &m);
QByteArray writeJson(const qvtd::ModelData &m);

} // namespace qvtfile
