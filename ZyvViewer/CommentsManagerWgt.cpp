#include "CommentsManagerWgt.h"

#include "CommentsDescription.h"
#include "IntegrationTables.h"
#include "LinkButtons.h"
#include "RotateButton.h"
#include "SyncServer.h"
#include "TransBackgroundTableView.h"
#include "UrlColumnForegroundEventHandler.h"

#include <QDate>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVTDataSource.h>

CommentsManagerWgt::CommentsManagerWgt(QWidget *parent) : ComponentWidgetBase(QStringLiteral("批注管理"), parent)
{
    ensureRecordPanelResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CommentsManagerWgt"));
    resize(845, 419);
    setWindowTitle(QStringLiteral("CommentsManagerWgt"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 1, 0, 0);
    m_tableView = new TransBackgroundTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    verticalLayout->addWidget(m_tableView);
    m_pTableView = m_tableView;
    setAutoFillBackground(true);
}

CommentsManagerWgt::~CommentsManagerWgt()
{
    m_tableView->disconnect(this);
    if (m_urlHandler && m_tableView->dataSource())
        m_tableView->dataSource()->queryCellAttributeEventList().remove(m_urlHandler.get());
}

void CommentsManagerWgt::init()
{
    if (!m_tableView->viewAt(0).isNull())
        return;
    m_tableView->initGrid(QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/CommentsManager.KQZ"));
    const QVTTable table = integrationTable(QStringLiteral("virtual_zyv_integration_mark"));
    if (table.isNull())
        return;
    m_tableView->setViews({table.createView(QString())});
    connect(SyncServer::instance(), &SyncServer::sigUpdateZyvViewerData, this, &CommentsManagerWgt::slotUpdateView);
    connect(m_tableView, &ContextMenuTableView::tableViewReset, this, &CommentsManagerWgt::slotUpdateUrlColumn);
    m_urlHandler = std::make_unique<UrlColumnForegroundEventHandler>(QSet<int>{1, 4});
    m_tableView->dataSource()->queryCellAttributeEventList().append(m_urlHandler.get());
    slotUpdateView();
    // The view was handed over before the reset connection existed.
    slotUpdateUrlColumn();
    ComponentWidgetBase::init();
}

void CommentsManagerWgt::slotUpdateView()
{
    QVTView view = m_tableView->viewAt(0);
    if (view.isNull())
        return;
    view.setFilter(QString());
    m_tableView->clearSelection();
    m_tableView->clearCurrentIndex();
}

void CommentsManagerWgt::slotUpdateUrlColumn()
{
    const QVTView view = m_tableView->viewAt(0);
    for (int i = 0; !view.isNull() && i < view.recordCount(); ++i) {
        const QVTRecord r = view.records(i);
        addLink(m_tableView->treeIndex(r, 1), r.asString(QStringLiteral("description")), r.id64(), 1);
        addLink(m_tableView->treeIndex(r, 4), QStringLiteral("查看"), r.id64(), 4);
    }
}

void CommentsManagerWgt::addLink(const QModelIndex &index, const QString &text, quint64 id, int column)
{
    if (!index.isValid() || m_tableView->indexWidget(index))
        return;
    QPushButton *button = makeLinkButton(this);
    button->setText(text);
    button->setProperty("id", QVariant::fromValue<quint64>(id));
    button->setProperty("column", column);
    connect(button, &QPushButton::clicked, this, &CommentsManagerWgt::slotDetail);
    putLinkButtonInCell(m_tableView, index, button);
}

QPushButton *CommentsManagerWgt::linkButton(int row, int column) const
{
    const QVTView view = m_tableView->viewAt(0);
    if (view.isNull() || row < 0 || row >= view.recordCount())
        return nullptr;
    QWidget *box = m_tableView->indexWidget(m_tableView->treeIndex(view.records(row), column));
    return box ? box->findChild<QPushButton *>() : nullptr;
}

void CommentsManagerWgt::slotDetail()
{
    if (CommentsDescription::s_bVisible)
        return;
    if (m_pDescription) {
        m_pDescription->closeAndDelete();
        m_pDescription = nullptr;
    }
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const quint64 id = button->property("id").toULongLong();
    const int column = button->property("column").toInt();
    const QVTView view = m_tableView->viewAt(0);
    if (view.isNull())
        return;
    const QVTRecord r = view.table().findByID64(id);
    if (r.isNull())
        return;
    m_pDescription = new CommentsDescription(CommentsDescription::host(window()));
    if (column == 1) {
        m_pDescription->setDescription(r.asString(QStringLiteral("description")));
        m_pDescription->setCreator(r.asString(QStringLiteral("sys_creator_name")));
        const QDate date = QDate::fromString(r.asString(QStringLiteral("sys_create_time")).left(10), Qt::ISODate);
        if (date.isValid())
            m_pDescription->setDate(date.toString(QStringLiteral("yyyy-MM-dd")));
    } else {
        m_pDescription->hideDescription();
    }
    QVector<QString> names, ids;
    CommentsDescription::splitAttachments(r.asString(QStringLiteral("file_name")), r.asString(QStringLiteral("file_id")),
                                          &names, &ids);
    m_pDescription->setAttachments(names, ids);
    m_pDescription->show();
}
