/*
 * Lets the user edit the label setting rows in a grid while a model transaction holds the edits.
 * The constructor opens the transaction and then initGrid() binds the grid to the ExportQRSetting
 * table. OK commits through accept(), Cancel undoes through reject(), and the destructor undoes
 * what is still open. All three check inTransaction() first, so a dialog already answered does not
 * end its transaction twice.
 */
#include "ExportQRSettingDlg.h"

#include "EdoPropertyPanel.h"

#include <ContextMenuTableView.h>
#include <QVTGridDataSource.h>
#include <QVTMoveDownAction.h>
#include <QVTMoveUpAction.h>
#include <QVTTable.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace Sim4DModule {

ExportQRSettingDlg::ExportQRSettingDlg(QVTModel model, EdoPropertyPanel *panel)
    : QDialog(panel, Qt::Dialog | Qt::WindowCloseButtonHint), m_model(std::move(model))
{
    setWindowTitle(QStringLiteral("导出设置"));
    resize(700, 500);
    auto *gridLayout = new QGridLayout(this);
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_tbvSetting = new ContextMenuTableView(this);
    m_tbvSetting->setObjectName(QStringLiteral("m_tbvSetting"));
    gridLayout->addWidget(m_tbvSetting, 0, 0);
    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setSpacing(10);
    horizontalLayout->setContentsMargins(horizontalLayout->contentsMargins().left(), 10, 10, 10);
    horizontalLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("pBtnOK"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("pBtnCancel"));
    horizontalLayout->addWidget(m_ok);
    horizontalLayout->addWidget(m_cancel);
    gridLayout->addLayout(horizontalLayout, 1, 0);
    connect(m_ok, &QPushButton::clicked, this, &ExportQRSettingDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &ExportQRSettingDlg::reject);
    // Opened before the grid gets its rows, so no edit made there can fall outside the part that
    // Cancel undoes.
    m_model.beginTransaction();
    initGrid();
}

ExportQRSettingDlg::~ExportQRSettingDlg()
{
    // Never left open: a dialog that goes without an answer drops its edits.
    if (m_model.inTransaction())
        m_model.rollback();
    // The grid is a child widget, which the QWidget base deletes only after m_model is destroyed,
    // so it lets go of its view here.
    m_tbvSetting->setViews({});
}

// Each call adds another pair of move actions to the grid's menu; the constructor makes the one
// call needed.
void ExportQRSettingDlg::initGrid()
{
    m_tbvSetting->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/ExportQRSetting.KQZ"));
    m_moveUp = new QVTMoveUpAction(QIcon(QStringLiteral(":/Res/Pic/Up.png")),
                                   QCoreApplication::translate("ExportQRSettingDlg", "MoveUp"), this);
    m_moveDown = new QVTMoveDownAction(QIcon(QStringLiteral(":/Res/Pic/Down.png")),
                                       QCoreApplication::translate("ExportQRSettingDlg", "MoveDown"), this);
    // The label's line order is the rows' Index.
    for (QVTDataSourceAction *action : {static_cast<QVTDataSourceAction *>(m_moveUp),
                                        static_cast<QVTDataSourceAction *>(m_moveDown)}) {
        action->setDataSource(m_tbvSetting->gridSource());
        action->setOrderFieldName(QStringLiteral("Index"));
        m_tbvSetting->addMenuAction(action);
    }
    const QVTTable table = m_model.findTable(QStringLiteral("DB"), QStringLiteral("ExportQRSetting"));
    m_tbvSetting->setViews({table.createView()});
}

void ExportQRSettingDlg::accept()
{
    // Ended before QDialog::accept(), so a caller waiting in exec() gets control back with the
    // edits already committed.
    if (m_model.inTransaction())
        m_model.endTransaction();
    QDialog::accept();
}

// Escape and the window's close button arrive here too, through QDialog, and drop the edits like
// Cancel.
void ExportQRSettingDlg::reject()
{
    if (m_model.inTransaction())
        m_model.rollback();
    QDialog::reject();
}

} // namespace Sim4DModule
