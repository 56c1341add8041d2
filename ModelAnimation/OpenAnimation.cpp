/*
 * Lists the project's animations in a grid, where the user can pick, copy or delete one. The rows
 * come from the "quillon" table; the dialog adds itself to the grid's cell queries to supply the
 * version and date texts, and puts a delete link on each row again after a view reset. The grid's
 * current record enables the copy button and becomes the chosen id on OK. Copying writes to the
 * table here, while a deletion is just announced by a signal.
 */
#include "OpenAnimation.h"

#include <ContextMenuTableView.h>
#include <MirelProject.h>
#include <QVTCustomRowNode.h>
#include <QVTDataSource.h>
#include <QVTGridDataSource.h>
#include <QVTGridSetting.h>

#include <QDate>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVector>

namespace {

// The rules with "#" find the copy button by the object name set in the constructor; under another
// name it would get the plain look.
const char *kStyle = R"(
QPushButton { min-width: 84px; max-width: 84px; min-height: 22px; max-height: 22px;
  border-radius: 3px; border: 1px solid rgb(180, 180, 180); }
QPushButton:hover { background-color: rgba(85, 170, 255, 60); }
QPushButton:pressed { background-color: rgba(85, 170, 255, 90); }
QPushButton#m_btnCopyAnimation { color: white; background-color: rgba(0,108,255,0.9); padding: 0 8px; border: none; }
QPushButton#m_btnCopyAnimation:disabled { color: rgb(160, 160, 160); background-color: rgb(235, 235, 235);
  border: 1px solid rgb(190, 190, 190); }
QPushButton#m_btnCopyAnimation:hover { background-color: rgba(0,108,255,0.8); }
QPushButton#m_btnCopyAnimation:pressed { background-color: rgba(0,108,255,1); }
)";

// A 删除 link fills its cell, as tall as its row (a wrapped name makes it
// taller), so that its text stays level with the row's texts.
const char *kDeleteStyle = R"(
QPushButton { font: 9pt "微软雅黑"; background-color: rgb(255, 255, 255); color: rgb(51, 153, 255);
  border: none; max-height: 16777215px; }
QPushButton:hover { background-color: rgb(224, 237, 210); }
)";

} // namespace

// The layout lives in a static library: registered on first use.
static void initResourcesOnce() { Q_INIT_RESOURCE(OpenAnimation); }

