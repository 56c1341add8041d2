/*
 * Lets the user pick bill items of one budget file and attach them to the current schedule task.
 * loadBillData() copies the eligible items from the project into a scratch table, together with
 * the quantity still free on each, and the right grid shows that table through a single view. Each
 * choice on the left, in the status box or in the search field ends in refreshBillFilter(), which
 * hands the text built by billFilter() to that view. Relating a row adds a record to the project's
 * no_model_bill table, while refused rows are gathered and reported together by
 * processErrMessage(). The constructor loads no bill rows, so the owner has to call loadBillData()
 * before showing the dialog.
 */
#include "XNoModelBillRelateDlg.h"

#include "ScratchTables.h"
#include "SchedulePanelResources.h"
#include "XNoModelBillView.h"
#include "XNoModelBillWgt.h"

#include <DataSourceViews.h>
#include <KRVMessages.h>
#include <MirelProject.h>

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStringList>
#include <QVBoxLayout>
#include <QVTDataSource.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTRecordList.h>
#include <QVTTypes.h>
#include <QVTView.h>

#include <cmath>

namespace {

// Compared with the whole group name, both when walking down in contractGroupIds() and when
// walking up in underContractRoot().
const QString kContractGroup = QStringLiteral("040合同");

// Gives a null table when no project is loaded, so callers test isNull() before they use the
// result.
QVTTable consult(const QString &name)
{
    MirelProject *project = MirelProject::instance();
    return project && project->isLoaded() ? project->consultTable(name) : QVTTable();
}

QVTTable mainTable(const QString &name)
{
    MirelProject *project = MirelProject::instance();
    return project && project->isLoaded() ? project->table(name) : QVTTable();
}

// "id in [..]"-style clause; an empty set selects nothing.
QString idClause(const QString &format, const QStringList &ids)
{
    // With ids 3 and 7 and the format "id in [%1]" the result is "id in [3,7]".
    return ids.isEmpty() ? QStringLiteral("(false)") : format.arg(ids.join(QLatin1Char(',')));
}

// The group named "040合同" and every group below it, depth first.
QStringList contractGroupIds(const QVTTable &groups)
{
    QStringList ids;
    if (groups.isNull())
        return ids;
    // If several groups bear this name, only the first one found is followed.
    const QVTRecordList found = groups.createRecordList(QStringLiteral("name = '%1'").arg(kContractGroup));
    if (found.isEmpty())
        return ids;
    QList<quint64> stack{found.items(0).id64()};
    // Guards against a pid cycle, which would otherwise keep the loop running for ever.
    QSet<quint64> seen;
    while (!stack.isEmpty()) {
        const quint64 id = stack.takeFirst();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        ids << QString::number(id);
        const QVTRecordList children = groups.createRecordList(QStringLiteral("pid = %1").arg(id));
        QList<quint64> next;
        for (int i = 0; i < children.count(); ++i)
            next << children.items(i).id64();
        // Children go in front of the waiting groups, which gives the depth-first order. If 1 has
        // children 2 and 3, and 2 has child 4, the list goes [1], [2,3], [4,3], [3] and the result
        // is 1, 2, 4, 3.
        stack = next + stack;
    }
    return ids;
}

// Climbs the pid chain to the topmost group and tests only that group's name, so a group called
// "040合同" that lies deeper does not count. A null or zero pid marks the top. A missing parent or a
// cycle ends the climb with false.
bool underContractRoot(const QVTTable &groups, quint64 groupId)
{
    QSet<quint64> seen;
    QVTRecord g = groups.findByID64(groupId);
    while (!g.isNull() && !seen.contains(g.id64())) {
        seen.insert(g.id64());
        if (g.dataIsNull(QStringLiteral("pid")) || g.asUInt64(QStringLiteral("pid")) == 0)
            return g.asString(QStringLiteral("name")) == kContractGroup;
        g = groups.findByID64(g.asUInt64(QStringLiteral("pid")));
    }
    return false;
}

} // namespace

// createModel() must come before buildWidgets(), which already creates a view on m_billTable.
XNoModelBillRelateDlg::XNoModelBillRelateDlg(const QVTRecord &task, QWidget *parent) : QDialog(parent), m_task(task)
{
    initSchedulePanelResources();
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("选择无模型清单"));
    createModel();
    buildWidgets();
    resize(1100, 400);
}

XNoModelBillRelateDlg::~XNoModelBillRelateDlg() = default;

