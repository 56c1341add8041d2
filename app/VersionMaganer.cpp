/*
 * Finds a newer release in a cloud document service, stores its files locally under a suffixed
 * name and starts a separate tool. checkForUpgrade drives the run: settings, token, newest listing
 * entry, version comparison, then the folder walk; a failed step ends it with false. The bearer
 * token, instruction text and listing count are members shared by these steps, so the token has to
 * be fetched before documents are requested. All traffic passes through request, which applies the
 * URL rule and reduces each outcome to ok or not.
 */
#include "VersionMaganer.h"

#include <FileHelpers.h>
#include <HttpRequest.h>
#include <KRVCommon.h>
#include <KRVXML.h>
#include <MessageBoxes.h>
#include <ProgressBar.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTextCodec>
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
    // Backslashes count as separators too, so "a/b.dll" and "a\b.dll" both give "b.dll". A name
    // ending in a separator gives an empty result, and the two dot names are refused because they
    // stand for folders, not files.
    const QString base = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    return base;
}

// A missing or wrongly typed level converts to an empty value, so a malformed body looks the same
// as an empty folder.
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
        // toULongLong accepts a leading plus, which is no version part. Empty pieces, as in
        // "1..2", and numbers beyond 64 bits already fail the conversion.
        if (!ok || piece.startsWith(QLatin1Char('+')))
            return false;
        parts.append(value);
    }
    return !parts.isEmpty();
}

} // namespace

// An unreadable or malformed file gives default settings, whose empty account URL makes
// configured() false and so turns the check off.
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
    // Settings given through setSettings win; otherwise the file is read again on each check,
    // while a version or folder found below is kept for later checks.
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

    // Resolving replaces what follows the last slash of the base path: a base of "/a/" gives
    // "/a/oauth2/token", but "/a" gives "/oauth2/token".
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
    // The listing was requested by time, descending, so its first entry is taken as the newest
    // release and its name as the version.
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
    m_listings = 0;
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
    downloadTree(localFolder, listingUrl, ok, 0);
}

void VersionMaganer::downloadTree(const QString &localFolder, const QUrl &listingUrl, bool &ok, int depth)
{
    // The top folder has depth 0, so depth 16 is still listed and 17 is refused.
    if (depth > kMaxFolderDepth || ++m_listings > kMaxListings) {
        ok = false;
        return;
    }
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
            // The subfolder is created only when a file in it is about to be written, so an empty
            // cloud folder leaves none locally.
            downloadTree(localFolder + QLatin1Char('/') + name, this->listingUrl(fileId), ok, depth + 1);
            if (!ok)
                return;
            continue;
        }
        // The suffix keeps the download from overwriting the installed file of the same name.
        const QString localName = name + QStringLiteral(".upgrade");
        if (!QDir().mkpath(localFolder)) {
            ok = false;
            return;
        }
        // Release files go straight to disk; a broken transfer leaves nothing.
        QSaveFile out(localFolder + QLatin1Char('/') + localName);
        if (!out.open(QIODevice::WriteOnly)) {
            ok = false;
            return;
        }
        const Reply content = request(fileUrl(fileId), false, m_bearer, &out);
        if (!content.ok) {
            // Without a commit QSaveFile discards its temporary file, so an earlier download of
            // the same name stays as it was. Files already committed in this run remain.
            out.cancelWriting();
            ok = false;
            return;
        }
        if (!out.commit()) {
            ok = false;
            return;
        }
        // Matched in whichever folder of the tree it appears; when there are several, the last one
        // read replaces the text.
        if (localName == QLatin1String("upgradeInstruction.txt.upgrade")) {
            QFile written(localFolder + QLatin1Char('/') + localName);
            if (written.open(QIODevice::ReadOnly))
                m_instruction = QTextCodec::codecForLocale()->toUnicode(written.read(1 << 20));
        }
    }
}

VersionMaganer::Reply VersionMaganer::request(const QUrl &url, bool post, const QByteArray &authorization,
                                              QIODevice *sink)
{
    Reply result;
    if (!isAcceptedUrl(url))
        return result;
    HttpCall call;
    call.method = post ? "POST" : "GET";
    call.url = url.toString(QUrl::FullyEncoded);
    call.headers.append(qMakePair(QByteArray("Content-Type"), post ? QByteArray("application/octet-stream")
                                                                   : QByteArray("application/json")));
    if (!authorization.isEmpty())
        call.headers.append(qMakePair(QByteArray("Authorization"), authorization));
    // The upgrade's own services are the hosts its token may go to.
    call.authorizedOrigins = {m_settings.accountService, m_settings.documentService};
    call.timeoutMs = m_timeoutMs;
    call.sink = sink;
    const HttpResult reply = HttpRequest::send(call);
    // Only 200 to 299 counts as success; otherwise the body stays empty and callers have just ok
    // to go by.
    if (reply.ok() && reply.status >= 200 && reply.status < 300) {
        result.ok = true;
        result.body = reply.body;
    }
    return result;
}

QUrl VersionMaganer::documentUrl(const QString &path, const QString &query) const
{
    // The two-argument arg fills both places in one pass, so a sequence such as %2F in the encoded
    // space is not taken for a place marker.
    QUrl url = m_settings.documentService.resolved(
        QUrl(QStringLiteral("v3/doc/%1/%2").arg(QString::fromLatin1(QUrl::toPercentEncoding(m_settings.documentSpace)), path)));
    // StrictMode expects a query that is already encoded; a malformed one makes the URL invalid,
    // which request then refuses.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QUrl VersionMaganer::listingUrl(const QString &fileId) const
{
    QUrlQuery query;
    // Encoded first because QUrlQuery leaves a plus sign as it is: an id "a+b" has to go out as
    // "a%2Bb".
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
