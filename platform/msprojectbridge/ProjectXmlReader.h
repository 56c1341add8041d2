#pragma once
// Reads the XML form of project files (root "Project" in the namespace
// "http://schemas.microsoft.com/project") into the bridge's task records.
#include "ProjectTaskData.h"

#include <QString>

namespace projectbridge {

// 0 and the records; 1 for a binary project file; 4 for a file that cannot
// be read or is not a project XML file (data left empty).
int32_t readProjectXml(const QString &path, ProjectTaskData *data);

// Minutes of an XML duration ("PT16H30M0S", "P2DT4H"); -1 when it is not one.
double durationMinutes(const QString &text);

} // namespace projectbridge
