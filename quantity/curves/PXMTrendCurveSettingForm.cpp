/*
 * Lets the user tick resources and group them under named trend curves in the model's Dimension
 * table. loadResources has to run after construction: it fills the resource list for the given
 * tasks, binds the curve grid to the current budget type and attaches the tick handler. The left
 * grid shows m_resourceView, which the type box and the search replace; addDimension takes the
 * ticked rows of that view and adds them to a new or existing curve. Changes go into the model at
 * once, and doOK saves them.
 */
#include "PXMTrendCurveSettingForm.h"

#include "CurveGrid.h"
#include "PXMSelectCurveForm.h"
#include "PXMTrendCurveDataSourceEvent.h"
#include "PXMTrendCurveDelegate.h"

#include <BillScopeLookups.h>
#include <EngineProgress.h>
#include <KRVMessages.h>
#include <MirelProject.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <ResourceDimensions.h>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVTFieldEventHandlers.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTGridDeleteAction.h>
#include <QVTTableView.h>
#include <QVTView.h>

using namespace curves;

// m_colorEvent is created in the initialiser list because initUi already registers its pointer
// with the right grid's source. A curve id of -1 means no curve has been used yet, so the picker
// preselects nothing.
PXMTrendCurveSettingForm::PXMTrendCurveSettingForm(QVTModel model, QWidget *parent)
    : QDialog(parent), m_model(model), m_colorEvent(std::make_unique<PXMTrendCurveDataSourceEvent>())
{
    m_curveId = -1;
    m_budgetType = 2;
    initUi();
    m_selectedHandler = std::make_unique<QVTAfterUpdateFieldEventHandler>(
        [this](IQVTField *field, bool flag) { onSelectedChanged(field, flag); });
}

PXMTrendCurveSettingForm::~PXMTrendCurveSettingForm()
{
    // The source's event lists hold raw pointers to m_colorEvent, which is destroyed with the
    // members, before the base class deletes the child widgets. Taking it out here prevents a late
    // call to a freed object.
    if (m_rightSource) {
        m_rightSource->queryCellValueEventList().remove(m_colorEvent.get());
        m_rightSource->queryEditHideEventList().remove(m_colorEvent.get());
    }
    if (!m_resources.isNull())
        attachAfterUpdateFieldEvent(m_resources, QStringLiteral("Selected"), m_selectedHandler->handle(), false, false);
}

