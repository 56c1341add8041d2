/*
 * Shows summed element quantities in a grid and lets the user change the summary, filter it and
 * export it. calculateFromElements fills m_table and hands over to refreshSummary; the sum type
 * box, the filter and its cancel button lead to slotSumTypeChange, which builds the summary again
 * and picks the visible columns. m_bDataChanged links calculation and filtering: while it is set,
 * the next opening of the filter dialog makes a new one. The constructor has to run buildForm,
 * setupGrid and connectSignals in that order, since each uses objects made by the one before.
 */
#include "SeniorQueryElementQuantityWgt.h"

#include "QuantityResources.h"
#include "SeniorQueryFilterCardListDialog.h"

#include <EdoPropertyAndQuantity.h>
#include <KorvanTableViewToExcel.h>
#include <ProgressBar.h>
#include <QVTFilterRecordEvent.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// One way of summing with the identities of the columns hidden for it; spare places are null and
// are skipped when the columns are hidden.
struct SumType {
    ElementQuantityTable::SummaryKind kind;
    const char *hidden[4];
};
// Indexed by the row of m_comBoxSumpType, so the order must match the texts inserted in buildForm:
// row 2, by floor, picks ByFloor and hides Building, Segment and Specifications. A further entry
// also needs the upper bound 4 in slotSumTypeChange raised.
const SumType kSumTypes[] = {
    {ElementQuantityTable::ByElementType, {"Segment", "Building", "Floor", "Specifications"}},
    {ElementQuantityTable::BySegment, {"Building", "Floor", "Specifications", nullptr}},
    {ElementQuantityTable::ByFloor, {"Building", "Segment", "Specifications", nullptr}},
    {ElementQuantityTable::BySpecification, {"Segment", "Building", "Floor", nullptr}},
    {ElementQuantityTable::ByBuilding, {"Floor", "Segment", "Specifications", nullptr}},
};

} // namespace

SeniorQueryElementQuantityWgt::SeniorQueryElementQuantityWgt(QWidget *parent) : QWidget(parent)
{
    ensureQuantityResources();
    buildForm();
    setupGrid();
    connectSignals();
}

SeniorQueryElementQuantityWgt::~SeniorQueryElementQuantityWgt()
{
    // As a child of this widget the dialog would otherwise be deleted by the base class, after
    // m_table, whose model it was given, is gone.
    delete m_pFilterDialog;
    m_pFilterDialog = nullptr;
    // The grid goes before the data source and the summary it shows.
    delete m_tableView;
    m_tableView = nullptr;
}