void XNoModelBillRelateDlg::createModel()
{
    m_model = Sim4DModule::createScratchModel(QStringLiteral("db"));
    createField(m_billTable);
    m_model.setMode(2);
}

// The field key holds the id of the bqitem record, while id belongs to the scratch row itself.
// Search filters use id; relateBill() and onCurQuantityChanged() go by key.
void XNoModelBillRelateDlg::createField(QVTTable &table)
{
    table = Sim4DModule::addScratchTable(m_model, QStringLiteral("no_model_bill_select"),
                            {{qfkPrimaryKey, QStringLiteral("id"), qdtInteger},
                             {qfkData, QStringLiteral("key"), qdtUInt64},
                             {qfkData, QStringLiteral("budget_file_id"), qdtUInt64},
                             {qfkData, QStringLiteral("code"), qdtString},
                             {qfkData, QStringLiteral("name"), qdtString},
                             {qfkData, QStringLiteral("feature"), qdtString},
                             {qfkData, QStringLiteral("unit"), qdtString},
                             {qfkData, QStringLiteral("quantity"), qdtFloat},
                             {qfkData, QStringLiteral("remnant_quantity"), qdtFloat},
                             {qfkData, QStringLiteral("price"), qdtDecimal},
                             {qfkData, QStringLiteral("order_num"), qdtUInt64}});
}

void XNoModelBillRelateDlg::buildWidgets()
{
    auto *left = new QGroupBox(tr("预算文件"), this);
    auto *leftLayout = new QVBoxLayout(left);
    m_budgetGrid = new XNoModelBillView(left);
    m_budgetSource = new QVTGridDataSource(this);
    m_budgetSource->setGridSettingFileName(QStringLiteral(":/Res/KQZ/Sim4D/NoModelBill/XNoModelBudgetFile.KQZ"));
    m_budgetModel = new QVTGridDataSourceModel(this);
    m_budgetModel->setDataSource(m_budgetSource);
    m_budgetGrid->setModel(m_budgetModel);
    m_budgetGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_budgetGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    leftLayout->addWidget(m_budgetGrid);
    QVTTable groups = consult(QStringLiteral("budget_file_group"));
    QVTTable files = consult(QStringLiteral("budget_file"));
    if (!groups.isNull() && !files.isNull()) {
        groups.sort(QStringLiteral("order_num"));
        files.sort(QStringLiteral("order_num"));
        // The order of the two views matters: loadBillData() later fetches the file view by its
        // index 1 to narrow it. Until then the file view has an empty filter.
        m_budgetSource->setViews({groups.createView(idClause(QStringLiteral("id in [%1]"), contractGroupIds(groups))),
                                  files.createView(QString())});
    }
    m_budgetSource->setActive(true);

    auto *right = new QGroupBox(tr("无模型清单"), this);
    auto *rightLayout = new QVBoxLayout(right);
    auto *filterRow = new QHBoxLayout;
    m_status = new QComboBox(right);
    m_status->setView(new QListView(m_status));
    // The second argument is the code that billFilter() switches on, so the texts can be reordered
    // or translated without touching the filter.
    m_status->addItem(tr("显示所有"), 0);
    m_status->addItem(tr("未关联"), 1);
    m_status->addItem(tr("部分关联"), 2);
    m_status->addItem(tr("全部关联"), 3);
    m_status->setCurrentIndex(0);
    m_search = new QLineEdit(right);
    m_search->setPlaceholderText(tr("编码、名称、项目特征"));
    m_find = new QPushButton(tr("查找"), right);
    filterRow->addWidget(m_status);
    filterRow->addWidget(m_search);
    filterRow->addWidget(m_find);
    filterRow->addStretch();
    rightLayout->addLayout(filterRow);
    m_billGrid = new XNoModelBillView(right);
    m_billSource = new QVTGridDataSource(this);
    m_billSource->setGridSettingFileName(QStringLiteral(":/Res/KQZ/Sim4D/NoModelBill/XNoModelBillSelect.KQZ"));
    m_billModel = new QVTGridDataSourceModel(this);
    m_billModel->setDataSource(m_billSource);
    m_billGrid->setModel(m_billModel);
    m_billGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_billGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Starts with a filter that matches no row, as no budget file is selected yet.
    m_billSource->setViews({m_billTable.createView(QStringLiteral("false"))});
    m_billSource->setActive(true);
    rightLayout->addWidget(m_billGrid);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    m_relate = new QPushButton(tr("关联"), right);
    m_relate->setEnabled(false);
    buttonRow->addWidget(m_relate);
    rightLayout->addLayout(buttonRow);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setSizes({300, 800});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    // Connected last, because the slots lead to billFilter(), which reads both grids'
    // surroundings: the budget selection, the status box and the search field must exist by then.
    connect(m_budgetGrid, &XNoModelBillView::sigSelectionChanged, this, &XNoModelBillRelateDlg::onBudgetFileSelected);
    connect(m_status, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &XNoModelBillRelateDlg::onComboIndexChanged);
    connect(m_find, &QPushButton::clicked, this, &XNoModelBillRelateDlg::onFind);
    connect(m_billGrid, &XNoModelBillView::sigSelectionChanged, this, &XNoModelBillRelateDlg::onBillSelected);
    connect(m_relate, &QPushButton::clicked, this, &XNoModelBillRelateDlg::onRelate);
    connect(m_billGrid, &XNoModelBillView::sigMouseDoubleClicked, this, &XNoModelBillRelateDlg::onMouseDoubleClicked);
}

