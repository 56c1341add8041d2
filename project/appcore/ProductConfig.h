/*
 * Holds the settings as values that the constructor fills, with private members behind getters and
 * three public fields. There is no reload: the shared object keeps what it read first, and a
 * changed file shows only in a newly built object.
 */
#pragma once
// The product's own settings from "ORVENDI.xml" in the program folder,
// read once on first use. Missing file or keys give the defaults. The
// regional tokens and the password are never logged or shown.
#include <QString>

class ProductConfig
{
public:
    // The object is built on the first call and lives until the program ends, so callers must not
    // delete it.
    static ProductConfig *instance();
    // Reads a configuration file into a fresh object (tests, tools).
    explicit ProductConfig(const QString &path);

    QString name() const { return m_name; }
    QString version() const { return m_version; }
    QString date() const { return m_date; }
    QString clientId() const { return m_clientId; }
    // Ends in a slash when read from a file, as mirelServiceUrl does, so a relative path can be
    // appended directly.
    QString collaborationServiceUrl() const { return m_collaborationServiceUrl; }
    QString mirelServiceUrl() const { return m_mirelServiceUrl; }
    QString helpPageUrl() const { return m_helpPageUrl; }
    // Has no slash at its end, unlike the two service addresses above.
    QString costProjectsUrl() const { return m_costProjectsUrl; }
    QString consultService() const { return m_consultService; }
    // Copied from Global while the object is built, not read from the file. It is empty when the
    // file is missing, and a later change in Global does not reach it.
    QString lumOraApiService() const { return m_lumOraApiService; }
    QString lumOraFileService() const { return m_lumOraFileService; }
    bool isExportVRData() const { return m_isExportVRData; }
    QString chongQingUrl() const { return m_chongQingUrl; }
    QString chongQingToken() const { return m_chongQingToken; }
    QString chongQingModelToken() const { return m_chongQingModelToken; }
    QString zhuZhiJianUrl() const { return m_zhuZhiJianUrl; }
    QString zhuZhiJianToken() const { return m_zhuZhiJianToken; }
    QString zhuZhiJianTokenUrl() const { return m_zhuZhiJianToken; }
    QString zhuZhiJianUser() const { return m_zhuZhiJianUser; }
    QString zhuZhiJianPassword() const { return m_zhuZhiJianPassword; }
    int versionType() const { return VersionType; }

    int VersionType = 0;
    bool WebengineRemoteDebugging = false;
    int ChongQingShow = 0;

    static QString fileName() { return QStringLiteral("ORVENDI.xml"); }

private:
    QString m_name;
    QString m_version;
    QString m_date;
    // This default lasts only when the file is missing; an existing file overwrites it with the
    // result of reading ClientId.
    QString m_clientId = QStringLiteral("orvendi_mirel");
    QString m_collaborationServiceUrl;
    QString m_mirelServiceUrl;
    QString m_helpPageUrl;
    QString m_costProjectsUrl;
    QString m_consultService;
    QString m_lumOraApiService;
    QString m_lumOraFileService;
    bool m_isExportVRData = false;
    QString m_chongQingUrl;
    QString m_chongQingToken;
    QString m_chongQingModelToken;
    QString m_zhuZhiJianUrl;
    QString m_zhuZhiJianToken;
    QString m_zhuZhiJianUser;
    QString m_zhuZhiJianPassword;
};
