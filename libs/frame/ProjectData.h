#pragma once
// One project of the project browser: a records-file entry, a cloud list
// entry, a card's item data and the payload of the selection signal.
#include "PanovaExport.h"

#include <QMetaType>
#include <QString>

namespace Kernova {

struct PANOVA_EXPORT ProjectData
{
    quint64 ProjID = 0;
    QString UserID;
    QString TenantID;
    QString ProjName;
    QString Location;
    QString WorkspaceID;
    QString ConstructType;
    QString ConstructPurpose;
    QString ThumbnailFilePath;
    bool IsWebProject = false;
    quint64 yeskarOrgId = 0;
};

} // namespace Kernova

Q_DECLARE_METATYPE(Kernova::ProjectData)