// Rebuilds the offered files and the bill rows from the project's present state, so it can be run
// again each time the dialog is opened. A table that is not available just leaves its part out.
void XNoModelBillRelateDlg::loadBillData()
{
    const QVTTable groups = consult(QStringLiteral("budget_file_group"));
    QVTTable files = consult(QStringLiteral("budget_file"));
    QVTTable items = consult(QStringLiteral("bqitem"));
    const QVTTable bills = mainTable(QStringLiteral("no_model_bill"));

    QStringList offered;
    if (!files.isNull() && !groups.isNull()) {
        const QVTRecordList kind1 = files.createRecordList(QStringLiteral("budget_type = 1"));
        for (int i = 0; i < kind1.count(); ++i) {
            const QVTRecord f = kind1.items(i);
            if (underContractRoot(groups, f.asUInt64(QStringLiteral("budget_file_group_id"))))
                offered << QString::number(f.id64());
        }
        // The file view is narrowed to the collected ids; when none qualified, idClause() makes
        // the filter "(false)" and no file is shown.
        QVTView fileView = dataSourceViewAt(m_budgetSource, 1);
        if (!fileView.isNull())
            fileView.setFilter(idClause(QStringLiteral("(id IN [%1])"), offered));
    }

    // Ids of bill items that bill_scope_relate already refers to. They are skipped below, which
    // leaves the items without model elements.
    QSet<quint64> withModel;
    const QVTTable scopes = consult(QStringLiteral("bill_scope_relate"));
    if (!scopes.isNull()) {
        const QVTRecordList rel = scopes.createRecordList(QStringLiteral("ht_bqitem_id is not NULL"));
        for (int i = 0; i < rel.count(); ++i)
            withModel.insert(rel.items(i).asUInt64(QStringLiteral("ht_bqitem_id")));
    }

    // Emptied first, or a second load would list the items twice.
    m_billTable.clear();
    if (!items.isNull()) {
        QVTRecordList rows = QVTRecordList::create();
        for (int i = 0; i < items.recordCount(); ++i) {
            const QVTRecord item = items.records(i);
            if (withModel.contains(item.id64()))
                continue;
            const int type = item.asInteger(QStringLiteral("bq_type"));
            // Type 1 items are taken as they are, type 2 items only with measure_type 1; other
            // types are left out.
            if (!(type == 1 || (type == 2 && item.asInteger(QStringLiteral("measure_type")) == 1)))
                continue;
            QVTRecord row = m_billTable.newRecord();
            row.setAsUInt64(QStringLiteral("key"), item.id64());
            row.setAsUInt64(QStringLiteral("budget_file_id"), item.asUInt64(QStringLiteral("budget_file_id")));
            for (const char *f : {"code", "name", "feature", "unit"})
                row.setAsString(QLatin1String(f), item.asString(QLatin1String(f)));
            const double quantity = item.asFloat(QStringLiteral("quantity"));
            row.setAsFloat(QStringLiteral("quantity"), quantity);
            row.setAsFloat(QStringLiteral("price"), item.asFloat(QStringLiteral("price")));
            // The target field is unsigned, so a negative order number is raised to 0 instead of
            // wrapping round to a huge value that would sort last.
            row.setAsUInt64(QStringLiteral("order_num"), quint64(std::max(0, item.asInteger(QStringLiteral("order_num")))));
            // Adds up what all tasks have taken of this item, not just the current one. With a
            // quantity of 10 and records of 4 and 3, used is 7 and the remnant becomes 3.
            double used = 0;
            if (!bills.isNull()) {
                const QVTRecordList given = bills.createRecordList(QStringLiteral("bqitem_id = %1").arg(item.id64()));
                for (int k = 0; k < given.count(); ++k)
                    used += given.items(k).asFloat(QStringLiteral("current_quantity"));
            }
            // When more than the total is taken, say 12 of 10, the remnant is left unset.
            // relateBill() reads a null remnant as zero and refuses the row.
            if (quantity - used >= 0)
                row.setAsFloat(QStringLiteral("remnant_quantity"), quantity - used);
            rows.add(row);
        }
        m_billTable.append(rows);
    }
    // The filter is built anew because a search part lists scratch row ids, and those belonged to
    // the rows cleared above.
    refreshBillFilter();
    m_billTable.sort(QStringLiteral("order_num"));
    if (!groups.isNull())
        QVTTable(groups).sort(QStringLiteral("order_num"));
    if (!files.isNull())
        files.sort(QStringLiteral("order_num"));
}

