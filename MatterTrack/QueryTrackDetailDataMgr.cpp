#include "QueryTrackDetailDataMgr.h"

#include "MatterViewSetting.h"
#include "TrackTables.h"

#include <Global.h>
#include <KRVCommon.h>
#include <MirelProject.h>
#include <ProductConfig.h>
#include <QDesktopServices>
#include <QPushButton>
#include <QUrlQuery>
#include <QVTFilterText.h>
#include <QVTRecordList.h>

namespace {

std::function<bool(const QString &, const QStringList &)> &urlOpener()
{
    static std::function<bool(const QString &, const QStringList &)> f;
    return f;
}

QString datePart(const QString &caption, quint64 id, const char *field)
{
    return QStringLiteral("'%1:\\n' + IIF(DataIsNull(_%2_%3), '', FormatDatetime('yyyy-MM-dd', _%2_%3)+'\\n')")
        .arg(caption)
        .arg(id)
        .arg(QLatin1String(field));
}

} // namespace

QueryTrackDetailDataMgr::QueryTrackDetailDataMgr() = default;
QueryTrackDetailDataMgr::~QueryTrackDetailDataMgr() = default;

QString QueryTrackDetailDataMgr::procedureDisplayExpr(const QVTRecord &procedure) const
{
    const quint64 id = procedure.id64();
    QStringList parts;
    if (showPlanFinish)
        parts.append(datePart(tr("计划完成时间"), id, "plan_end_date"));
    if (showRealFinish)
        parts.append(datePart(tr("实际完成时间"), id, "real_end_date"));
    if (showTracker)
        parts.append(QStringLiteral("'%1:\\n'+ _%2_tracker").arg(tr("跟踪人")).arg(id));
    if (parts.isEmpty())
        return QStringLiteral("''");
    return parts.join(QLatin1Char('+'));
}

void QueryTrackDetailDataMgr::applyViewSetting(const MatterViewSetting &dialog)
{
    showPlanFinish = dialog.isPlanDateShown();
    showRealFinish = dialog.isRealDateShown();
    showTracker = dialog.isTrackerShown();
}

bool QueryTrackDetailDataMgr::runViewSetting(MatterViewSetting &dialog)
{
    dialog.setPlanDateShown(showPlanFinish);
    dialog.setRealDateShown(showRealFinish);
    dialog.setTrackerShown(showTracker);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    applyViewSetting(dialog);
    return true;
}

int QueryTrackDetailDataMgr::craftColumnCount(const QVTRecord &trackItem)
{
    const QVTTable crafts = TrackTables::table(QStringLiteral("craft_library"));
    const std::function<int(const QVTRecord &)> count = [&](const QVTRecord &r) -> int {
        const QString type = r.asString(QStringLiteral("craft_type"));
        if (type == QLatin1String("Procedure"))
            return 1;
        int n = 0;
        if (type == QLatin1String("TrackItem")) {
            n = 6 + TrackTables::table(QStringLiteral("matter_track_expand_column"))
                        .createRecordList(QStringLiteral("craft_id = %1").arg(QVTFilterText::number(r.id64())))
                        .count();
        } else if (type != QLatin1String("Stage")) {
            return 0;
        }
        const QVTRecordList children =
            crafts.createRecordList(QStringLiteral("parent_id = %1").arg(QVTFilterText::number(r.id64())));
        for (int i = 0; i < children.count(); ++i)
            n += count(children.records(i));
        return n;
    };
    return trackItem.isNull() || crafts.isNull() ? 0 : count(trackItem);
}

QStringList QueryTrackDetailDataMgr::memberNameList(const QString &memberIds)
{
    QStringList out;
    if (memberIds.isEmpty())
        return out;
    for (const QString &id : memberIds.split(QLatin1Char(','))) {
        const QVTRecord member = TrackTables::memberByCloudId(id);
        if (!member.isNull())
            out.append(member.asString(QStringLiteral("name")));
    }
    return out;
}

QString QueryTrackDetailDataMgr::memberNames(const QString &memberIds)
{
    return memberIds.isEmpty() ? memberIds : memberNameList(memberIds).join(QLatin1Char(','));
}

