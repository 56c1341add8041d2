#pragma once
// Readers and writers of model files. Internal.
#include "QVTData_p.h"
#include "QVTModelPersistent.h"

#include <QByteArray>
#include <QString>

namespace qvtfile {

// A model read from a file, not yet installed into a QVTModel.
struct Loaded {
    std::vector<std::shared_ptr<qvtd::DatabaseData>> dbs;
    std::shared_ptr<qvtd::ExtPropsData> ext;
    int mode = qmNormal;
    QVTTextInNumbers textInNumbers;
};

// Counts a text cell a number field read no number from (storageFromText),
// keeping the first few.
void noteTextInNumber(QVTTextInNumbers &notes, const qvtd::TableSchemaData &s, const qvtd::FieldSchemaData &f, int position,
                      const QString &text);
// Gives the noted cells of the rows read since `from` their record ids,
// once the rows are complete.
void noteRowIds(QVTTextInNumbers &notes, int from, const qvtd::TableData &t);

Loaded readSqlite(const QByteArray &bytes, const QString &name);
Loaded readSqliteFile(const QString &path);
Loaded readJson(const QByteArray &bytes, const QString &name);
void writeSqliteFile(const qvtd::ModelData &m, const QString &path);
QByteArray writeSqliteData(const qvtd::ModelData &m);
QByteArray writeJson(const qvtd::ModelData &m);

} // namespace qvtfile
