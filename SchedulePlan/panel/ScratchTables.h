#pragma once
// In-memory table-engine models of the panel's dialogs.
#include <QString>
#include <QVTDatabase.h>
#include <QVTModel.h>
#include <QVTTable.h>

#include <initializer_list>

namespace Sim4DModule {

struct ScratchField {
    int kind;
    QString name;
    int dataType;
    // For foreign keys: the master table (aggregate, relationship 0).
    QString masterTable = QString();
};

// A new in-memory model with one database, left in mode 0 so that tables
// can be defined; set it to mode 2 when done.
QVTModel createScratchModel(const QString &database = QStringLiteral("DB"));
// A new table of the model's first database with these fields.
QVTTable addScratchTable(QVTModel model, const QString &name, std::initializer_list<ScratchField> fields);

} // namespace Sim4DModule
