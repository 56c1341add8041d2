/*
 * Turns an attachment's id and name into local paths, service requests and icon paths. localPath
 * and thumbPath check the id first, build a path below rootFolder, and give it out only if
 * liesUnderRoot accepts it after resolving links; an empty string means refused. The request
 * builders percent-encode their values and append them to a base address such as serviceBase
 * gives, and sameHost tells whether an address belongs to that base. Icon lookups go through a
 * table built once, after the icon resources are registered.
 */
#include "AttachmentFiles.h"

#include "Global.h"
#include "MirelProject.h"
#include "ProductConfig.h"
#include "RecordFilters.h"

#include <KRVCommon.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

// Stands at global scope because Qt does not allow Q_INIT_RESOURCE inside a namespace.
static bool initAttachmentIconsQrc()
{
    Q_INIT_RESOURCE(AttachmentIcons);
    return true;
}

namespace attachmentfiles {

namespace {
const QString kIconDir = QStringLiteral(":/AttachmentIcon/Res/Pic/AttachmentIcon/");

QString resolved(const QString &path)
{
    // The longest existing part resolved (links included), the rest kept.
    QFileInfo info(QDir::cleanPath(QDir(rootFolder()).absoluteFilePath(path)));
    QStringList rest;
    // Climbs until something exists; a path that equals its own parent is the top of the file
    // system and ends the loop. If the root folder exists but "12" in it does not, "12/a.pdf"
    // climbs twice and rest becomes "12", "a.pdf".
    while (!info.exists() && info.absoluteFilePath() != info.absolutePath()) {
        rest.prepend(info.fileName());
        info = QFileInfo(info.absolutePath());
    }
    QString base = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    for (const QString &part : rest)
        base += QLatin1Char('/') + part;
    // Joining to a base that already ends in a slash, such as "/", gives a double slash, which
    // cleanPath removes again.
    return QDir::cleanPath(base);
}
} // namespace

QString rootFolder()
{
    return Global::instance()->projectAppDir + QStringLiteral("CommentsDescription");
}

bool isSafeFileId(const QString &fileId)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return safe.match(fileId).hasMatch();
}

bool liesUnderRoot(const QString &path)
{
    const QString root = resolved(rootFolder());
    const QString target = resolved(path);
    // The added slash keeps out the root itself and siblings that merely share its beginning, such
    // as "CommentsDescription2".
    return target.startsWith(root + QLatin1Char('/'));
}

QString localPath(const QString &fileId, const QString &fileName)
{
    if (!isSafeFileId(fileId))
        return QString();
    QString name = fileName;
    // Backslashes become slashes first so that both kinds of separator split the name:
    // "..\x\plan.pdf" is cut to "plan.pdf". A name ending in a separator leaves an empty last part
    // and is refused below.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    // The three values go into one arg call, so a "%1" inside a file name stays as it is instead
    // of being replaced by a later value.
    const QString path = QStringLiteral("%1/%2/%3").arg(rootFolder(), fileId, name);
    return liesUnderRoot(path) ? path : QString();
}

QString thumbPath(const QString &fileId)
{
    if (!isSafeFileId(fileId))
        return QString();
    const QString path = QStringLiteral("%1/%2/%2.png").arg(rootFolder(), fileId);
    return liesUnderRoot(path) ? path : QString();
}

QString downloadUrlRequest(const QString &serviceBase, const QString &projectId, const QString &fileId,
                           const QString &fileName)
{
    QUrlQuery query;
    // Encoded by hand because QUrlQuery leaves some characters alone, '+' among them, which many
    // servers read as a space: "a+b.pdf" goes out as "a%2Bb.pdf".
    auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    query.setQueryItems({{QStringLiteral("product"), QStringLiteral("ZYV_MIREL_BOARD")},
                         {QStringLiteral("fileId"), enc(fileId)},
                         {QStringLiteral("filename"), enc(fileName)}});
    return serviceBase + QStringLiteral("projects/%1/file/download/url/get?").arg(enc(projectId))
           + query.query(QUrl::FullyEncoded);
}

