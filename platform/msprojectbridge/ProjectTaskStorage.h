#pragma once
// Allocation and release of the bridge's blocks, shared by both sides so
// that what one allocates the other frees with the matching call.
#include "ProjectTaskData.h"

#include <QByteArray>

namespace projectbridge {

// A malloc'd copy; null for a null array.
char *duplicateText(const QByteArray &text);
// Storage for count zeroed records (first = last = the storage, capacity count).
void allocateRecords(ProjectTaskData *data, size_t count);
// Frees every text of every record, the three leading texts and the
// storage, and zeroes the block.
void releaseTaskData(ProjectTaskData *data);
inline size_t recordCount(const ProjectTaskData &data)
{
    return data.first ? size_t(data.last - data.first) : 0;
}
// A text of a record as bytes; null gives an empty array.
inline QByteArray text(const char *p) { return p ? QByteArray(p) : QByteArray(); }

} // namespace projectbridge
