#pragma once
// Where the model-viewing cloud lives and the application credentials of
// its token request. They are installation values: read from "lumora.ini"
// beside the program (section [Lumora]: ApiHost, FileHost, DataBagHost,
// AppKey, AppSecret), never built in, never logged. The API and file hosts
// default to the addresses the launcher hands over.
#include <QList>
#include <QString>
#include <QUrl>

struct LumoraSettings
{
    QString apiHost;     // token, translation
    QString fileHost;    // upload, package address
    QString dataBagHost; // data-bag archives
    QString appKey;
    QString appSecret;

    // The settings in use (empty until loaded or set).
    static LumoraSettings &current();
    // Reads the file into current(); missing keys keep the launcher's
    // addresses. The API and file hosts become service hosts of the user
    // context, so that they may receive the authorization.
    static void load(const QString &path);
    static void setCurrent(const LumoraSettings &settings);
    static QString fileName() { return QStringLiteral("lumora.ini"); }

    // The origins that may carry an authorization: the API and file hosts.
    QList<QUrl> authorizedOrigins() const;
    bool configured() const { return !apiHost.isEmpty(); }
};
