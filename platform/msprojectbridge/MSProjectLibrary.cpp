/*
 * Loads the bridge library and forwards calls to its exports. The constructor loads it and runs
 * Initialize; each call then goes through resolve(), which gives null when the library or the
 * symbol is missing, and the wrapper answers with its own fallback. The function types must match
 * the exports' signatures, since the casts are not checked. unload() drops the QLibrary object
 * after Finalize, and a later load() makes a new one from the kept path.
 */
#include "MSProjectLibrary.h"

#include "ProjectTaskStorage.h"

#include <QDir>
#include <QLibrary>

namespace {
using VoidFn = void (*)();
using IntFn = int32_t (*)();
using GetProjectFn = int32_t (*)(const char *, int32_t, ProjectTaskData *);
using OpenProjectFn = int32_t (*)(const char *, bool);
using OpenProjectLowerFn = int32_t (*)(const char *);
using ProjectStringFn = const char *(*)(uint64_t, int32_t);
using EditProjectFn = int32_t (*)(uint64_t, int32_t, int32_t, int32_t, uint64_t, uint64_t);
using BatchEditProjectFn = int32_t (*)(uint64_t, int32_t, std::map<int32_t, std::map<int32_t, char *>>, uint64_t);
} // namespace

MSProjectLibrary::MSProjectLibrary(const QString &folder)
    : m_path(QDir(folder).absoluteFilePath(fileName()))
{
    load();
}

MSProjectLibrary::~MSProjectLibrary()
{
    unload();
    delete m_library; // kept loaded without Finalize; the handle goes
}

QString MSProjectLibrary::fileName()
{
    return QStringLiteral("libMSProjectBridge.so");
}

bool MSProjectLibrary::isLoaded() const
{
    return m_library && m_library->isLoaded();
}

void MSProjectLibrary::load()
{
    if (!m_library) {
        m_library = new QLibrary;
        m_library->setFileName(m_path);
    }
    // A failed load is not reported here; isLoaded() tells. On a library that is already loaded
    // this succeeds again, so Initialize runs once more.
    if (m_library->load()) {
        if (auto init = reinterpret_cast<VoidFn>(resolve("Initialize")))
            init();
    }
}

void MSProjectLibrary::unload()
{
    auto fin = reinterpret_cast<VoidFn>(resolve("Finalize"));
    if (!fin)
        return;
    // Finalize must run while its code is still mapped, so it comes before the unload.
    fin();
    m_library->unload();
    delete m_library;
    m_library = nullptr;
}

int MSProjectLibrary::unloadResult()
{
    auto fin = reinterpret_cast<IntFn>(resolve("Finalize"));
    return fin ? fin() : 0;
}

void *MSProjectLibrary::resolve(const char *name) const
{
    if (!m_library || !m_library->isLoaded())
        return nullptr;
    return reinterpret_cast<void *>(m_library->resolve(name));
}

int MSProjectLibrary::GetProject(const QByteArray &path, int timeColumn, ProjectTaskData *data)
{
    auto fn = reinterpret_cast<GetProjectFn>(resolve("GetProject"));
    return fn ? fn(path.constData(), timeColumn, data) : ProjectBridgeOtherFailure;
}

int MSProjectLibrary::OpenProject(const QByteArray &path, bool flag)
{
    auto fn = reinterpret_cast<OpenProjectFn>(resolve("OpenProject"));
    return fn ? fn(path.constData(), flag) : ProjectBridgeOtherFailure;
}

int MSProjectLibrary::openProject(const QByteArray &path)
{
    auto fn = reinterpret_cast<OpenProjectLowerFn>(resolve("openProject"));
    return fn ? fn(path.constData()) : 0;
}

QByteArray MSProjectLibrary::getProjectString(quint64 handle, int kind)
{
    auto fn = reinterpret_cast<ProjectStringFn>(resolve("getProjectString"));
    const char *p = fn ? fn(handle, kind) : nullptr;
    // The text is copied, so the result does not depend on the bridge's memory; null becomes an
    // empty, non-null array.
    return p ? QByteArray(p) : QByteArray("");
}

int MSProjectLibrary::EditProject(quint64 handle, int a, int b, int c, quint64 d, quint64 e)
{
    auto fn = reinterpret_cast<EditProjectFn>(resolve("EditProject"));
    return fn ? fn(handle, a, b, c, d, e) : ProjectBridgeOtherFailure;
}

int MSProjectLibrary::BatchEditProject(quint64 handle, int kind,
                                       const std::map<int32_t, std::map<int32_t, char *>> &values, quint64 extra)
{
    auto fn = reinterpret_cast<BatchEditProjectFn>(resolve("BatchEditProject"));
    // The export takes the map by value, so the call copies it; both sides must share one std::map
    // layout.
    return fn ? fn(handle, kind, values, extra) : ProjectBridgeOtherFailure;
}

void MSProjectLibrary::releaseTaskData(ProjectTaskData *data)
{
    projectbridge::releaseTaskData(data);
}
