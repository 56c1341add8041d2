/*
 * Holds one process-wide set of cloud addresses and credentials. load starts from the launcher's
 * addresses in Global, lets the ini file override them and hands the result to setCurrent, which
 * trims and stores it. Addresses that Global lacked are then filled in from the stored set.
 */
#include "LumoraSettings.h"

#include <Global.h>

#include <QFileInfo>
#include <QSettings>

namespace {

QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

LumoraSettings &LumoraSettings::current()
{
    static LumoraSettings settings;
    return settings;
}

void LumoraSettings::setCurrent(const LumoraSettings &settings)
{
    LumoraSettings &s = current();
    s = settings;
    s.apiHost = withoutTrailingSlash(s.apiHost);
    s.fileHost = withoutTrailingSlash(s.fileHost);
    s.dataBagHost = withoutTrailingSlash(s.dataBagHost);
}

void LumoraSettings::load(const QString &path)
{
    Global *g = Singleton<Global>::instance();
    // A fresh object, so a repeated load keeps nothing from the one before; without a file the
    // credentials end up empty.
    LumoraSettings s;
    s.apiHost = g->lumOraApiService;
    s.fileHost = g->lumOraFileService;
    if (QFileInfo(path).isFile()) {
        QSettings file(path, QSettings::IniFormat);
        file.beginGroup(QStringLiteral("Lumora"));
        s.apiHost = file.value(QStringLiteral("ApiHost"), s.apiHost).toString();
        s.fileHost = file.value(QStringLiteral("FileHost"), s.fileHost).toString();
        s.dataBagHost = file.value(QStringLiteral("DataBagHost")).toString();
        s.appKey = file.value(QStringLiteral("AppKey")).toString();
        s.appSecret = file.value(QStringLiteral("AppSecret")).toString();
    }
    setCurrent(s);
    // Done after setCurrent, so that Global receives the trimmed form; an address it already has
    // is left alone.
    if (g->lumOraApiService.isEmpty())
        g->lumOraApiService = current().apiHost;
    if (g->lumOraFileService.isEmpty())
        g->lumOraFileService = current().fileHost;
}

QList<QUrl> LumoraSettings::authorizedOrigins() const
{
    QList<QUrl> origins;
    for (const QString &host : {apiHost, fileHost}) {
        if (!host.isEmpty())
            origins.append(QUrl(host, QUrl::TolerantMode));
    }
    return origins;
}
