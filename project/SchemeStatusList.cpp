/*
 * Holds one flat list that alternates scheme status codes with their display texts.
 */
#include "SchemeStatusList.h"

// Codes sit at even indexes, each text right after: "ENDED" is 6, "审批通过" 7.
const QStringList g_schemeStatusList = {
    QStringLiteral("UNSTARTED"),         QStringLiteral("编制中"),
    QStringLiteral("PROCESSING"),        QStringLiteral("审批中"),
    QStringLiteral("REJECT"),            QStringLiteral("驳回"),
    QStringLiteral("ENDED"),             QStringLiteral("审批通过"),
    QStringLiteral("RECOMMIT"),          QStringLiteral("重新提交"),
    QStringLiteral("REVOCATION"),        QStringLiteral("撤回"),
    QStringLiteral("DISCLOSURE_FINISH"), QStringLiteral("已交底"),
    QStringLiteral("EXECUTE_FINISH"),    QStringLiteral("执行完成"),
};
