#include "MatterReportParam.h"

#include <Global.h>

QString MatterReportParam::templateFilePath() const
{
    return craftReportFilePath(QStringLiteral("%1.jkq").arg(m_report.id64()));
}

QString craftReportFilePath(const QString &fileName)
{
    return Singleton<Global>::instance()->projectAppDir + QStringLiteral("craft_report/") + fileName;
}