// Joins up to three conditions with AND: the budget file, the status choice and the search hits.
// For file 12, status 1 and hits 3 and 8 it gives "(budget_file_id = 12) AND ((quantity =
// remnant_quantity)) AND (id in [3,8])". Without exactly one selected budget row the answer is
// "false", which empties the list.
QString XNoModelBillRelateDlg::billFilter() const
{
    const QVector<QVTRecord> budget = m_budgetGrid->selectedRecords();
    if (budget.size() != 1)
        return QStringLiteral("false");
    // A group row names no budget file (ids of the two tables may meet).
    if (budget.first().table().name() != QLatin1String("budget_file"))
        return QStringLiteral("false");
    QStringList parts{QStringLiteral("budget_file_id = %1").arg(budget.first().id64())};
    // Status is judged by the remnant alone: with a quantity of 10, a remnant of 10 is unrelated,
    // 3 is partly related and 0 is fully related. The default branch, code 0, adds no condition.
    switch (m_status->currentData().toInt()) {
    case 1:
        parts << QStringLiteral("(quantity = remnant_quantity)");
        break;
    case 2:
        parts << QStringLiteral("(quantity > remnant_quantity) AND (remnant_quantity > 0)");
        break;
    case 3:
        parts << QStringLiteral("(remnant_quantity = 0)");
        break;
    default:
        break;
    }
    const QString text = m_search->text().trimmed();
    QStringList ids;
    // An empty text takes every row: no search part.
    for (int i = 0; !text.isEmpty() && i < m_billTable.recordCount(); ++i) {
        const QVTRecord r = m_billTable.records(i);
        for (const char *f : {"code", "name", "feature"}) {
            if (r.asString(QLatin1String(f)).contains(text, Qt::CaseInsensitive)) {
                ids << QString::number(r.id64());
                // One matching field is enough; going on could put the same id in the list twice.
                break;
            }
        }
    }
    // A search without hits must select nothing. Falling through would leave out the search part
    // and show every row of the file.
    if (!text.isEmpty() && ids.isEmpty())
        return QStringLiteral("false");
    if (!ids.isEmpty())
        parts << QStringLiteral("id in [%1]").arg(ids.join(QLatin1Char(',')));
    // Each part gets its own parentheses, since the one for status 2 contains an AND itself.
    QString filter = QStringLiteral("(%1)").arg(parts.first());
    for (int i = 1; i < parts.size(); ++i)
        filter += QStringLiteral(" AND (%1)").arg(parts.at(i));
    return filter;
}

void XNoModelBillRelateDlg::refreshBillFilter()
{
    QVTView view = dataSourceViewAt(m_billSource, 0);
    if (!view.isNull())
        view.setFilter(billFilter());
}

// Keeps the scratch copy in step when quantities change in the bill widget. The value is the new
// remnant, not the quantity taken. An item that was not loaded has no row here and is passed over.
void XNoModelBillRelateDlg::onCurQuantityChanged(quint64 BQItemkey, double value)
{
    QVTRecord row = m_billTable.locate(QStringLiteral("key"), QVariant::fromValue(BQItemkey));
    if (!row.isNull())
        row.setAsFloat(QStringLiteral("remnant_quantity"), value);
}

void XNoModelBillRelateDlg::onBudgetFileSelected(const QItemSelection &, const QItemSelection &)
{
    refreshBillFilter();
}

void XNoModelBillRelateDlg::onComboIndexChanged(int)
{
    refreshBillFilter();
}

void XNoModelBillRelateDlg::onFind()
{
    refreshBillFilter();
}