void SeniorQueryElementQuantityWgt::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SeniorQueryElementQuantityWgt"));
    resize(628, 419);
    setWindowTitle(tr("SeniorQueryElementQuantityWgt"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setObjectName(QStringLiteral("horizontalLayout"));
    bar->setSpacing(8);
    bar->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_pCmboxDateType = new QComboBox(this);
    m_pCmboxDateType->setObjectName(QStringLiteral("m_pCmboxDateType"));
    m_pCmboxDateType->clear();
    // The row number is what sigDateTypeChanged carries: 0 for planned time, 1 for actual time.
    m_pCmboxDateType->insertItems(0, {tr("计划时间"), tr("实际时间")});
    m_labSumType = new QLabel(tr("汇总方式："), this);
    m_labSumType->setObjectName(QStringLiteral("m_labSumType"));
    m_comBoxSumpType = new QComboBox(this);
    m_comBoxSumpType->setObjectName(QStringLiteral("m_comBoxSumpType"));
    m_comBoxSumpType->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_comBoxSumpType->clear();
    m_comBoxSumpType->insertItems(0, {tr("按构件类型汇总"), tr("按流水段汇总"), tr("按楼层汇总"), tr("按规格型号汇总"),
                                      tr("按单体汇总")});
    m_pBtnExportExcel = new QPushButton(tr("导出工程量"), this);
    m_pBtnExportExcel->setObjectName(QStringLiteral("m_pBtnExportExcel"));
    m_pBtnFilter = new QPushButton(tr("过滤工程量"), this);
    m_pBtnFilter->setObjectName(QStringLiteral("m_pBtnFilter"));
    // Stays disabled until refreshSummary finds meterage records to filter.
    m_pBtnFilter->setEnabled(false);
    m_pBtnCancelFilter = new QPushButton(tr("取消过滤"), this);
    m_pBtnCancelFilter->setObjectName(QStringLiteral("m_pBtnCancelFilter"));
    m_pBtnCancelFilter->setEnabled(false);
    bar->addWidget(m_pCmboxDateType);
    bar->addWidget(m_labSumType);
    bar->addWidget(m_comBoxSumpType);
    bar->addWidget(m_pBtnExportExcel);
    bar->addWidget(m_pBtnFilter);
    bar->addWidget(m_pBtnCancelFilter);
    bar->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(bar, 0, 0);
    m_tableView = new QVTTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    grid->addWidget(m_tableView, 1, 0);
}

void SeniorQueryElementQuantityWgt::setupGrid()
{
    setAutoFillBackground(true);
    m_pDataSource = new QVTGridDataSource(this);
    m_pDataSource->setGridSettingFileName(QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/ElementQuantity.KQZ"));
    // The view is over the summary, not the meterage, so a filter reaches the grid through a new
    // fill of the summary.
    m_pDataSource->setViews({m_table.summary().createView(QString(), QVTFilterRecordEvent())});
    m_pDataSourceModel = new QVTGridDataSourceModel(this);
    m_pDataSourceModel->setDataSource(m_pDataSource);
    m_tableView->setModel(m_pDataSourceModel);
    m_pDataSource->setActive(true);
    // The signals are not connected yet, so the first sum type is applied by a direct call.
    slotSumTypeChange(m_comBoxSumpType->currentIndex());
}

void SeniorQueryElementQuantityWgt::connectSignals()
{
    connect(m_comBoxSumpType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SeniorQueryElementQuantityWgt::slotSumTypeChange);
    connect(m_pBtnExportExcel, &QPushButton::clicked, this, &SeniorQueryElementQuantityWgt::slotExportExcel);
    connect(m_pBtnFilter, &QPushButton::clicked, this, &SeniorQueryElementQuantityWgt::slotFilterDialog);
    connect(m_pBtnCancelFilter, &QPushButton::clicked, this, &SeniorQueryElementQuantityWgt::slotCancelFilter);
    connect(m_pCmboxDateType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SeniorQueryElementQuantityWgt::slotDateTypeIndexChanged);
}

void SeniorQueryElementQuantityWgt::calculateFromElements(const QVector<Edo *> &elements,
                                                          const GlobalUtils::SegmentFilterMap *filter)
{
    // A hidden window keeps its old table and flag, so the elements must be passed again once it
    // is shown.
    if (!isVisible())
        return;
    // Set before the fill, so that a failed fill also discards the old filter dialog at its next
    // opening.
    m_bDataChanged = true;
    ProgressBar progress(nullptr, 0, 100);
    progress.SetMaxRange(elements.size());
    progress.UpdatePrompt(tr("汇总工程量..."));
    progress.UpdateProgress(1);
    progress.ShowImmediately();
    // Loads every element's properties and quantities once.
    EdoPropertyAndQuantity::instance()->getAllNoBarQuanity();
    // The callback refers to the local progress window and must not be kept beyond this call.
    const bool done = m_table.fillOrClear(
        elements, filter,
        ElementQuantityTable::throttled([&progress](int n) { progress.UpdateProgress(n); }, elements.size()));
    if (done) {
        refreshSummary();
    } else {
        // Brings the emptied summary to the grid; there is then nothing to filter and no filter to
        // cancel.
        m_pDataSource->refresh();
        m_pBtnFilter->setEnabled(false);
        m_pBtnCancelFilter->setEnabled(false);
    }
    progress.close();
}

void SeniorQueryElementQuantityWgt::refreshSummary()
{
    QVTModel model = m_table.model();
    model.beginLockObservers();
    model.beginUpdate();
    // Exceptions stop here, so that the two closing calls below still run and the model is not
    // left locked or updating.
    try {
        slotSumTypeChange(m_comBoxSumpType->currentIndex());
        if (m_pDataSource->active())
            m_pDataSource->refresh();
        else
            m_pDataSource->setActive(true);
        m_pBtnFilter->setEnabled(m_table.meterage().recordCount() > 0);
        m_pBtnCancelFilter->setEnabled(false);
    } catch (...) {
    }
    model.endUpdate();
    model.endLockObservers();
}

void SeniorQueryElementQuantityWgt::slotSumTypeChange(int index)
{
    // Columns hidden for the earlier sum type are shown again before the new choice hides its own.
    for (int c = 0; c <= 9; ++c)
        m_tableView->setColumnHidden(c, false);
    // The grid hides columns by identity again after each reset.
    for (const char *identity : {"Segment", "Building", "Floor", "ElementType", "Specifications"})
        m_tableView->setColumnHiddenByIdentity(QLatin1String(identity), false);
    m_table.clearSummary();
    // An index outside the table, such as the -1 of a combo box without a current row, leaves the
    // summary empty and the five named columns visible.
    if (index >= 0 && index <= 4) {
        const SumType &t = kSumTypes[index];
        m_table.fillSummary(t.kind, ElementQuantityTable::summarySortField(t.kind));
        for (const char *identity : t.hidden)
            if (identity)
                m_tableView->setColumnHiddenByIdentity(QLatin1String(identity), true);
    }
    // Inside refreshSummary's bracket the grid is refreshed once at its end.
    if (!m_table.model().isUpdating())
        m_pDataSource->refresh();
}

void SeniorQueryElementQuantityWgt::newFilterDialog()
{
    m_pFilterDialog = new SeniorQueryFilterCardListDialog(this);
    // The model has to be set before initDialog, which passes it on to the cards and builds their
    // trees.
    m_pFilterDialog->setModel(m_table.model());
    m_pFilterDialog->initDialog();
}

void SeniorQueryElementQuantityWgt::slotFilterDialog()
{
    // New data needs a new dialog, whose trees are built from the current records and whose
    // choices start empty. With unchanged data the old dialog opens again with its check marks and
    // selections.
    if (m_bDataChanged) {
        delete m_pFilterDialog;
        m_pFilterDialog = nullptr;
        newFilterDialog();
    } else if (!m_pFilterDialog) {
        newFilterDialog();
    }
    // Cleared even if the user then cancels, so the same dialog serves until the data changes
    // again.
    m_bDataChanged = false;
    if (m_pFilterDialog->exec() == QDialog::Accepted) {
        // The filter can hold addresses of members of the dialog's cards, so it is applied at
        // once, while the dialog exists, and is not stored.
        QuantityFilterMap filter;
        m_pFilterDialog->getFilter(filter);
        applyFilter(filter);
        m_pBtnCancelFilter->setEnabled(true);
    }
}

void SeniorQueryElementQuantityWgt::applyFilter(QuantityFilterMap &filter)
{
    // The filter acts on the meterage; the summary is then filled again for the current sum type
    // so that the grid follows.
    applyQuantityFilter(m_table.meterage(), filter);
    slotSumTypeChange(m_comBoxSumpType->currentIndex());
}

void SeniorQueryElementQuantityWgt::slotCancelFilter()
{
    // A null meterage has no filter to clear. The filter dialog is left alone, so its choices are
    // still there at the next opening.
    if (!m_table.meterage().isNull())
        clearQuantityFilter(m_table.meterage());
    slotSumTypeChange(m_comBoxSumpType->currentIndex());
    m_pBtnCancelFilter->setEnabled(false);
}

void SeniorQueryElementQuantityWgt::slotExportExcel()
{
    const QString fileName = QFileDialog::getSaveFileName(m_tableView, QObject::tr("导出"), QObject::tr("构件工程量"),
                                                          QObject::tr("Excel file(*.xls)"));
    // An empty name means that the user cancelled the save dialog.
    if (fileName.isEmpty())
        return;
    if (!KorvanTableViewToExcel::execute(m_tableView, fileName, tr("构件工程量"), false, false, true, true)) {
        QMessageBox box(QMessageBox::Warning, tr("提示"), tr("导出失败"), QMessageBox::NoButton, this);
        box.addButton(tr("确定"), QMessageBox::AcceptRole);
        box.exec();
    }
}

void SeniorQueryElementQuantityWgt::slotDateTypeIndexChanged(int index)
{
    // Passes the row on without recalculating; new quantities arrive through
    // calculateFromElements.
    emit sigDateTypeChanged(index);
}
