/*
 * Shows a scratch table in a grid and lets the user set the relate_cur flag row by row or in bulk.
 * The constructor creates the model, table, grid and context menu; the caller reaches the rows
 * through repeatTable(). The menu slots all end in setAllRelateCur() or setSelectedRelateCur(),
 * which write that flag into the records. Both the OK button and the window's close button end the
 * dialog with accept().
 */
#include "RepeatRelateModelDlg.h"

#include "SchedulePanelResources.h"
#include "ScratchTables.h"

#include <ContextMenuTableView.h>

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVTRecord.h>
#include <QVTTypes.h>

RepeatRelateModelDlg::RepeatRelateModelDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    // Has to run before initGridStyle() below, since a ":/" path resolves only once its resources
    // are registered.
    initSchedulePanelResources();
    setWindowTitle(tr("重复关联图元列表"));
    m_repeatModel = Sim4DModule::createScratchModel();
    // The key is id, not edo_id, so one element can fill several rows: element 7 held by two items
    // can take ids 1 and 2, both with edo_id 7. The setters below look up relate_cur by this exact
    // name.
    m_repeatTable = Sim4DModule::addScratchTable(m_repeatModel, QStringLiteral("RepeatRelateModel"),
                                                 {{qfkPrimaryKey, QStringLiteral("id"), qdtUInt64},
                                                  {qfkData, QStringLiteral("edo_id"), qdtUInt64},
                                                  {qfkData, QStringLiteral("edo_name"), qdtString},
                                                  {qfkData, QStringLiteral("item_name"), qdtString},
                                                  {qfkData, QStringLiteral("relate_cur"), qdtBoolean}});
    m_repeatModel.setMode(2);

    auto *layout = new QVBoxLayout(this);
    auto *gridBox = new QWidget(this);
    auto *gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    m_repeatGrid = new ContextMenuTableView(gridBox);
    m_repeatGrid->setObjectName(QStringLiteral("m_repeatGrid"));
    m_repeatGrid->initGridStyle(QStringLiteral(":/Res/KQZ/CommonCtrl/RepeatRelateModel.KQZ"));
    m_repeatGrid->setViews({m_repeatTable.createView(QString())});
    // Pairs each menu text with a slot, so a new entry needs just one more row. The slots take no
    // argument; Qt drops the bool that triggered() sends.
    struct MenuEntry { const char *text; void (RepeatRelateModelDlg::*slot)(); };
    const MenuEntry entries[] = {{"勾选选中", &RepeatRelateModelDlg::slotCheckSelect},
                                 {"取消勾选选中", &RepeatRelateModelDlg::slotUncheckSelect},
                                 {"勾选全部", &RepeatRelateModelDlg::slotCheckAll},
                                 {"取消勾选全部", &RepeatRelateModelDlg::slotUncheckAll}};
    for (const MenuEntry &e : entries) {
        auto *action = new QAction(tr(e.text), m_repeatGrid);
        connect(action, &QAction::triggered, this, e.slot);
        m_repeatGrid->addMenuAction(action);
    }
    // Whole-row, extended selection lets Ctrl and Shift pick several rows for the two entries that
    // act on the selection.
    m_repeatGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_repeatGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_repeatGrid->setStyleSheet(QStringLiteral("QTableView { selection-background-color: rgb(198, 198, 198); }"));
    gridLayout->addWidget(m_repeatGrid);
    layout->addWidget(gridBox);

    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("m_btnOk"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok);
    layout->addLayout(row);
    resize(610, 350);
}

RepeatRelateModelDlg::~RepeatRelateModelDlg() = default;

// Walks the table rather than the grid, so the selection plays no part; with an empty table the
// loop does nothing.
void RepeatRelateModelDlg::setAllRelateCur(bool on)
{
    for (int i = 0; i < m_repeatTable.recordCount(); ++i)
        m_repeatTable.records(i).setAsBoolean(QStringLiteral("relate_cur"), on);
}

// Rows outside the selection keep their flag: with rows 1 to 3 and only row 2 selected, just row 2
// changes. Null records are skipped, and an empty selection changes nothing.
void RepeatRelateModelDlg::setSelectedRelateCur(bool on)
{
    for (QVTRecord r : m_repeatGrid->selectedRecords())
        if (!r.isNull())
            r.setAsBoolean(QStringLiteral("relate_cur"), on);
}

void RepeatRelateModelDlg::slotCheckSelect() { setSelectedRelateCur(true); }
void RepeatRelateModelDlg::slotUncheckSelect() { setSelectedRelateCur(false); }
void RepeatRelateModelDlg::slotCheckAll() { setAllRelateCur(true); }
void RepeatRelateModelDlg::slotUncheckAll() { setAllRelateCur(false); }

// Replaces the QDialog handler without calling it, because that one rejects a visible dialog and
// exec() would then return Rejected.
void RepeatRelateModelDlg::closeEvent(QCloseEvent *event)
{
    // The close button takes over what is checked so far.
    event->accept();
    accept();
}