// The button stays enabled from the first selection on. With nothing selected, onRelate() relates
// no row and has nothing to report.
void XNoModelBillRelateDlg::onBillSelected()
{
    m_relate->setEnabled(true);
}

// The report comes after the loop, so a selection with several refused rows leads to one message
// instead of one per row.
void XNoModelBillRelateDlg::onRelate()
{
    for (const QVTRecord &row : m_billGrid->selectedRecords())
        relateBill(row);
    processErrMessage();
}

// The row number of the signal is not used; the selection decides, and with several rows selected
// nothing is related.
void XNoModelBillRelateDlg::onMouseDoubleClicked(int)
{
    const QVector<QVTRecord> rows = m_billGrid->selectedRecords();
    if (rows.size() == 1) {
        relateBill(rows.first());
        processErrMessage();
    }
}

// Adds one no_model_bill record that ties the item to m_task. Two refusals are remembered for
// processErrMessage(): nothing left to give, and already tied to this task. A missing task, item
// or table ends the call without a message.
void XNoModelBillRelateDlg::relateBill(const QVTRecord &row)
{
    if (m_task.isNull() || row.isNull())
        return;
    const double remnant = row.dataIsNull(QStringLiteral("remnant_quantity")) ? 0.0 : row.asFloat(QStringLiteral("remnant_quantity"));
    // Compared with a small margin because the remnant is the result of floating-point
    // subtraction; a leftover of 0.000001 counts as used up.
    if (std::fabs(remnant) < 1e-5) {
        m_noRemnant << row;
        return;
    }
    const QVTTable items = consult(QStringLiteral("bqitem"));
    QVTTable bills = mainTable(QStringLiteral("no_model_bill"));
    const QVTRecord item = items.isNull() ? QVTRecord() : items.findByID64(row.asUInt64(QStringLiteral("key")));
    if (item.isNull() || bills.isNull())
        return;
    // Only this task's records are searched, as the same item may be shared among several tasks.
    const QVTRecordList own = bills.createRecordList(QStringLiteral("schedule_id = %1").arg(m_task.id64()));
    for (int i = 0; i < own.count(); ++i) {
        if (own.items(i).asUInt64(QStringLiteral("bqitem_id")) == item.id64()) {
            m_alreadyRelated << row;
            return;
        }
    }
    QVTRecord bill = bills.newRecord();
    bill.setAsUInt64(QStringLiteral("schedule_id"), m_task.id64());
    bill.setAsUInt64(QStringLiteral("bqitem_id"), item.id64());
    // The new record takes nothing yet, so the remnant is copied unchanged and the item's records
    // under other tasks need no update. The user enters the quantity later in the bill widget.
    bill.setAsFloat(QStringLiteral("current_quantity"), 0);
    bill.setAsFloat(QStringLiteral("remnant_quantity"), remnant);
    bill.setAsFloat(QStringLiteral("percentage"), 0);
    for (const char *f : {"code", "name", "feature", "unit"})
        bill.setAsString(QLatin1String(f), item.asString(QLatin1String(f)));
    bill.setAsFloat(QStringLiteral("quantity"), item.asFloat(QStringLiteral("quantity")));
    bill.setAsFloat(QStringLiteral("price"), item.asFloat(QStringLiteral("price")));
    bills.append(bill);
    // Must follow the append, because the number is found by counting the records in the table.
    XNoModelBillWgt::refreshRelateNumber(m_task);
    emit sigRelateChaned();
}

void XNoModelBillRelateDlg::processErrMessage()
{
    QString text;
    auto entries = [](const QList<QVTRecord> &rows) {
        QString out;
        for (const QVTRecord &r : rows)
            out += QStringLiteral("%1(%2)").arg(r.asString(QStringLiteral("code")), r.asString(QStringLiteral("name")));
        return out;
    };
    if (!m_noRemnant.isEmpty())
        text += tr("以下清单的剩余工程量为零, 无法关联:\n") + entries(m_noRemnant) + QStringLiteral("\n");
    if (!m_alreadyRelated.isEmpty())
        text += tr("以下清单已被当前任务关联, 无法关联:\n") + entries(m_alreadyRelated);
    // Both lists are emptied before the message appears, so the next report holds only rows
    // refused after this one.
    m_noRemnant.clear();
    m_alreadyRelated.clear();
    if (!text.isEmpty())
        showError(text, this);
}

// The base class is not called, so QDialog's own key handling does not run here: Enter applies the
// filter instead of pressing a default button, and Escape does not close the dialog.
void XNoModelBillRelateDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        refreshBillFilter();
    event->accept();
}
