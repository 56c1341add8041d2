#pragma once
#include "OdDbDatabase.h"
#include "OdString.h"

#include <QSaveFile>

#include <atomic>
#include <memory>

namespace Oda {
enum FileAccessMode { kFileRead = 0x80000000, kFileWrite = 0x40000000 };
enum FileShareMode { kShareDenyNo = 0x40, kShareDenyReadWrite = 0x10 };
enum FileCreationDisposition { kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3 };
} // namespace Oda

// Output stream of a drawing file. Written through QSaveFile: the file
// appears, replacing an old one, only when finish() succeeds; a stream
// released before leaves the old file as it was.
class OdStreamBuf
{
public:
    explicit OdStreamBuf(const OdString &path);
    ~OdStreamBuf();
    // Raises eFileWriteError when the bytes cannot be written.
    void putBytes(const void *data, size_t size);
    // Moves the written file into place; raises eFileWriteError on failure.
    void finish();
    const OdString &fileName() const { return m_path; }

private:
    OdString m_path;
    QSaveFile m_file;
    bool m_finished = false;
};
using OdStreamBufPtr = std::shared_ptr<OdStreamBuf>;

// System services: files and the environment.
class OdDbSystemServices
{
public:
    virtual ~OdDbSystemServices() = default;
    // A new output file stream; raises eCantOpenFile when the file cannot
    // be made (missing folder, no rights).
    virtual OdStreamBufPtr createFile(const OdString &path, Oda::FileAccessMode access, Oda::FileShareMode share,
                                      Oda::FileCreationDisposition creation);
    virtual OdResult getEnvVar(const OdString &name, OdString &value);
    virtual OdResult setEnvVar(const OdString &name, const OdString &value);
};

// Host-application services: database creation.
class OdDbHostAppServices
{
public:
    virtual ~OdDbHostAppServices() = default;
    // Raises eNotInitializedYet before odInitialize.
    virtual OdDbDatabasePtr createDatabase(bool defaultContents = true,
                                           OdDb::MeasurementValue measurement = OdDb::kEnglish) const;
};

// The services of a simple host: files through QSaveFile, the process
// environment, databases with default contents.
class ExSystemServices : public OdDbSystemServices
{
public:
    ~ExSystemServices() override;
};

class ExHostAppServices : public OdDbHostAppServices
{
};

// Reference-counted form of a services object; the count starts at 1 and
// belongs to the object that embeds it.
template <typename T>
class OdRxObjectImpl : public T
{
public:
    void addRef() { ++m_refs; }
    void release() { --m_refs; }
    long numRefs() const { return m_refs; }

private:
    std::atomic<long> m_refs{1};
};

// Start and stop of the drawing layer; databases can be made only while it
// is started.
void odInitialize(OdDbSystemServices *services);
void odUninitialize();
void odCleanUpStaticData();
bool odIsInitialized();
// How often the layer was started and stopped in this process.
int odInitializeCount();
int odUninitializeCount();
