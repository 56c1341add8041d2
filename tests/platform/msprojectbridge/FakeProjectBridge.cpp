// A stand-in bridge whose answers follow the plan file's name.
#include <ProjectTaskStorage.h>

#include <QByteArray>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT void Initialize() {}
FAKE_EXPORT void Finalize() {}

FAKE_EXPORT int32_t GetProject(const char *path, int32_t, ProjectTaskData *data)
{
    // Only the end of the name is compared, so a folder in front of it makes no difference.
    const QByteArray name(path);
    for (int code = 1; code <= 3; ++code) {
        if (name.endsWith("code" + QByteArray::number(code)))
            return code;
    }
    if (name.endsWith("nulltexts")) {
        projectbridge::allocateRecords(data, 2);
        // last doubles as the write position: after both records it stands one past the second,
        // where a reader starting at first stops. This record is given no texts, the next one
        // some.
        ProjectTaskRecord &r = *data->last++;
        r.id = 1;
        r.uniqueId = 5;
        r.duration = 2;
        ProjectTaskRecord &s = *data->last++;
        s.id = 2;
        s.uniqueId = 6;
        s.parentId = projectbridge::duplicateText("1");
        s.name = projectbridge::duplicateText("  child  ");
        s.predecessors = projectbridge::duplicateText("1");
        return 0;
    }
    if (name.endsWith("empty"))
        return 0;
    // Names without a known ending get code 4, and data stays as the caller passed it.
    return 4;
}

FAKE_EXPORT int32_t OpenProject(const char *, bool)
{
    return 3;
}

FAKE_EXPORT int32_t openProject(const char *)
{
    return 0x101;
}
