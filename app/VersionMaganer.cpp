#include "VersionMaganer.h"

#include <FileHelpers.h>
#include <KRVCommon.h>
#include <KRVXML.h>
#include <MessageBoxes.h>
#include <ProgressBar.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QTextCodec>
#include <QTimer>
#include <QUrlQuery>
#include <QVector>

namespace {

bool startDetached(const QString &program)
{
    return QProcess::startDetached(program, QStringList());
}

// A cloud name as one plain file name; empty when it is none.
QString plainName(const QString &name)
{
    const QString base = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    return base;
}

QJsonArray itemsOf(const QByteArray &body)
{
    const QJsonObject top = QJsonDocument::fromJson(body).object();
    return top.value(QStringLiteral("data")).toObject().value(QStringLiteral("items")).toArray();
}

bool parseVersion(const QString &text, QVector<qulonglong> &parts)
{
    const QStringList pieces = text.trimmed().split(QLatin1Char('.'));
    for (const QString &piece : pieces) {
        bool ok = false;
        const qulonglong value = piece.toULongLong(&ok, 10);
        if (!ok || piece.startsWith(QLatin1Char('+')))
            return false;
        parts.append(value);
    }
    return !parts.isEmpty();
}

} // namespace

UpgradeSettings UpgradeSettings::fromFile(const QString &productConfigPath)
{
    UpgradeSettings settings;
    QFile file(productConfigPath);
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    QDomDocument doc;
    if (!doc.setContent(&file))
        return settings;
    const QDomElement e = doc.documentElement().firstChildElement();
    auto text = [&e](const char *key) { return readStrFromXML(e, QLatin1String(key), QString()).trimmed(); };
    const QString account = text("UpgradeAccountService");
    if (!account.isEmpty())
        settings.accountService = QUrl(account);
    const QString documents = text("UpgradeDocumentService");
    if (!documents.isEmpty())
        settings.documentService = QUrl(documents);
    settings.authorization = text("UpgradeAuthorization").toUtf8();
    settings.documentSpace = text("UpgradeDocumentSpace");
    return settings;
}

VersionMaganer *VersionMaganer::instance()
{
    static VersionMaganer manager;
    return &manager;
}

VersionMaganer::VersionMaganer() = default;