QString thumbUrlRequest(const QString &serviceBase, const QString &projectId, const QString &fileId)
{
    QUrlQuery query;
    auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    query.setQueryItems({{QStringLiteral("product"), QStringLiteral("ZYV_MIREL_BOARD")},
                         {QStringLiteral("fileId"), enc(fileId)},
                         {QStringLiteral("pixel"), QStringLiteral("64")}});
    return serviceBase + QStringLiteral("projects/%1/file/thumb/download/url/get?").arg(enc(projectId))
           + query.query(QUrl::FullyEncoded);
}

QString fileViewerUrl(const QString &cloudDomain, const QString &token, const QString &projectId,
                      const QString &fileId, const QString &fileName)
{
    QUrlQuery query;
    auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    query.setQueryItems({{QStringLiteral("fileId"), enc(fileId)},
                         {QStringLiteral("fileName"), enc(fileName)},
                         {QStringLiteral("projectId"), enc(projectId)}});
    // The query follows the '#', so it is part of the fragment and is read by the page, not by the
    // server that delivers it.
    const QString page = cloudDomain + QStringLiteral("/orvendi-mirel/mirel/mirel-app/freePermission/#/FileViewer?")
                         + query.query(QUrl::FullyEncoded);
    return recordfilters::productPageUrl(cloudDomain, token, projectId, page);
}

QString serviceBase()
{
    // The address received at login wins; the configured one is used only while that is empty.
    const QString fromLogin = Global::instance()->productServiceUrl;
    return fromLogin.isEmpty() ? ProductConfig::instance()->mirelServiceUrl() : fromLogin;
}

bool sameHost(const QString &url, const QString &serviceBase)
{
    // Scheme, host and port must all agree, and an address without a host matches nothing. A port
    // that is written out differs from one left out, because port(-1) gives -1 for the latter.
    const QUrl a(url), b(serviceBase);
    return a.isValid() && b.isValid() && !a.host().isEmpty() && a.scheme() == b.scheme()
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

void initResources()
{
    // The static makes the registration run on the first call only, however often callers ask for
    // it.
    static const bool once = initAttachmentIconsQrc();
    Q_UNUSED(once);
}

const QMap<QString, QString> &iconTable()
{
    initResources();
    static const QMap<QString, QString> table = [] {
        QMap<QString, QString> t;
        for (const char *same : {"3ds", "authpackage", "dgn", "disclose", "dwf", "dwg", "dxf", "excel", "file",
                                 "form", "ifc", "qemt", "mp4", "nwd", "organization", "pdf", "pic", "ppt", "rvt",
                                 "skp", "txt", "user", "word", "xls", "zip",
                                 // types of other programs of the platform
                                 "gtj", "gcl", "gbq", "gmp", "gqi", "igms", "e5d"})
            t.insert(QString::fromLatin1(same) + ".png", kIconDir + QString::fromLatin1(same) + ".png");
        // Types that borrow another type's picture: "docx.png" leads to the file "word.png".
        const QPair<const char *, const char *> aliases[] = {
            {"pptx", "ppt"}, {"doc", "word"}, {"docx", "word"}, {"xlsx", "xls"}};
        for (const auto &a : aliases)
            t.insert(QString::fromLatin1(a.first) + ".png", kIconDir + QString::fromLatin1(a.second) + ".png");
        return t;
    }();
    return table;
}

QString waitingIcon()
{
    return kIconDir + QStringLiteral("wait.png");
}

QString iconFor(const QString &fileName)
{
    // "Plan.DOCX" gives ".docx", then the key "docx.png" and so the word picture. Lower-casing
    // matters because the table's keys are lower case.
    const QString ext = extractFileExt(fileName).toLower();
    if (ext.isEmpty())
        return QString();
    const QString key = ext.mid(1) + QStringLiteral(".png");
    return iconTable().value(key, iconTable().value(QStringLiteral("file.png")));
}

} // namespace attachmentfiles
