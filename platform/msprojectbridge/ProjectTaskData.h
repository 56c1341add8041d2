#pragma once
// The two memory blocks handed across the project-file bridge. Both modules
// are built with the same compiler and runtime: texts are malloc'd
// NUL-terminated local 8-bit strings (or null), the record storage is the
// three pointers of a std::vector<ProjectTaskRecord>.
#include <cstddef>
#include <cstdint>

extern "C" {

struct ProjectTaskRecord
{
    int32_t id;             // negative: skipped by the reader
    int32_t pad0;
    char *parentId;         // "-1" at the top
    char *name;
    int32_t isMilestone;
    int32_t pad1;
    char *extraText;
    char *start;
    char *finish;
    double duration;        // days; negative when the file gives neither a
                            // duration nor a calendar to count one by
    char *actualStart;
    char *actualFinish;
    double actualDuration;  // days; negative as duration
    char *text88;
    char *text96;
    uint64_t reserved104;
    char *predecessors;
    int32_t uniqueId;
    uint8_t isCritical;
    uint8_t pad2[3];
};

struct ProjectTaskData
{
    char *text0;
    char *text8;
    char *text16;
    ProjectTaskRecord *first;
    ProjectTaskRecord *last;
    ProjectTaskRecord *storageEnd;
};

} // extern "C"

static_assert(sizeof(ProjectTaskRecord) == 128, "task record layout");
static_assert(offsetof(ProjectTaskRecord, parentId) == 8, "task record layout");
static_assert(offsetof(ProjectTaskRecord, name) == 16, "task record layout");
static_assert(offsetof(ProjectTaskRecord, isMilestone) == 24, "task record layout");
static_assert(offsetof(ProjectTaskRecord, extraText) == 32, "task record layout");
static_assert(offsetof(ProjectTaskRecord, start) == 40, "task record layout");
static_assert(offsetof(ProjectTaskRecord, finish) == 48, "task record layout");
static_assert(offsetof(ProjectTaskRecord, duration) == 56, "task record layout");
static_assert(offsetof(ProjectTaskRecord, actualStart) == 64, "task record layout");
static_assert(offsetof(ProjectTaskRecord, actualFinish) == 72, "task record layout");
static_assert(offsetof(ProjectTaskRecord, actualDuration) == 80, "task record layout");
static_assert(offsetof(ProjectTaskRecord, text88) == 88, "task record layout");
static_assert(offsetof(ProjectTaskRecord, text96) == 96, "task record layout");
static_assert(offsetof(ProjectTaskRecord, predecessors) == 112, "task record layout");
static_assert(offsetof(ProjectTaskRecord, uniqueId) == 120, "task record layout");
static_assert(offsetof(ProjectTaskRecord, isCritical) == 124, "task record layout");
static_assert(sizeof(ProjectTaskData) == 48, "task data layout");
static_assert(offsetof(ProjectTaskData, first) == 24, "task data layout");
static_assert(offsetof(ProjectTaskData, storageEnd) == 40, "task data layout");

// Bridge error codes.
enum ProjectBridgeResult : int32_t {
    ProjectBridgeOk = 0,
    ProjectBridgeNotInstalled = 1,
    ProjectBridgeFileInUse = 2,
    ProjectBridgeAlreadyOpen = 3,
    ProjectBridgeOtherFailure = 4,
};
