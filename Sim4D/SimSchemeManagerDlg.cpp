/*
 * Shows the rows of the "simulation" table in a grid and turns button clicks into record changes.
 * The slots reread the current record from the grid rather than keep a copy, so they follow
 * whatever is selected. New and copied rows are created by Sim4DModuleQVTHandle, edits are written
 * straight into the record, and deletes come back through a table event. Edits and deletes are
 * then announced by id through signals that the constructor relays to the same handle. The
 * constructor has to build the widgets before it binds the grid, the actions and the selection
 * signals.
 */
#include "SimSchemeManagerDlg.h"

#include "Sim4DModuleQVTHandle.h"
#include "Sim4DResources.h"
#include "SimSchemeManagerEditDlg.h"

#include <ContextMenuTableView.h>
#include <GridCurrentRecord.h>
#include <GridMoveActions.h>
#include <KRVCommon.h>
#include <MirelProject.h>
#include <QVTDataSource.h>
#include <QVTDeleteAction.h>
#include <QVTMoveDownAction.h>
#include <QVTMoveUpAction.h>
#include <QVTRecordEventHandlers.h>
#include <QVTRecordList.h>

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace Sim4DModule {

SimSchemeManagerDlg::SimSchemeManagerDlg(const QDate &defaultStart, const QDate &defaultEnd, QWidget *parent)
    : QDialog(parent)
    , m_defaultStart(defaultStart)
    , m_defaultEnd(defaultEnd)
{
    initSim4DResources();
    m_simulations = MirelProject::instance()->table(QStringLiteral("simulation"));
    build();
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    m_tvSimulationMgr->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/SimulationMgr.KQZ"));
    m_tvSimulationMgr->setViews({m_simulations.createView()});
    m_tvSimulationMgr->sortViews(QStringLiteral("order_no"));

    m_deleteAction = new QVTDeleteAction(QStringLiteral("删除"), this);
    m_deleteAction->setDataSource(m_tvSimulationMgr->dataSource());
    m_deleteAction->setIcon(sim4dIcon(QStringLiteral(":/Res/Pic/Delete.png")));
    // setDefaultAction() makes the button mirror the action's icon, text and enabled state, so
    // disabling the action below also greys the button.
    m_btnDelete->setDefaultAction(m_deleteAction);
    m_deleteAction->setEnabled(false);

    m_moveUpAction = GlobalUtils::createMoveUpAction(m_tvSimulationMgr);
    m_moveDownAction = GlobalUtils::createMoveDownAction(m_tvSimulationMgr);
    m_btnMoveUp->setDefaultAction(m_moveUpAction);
    m_btnMoveDown->setDefaultAction(m_moveDownAction);
    m_moveUpAction->setEnabled(false);
    m_moveDownAction->setEnabled(false);

    // The lambda captures nothing; the dialog reaches it as the untyped owner pointer, which is
    // cast back here. The dialog must therefore outlive the attachment.
    m_deleteHandler = std::make_unique<QVTAfterDeleteRecordEventHandler>(this, [](void *owner, IQVTRecord *record) {
        static_cast<SimSchemeManagerDlg *>(owner)->onSimulationDeleted(record);
    });
    attachAfterDeleteRecordEvent(m_simulations, m_deleteHandler->handle(), true, true);

    m_btnEdit->setEnabled(false);
    m_btnCopy->setEnabled(false);
    connect(m_tvSimulationMgr->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &SimSchemeManagerDlg::SlotCurrenRecordChanged);
    // Both the selection and the data source can report a new current record. The slot recomputes
    // its state from the grid, so being called twice for one change does no harm.
    connect(m_tvSimulationMgr->dataSource(), &QVTDataSource::currentRecordChanged, this,
            &SimSchemeManagerDlg::SlotCurrenRecordChanged);

    if (!m_defaultStart.isValid())
        m_defaultStart = QDate::currentDate();
    // An end equal to the start counts as no range and is replaced. With a start of 1 June the end
    // becomes 30 June, which is 30 days with both ends counted.
    if (!m_defaultEnd.isValid() || m_defaultEnd == m_defaultStart)
        m_defaultEnd = m_defaultStart.addDays(29);

    Sim4DModuleQVTHandle *handle = Sim4DModuleQVTHandle::instance();
    connect(this, &SimSchemeManagerDlg::signalDelete, handle, &Sim4DModuleQVTHandle::sigSimulationDel);
    connect(this, &SimSchemeManagerDlg::signalUpdate, handle, &Sim4DModuleQVTHandle::sigSimulationUpdate);
}

SimSchemeManagerDlg::~SimSchemeManagerDlg()
{
    // Detached before the members are destroyed; a handler left attached would be called with a
    // destroyed dialog as its owner on the next delete.
    if (m_deleteHandler)
        detachAfterDeleteRecordEvent(m_simulations, m_deleteHandler->handle(), true);
}

void SimSchemeManagerDlg::build()
{
    setObjectName(QStringLiteral("SimSchemeManagerDlg"));
    setWindowTitle(QStringLiteral("模拟方案管理"));
    resize(660, 500);
    setStyleSheet(QStringLiteral(
        "QToolButton{border:none;}"
        "QToolButton:hover{border:1px solid rgba(0, 85, 255, 70);background:rgba(0, 85, 255, 50);}"
        "QToolButton:pressed{border:1px solid rgba(0, 85, 255, 90);background:rgba(0, 85, 255, 70);}"));
    // Widgets are created without a parent here; adding them to a layout installed on the dialog
    // makes the dialog their owner.
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(6);
    outer->setContentsMargins(5, 0, 5, 5);
    auto *top = new QVBoxLayout;
    top->setObjectName(QStringLiteral("verticalLayout"));
    top->setSpacing(0);
    outer->addLayout(top);

    m_toolBar = new QWidget;
    m_toolBar->setObjectName(QStringLiteral("m_toolBar"));
    m_toolBar->setFixedHeight(32);
    m_toolBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *strip = new QHBoxLayout(m_toolBar);
    strip->setObjectName(QStringLiteral("horizontalLayout_2"));
    strip->setSpacing(5);
    strip->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char *name, const QString &text, const QString &icon) {
        auto *b = new QToolButton;
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setFixedSize(32, 32);
        if (!sim4dIcon(icon).isNull()) {
            b->setIcon(sim4dIcon(icon));
            b->setIconSize(QSize(32, 32));
        }
        strip->addWidget(b);
        return b;
    };
    m_btnAppend = button("m_btnAppend", QStringLiteral("添加"), QString());
    m_btnEdit = button("m_btnEdit", QStringLiteral("编辑"), QString());
    m_btnCopy = button("m_btnCopy", QStringLiteral("复制"), QString());
    m_btnDelete = button("m_btnDelete", QStringLiteral("删除"), QStringLiteral(":/MatterTrack/Res/Pic/MatterTrack/Delete.png"));
    m_btnMoveUp = button("m_btnMoveUp", QStringLiteral("上移"), QStringLiteral(":/MatterTrack/Res/Pic/MatterTrack/UpMove .png"));
    m_btnMoveDown =
        button("m_btnMoveDown", QStringLiteral("下移"), QStringLiteral(":/MatterTrack/Res/Pic/MatterTrack/DownMove.png"));
    strip->addSpacerItem(new QSpacerItem(405, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    top->addWidget(m_toolBar);

    m_tvSimulationMgr = new ContextMenuTableView;
    m_tvSimulationMgr->setObjectName(QStringLiteral("m_tvSimulationMgr"));
    top->addWidget(m_tvSimulationMgr);

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    bottom->setSpacing(6);
    bottom->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnClose = new QPushButton(QStringLiteral("关闭"));
    m_btnClose->setObjectName(QStringLiteral("m_btnClose"));
    bottom->addWidget(m_btnClose);
    outer->addLayout(bottom);

    connect(m_btnClose, &QPushButton::clicked, this, &SimSchemeManagerDlg::accept);
    connect(m_btnAppend, &QToolButton::clicked, this, &SimSchemeManagerDlg::SlotAppend);
    connect(m_btnEdit, &QToolButton::clicked, this, &SimSchemeManagerDlg::SlotEdit);
    connect(m_btnCopy, &QToolButton::clicked, this, &SimSchemeManagerDlg::SlotCopy);
}

QString SimSchemeManagerDlg::nextSimulationName(const QString &prefix) const
{
    // The names are compared here, not in a filter, so that quotes and
    // wildcards in the prefix stay plain text.
    int n = 1;
    const QString nameField = QStringLiteral("name");
    for (int i = 0; !m_simulations.isNull() && i < m_simulations.recordCount(); ++i) {
        const QString name = m_simulations.records(i).asString(nameField);
        if (!name.startsWith(prefix))
            continue;
        // toInt() gives 0 for a suffix that is not a number, so such a name cannot raise n above
        // 1. With the prefix "A_" the names "A_2", "A_x" and "A_7" take n through 3, 3 and 8,
        // giving "A_8"; gaps are not reused.
        n = qMax(n, name.right(name.length() - prefix.length()).toInt() + 1);
    }
    return prefix + QString::number(n);
}

void SimSchemeManagerDlg::SlotCurrenRecordChanged()
{
    const bool has = !gridCurrentRecord(m_tvSimulationMgr).isNull();
    m_btnEdit->setEnabled(has);
    m_btnCopy->setEnabled(has);
    // The triggers are set only when a record is current. 30 is 2 + 4 + 8 + 16, which leaves out
    // CurrentChanged (1), so merely moving through the rows does not open an editor.
    if (has)
        m_tvSimulationMgr->setEditTriggers(QAbstractItemView::EditTriggers(30));
}

void SimSchemeManagerDlg::SlotAppend()
{
    const QString name = nextSimulationName(QStringLiteral("模拟方案"));
    // The play time starts as the number of days with both ends counted, so 1 to 30 June proposes
    // 30.
    auto dialog = std::make_shared<SimSchemeManagerEditDlg>(name, int(m_defaultStart.daysTo(m_defaultEnd) + 1),
                                                            m_defaultStart, m_defaultEnd, this);
    if (dialog->exec() != QDialog::Accepted)
        return;
    const SimSchemeManagerEditDlg::Values v = dialog->values();
    const QVTRecord row = Sim4DModuleQVTHandle::instance()->CreateSimScheme(v.name, v.playSpan, v.start, v.end);
    m_btnEdit->setEnabled(true);
    m_btnCopy->setEnabled(true);
    m_tvSimulationMgr->dataSource()->refresh();
    m_tvSimulationMgr->setCurrentRecord(row);
}

void SimSchemeManagerDlg::SlotEdit()
{
    QVTRecord row = gridCurrentRecord(m_tvSimulationMgr);
    if (row.isNull())
        return;
    const QString name = row.asString(QStringLiteral("name"));
    const int playSpan = row.asInteger(QStringLiteral("play_span"));
    // Dates are stored as floating-point numbers; date() drops a time of day, so the comparison
    // below works on whole days.
    const QDate start = doubleToDateTime(row.asFloat(QStringLiteral("start_date"))).date();
    const QDate end = doubleToDateTime(row.asFloat(QStringLiteral("end_date"))).date();
    SimSchemeManagerEditDlg dialog(name, playSpan, start, end, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const SimSchemeManagerEditDlg::Values v = dialog.values();
    // OK without a change writes nothing and sends no update.
    if (v.name == name && v.playSpan == playSpan && v.start == start && v.end == end)
        return;
    row.setAsString(QStringLiteral("name"), v.name);
    row.setAsFloat(QStringLiteral("start_date"), dateToInt(v.start));
    row.setAsFloat(QStringLiteral("end_date"), dateToInt(v.end));
    row.setAsInteger(QStringLiteral("play_span"), v.playSpan);
    // Sent after the last field is written, so receivers that read the row find the new values
    // together.
    emit signalUpdate(row.id64());
}

void SimSchemeManagerDlg::SlotCopy()
{
    const QVTRecord row = gridCurrentRecord(m_tvSimulationMgr);
    if (row.isNull())
        return;
    // The underscore separates the counter from the source name: copying "A" gives "A_1" and
    // copying "A_1" gives "A_1_1" when no such copies exist yet.
    const QString name = nextSimulationName(row.asString(QStringLiteral("name")) + QLatin1Char('_'));
    const QVTRecord copy = Sim4DModuleQVTHandle::instance()->CopySimScheme(row.id64(), name);
    if (copy.isNull())
        return;
    m_tvSimulationMgr->dataSource()->refresh();
    m_tvSimulationMgr->setCurrentRecord(copy);
    const QModelIndex index = m_tvSimulationMgr->treeIndex(copy, 1); // the name, after the row number
    // Opens the in-place editor so that the copy can be renamed at once. The cast selects the
    // public edit(index) of QAbstractItemView, which an overload in a derived class could hide.
    if (index.isValid())
        static_cast<QAbstractItemView *>(m_tvSimulationMgr)->edit(index);
}

void SimSchemeManagerDlg::onSimulationDeleted(IQVTRecord *intf)
{
    const QVTRecord record(intf);
    // Runs after the delete, so a count of 0 means that the last simulation has gone and nothing
    // is left to edit or copy.
    if (m_simulations.recordCount() == 0) {
        m_btnEdit->setEnabled(false);
        m_btnCopy->setEnabled(false);
    }
    emit signalDelete(record.id64());
}

} // namespace Sim4DModule
