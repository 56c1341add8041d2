/*
 * Reads the product's XML file and joins its service names with the cloud domain from Global into
 * full addresses. Global must therefore hold its domain and service values before the first call
 * of instance(). The constructor also writes back, setting productServiceUrl in Global. A missing
 * file ends it before any of this, leaving the member defaults and Global untouched.
 */
#include "ProductConfig.h"

#include <Global.h>
#include <KRVCommon.h>
#include <KRVXML.h>

#include <QDomDocument>
#include <QFile>

namespace {

// The whole trimmed text must be a decimal number: " 12 " gives 12, while "12a", an empty text or
// a value too large for int gives 0.
int leadingInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

ProductConfig *ProductConfig::instance()
{
    static ProductConfig config(exePath() + fileName());
    return &config;
}

ProductConfig::ProductConfig(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return;
    Global *g = Singleton<Global>::instance();
    const QString domain = g->cloudDomain;
    m_lumOraApiService = g->lumOraApiService;
    m_lumOraFileService = g->lumOraFileService;

    QDomDocument doc;
    if (file.open(QIODevice::ReadOnly))
        doc.setContent(&file);
    // The keys are looked up in the first child element of the root, not in the root itself.
    const QDomElement e = doc.documentElement().firstChildElement();
    auto text = [&e](const char *key) { return readStrFromXML(e, QLatin1String(key), QString()); };

    VersionType = leadingInteger(text("VersionType"));
    WebengineRemoteDebugging = leadingInteger(readStrFromXML(e, QStringLiteral("WebengineRemoteDebugging"), QStringLiteral("0"))) != 0;
    m_name = text("Name");
    const QString service = text("MirelService");
    m_collaborationServiceUrl = domain + QLatin1Char('/') + service + QStringLiteral("/api/mirel-collaboration-service/v4/");
    m_mirelServiceUrl = domain + QLatin1Char('/') + service + QStringLiteral("/api/mirel-service/v4/");
    m_helpPageUrl = domain + QLatin1Char('/') + service + QStringLiteral("/mirel/mirel-web/help/guide.html");
    m_version = text("Version");
    m_date = text("Date");
    m_clientId = text("ClientId");
    m_costProjectsUrl = domain + QLatin1Char('/') + text("CostService") + QStringLiteral("/api/cost-project-service/v4/projects");
    m_consultService = text("ConsultService");
    m_isExportVRData = readBoolFromXML(e, QStringLiteral("IsExportVRData"), false);
    g->productServiceUrl = m_mirelServiceUrl;
    ChongQingShow = leadingInteger(text("ChongQingShow"));
    m_chongQingUrl = text("ChongQing");
    m_chongQingToken = text("ChongQingToken");
    m_zhuZhiJianUrl = text("ZhuZhiJian");
    m_zhuZhiJianToken = text("ZhuZhiJianToken");
    m_zhuZhiJianUser = text("ZhuZhiJianUser");
    m_zhuZhiJianPassword = text("ZhuZhiJianPassword");
    m_chongQingModelToken = text("ChongQingModelToken");
    // The file holds secrets: only its user may read it.
    if (!m_zhuZhiJianPassword.isEmpty() || !m_chongQingToken.isEmpty() || !m_chongQingModelToken.isEmpty()) {
        file.close();
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // permissions() can report the current user's bits beside the owner's, so both are masked
        // out. A file already limited to its owner is then left alone, while a group or other bit
        // leads to the change.
        if ((file.permissions() & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
            file.setPermissions(ownerOnly);
    }
}