OpenAnimation::OpenAnimation(QWidget *page, quint64 openAnimationId)
    : QDialog(page, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_page(page)
{
    // Must come before initGridStyle below, which reads its layout from a resource path; the
    // static makes it run once per process.
    static const bool resources = (initResourcesOnce(), true);
    Q_UNUSED(resources);
    setObjectName(QStringLiteral("OpenAnimation"));
    resize(400, 311);
    setWindowTitle(tr("打开动画"));
    setStyleSheet(QLatin1String(kStyle));
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_tvAnimationList = new ContextMenuTableView(this);
    m_tvAnimationList->setObjectName(QStringLiteral("m_tvAnimationList"));
    gridLayout->addWidget(m_tvAnimationList, 0, 0, 1, 2);
    m_btnCopyAnimation = new QPushButton(tr("复制动画"), this);
    m_btnCopyAnimation->setObjectName(QStringLiteral("m_btnCopyAnimation"));
    m_btnCopyAnimation->setEnabled(false);
    gridLayout->addWidget(m_btnCopyAnimation, 1, 0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    gridLayout->addWidget(buttonBox, 1, 1);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &OpenAnimation::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &OpenAnimation::reject);
    connect(m_btnCopyAnimation, &QPushButton::clicked, this, &OpenAnimation::SlotCopyAnimation);

    // Connected before the layout and the views are set, so that a reset they cause already
    // rebuilds the links.
    connect(m_tvAnimationList, &ContextMenuTableView::tableViewReset, this, &OpenAnimation::rebuildDeleteButtons);
    m_quillon = MirelProject::instance()->table(QStringLiteral("quillon"));
    m_tvAnimationList->initGridStyle(QStringLiteral(":/ModelAnimation/Res/KQZ/ModelAnimation/AnimationList.KQZ"));
    // Added before the views, so that their first cell queries already reach onQueryCellValue.
    if (QVTGridDataSource *source = m_tvAnimationList->gridSource())
        source->queryCellValueEventList().append(this);
    if (!m_quillon.isNull())
        m_tvAnimationList->setViews({m_quillon.createView(QString())});
    m_tvAnimationList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tvAnimationList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tvAnimationList->sortViews(QStringLiteral("order_no"));

    // With an animation already open, its row is preselected, the version column is hidden, and
    // the copy button shows only outside the enterprise level. An id of 0, or one not in the
    // table, skips all this.
    const QVTRecord open = openAnimationId && !m_quillon.isNull() ? m_quillon.findByID64(openAnimationId) : QVTRecord();
    if (!open.isNull()) {
        m_tvAnimationList->setCurrentRecord(open);
        m_btnCopyAnimation->setVisible(!MirelProject::instance()->enterpriseLevel());
        m_tvAnimationList->setColumnHiddenByIdentity(QStringLiteral("col_version"), true);
    }
    if (QVTDataSource *source = m_tvAnimationList->dataSource())
        connect(source, &QVTDataSource::currentRecordChanged, this, &OpenAnimation::slotSelectionChanged);
    rebuildDeleteButtons();
    // Called by hand because the preselection above happened before the signal was connected; the
    // copy button would otherwise stay disabled for that row.
    slotSelectionChanged();
}

OpenAnimation::~OpenAnimation()
{
    // The grid is a child widget, destroyed only after this body, so it can still be used here.
    // Left in the list, the entry would point to a destroyed dialog.
    if (QVTGridDataSource *source = m_tvAnimationList->gridSource())
        source->queryCellValueEventList().remove(this);
}

int OpenAnimation::columnOf(const char *identity) const
{
    // Columns are looked up by identity in the loaded layout, not by position; the result is -1
    // when the grid source or its settings are missing.
    const QVTGridDataSource *source = m_tvAnimationList->gridSource();
    return source && source->gridSetting() ? source->gridSetting()->columnOfIdentity(QLatin1String(identity)) : -1;
}

QVTRecord OpenAnimation::currentRecord() const
{
    const QVTDataSource *source = m_tvAnimationList->dataSource();
    return source ? source->currentRecord() : QVTRecord();
}

void OpenAnimation::onQueryCellValue(QVTCustomRowNode *, int column, const QVTField &, const QVTRecord &record,
                                     int role, QVariant &value)
{
    if (role != Qt::DisplayRole || record.isNull())
        return;
    if (column == columnOf("col_version")) {
        const QVTTable history = MirelProject::instance()->table(QStringLiteral("node_model_file_history"));
        // The version number is held by the linked history row, so a 3 there shows as "V3";
        // without a link, or with one that finds no row, the cell is blank.
        const QVTRecord h = history.isNull() || record.isNull(QStringLiteral("node_model_history_id"))
                                ? QVTRecord()
                                : history.findByID64(record.asUInt64(QStringLiteral("node_model_history_id")));
        value = h.isNull() ? QString()
                           : QStringLiteral("V%1").arg(h.asInteger(QStringLiteral("node_model_file_version")));
    } else if (column == columnOf("col_modified_date")) {
        // Older project files have no modification date.
        const bool dated = !record.fieldByName(QStringLiteral("modified_date")).isNull();
        const QVariant d = !dated || record.isNull(QStringLiteral("modified_date"))
                               ? QVariant()
                               : record.asVariant(QStringLiteral("modified_date"));
        // A value with a time of day is cut to its date; a missing one becomes an invalid date and
        // so an empty cell.
        const QDate date = d.canConvert<QDateTime>() ? d.toDateTime().date() : d.toDate();
        value = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
}

void OpenAnimation::rebuildDeleteButtons()
{
    const int column = columnOf("col_operation");
    const QVTGridDataSource *source = m_tvAnimationList->gridSource();
    if (column < 0 || !source)
        return;
    // Buttons of rows rebuilt since would stay where their rows were.
    for (QPushButton *old : m_tvAnimationList->viewport()->findChildren<QPushButton *>())
        if (old->property("animation_id").isValid()) {
            // The property marks the delete links and spares other buttons. They are hidden at
            // once because deleteLater waits for the event loop; a direct delete could destroy a
            // button whose click is still being handled when the rebuild runs.
            old->hide();
            old->deleteLater();
        }
    // Looking up an index may rebuild the rows: take the records first.
    QVector<QVTRecord> records;
    for (QVTCustomRowNode *node : source->rowNodes())
        records.append(node->record());
    for (const QVTRecord &record : records) {
        const QModelIndex index = m_tvAnimationList->treeIndex(record, column);
        if (!index.isValid())
            continue;
        auto *button = new QPushButton(tr("删除"));
        button->setStyleSheet(QLatin1String(kDeleteStyle));
        button->setProperty("animation_id", QVariant::fromValue<quint64>(record.id64()));
        connect(button, &QPushButton::clicked, this, &OpenAnimation::SlotDelBtnClicked);
        // The view takes ownership and makes the button a child of its viewport, which is where
        // the next rebuild searches for old links.
        m_tvAnimationList->setIndexWidget(index, button);
        if (m_tvAnimationList->columnWidth(column) < button->sizeHint().width())
            m_tvAnimationList->setColumnWidth(column, button->sizeHint().width());
    }
    // Dates shown whole.
    if (const int date = columnOf("col_modified_date"); date >= 0)
        m_tvAnimationList->resizeColumnToContents(date);
}

void OpenAnimation::slotSelectionChanged() { m_btnCopyAnimation->setEnabled(!currentRecord().isNull()); }

void OpenAnimation::accept()
{
    const QVTRecord current = currentRecord();
    // Stored before QDialog::accept closes the dialog, so the id is ready when the caller goes on;
    // 0 means that no row was current.
    m_chosenId = current.isNull() ? 0 : current.id64();
    QDialog::accept();
}

void OpenAnimation::SlotDelBtnClicked()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (QMessageBox::warning(m_page ? m_page : this, QStringLiteral("Vaskel"), tr("确定删除动画及其所有动作？"),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton)
        != QMessageBox::Ok)
        return;
    if (!button || !button->property("animation_id").isValid())
        return;
    // After a confirmed click this button no longer reaches the slot, so it sends one request at
    // most. The table is not touched here.
    button->disconnect();
    emit sigDeleteAnimation(button->property("animation_id").value<quint64>());
}

void OpenAnimation::SlotCopyAnimation()
{
    const QVTRecord source = currentRecord();
    if (source.isNull() || m_quillon.isNull())
        return;
    // A copy needs a linked model version. The user is told when the link is empty; a link whose
    // history row cannot be found ends the copy below without a message.
    if (source.isNull(QStringLiteral("node_model_history_id"))) {
        QMessageBox::warning(this, windowTitle(), tr("节点模型可能被其他人修改，请及时更新项目数据！"), QMessageBox::Ok);
        return;
    }
    const QVTTable history = MirelProject::instance()->table(QStringLiteral("node_model_file_history"));
    if (history.isNull() || history.findByID64(source.asUInt64(QStringLiteral("node_model_history_id"))).isNull())
        return;
    // The copy stays on the source's model version: its actions name that
    // version's elements.
    QVTRecord copy = m_quillon.newRecord();
    // The new record's own id is saved and put back, so the copy cannot end up with the source's:
    // with source 12 and new record 57, the copy is 57.
    const quint64 id = copy.id64();
    copy.assign(source);
    copy.setID64(id);
    m_quillon.append(copy);
    // With the copy made current, OK returns its id and no longer the source's.
    m_tvAnimationList->setCurrentRecord(copy);
}
