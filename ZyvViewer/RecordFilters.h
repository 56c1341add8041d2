#pragma once
// Filter texts and platform links of the date-filtered record panels.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace recordfilters {

// "yyyy-MM-dd" of the day after an ISO date; empty for an empty or bad text.
QString dayAfter(const QString &isoDate);
// "(f >= \"start\") and (f < \"day after end\")", either bound alone, or "".
QString datePart(const QString &field, const QString &start, const QString &end);
// The non-empty parts joined by " and ".
QString joinParts(const QStringList &parts);
// "(field = 'text')" with every "'" doubled; "" for an empty text.
QString textPart(const QString &field, const QString &text);
// Start and end of the last days up to today, as "yyyy-MM-dd".
QPair<QString, QString> latestDays(const QDate &today, int days);

// The platform's product page that signs in and forwards to detailUrl.
// A leading "Bearer " (any text longer than 7 characters) is cut from the token.
QString productPageUrl(const QString &cloudDomain, const QString &token, const QString &projectId,
                       const QString &detailUrl);
// The platform's detail page of a record.
QString detailUrl(const QString &cloudDomain, const QString &page, quint64 id, const QString &tenantId);

// True for an http(s) address on the cloud domain's host.
bool isPlatformUrl(const QString &url, const QString &cloudDomain);
// Opens a platform address in the desktop's browser; false when refused or
// no opener took it. Never logs the address (it carries the token).
bool openWithDefaultApplication(const QString &url, const QString &cloudDomain);
// Tests replace the desktop with their own opener (empty: the desktop).
void setUrlOpener(std::function<bool(const QString &program, const QStringList &arguments)> opener);

} // namespace recordfilters
