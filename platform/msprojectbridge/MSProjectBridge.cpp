// The project-file bridge: a shared library with plain C exports. On this
// system it reads the XML form of project files; binary files need the
// original program, which is not available here.
#include "ProjectTaskData.h"
#include "ProjectTaskStorage.h"
#include "ProjectXmlReader.h"

#include <QString>

#include <map>

#define BRIDGE_EXPORT extern "C" __attribute__((visibility("default")))

BRIDGE_EXPORT void Initialize() {}

BRIDGE_EXPORT void Finalize() {}

BRIDGE_EXPORT int32_t GetProject(const char *path, int32_t timeColumn, ProjectTaskData *data)
{
    (void)timeColumn;
    if (!path || !data)
        return ProjectBridgeOtherFailure;
    return projectbridge::readProjectXml(QString::fromLocal8Bit(path), data);
}

// No editor for project files is installed.
BRIDGE_EXPORT int32_t OpenProject(const char *path, bool flag)
{
    (void)path;
    (void)flag;
    return ProjectBridgeNotInstalled;
}

BRIDGE_EXPORT int32_t openProject(const char *path)
{
    (void)path;
    return 0;
}

BRIDGE_EXPORT const char *getProjectString(uint64_t handle, int32_t kind)
{
    (void)handle;
    (void)kind;
    return "";
}

BRIDGE_EXPORT int32_t EditProject(uint64_t handle, int32_t a, int32_t b, int32_t c, uint64_t d, uint64_t e)
{
    (void)handle, (void)a, (void)b, (void)c, (void)d, (void)e;
    return ProjectBridgeOtherFailure;
}

BRIDGE_EXPORT int32_t BatchEditProject(uint64_t handle, int32_t kind, std::map<int32_t, std::map<int32_t, char *>> values,
                                       uint64_t extra)
{
    (void)handle, (void)kind, (void)extra;
    (void)values;
    return ProjectBridgeOtherFailure;
}
