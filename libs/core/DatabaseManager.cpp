/*
 * Opens the model file and the SQLite file of a project folder as one unit and hands out access to
 * both. OpenProject builds a manager and lets LoadDatabase fill the shared data, so callers get a
 * manager only after loading has run through. Engine and SQLite exceptions are turned into
 * ZYVException on the way out.
 */
#include "DatabaseManager.h"

#include "Int64Processor.h"
#include "ZYVException.h"

#include <KRVCommon.h>
#include <KRVException.h>
#include <QVTEngine.h>
#include <QVTModelPersistent.h>
#include <QVTTypes.h>
#include <XSqlException.h>

namespace {

const QString kModelFile = QStringLiteral("PXMProjectTemplate.QVT");
const QString kSqliteFile = QStringLiteral("PXMProjectTemplate.db");

// Backslashes become slashes and one is appended if absent: "C:\proj" gives "C:/proj/". File names
// can then be joined on directly.
QString folderWithSeparator(const QString &folder)
{
    QString f = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// Expects f to end with a slash already, as the names are appended without one.
bool pairPresent(const QString &f)
{
    return directoryExists(f) && fileExists(f + kModelFile) && fileExists(f + kSqliteFile);
}

} // namespace

DatabaseManager::DatabaseManager() : m_data(std::make_shared<DatabaseData>()) {}

DatabaseManager::DatabaseManager(const DatabaseManager &other) = default;

DatabaseManager &DatabaseManager::operator=(const DatabaseManager &other) = default;

DatabaseManager::~DatabaseManager() = default;

std::shared_ptr<DatabaseManager> DatabaseManager::OpenProject(const QString &folder)
{
    // The constructor is private, so std::make_shared could not reach it. If loading throws, this
    // pointer frees the half-filled manager.
    std::shared_ptr<DatabaseManager> manager(new DatabaseManager);
    if (!manager->LoadDatabase(folder))
        return nullptr;
    return manager;
}

bool DatabaseManager::ProjectExists(const QString &folder)
{
    return pairPresent(folderWithSeparator(folder));
}

QVTModel DatabaseManager::ProjectModel() const
{
    return m_data ? m_data->model : QVTModel();
}

XSQLite::XSqlDatabase *DatabaseManager::SqliteProjectData() const
{
    if (!m_data || !m_data->sqlite || !m_data->sqlite->IsOpen())
        return nullptr;
    return m_data->sqlite.get();
}

bool DatabaseManager::LoadDatabase(const QString &folder)
{
    const QString f = folderWithSeparator(folder);
    // Tested before the engine is touched, so a missing file is a plain false and not an
    // exception.
    if (!pairPresent(f))
        return false;

    m_data->model = qvtEngine(QString()).createModel(true, EVLEngine(nullptr));
    try {
        QVTModelPersistent(m_data->model).loadFromFile(f + kModelFile, false, true);
        m_data->model.fetchCommand();
        Kernova::Int64Processor::instance()->upgradeInt64Fields(m_data->model);
        // Checked after the field upgrade, so the model is in normal mode whatever state the load
        // and upgrade left it in.
        if (m_data->model.mode() != qmNormal)
            m_data->model.setMode(qmNormal);
    } catch (const KRVException &e) {
        throw ZYVException(e.message(), 0);
    }

    m_data->sqlite = std::make_shared<XSQLite::XSqlDatabase>();
    try {
        // A false answer leaves the database closed; SqliteProjectData then
        // gives null, so that SQL access fails clearly.
        m_data->sqlite->Open((f + kSqliteFile).toUtf8().toStdString(), true);
    } catch (const XSQLite::XSqlException &e) {
        throw ZYVException(e.msg(), 0);
    }
    return true;
}
