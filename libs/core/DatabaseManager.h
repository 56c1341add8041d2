#pragma once
// The loaded database pair of a project files folder: the table-engine
// model "PXMProjectTemplate.QVT" and the SQLite file "PXMProjectTemplate.db".
// Copies share the loaded data; it goes with the last copy.
#include "KernovaExport.h"

#include <QVTModel.h>
#include <XSqlDatabase.h>

#include <memory>


struct DatabaseData
{
    QVTModel model;
    std::shared_ptr<XSQLite::XSqlDatabase> sqlite;
};

class KERNOVA_EXPORT DatabaseManager
{
public:
    // A loaded manager, or null when the folder or one of its files is
    // missing. Engine and SQLite failures throw ZYVException.
    static std::shared_ptr<DatabaseManager> OpenProject(const QString &folder);
    static bool ProjectExists(const QString &folder);

    DatabaseManager(const DatabaseManager &other);
    DatabaseManager &operator=(const DatabaseManager &other);
    ~DatabaseManager();

    QVTModel ProjectModel() const;
    // The open SQLite database; null when there is none or it could not be
    // opened.
    XSQLite::XSqlDatabase *SqliteProjectData() const;

private:
    DatabaseManager();
    bool LoadDatabase(const QString &folder);

    std::shared_ptr<DatabaseData> m_data;
};
