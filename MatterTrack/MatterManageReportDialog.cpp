/*
 * Offers four actions on the current row of a tree grid: create, delete, edit properties and
 * design. Each action slot fetches its row through currentOf, which answers a null record for a
 * row of the wrong table, so a slot ends quietly whatever the button state is. slotCurrentChanged
 * is the one place that enables or disables the buttons. The grid asks m_propertyNames for cell
 * texts, so that object is registered before the data source is activated and removed before it
 * dies. The design action loads the report and its data into m_dataMgr before it opens a designer.
 */
#include "MatterManageReportDialog.h"

#include "CraftReportDataMgr.h"
#include "CraftReportMessages.h"
#include "GuardedSlot.h"
#include "MatterAddReportPropDlg.h"
#include "MatterReportTree.h"
#include "MatterTrackResources.h"
#include "PXMReportWidget.h"

#include <KRVException.h>
#include <MirelProject.h>
#include <QVTCustomRowNode.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTGridEvents.h>
#include <QVTModel.h>
#include <QVTRecordList.h>
#include <QVTTableView.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

const QString kCraftTable = QStringLiteral("craft_library");
const QString kReportTable = QStringLiteral("craft_report");
constexpr int kPropertyNameColumn = 2;

// The null and in-table tests come first, so table() is asked only of a record that sits in a
// table. The name compare ignores case.
bool isRecordOf(const QVTRecord &record, const QString &tableName)
{
    return !record.isNull() && record.isInTable()
           && record.table().name().compare(tableName, Qt::CaseInsensitive) == 0;
}

} // namespace

// The "属性名称" cell of a report row: the names of its properties.
class MatterManageReportDialog::PropertyNames : public QVTQueryCellValueEvent
{
public:
    void onQueryCellValue(QVTCustomRowNode *, int column, const QVTField &, const QVTRecord &record, int role,
                          QVariant &value) override
    {
        // For another role, column or table, value keeps what the caller put into it.
        if (role != Qt::DisplayRole || column != kPropertyNameColumn || !isRecordOf(record, kReportTable))
            return;
        // Painting must not throw: a missing table shows no names.
        try {
            const QVTRecordList props =
                record.detailRecords(QStringLiteral("craft_report_prop"), QStringLiteral("~craft_report_id"));
            QStringList names;
            for (int i = 0; i < props.count(); ++i)
                names.append(props.records(i).asString(QStringLiteral("name")));
            // Two properties named A and B give "A,B"; a report without properties gives an empty
            // text.
            value = names.join(QLatin1Char(','));
        } catch (const KRVException &) {
            value = QVariant();
        }
    }
};

MatterManageReportDialog::MatterManageReportDialog(QWidget *parent)
    : QDialog(parent), m_propertyNames(std::make_unique<PropertyNames>())
{
    MatterTrackResources::init();
    // Creates the buttons and the table view, so it has to run before the model and the
    // connections use them.
    setupUi();
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // This and the report widget get no parent, so the destructor has to delete both.
    m_dataMgr = new CraftReportDataMgr(nullptr);
    m_reportWidget = new PXMReportWidget(nullptr);
    m_dataMgr->setReportView(m_reportWidget);

    m_dataSource = new QVTGridDataSource(this);
    m_dataSource->setGridSettingFileName(QStringLiteral(":/MatterTrack/Res/KQZ/MatterTrack/ManageReport.KQZ"));
    // The list takes a plain pointer while m_propertyNames keeps the ownership. It is filled
    // before setActive(true), so the first cell queries already find the handler.
    m_dataSource->queryCellValueEventList().append(m_propertyNames.get());
    m_model = new QVTGridDataSourceModel(this);
    m_model->setDataSource(m_dataSource);
    MatterReportTree::setItemReportViews(m_dataSource, m_model);
    m_tableView->setModel(m_model);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dataSource->setActive(true);

    connect(m_pBtnNewReport, &QPushButton::clicked, this, &MatterManageReportDialog::slotNewMatterReport);
    connect(m_pBtnDeleteReport, &QPushButton::clicked, this, &MatterManageReportDialog::slotDelMatterReport);
    connect(m_pBtnManageProp, &QPushButton::clicked, this, &MatterManageReportDialog::slotManageProp);
    connect(m_pBtnDesignReport, &QPushButton::clicked, this, &MatterManageReportDialog::slotDesignReport);
    connect(m_model, &QVTDataSourceModel::currentChanged, this, &MatterManageReportDialog::slotCurrentChanged);
    // Activation ran before currentChanged was connected, so the starting button state is set by
    // hand.
    slotCurrentChanged(QModelIndex());
}

MatterManageReportDialog::~MatterManageReportDialog()
{
    m_dataSource->setActive(false);
    // The data source is a child of the dialog and is deleted by the QObject base, after the
    // members. Without this removal its list would still point at a destroyed PropertyNames.
    m_dataSource->queryCellValueEventList().remove(m_propertyNames.get());
    // The preview lets go of the report data before the data goes.
    delete m_reportWidget;
    delete m_dataMgr;
}