namespace {

QVTRecord byId(const QString &table, quint64 id)
{
    const QVTTable t = TrackTables::table(table);
    return t.isNull() || id == 0 ? QVTRecord() : t.locate(QStringLiteral("id"), QVariant::fromValue<quint64>(id));
}

QString dayText(const QVTRecord &r, const QString &field)
{
    return r.dataIsNull(field) ? QString() : doubleToDateTime(r.asFloat(field)).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

bool QueryTrackDetailDataMgr::labelLines(const QVTRecord &row, QVector<QPair<QString, QString>> &lines)
{
    return !row.isNull() && labelLines(row.id64(), lines);
}

bool QueryTrackDetailDataMgr::labelLines(quint64 detailId, QVector<QPair<QString, QString>> &lines)
{
    const QVTRecord d = byId(QStringLiteral("matter_track_detail"), detailId);
    if (d.isNull())
        return false;
    const QVTRecord floor = byId(QStringLiteral("floor"), d.asString(QStringLiteral("floor_id")).toULongLong());
    if (!floor.isNull()) {
        const QVTRecord building = byId(QStringLiteral("building"), floor.asUInt64(QStringLiteral("building_id")));
        lines.append({tr("楼层"), building.asString(QStringLiteral("name")) + QLatin1Char('-') +
                                      floor.asString(QStringLiteral("name"))});
    }
    lines.append({tr("跟踪名称"), d.asString(QStringLiteral("name"))});
    lines.append({tr("跟踪编号"), d.asString(QStringLiteral("code"))});
    lines.append({tr("位置"), d.asString(QStringLiteral("position"))});
    lines.append({tr("位置编号"), d.asString(QStringLiteral("real_no"))});
    const QVTRecordList procedures = d.detailRecords(QStringLiteral("matter_track_detail_procedure"));
    for (int i = 0; i < procedures.count(); ++i) {
        const QVTRecord q = procedures.records(i);
        const QString n =
            byId(QStringLiteral("craft_library"), q.asUInt64(QStringLiteral("craft_procedure_id"))).asString(QStringLiteral("name"));
        if (q.dataIsNull(QStringLiteral("real_finish_time")))
            lines.append({n + tr("-跟踪人"), memberNames(q.asString(QStringLiteral("track_user")))});
        else
            lines.append({n + tr("-实际跟踪人"), memberNames(q.asString(QStringLiteral("real_track_user")))});
        lines.append({n + tr("-计划完成时间"), dayText(q, QStringLiteral("plan_finish_time"))});
        lines.append({n + tr("-实际完成时间"), dayText(q, QStringLiteral("real_finish_time"))});
    }
    const QVTRecordList values = d.detailRecords(QStringLiteral("matter_track_detail_expand_data"));
    for (int i = 0; i < values.count(); ++i) {
        const QVTRecord e = values.records(i);
        lines.append({byId(QStringLiteral("matter_track_expand_column"), e.asUInt64(QStringLiteral("expand_column_id")))
                           .asString(QStringLiteral("name")),
                      e.asString(QStringLiteral("value"))});
    }
    return true;
}

QUrl QueryTrackDetailDataMgr::detailPageUrl(const QString &serviceUrl, const QString &projectId, quint64 detailId,
                                            const QString &token, const QString &tenantId)
{
    QString base = serviceUrl;
    base.remove(QStringLiteral("/api/mirel-collaboration-service/v4/"));
    QUrl url(base + QStringLiteral("/mirel/embed-page/task_track_detail/index.html"), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
        url.host().isEmpty())
        return QUrl();
    QString bare = token;
    bare.remove(QStringLiteral("Bearer "));
    QUrlQuery query;
    const auto add = [&query](const char *key, const QString &value) {
        query.addQueryItem(QLatin1String(key), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add("projectId", projectId);
    add("detailId", QString::number(detailId));
    add("access_token", bare);
    add("tenantId", tenantId);
    url.setQuery(query);
    return url;
}

void QueryTrackDetailDataMgr::setUrlOpener(std::function<bool(const QString &, const QStringList &)> opener)
{
    urlOpener() = std::move(opener);
}

bool QueryTrackDetailDataMgr::showDetail(quint64 detailId, const QString &serviceUrl) const
{
    const Global *g = Global::instance();
    const QString projectId = MirelProject::instance() ? MirelProject::instance()->projectIdText() : QString();
    const QUrl url = detailPageUrl(serviceUrl, projectId, detailId, g ? g->token : QString(), g ? g->tenantID : QString());
    if (url.isEmpty())
        return false;
    // One argument; the address carries the token and is never logged.
    const QString address = url.toString(QUrl::FullyEncoded);
    if (urlOpener())
        return urlOpener()(QStringLiteral("xdg-open"), {address});
    return QDesktopServices::openUrl(url);
}

void QueryTrackDetailDataMgr::slotShowDetail()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const ProductConfig *config = ProductConfig::instance();
    showDetail(button->property("ID").toULongLong(), config ? config->collaborationServiceUrl() : QString());
}