int VersionMaganer::compareVersions(const QString &a, const QString &b, bool *ok)
{
    QVector<qulonglong> left;
    QVector<qulonglong> right;
    const bool parsed = parseVersion(a, left) && parseVersion(b, right);
    if (ok)
        *ok = parsed;
    if (!parsed)
        return 0;
    const int n = qMax(left.size(), right.size());
    for (int i = 0; i < n; ++i) {
        const qulonglong l = i < left.size() ? left.at(i) : 0;
        const qulonglong r = i < right.size() ? right.at(i) : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

bool VersionMaganer::isAcceptedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

bool VersionMaganer::checkForUpgrade()
{
    m_instruction.clear();
    if (!m_settingsSet)
        m_settings = UpgradeSettings::fromFile(exePath() + QStringLiteral("ORVENDI.xml"));
    if (!m_settings.configured())
        return false;
    if (!isAcceptedUrl(m_settings.accountService) || !isAcceptedUrl(m_settings.documentService))
        return false;
    if (m_version.isEmpty())
        m_version = GlobalUtils::getFileVersion(QCoreApplication::applicationFilePath());
    if (m_folder.isEmpty())
        m_folder = QCoreApplication::applicationDirPath();

    QUrl tokenUrl = m_settings.accountService.resolved(QUrl(QStringLiteral("oauth2/token")));
    tokenUrl.setQuery(QStringLiteral("grant_type=client_credentials"));
    const Reply token = request(tokenUrl, true, m_settings.authorization);
    if (!token.ok)
        return false;
    const QString accessToken =
        QJsonDocument::fromJson(token.body).object().value(QStringLiteral("access_token")).toString();
    m_bearer = "bearer " + accessToken.toUtf8();

    QUrlQuery releases;
    releases.setQueryItems({{QStringLiteral("filePath"), QStringLiteral("Quillon")},
                            {QStringLiteral("pageIndex"), QStringLiteral("1")},
                            {QStringLiteral("orderByType"), QStringLiteral("time")},
                            {QStringLiteral("order"), QStringLiteral("desc")}});
    const Reply list = request(documentUrl(QStringLiteral("file/children"), releases.toString(QUrl::FullyEncoded)),
                               false, m_bearer);
    if (!list.ok)
        return false;
    const QJsonArray items = itemsOf(list.body);
    if (items.isEmpty())
        return false;
    const QJsonObject newest = items.first().toObject();
    const QString latest = newest.value(QStringLiteral("name")).toString();
    const QString releaseId = newest.value(QStringLiteral("fileId")).toString();
    bool comparable = false;
    if (latest.isEmpty() || releaseId.isEmpty() || compareVersions(m_version, latest, &comparable) >= 0 ||
        !comparable)
        return false;

    ProgressBar progress(nullptr, 0, 100);
    progress.SetMaxRange(1);
    progress.UpdatePrompt(QStringLiteral("正在打开软件..."));
    progress.UpdateProgress(1);
    progress.ShowImmediately();
    bool ok = true;
    downloadFolder(m_folder, listingUrl(releaseId), ok);
    progress.hide();
    if (!ok)
        return false;
    if (m_showInstruction && !m_instruction.isEmpty())
        showInformation(m_instruction);
    const QString tool = QDir(m_folder).filePath(QStringLiteral("Renova"));
    return (m_starter ? m_starter : startDetached)(tool);
}

void VersionMaganer::downloadFolder(const QString &localFolder, const QUrl &listingUrl, bool &ok)
{
    const Reply listing = request(listingUrl, false, m_bearer);
    if (!listing.ok) {
        ok = false;
        return;
    }
    const QJsonArray items = itemsOf(listing.body);
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QString name = plainName(item.value(QStringLiteral("name")).toString());
        const QString fileId = item.value(QStringLiteral("fileId")).toString();
        if (name.isEmpty() || fileId.isEmpty())
            continue;
        if (item.value(QStringLiteral("folder")).toBool()) {
            downloadFolder(localFolder + QLatin1Char('/') + name, this->listingUrl(fileId), ok);
            if (!ok)
                return;
            continue;
        }
        const QString localName = name + QStringLiteral(".upgrade");
        const Reply content = request(fileUrl(fileId), false, m_bearer);
        if (!content.ok) {
            ok = false;
            return;
        }
        if (content.body.isNull())
            continue;
        if (!QDir().mkpath(localFolder))
            continue;
        QSaveFile out(localFolder + QLatin1Char('/') + localName);
        if (!out.open(QIODevice::WriteOnly))
            continue;
        out.write(content.body);
        if (!out.commit())
            continue;
        if (localName == QLatin1String("upgradeInstruction.txt.upgrade"))
            m_instruction = QTextCodec::codecForLocale()->toUnicode(content.body);
    }
}

VersionMaganer::Reply VersionMaganer::request(const QUrl &url, bool post, const QByteArray &authorization)
{
    Reply result;
    if (!isAcceptedUrl(url))
        return result;
    QNetworkAccessManager manager;
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  post ? QByteArrayLiteral("application/octet-stream") : QByteArrayLiteral("application/json"));
    if (!authorization.isEmpty())
        req.setRawHeader("Authorization", authorization);
    // A redirect could leave https; none is followed.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = post ? manager.post(req, QByteArray()) : manager.get(req);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        result.ok = true;
        result.body = reply->readAll();
    }
    delete reply;
    return result;
}

QUrl VersionMaganer::documentUrl(const QString &path, const QString &query) const
{
    QUrl url = m_settings.documentService.resolved(
        QUrl(QStringLiteral("v3/doc/%1/%2").arg(QString::fromLatin1(QUrl::toPercentEncoding(m_settings.documentSpace)), path)));
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QUrl VersionMaganer::listingUrl(const QString &fileId) const
{
    QUrlQuery query;
    query.setQueryItems({{QStringLiteral("fileId"), QString::fromLatin1(QUrl::toPercentEncoding(fileId))},
                         {QStringLiteral("pageIndex"), QStringLiteral("1")}});
    return documentUrl(QStringLiteral("file/children"), query.toString(QUrl::FullyEncoded));
}

QUrl VersionMaganer::fileUrl(const QString &fileId) const
{
    QUrlQuery query;
    query.setQueryItems({{QStringLiteral("fileId"), QString::fromLatin1(QUrl::toPercentEncoding(fileId))}});
    return documentUrl(QStringLiteral("file/data"), query.toString(QUrl::FullyEncoded));
}
