#include "ChangeLogDlg.h"

#include <MirelProject.h>
#include <QVTRecord.h>

#include <QHeaderView>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

ChangeLogDlg::ChangeLogDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ChangeLogDlg"));
    resize(756, 587);
    setBaseSize(1270, 720);
    setFont(QFont(QStringLiteral("微软雅黑"), 9));
    setWindowTitle(tr("模型关联"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(20);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    layout->addWidget(splitter);
    m_tvChangeLog = new QTableView(splitter);
    m_tvChangeLog->setObjectName(QStringLiteral("m_tvChangeLog"));
    m_tvChangeLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tvChangeLog->setWordWrap(true);
    m_tvChangeLog->setSortingEnabled(true);

    auto *model = new QStandardItemModel(0, 4, this);
    model->setHorizontalHeaderLabels(
        {QStringLiteral("表名称"), QStringLiteral("记录ID"), QStringLiteral("动作"), QStringLiteral("内容")});
    const QVTTable table = MirelProject::instance()->table(QStringLiteral("change_log"));
    const int rows = table.isNull() ? 0 : table.recordCount();
    for (int i = 0; i < rows; ++i) {
        const QVTRecord r = table.records(i);
        QList<QStandardItem *> items{new QStandardItem(r.asString(QStringLiteral("name"))),
                                     new QStandardItem(r.asString(QStringLiteral("record_id"))),
                                     new QStandardItem(r.asString(QStringLiteral("action"))),
                                     new QStandardItem(r.asString(QStringLiteral("feild_list")))};
        model->appendRow(items);
    }
    m_tvChangeLog->setModel(model);
    m_tvChangeLog->setColumnWidth(0, 151);
    m_tvChangeLog->setColumnWidth(1, 180);
    m_tvChangeLog->setColumnWidth(2, 100);
    m_tvChangeLog->setColumnWidth(3, 213);
    m_tvChangeLog->horizontalHeader()->setStretchLastSection(true);
    m_tvChangeLog->verticalHeader()->setDefaultSectionSize(16);
    m_tvChangeLog->resizeRowsToContents();
}