void PXMTrendCurveSettingForm::initUi()
{
    setWindowTitle(QStringLiteral("曲线设置"));
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);
    resize(1420, 600);
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    auto *left = new QGroupBox(QStringLiteral("资源"), splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *leftBar = new QToolBar(left);
    leftBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *typeLabel = new QLabel(QStringLiteral("资源类别:"), left);
    m_typeBox = new QComboBox(left);
    m_typeBox->setObjectName(QStringLiteral("m_cbResType"));
    const char *types[] = {"全部", "人", "材", "机", "设", "主", "管", "利", "其他"};
    // Each item's data equals its index, with 0 standing for the whole list. currentIndexChanged
    // filters by the index and onQueryResource reads the data, so the two must stay the same
    // number.
    for (int i = 0; i < 9; ++i)
        m_typeBox->addItem(QString::fromUtf8(types[i]), i);
    typeLabel->setBuddy(m_typeBox);
    leftBar->addWidget(typeLabel);
    leftBar->addWidget(m_typeBox);
    m_acSelectAll = leftBar->addAction(QStringLiteral("全选"));
    m_acSelectAll->setEnabled(false);
    m_acCancelSelect = leftBar->addAction(QStringLiteral("全不选"));
    m_acCancelSelect->setEnabled(false);
    m_acAdd = leftBar->addAction(QStringLiteral("添加到曲线"));
    leftBar->addSeparator();
    m_search = new QLineEdit(left);
    m_search->setPlaceholderText(QStringLiteral("编码、名称、规格型号"));
    leftBar->addWidget(m_search);
    auto *query = new QPushButton(QStringLiteral("查询"), left);
    leftBar->addWidget(query);
    leftLayout->addWidget(leftBar);
    connect(m_typeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PXMTrendCurveSettingForm::currentIndexChanged);
    connect(m_acSelectAll, &QAction::triggered, this, &PXMTrendCurveSettingForm::selectAll);
    connect(m_acCancelSelect, &QAction::triggered, this, &PXMTrendCurveSettingForm::cancelSelect);
    connect(m_acAdd, &QAction::triggered, this, &PXMTrendCurveSettingForm::addDimension);
    connect(query, &QPushButton::clicked, this, &PXMTrendCurveSettingForm::onQueryResource);

    auto *right = new QGroupBox(QStringLiteral("曲线"), splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *rightBar = new QToolBar(right);
    rightBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_acDelete = new QVTGridDeleteAction(QStringLiteral("删除"), right);
    m_acDelete->setToolTip(QStringLiteral("删除"));
    m_acDelete->setConfirmMessage(QStringLiteral("确定要删除?"));
    rightBar->addAction(m_acDelete);
    rightLayout->addWidget(rightBar);

    const QVTTable dimensions = m_model.tableByName(QStringLiteral("Dimension"));
    m_resources = createResourceChoiceTable();
    m_resourceView = m_resources.createView();
    buildCurveGrid(left, QStringLiteral(":/Consult/Res/KQZ/Sim4D/Resource.KQZ"), m_resourceView,
                   m_leftSource, m_leftModel, m_leftGrid);
    // DimensionPID and DimensionID make the grid a tree, with members under their curve. The view
    // is unfiltered for now; loadResources replaces it with the one for the budget type.
    buildCurveGrid(right, QStringLiteral(":/Consult/Res/KQZ/Sim4D/Dimension.KQZ"), dimensions.createView(),
                   m_rightSource, m_rightModel, m_rightGrid, QStringLiteral("DimensionPID"),
                   QStringLiteral("DimensionID"));
    leftLayout->addWidget(m_leftGrid);
    rightLayout->addWidget(m_rightGrid);
    m_rightSource->queryCellValueEventList().append(m_colorEvent.get());
    m_rightSource->queryEditHideEventList().append(m_colorEvent.get());
    auto *delegate = new PXMTrendCurveDelegate(m_rightGrid);
    m_rightGrid->setItemDelegate(delegate);
    m_acDelete->setGrid(m_rightGrid);
    splitter->setSizes({640, 780});

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &PXMTrendCurveSettingForm::doOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PXMTrendCurveSettingForm::loadResources(const QVTRecordList &tasks)
{
    collectResources(tasks);
    appendNoModelBillResourceChoices(m_resources);
    m_resources.sort(QStringLiteral("type"));
    setResourceView(QString());

    // The bill item key decides the budget type: 1 for ht_bqitem_id, 2 otherwise. Rows without a
    // BudgetType stay visible in both cases.
    m_budgetType = billItemKeyFieldName() == QLatin1String("ht_bqitem_id") ? 1 : 2;
    bindCurveGridView(m_rightSource, m_rightModel,
                      m_model.tableByName(QStringLiteral("Dimension"))
                          .createView(QStringLiteral("(BudgetType = %1) or (BudgetType is null)").arg(m_budgetType)),
                      QStringLiteral("DimensionPID"), QStringLiteral("DimensionID"));

    // Signals are blocked so that going back to entry 0 does not run currentIndexChanged and bind
    // the view again.
    m_typeBox->blockSignals(true);
    m_typeBox->setCurrentIndex(0);
    m_typeBox->blockSignals(false);
    const bool any = m_resources.recordCount() > 0;
    m_acSelectAll->setEnabled(any);
    m_acCancelSelect->setEnabled(any);
    // Attached last, so that the first fill of the table does not run the handler row by row.
    attachAfterUpdateFieldEvent(m_resources, QStringLiteral("Selected"), m_selectedHandler->handle(), true, true);
}

void PXMTrendCurveSettingForm::collectResources(const QVTRecordList &tasks)
{
    EngineProgress progress;
    collectResourceChoices(tasks, m_resources, &progress);
    progress.close();
}

void PXMTrendCurveSettingForm::setResourceView(const QString &filter, const ResourceSearch *search)
{
    QVTFilterRecordEvent event;
    if (search) {
        // The lambda holds its own copy of the search, because the caller's object is a local that
        // ends before the view does.
        const ResourceSearch s = *search;
        event = QVTFilterRecordEvent([s](const QVTRecord &r) { return s.accepts(r); });
    }
    m_resourceView = m_resources.createView(filter, event);
    bindCurveGridView(m_leftSource, m_leftModel, m_resourceView);
}

void PXMTrendCurveSettingForm::currentIndexChanged(int index)
{
    // The index is the type number: 3 filters on type 3, and 0 clears the filter. Text in the
    // search box has no effect here until the query button is used.
    setResourceView(index == 0 ? QString() : QStringLiteral("Type=%0").arg(index));
}

void PXMTrendCurveSettingForm::onQueryResource()
{
    // Codes and type are tested per record: no outside text enters a filter.
    const ResourceSearch search = resourceSearch(m_resources, m_search->text(), m_typeBox->currentData().toInt());
    // When the search reports nothing to find, a constant false filter empties the list.
    if (search.nothing) {
        setResourceView(QStringLiteral("false"));
        return;
    }
    setResourceView(QString(), &search);
}

// Reads the current view, so a row ticked earlier but filtered out now is left out, though its
// Selected value stays in m_resources.
QVTRecordList PXMTrendCurveSettingForm::selectedResources() const
{
    QVTRecordList out = QVTRecordList::create();
    const QVTView &view = m_resourceView;
    if (view.isNull())
        return out;
    for (int i = 0; i < view.recordCount(); ++i)
        if (view.records(i).asBoolean(QStringLiteral("Selected")))
            out.add(view.records(i));
    return out;
}

void PXMTrendCurveSettingForm::setAllSelected(bool on)
{
    const QVTView view = m_resourceView;
    if (view.isNull())
        return;
    // Rows are gathered before the first write, so the loop does not walk a view whose table is
    // being changed. Rows hidden by the filter keep their tick.
    QVTRecordList rows = QVTRecordList::create();
    for (int i = 0; i < view.recordCount(); ++i)
        rows.add(view.records(i));
    for (QVTRecord r : rows)
        r.setAsBoolean(QStringLiteral("Selected"), on);
}

void PXMTrendCurveSettingForm::selectAll()
{
    setAllSelected(true);
}

void PXMTrendCurveSettingForm::cancelSelect()
{
    setAllSelected(false);
}

void PXMTrendCurveSettingForm::onSelectedChanged(IQVTField *, bool)
{
    m_acAdd->setEnabled(!selectedResources().isEmpty());
}

void PXMTrendCurveSettingForm::addDimension()
{
    const QVTRecordList chosen = selectedResources();
    // The add action can be enabled with an empty choice: it starts enabled, and a new filter does
    // not run onSelectedChanged.
    if (chosen.isEmpty()) {
        showPrompt(QStringLiteral("没有资源被选中"), true, this);
        return;
    }
    const int b = billItemKeyFieldName() == QLatin1String("ht_bqitem_id") ? 1 : 2;
    QVTTable dimensions = m_model.tableByName(QStringLiteral("Dimension"));
    QStringList names;
    QString preselected;
    for (const QVTRecord &r : curveRows(dimensions, b)) {
        names << r.asString(QStringLiteral("Name"));
        // m_curveId is the curve used by the previous add, so repeated adds go to the same curve
        // unless the user changes the name.
        if (qint64(r.id64()) == m_curveId)
            preselected = names.last();
    }
    PXMSelectCurveForm picker(names, preselected);
    if (picker.exec() != QDialog::Accepted || picker.curveName().isEmpty())
        return;
    const QString name = picker.curveName();
    QVTRecord curve = curveRowNamed(dimensions, name, b);
    // The name decides: a known one adds to that curve and leaves its unit and colours alone, a
    // new one creates a row with the unit of the first chosen resource. With resources in m3 and
    // t, in that order, the new curve gets m3.
    if (curve.isNull()) {
        curve = dimensions.newRecord();
        curve.setAsString(QStringLiteral("Name"), name);
        curve.setAsString(QStringLiteral("Unit"), chosen.records(0).asString(QStringLiteral("unit")));
        curve.setAsInteger(QStringLiteral("BudgetType"), m_budgetType);
        curve.setAsInteger(QStringLiteral("Color"), uniqueCurveColor(dimensions, randomCurveColor()));
        curve.setAsInteger(QStringLiteral("ColorRealTime"), uniqueCurveColor(dimensions, randomCurveColor()));
        dimensions.append(curve);
    }
    // The curve's id links the members to it, so a new curve row is in the table before they are
    // added.
    m_curveId = qint64(curve.id64());
    addDimensionChildren(m_curveId, chosen);
}

void PXMTrendCurveSettingForm::addDimensionChildren(qint64 curveId, const QVTRecordList &chosen)
{
    addCurveMembers(m_model.tableByName(QStringLiteral("Dimension")), curveId, chosen, m_budgetType);
}

void PXMTrendCurveSettingForm::delDimension()
{
    const QVTRecord current = m_rightSource->currentRecord();
    if (current.isNull())
        return;
    if (confirmDlg(QStringLiteral("确定要删除?"), false, this) == 1)
        m_model.tableByName(QStringLiteral("Dimension")).remove(current);
}

void PXMTrendCurveSettingForm::doOK()
{
    QString error;
    // The dialog is accepted after a successful save, so an accepted result tells the caller that
    // the curves were saved.
    if (!PXMScheduleChartCalcToolkit::saveDimensions(m_model, &error)) {
        // Nothing was written; the dialog stays open and can be cancelled.
        showPrompt(QStringLiteral("曲线设置保存失败: ") + error, true, this);
        return;
    }
    accept();
}