void MatterManageReportDialog::setupUi()
{
    const QString noOutline = QStringLiteral("QWidget:focus{outline: none;}");
    setObjectName(QStringLiteral("MatterManageReportDialog"));
    resize(668, 388);
    setStyleSheet(noOutline);
    setWindowTitle(tr("管理报表"));
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setVerticalSpacing(6);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    // Each call appends to horizontalLayout, so the order of the calls below is the order of the
    // buttons in the row.
    const auto button = [&](const char *name, const char *text) {
        auto *b = new QPushButton(tr(text), this);
        b->setObjectName(QLatin1String(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(noOutline);
        horizontalLayout->addWidget(b);
        return b;
    };
    m_pBtnNewReport = button("m_pBtnNewReport", "新建报表");
    m_pBtnDeleteReport = button("m_pBtnDeleteReport", "删除报表");
    m_pBtnManageProp = button("m_pBtnManageProp", "管理属性");
    m_pBtnDesignReport = button("m_pBtnDesignReport", "设计报表");
    verticalLayout->addLayout(horizontalLayout);
    m_tableView = new QVTTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    verticalLayout->addWidget(m_tableView);
    gridLayout->addLayout(verticalLayout, 0, 0);
    QMetaObject::connectSlotsByName(this);
}

QVTRecord MatterManageReportDialog::currentOf(const QString &tableName) const
{
    const QVTRecord current = m_dataSource->currentRecord();
    return isRecordOf(current, tableName) ? current : QVTRecord();
}

// The index is ignored; the row comes from the data source. A craft_library row enables only the
// new-report button, a craft_report row only the other three, and no row disables all four. A row
// of some other table returns early and leaves the buttons as they were.
void MatterManageReportDialog::slotCurrentChanged(const QModelIndex &)
{
    const QVTRecord current = m_dataSource->currentRecord();
    bool onItem = false, onReport = false;
    if (current.isNull() || !current.isInTable()) {
    } else if (isRecordOf(current, kCraftTable)) {
        onItem = true;
    } else if (isRecordOf(current, kReportTable)) {
        onReport = true;
    } else {
        return;
    }
    m_pBtnNewReport->setEnabled(onItem);
    m_pBtnDeleteReport->setEnabled(onReport);
    m_pBtnManageProp->setEnabled(onReport);
    m_pBtnDesignReport->setEnabled(onReport);
}

void MatterManageReportDialog::slotNewMatterReport()
{
    MatterTrackSlots::guarded(this, [this] {
        const QVTRecord item = currentOf(kCraftTable);
        if (item.isNull())
            return;
        QString error;
        // A null record is the sign of failure; the reason is passed back in error.
        if (CraftReportDataMgr::createCraftReport(item.id64(), &error).isNull())
            CraftReportMessages::creationFailed(error);
    });
}

void MatterManageReportDialog::slotDelMatterReport()
{
    MatterTrackSlots::guarded(this, [this] {
        const QVTRecord report = currentOf(kReportTable);
        if (report.isNull())
            return;
        CraftReportDataMgr::deleteCraftReport(report);
        m_dataSource->refresh();
        // Called directly, so the buttons match the row that is current after the refresh even if
        // no currentChanged arrives. An exception from the delete skips both steps.
        slotCurrentChanged(QModelIndex());
    });
}

void MatterManageReportDialog::slotManageProp()
{
    const QVTRecord report = currentOf(kReportTable);
    if (report.isNull())
        return;
    QVTModel main = MirelProject::instance()->mainModel();
    if (main.isNull())
        return;
    // Opened only after both early returns, so each begin meets exactly one endTransaction or
    // rollback below.
    main.beginTransaction();
    // Stays false when the dialog is cancelled or throws, so only an accepted dialog commits.
    bool keep = false;
    const bool ran = MatterTrackSlots::guarded(this, [&] {
        MatterAddReportPropDlg dialog(report, this);
        keep = dialog.exec() == QDialog::Accepted;
    });
    // The property dialog is gone: its views no longer watch the tables.
    if (ran && keep)
        main.endTransaction();
    else
        main.rollback();
    // Runs after commit and rollback alike, as both can change what the rows should show.
    m_dataSource->refresh();
}

void MatterManageReportDialog::slotDesignReport()
{
    const QVTRecord report = currentOf(kReportTable);
    if (report.isNull())
        return;
    MatterTrackSlots::guarded(this, [&] {
        m_dataMgr->loadReportStructure(report);
        QString error;
        // A failed refresh is reported but does not stop the designer from opening.
        if (!m_dataMgr->refreshReportData(m_trackDetail, &error))
            CraftReportMessages::refreshFailed(error);
        PXMReportWidget *widget = m_reportWidget;
        // A designer that opens replaces (deletes) the one before it.
        const QPointer<JKQDesignerMainWindowEx> before = widget->designerWindow();
        m_dataMgr->slotDesignReport(report);
        JKQDesignerMainWindowEx *after = widget->designerWindow();
        // Only a newly opened designer counts. No window afterwards, or the same one as before,
        // leaves the version alone. If the old window was deleted, the QPointer is null, so a new
        // window at the same address is not mistaken for it.
        if (!after || (before && before == after))
            return;
        QVTRecord r = report;
        // A report at version 4 goes to 5 as soon as the designer opens, whether or not anything
        // is edited in it.
        r.setAsInteger(QStringLiteral("change_version"), r.asInteger(QStringLiteral("change_version")) + 1);
    });
}
