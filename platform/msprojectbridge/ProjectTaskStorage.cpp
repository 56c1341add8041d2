/*
 * Allocates and frees the memory behind a ProjectTaskData. Texts use malloc and free, while the
 * record array uses std::allocator, so the two must not be mixed. Records between first and last
 * own their texts; those from last to storageEnd are spare, zeroed capacity.
 */
#include "ProjectTaskStorage.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace projectbridge {

char *duplicateText(const QByteArray &text)
{
    // Null and empty differ: an empty, non-null array gives an allocated "" of one byte.
    if (text.isNull())
        return nullptr;
    char *p = static_cast<char *>(std::malloc(size_t(text.size()) + 1));
    if (!p)
        return nullptr;
    std::memcpy(p, text.constData(), size_t(text.size()));
    p[text.size()] = '\0';
    return p;
}

// Leaves the three leading texts and any earlier storage alone, so release an old block first.
void allocateRecords(ProjectTaskData *data, size_t count)
{
    std::allocator<ProjectTaskRecord> alloc;
    ProjectTaskRecord *p = count ? alloc.allocate(count) : nullptr;
    if (p)
        std::memset(static_cast<void *>(p), 0, count * sizeof(ProjectTaskRecord));
    data->first = p;
    data->last = p;
    data->storageEnd = p ? p + count : nullptr;
}

void releaseTaskData(ProjectTaskData *data)
{
    if (!data)
        return;
    for (ProjectTaskRecord *r = data->first; r && r != data->last; ++r) {
        for (char **t : {&r->parentId, &r->name, &r->extraText, &r->start, &r->finish, &r->actualStart,
                         &r->actualFinish, &r->text88, &r->text96, &r->predecessors}) {
            std::free(*t);
            *t = nullptr;
        }
    }
    for (char **t : {&data->text0, &data->text8, &data->text16}) {
        std::free(*t);
        *t = nullptr;
    }
    // deallocate needs the count given to allocate, which is the capacity, not the number of
    // records in use.
    if (data->first)
        std::allocator<ProjectTaskRecord>().deallocate(data->first, size_t(data->storageEnd - data->first));
    data->first = data->last = data->storageEnd = nullptr;
}

} // namespace projectbridge
