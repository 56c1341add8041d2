// The two panels whose rows link files to the platform's viewer pages.
#include "Global.h"
#include "MirelProject.h"
#include "NodeModelManagerWgt.h"
#include "ProjectFileManagerWgt.h"
#include "TransBackgroundTableView.h"

#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVTRecord.h>

namespace {
// Joins name and value pairs in the given order. Values are percent-encoded before QUrlQuery gets
// them, because it takes a value as possibly encoded already and would leave a '+' or a literal
// "%26" as it is. The file name "a&b+c.pdf" becomes "a%26b%2Bc.pdf", so its '&' does not start a
// new item.
QString queryOf(const QList<QPair<QString, QString>> &items)
{
    QUrlQuery query;
    for (const auto &item : items)
        query.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
    return query.query(QUrl::FullyEncoded);
}
} // namespace

NodeModelManagerWgt::NodeModelManagerWgt(QWidget *parent)
    : LinkedRecordPanel(QStringLiteral("节点模型"), QStringLiteral("NodeModelManagerWgt"), QSize(845, 419), parent)
{
}

QString NodeModelManagerWgt::gridLayoutPath() const
{
    return QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/NodeModelManager.KQZ");
}

QString NodeModelManagerWgt::tableName() const
{
    return QStringLiteral("virtual_node_model_integration");
}

// The query belongs to the route behind the '#', so it is appended as text; QUrl::setQuery would
// put it in front of the fragment. File id 42 gives "#/home?id=42&projectId=..." at the end.
QString NodeModelManagerWgt::pageUrl(const QString &cloudDomain, quint64 fileId, const QString &projectId,
                                     const QString &tenantId)
{
    return cloudDomain + QStringLiteral("/orvendi-mirel/mirel/mirel-web/freePermissionModel/#/home?")
           + queryOf({{QStringLiteral("id"), QString::number(fileId)},
                      {QStringLiteral("projectId"), projectId},
                      {QStringLiteral("tenantId"), tenantId}});
}

// addLink gives null for a record that has no cell in the grid, and then no address is stored.
// Otherwise the address goes into the button's "url" property, where slotOpenUrl finds it on a
// click.
void NodeModelManagerWgt::linkRecord(const QVTRecord &record)
{
    const Global *g = Global::instance();
    const QString page = pageUrl(g->cloudDomain, record.asUInt64(QStringLiteral("node_model_file_id")),
                                 MirelProject::instance()->projectIdText(), g->tenantID);
    if (QPushButton *b = addLink(record, 1, record.asString(QStringLiteral("file_name")), &LinkedRecordPanel::slotOpenUrl))
        b->setProperty("url", productPageUrl(page));
}

ProjectFileManagerWgt::ProjectFileManagerWgt(QWidget *parent)
    : LinkedRecordPanel(QStringLiteral("项目资料"), QStringLiteral("ProjectFileManagerWgt"), QSize(845, 419), parent)
{
}

QString ProjectFileManagerWgt::gridLayoutPath() const
{
    return QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/ProjectFile.KQZ");
}

QString ProjectFileManagerWgt::tableName() const
{
    return QStringLiteral("virtual_project_file");
}

// Besides the ids this page gets the file name, which is free text and depends on the encoding in
// queryOf.
QString ProjectFileManagerWgt::pageUrl(const QString &cloudDomain, const QString &fileId, const QString &fileName,
                                       const QString &projectId, const QString &tenantId)
{
    return cloudDomain + QStringLiteral("/orvendi-mirel/mirel/mirel-app/freePermission/#/FileViewer?")
           + queryOf({{QStringLiteral("fileId"), fileId},
                      {QStringLiteral("fileName"), fileName},
                      {QStringLiteral("projectId"), projectId},
                      {QStringLiteral("tenantId"), tenantId}});
}

void ProjectFileManagerWgt::linkRecord(const QVTRecord &record)
{
    const Global *g = Global::instance();
    const QString page = pageUrl(g->cloudDomain, record.asString(QStringLiteral("file_id")),
                                 record.asString(QStringLiteral("file_name")),
                                 MirelProject::instance()->projectIdText(), g->tenantID);
    // The caption is what the grid shows in the cell.
    const QString caption = m_tableView->treeIndex(record, 1).data(Qt::DisplayRole).toString();
    // For a record without a cell the caption above is empty, but addLink returns null before
    // using it.
    if (QPushButton *b = addLink(record, 1, caption, &LinkedRecordPanel::slotOpenUrl))
        b->setProperty("url", productPageUrl(page));
}
