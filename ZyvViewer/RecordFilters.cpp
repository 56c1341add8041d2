/*
 * Builds filter texts for the table engine and addresses of platform pages, and opens such
 * addresses after checking them. The filter functions return an empty text for a missing
 * condition, which joinParts drops, so callers can combine parts without testing them. Opening
 * goes through isPlatformUrl first, then to a replaced opener if one is set, otherwise to the
 * desktop. That opener is the only state kept here.
 */
#include "RecordFilters.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>

namespace recordfilters {

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// Held inside a function so that it is constructed at first use, whatever the order in which other
// static objects start up.
std::function<bool(const QString &, const QStringList &)> &opener()
{
    static std::function<bool(const QString &, const QStringList &)> f;
    return f;
}
} // namespace

QString dayAfter(const QString &isoDate)
{
    const QDate d = QDate::fromString(isoDate, Qt::ISODate);
    return d.isValid() ? d.addDays(1).toString(kDateFormat) : QString();
}

QString datePart(const QString &field, const QString &start, const QString &end)
{
    // The end day is included by comparing with the start of the next one: for an end on 30 April
    // the bound is below 1 May, so a record updated at 23:30 on the 30th still matches.
    const QString after = dayAfter(end);
    QStringList parts;
    if (!start.isEmpty())
        parts << QStringLiteral("(%1 >= \"%2\")").arg(field, start);
    if (!after.isEmpty())
        parts << QStringLiteral("(%1 < \"%2\")").arg(field, after);
    return joinParts(parts);
}

QString joinParts(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(QStringLiteral(" and "));
}

QString textPart(const QString &field, const QString &text)
{
    if (text.isEmpty())
        return QString();
    QString doubled = text;
    // A doubled quote stands for one quote inside the literal, so O'Neil becomes 'O''Neil' and
    // does not end the text early.
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("(%1 = '%2')").arg(field, doubled);
}

QPair<QString, QString> latestDays(const QDate &today, int days)
{
    return {today.addDays(-days).toString(kDateFormat), today.toString(kDateFormat)};
}

QString productPageUrl(const QString &cloudDomain, const QString &token, const QString &projectId,
                       const QString &detailUrl)
{
    // The first 7 characters are cut whatever they are: "Bearer abc" gives "abc", while a token of
    // 7 characters or fewer is kept whole.
    const QString bare = token.size() > 7 ? token.mid(7) : token;
    // Every value percent-encoded as a query component, so a token or a
    // detail address cannot add parameters of its own.
    auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    QUrlQuery query;
    query.setQueryItems({{QStringLiteral("token"), enc(bare)},
                         {QStringLiteral("projectId"), enc(projectId)},
                         {QStringLiteral("source"), QStringLiteral("YESKAR_PROJECT_ID")},
                         {QStringLiteral("productCode"), QStringLiteral("zyv-mirel-board")},
                         {QStringLiteral("productUrl"), enc(detailUrl)}});
    return cloudDomain + QStringLiteral("/identification/productPage?") + query.query(QUrl::FullyEncoded);
}

QString detailUrl(const QString &cloudDomain, const QString &page, quint64 id, const QString &tenantId)
{
    return QStringLiteral("%1/orvendi-mirel/mirel/mirel-web/mirelPlatform/#/%2?id=%3&tenantId=%4")
        .arg(cloudDomain, page, QString::number(id), tenantId);
}

bool isPlatformUrl(const QString &url, const QString &cloudDomain)
{
    const QUrl u(url, QUrl::StrictMode);
    const QUrl domain(cloudDomain, QUrl::StrictMode);
    // Without a host the domain would equal any address that also has none, so such a domain
    // accepts nothing.
    if (!u.isValid() || !domain.isValid() || domain.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // A port left out counts as the scheme's default, so https with and without 443 are equal,
    // while http and https on one host differ as 80 and 443.
    auto port = [](const QUrl &x) { return x.port(x.scheme().toLower() == QLatin1String("https") ? 443 : 80); };
    return u.host().compare(domain.host(), Qt::CaseInsensitive) == 0 && port(u) == port(domain);
}

void setUrlOpener(std::function<bool(const QString &, const QStringList &)> f)
{
    opener() = std::move(f);
}

bool openWithDefaultApplication(const QString &url, const QString &cloudDomain)
{
    if (!isPlatformUrl(url, cloudDomain))
        return false;
    // A replaced opener gives the final answer; its false does not fall through to the desktop.
    if (opener())
        return opener()(QStringLiteral("xdg-open"), {url});
    if (QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode)))
        return true;
    // Second try when Qt found no handler; true here means only that the program was started.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}

} // namespace recordfilters
