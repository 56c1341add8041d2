#pragma once
// A self-contained home for the quantity engine: the main and consultation
// models with the engine's tables, a model database file and an element
// manager, installed as the engine's sources for as long as it lives.
#include "QuantityDataSet.h"

#include <memory>

namespace quantitydata {

class QuantityWorkspace
{
public:
    // The model database is created at databasePath (an existing file is
    // replaced).
    explicit QuantityWorkspace(const QString &databasePath);
    ~QuantityWorkspace();
    QuantityWorkspace(const QuantityWorkspace &) = delete;
    QuantityWorkspace &operator=(const QuantityWorkspace &) = delete;

    bool isOpen() const { return modelDb.IsOpen(); }

    QVTModel mainModel;
    QVTDatabase mainDb;
    QVTModel consultModel;
    QVTDatabase consultDb;
    XSQLite::XSqlDatabase modelDb;
    std::unique_ptr<EdoManager> manager;
};

} // namespace quantitydata
