/*
 * Tracks whether the library is initialized and supplies the host services: file creation,
 * environment variables and new databases. A file made by createFile takes its bytes through
 * putBytes and then needs finish, which alone puts the content under its path; a stream destroyed
 * before that discards what it wrote. Stream failures are thrown as OdError, while the environment
 * calls return a result code.
 */
#include "OdRxSystem.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The counts record calls and do not balance the flag: two initializations and one
// uninitialization leave 2, 1 and false.
int s_initCount = 0;
int s_uninitCount = 0;
bool s_initialized = false;
} // namespace

void odInitialize(OdDbSystemServices *services)
{
    if (!services)
        throw OdError(eInvalidInput, L"no system services");
    s_initialized = true;
    ++s_initCount;
}

void odUninitialize()
{
    s_initialized = false;
    ++s_uninitCount;
}

void odCleanUpStaticData() {}

bool odIsInitialized()
{
    return s_initialized;
}

int odInitializeCount()
{
    return s_initCount;
}

int odUninitializeCount()
{
    return s_uninitCount;
}

OdStreamBuf::OdStreamBuf(const OdString &path) : m_path(path), m_file(QString::fromStdWString(path.str()))
{
    const QString p = QString::fromStdWString(path.str());
    // Opening comes last, so a path rejected by the earlier tests is never opened.
    if (p.isEmpty() || !QFileInfo(p).absoluteDir().exists() || QFileInfo(p).isDir() ||
        !m_file.open(QIODevice::WriteOnly))
        throw OdError(eCantOpenFile, path);
}

OdStreamBuf::~OdStreamBuf()
{
    if (!m_finished)
        m_file.cancelWriting();
}

void OdStreamBuf::putBytes(const void *data, size_t size)
{
    if (m_finished || m_file.write(static_cast<const char *>(data), qint64(size)) != qint64(size))
        throw OdError(eFileWriteError, m_path);
}

void OdStreamBuf::finish()
{
    if (m_finished)
        return;
    // Set before the commit, so that after a failed one a second finish returns quietly and
    // putBytes throws.
    m_finished = true;
    if (!m_file.commit())
        throw OdError(eFileWriteError, m_path);
}

OdStreamBufPtr OdDbSystemServices::createFile(const OdString &path, Oda::FileAccessMode, Oda::FileShareMode,
                                              Oda::FileCreationDisposition)
{
    return std::make_shared<OdStreamBuf>(path);
}

OdResult OdDbSystemServices::getEnvVar(const OdString &name, OdString &value)
{
    const QByteArray v = qgetenv(name.toUtf8().c_str());
    if (v.isNull())
        return eKeyNotFound;
    value = OdString(QString::fromLocal8Bit(v).toStdWString());
    return eOk;
}

OdResult OdDbSystemServices::setEnvVar(const OdString &name, const OdString &value)
{
    return qputenv(name.toUtf8().c_str(), QByteArray(value.toUtf8().c_str())) ? eOk : eInvalidInput;
}

ExSystemServices::~ExSystemServices()
{
    odCleanUpStaticData();
}

OdDbDatabasePtr OdDbHostAppServices::createDatabase(bool defaultContents, OdDb::MeasurementValue measurement) const
{
    return std::make_shared<OdDbDatabase>(defaultContents, measurement);
}
