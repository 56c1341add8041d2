/*
 * Builds a window around one table view and fills it once, in the constructor, from the open
 * project; nothing here refreshes it later.
 */
#include "ChangeLogDlg.h"

#include <ContextMenuTableView.h>
#include <MirelProject.h>
#include <QVTTable.h>

#include <QSplitter>
#include <QVBoxLayout>

ChangeLogDlg::ChangeLogDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint)
{
    if (objectName().isEmpty())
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
    m_tvChangeLog = new ContextMenuTableView(splitter);
    m_tvChangeLog->setObjectName(QStringLiteral("m_tvChangeLog"));

    MirelProject *project = MirelProject::instance();
    // Without an open project a null table stands in, so the dialog still opens with an empty
    // grid.
    const QVTTable table = project ? project->table(QStringLiteral("change_log")) : QVTTable();
    // The grid style is loaded from the layout resource whether or not there is a table to show.
    m_tvChangeLog->initGridStyle(layoutFile());
    if (!table.isNull())
        m_tvChangeLog->setViews({table.createView(QString())});
}
