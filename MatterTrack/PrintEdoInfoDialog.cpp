/*
 * Shows a label preview above a checkable property list and keeps both in step with m_content,
 * which holds the rows, their print marks and the order of the lines. setPrintInfo fills
 * m_content, writeRows copies its rows into an in-memory table that feeds the grid, and showLabels
 * rebuilds the preview from its label lines. User changes take the other direction: a check box or
 * a move button changes m_content first, and showLabels then redraws the preview.
 * m_bUseLastSelection is read while filling, so a caller sets it before setPrintInfo.
 */
#include "PrintEdoInfoDialog.h"

#include <Edo.h>
#include <EdoManager.h>
#include <ProductConfig.h>
#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRWidget.h>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVTCustomRowNode.h>
#include <QVTDatabase.h>
#include <QVTEngine.h>
#include <QVTField.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTRecordList.h>
#include <QVTTableSchema.h>
#include <QVTTableView.h>
#include <QVTTables.h>
#include <QVTTypes.h>

namespace {

const QString kProperty = QStringLiteral("Property");

// Adds one field to the table's schema and returns it, so that the caller can go on to set a
// foreign key or enum names.
QVTFieldSchema addField(QVTTable &table, int kind, const QString &name, int dataType)
{
    QVTFieldSchema f = table.tableSchema().fieldSchemas().add(kind);
    f.setFieldName(name);
    f.setDataType(dataType);
    return f;
}

// Copies what the label needs out of the element. Properties are appended in ascending key order,
// as the map is iterated; the order wanted for display travels separately in the order member.
TrackLabelContent::Element elementOf(const Edo &edo)
{
    TrackLabelContent::Element e;
    e.specialtyName = edo.specialtyName();
    e.elementTypeName = edo.typeName();
    const QMap<QString, EdoProperty> &properties = edo.getProperty();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        TrackLabelContent::ElementProperty p;
        p.key = it.key();
        p.displayName = it->name;
        p.groupName = it->group;
        p.valueType = it->valueType;
        p.value = it->value;
        p.visible = it->shown;
        p.order = double(it->displayIndex);
        e.properties.append(p);
    }
    return e;
}

} // namespace

// The steps depend on each other: the QR widget must exist before initPrintArea places it, the
// table before initPropertyPane makes a view of it, and the print area and the pane before initUI
// puts them into their boxes.
PrintEdoInfoDialog::PrintEdoInfoDialog(bool exportCaptions, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setWindowTitle(exportCaptions ? tr("导出") : tr("打印"));
    m_qr = new QRWidget;
    m_qr->setFixedSize(130, 130);
    initPropertyModel();
    initPrintArea();
    QWidget *pane = initPropertyPane();
    initUI(exportCaptions, pane);
    m_bUseLastSelection = false;
    setBaseSize(440, 620);
}

PrintEdoInfoDialog::~PrintEdoInfoDialog()
{
    // The handler calls back into this dialog, and its unique_ptr is released after this body, so
    // it is detached from the table while it still exists.
    if (!m_table.isNull())
        detachAfterUpdateFieldEvent(m_table, QStringLiteral("IsPrint"), m_isPrint->handle(), true);
}

void PrintEdoInfoDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Applied at each show event, so a size the user gave the dialog is lost when it is hidden and
    // shown again.
    resize(385, 600);
}

// Builds a model with a single table that refers to itself: a property row names its group row in
// PropertyPID. The fields are declared in design mode, and m_table is fetched by name after the
// model is back in normal mode.
void PrintEdoInfoDialog::initPropertyModel()
{
    m_model = qvtEngine(QString()).createModel(false, EVLEngine());
    m_model.setMode(qmDesign);
    QVTDatabase db = m_model.New(QStringLiteral("DB"), QStringLiteral("Prop"));
    m_model.add(db);
    QVTTable t = db.tables().New(qtkNormal);
    t.setName(kProperty);
    addField(t, qfkPrimaryKey, QStringLiteral("ID"), qdtUInt64);
    QVTFieldSchema parent = addField(t, qfkForeignKey, QStringLiteral("PropertyPID"), qdtUInt64);
    // The master table is the table itself, which is what lets rows nest under other rows.
    parent.foreignKeySchema().setMasterTableName(kProperty);
    parent.foreignKeySchema().setAggregate(true);
    parent.foreignKeySchema().setRelationship(0);
    addField(t, qfkData, QStringLiteral("Name"), qdtString);
    // The numbers 1 for a group and 2 for a property are compared literally in writeRows and
    // onIsPrintChanged, so a change here has to be made there too.
    addField(t, qfkEnum, QStringLiteral("Type"), qdtInteger).setEnumNames(QStringLiteral("1 = 分组|2 = 属性"));
    addField(t, qfkData, QStringLiteral("IsPrint"), qdtBoolean);
    addField(t, qfkData, QStringLiteral("Value"), qdtMemo);
    db.tables().add(t);
    m_model.setMode(qmNormal);
    m_table = db.tables().find(kProperty);
}

// Lays out the QR code and, right of it, two parallel columns for names and values. Entry i of
// m_names belongs to entry i of m_values; showLabels fills them in pairs and shownLines reads them
// back by index.
void PrintEdoInfoDialog::initPrintArea()
{
    m_pPrintArea = new QWidget;
    m_pPrintArea->setObjectName(QStringLiteral("m_pPrintArea"));
    auto *row = new QHBoxLayout(m_pPrintArea);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(m_qr);
    auto *columns = new QWidget;
    auto *pair = new QHBoxLayout(columns);
    pair->setSpacing(10);
    pair->setContentsMargins(0, 0, 0, 0);
    m_names = new QVBoxLayout;
    m_values = new QVBoxLayout;
    pair->addLayout(m_names);
    pair->addLayout(m_values);
    row->addWidget(columns);
    // Takes up the spare width, so code and lines stay together at the left.
    row->addStretch();
}

// Builds the move buttons and the grid over m_table, and returns the pane without a parent; initUI
// adopts it through a layout.
QWidget *PrintEdoInfoDialog::initPropertyPane()
{
    auto *pane = new QWidget;
    pane->setMinimumWidth(350);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar;
    bar->setFixedHeight(32);
    m_up = bar->addAction(tr("上移"));
    m_down = bar->addAction(tr("下移"));
    connect(m_up, &QAction::triggered, this, &PrintEdoInfoDialog::slotUp);
    connect(m_down, &QAction::triggered, this, &PrintEdoInfoDialog::slotDown);
    column->addWidget(bar);

    m_view = new QVTTableView;
    m_source = new QVTGridDataSource(this);
    m_source->setGridSettingFileName(QStringLiteral(":/MatterTrack/Res/KQZ/MatterTrack/PropSel.KQZ"));
    // A plain view: the layout's tree setting then nests the rows by PropertyPID.
    m_source->setViews({m_table.createView(QString())});
    m_gridModel = new QVTGridDataSourceModel(this);
    m_gridModel->setDataSource(m_source);
    m_view->setModel(m_gridModel);
    m_view->setSelectedCellBackgroundColor(QColor(51, 153, 255, 255));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_source->setActive(true);
    // Connected after setModel, because a view gets a new selection model with each model it is
    // given.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &) { slotSelectionChanged(selected); });
    column->addWidget(m_view);

    m_isPrint = std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &PrintEdoInfoDialog::onIsPrintChanged);
    // The table gets just the handle; m_isPrint keeps the handler alive until the destructor
    // detaches it.
    attachAfterUpdateFieldEvent(m_table, QStringLiteral("IsPrint"), m_isPrint->handle(), true, true);
    return pane;
}

void PrintEdoInfoDialog::initUI(bool exportCaptions, QWidget *pane)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(5, 0, 5, 5);
    outer->setSpacing(5);
    auto *content = new QVBoxLayout;
    content->setSpacing(3);
    content->setContentsMargins(3, 6, 3, 0);
    auto *printBox = new QGroupBox(exportCaptions ? tr("导出区域") : tr("打印区域"));
    printBox->setMaximumWidth(700);
    printBox->setBaseSize(400, 150);
    auto *printLayout = new QVBoxLayout(printBox);
    printLayout->setSpacing(0);
    printLayout->setContentsMargins(2, 2, 2, 2);
    printLayout->addWidget(m_pPrintArea);
    content->addWidget(printBox);
    auto *chooseBox = new QGroupBox(tr("属性选择"));
    chooseBox->setMaximumWidth(700);
    chooseBox->setBaseSize(400, 400);
    auto *chooseLayout = new QVBoxLayout(chooseBox);
    chooseLayout->setSpacing(0);
    chooseLayout->setContentsMargins(0, 0, 0, 0);
    chooseLayout->addWidget(pane);
    content->addWidget(chooseBox);
    outer->addLayout(content);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(tr("确定"));
    auto *cancel = new QPushButton(tr("取消"));
    ok->setObjectName(QStringLiteral("m_pBtnOk"));
    cancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    // OK passes through slotOk, which may store the chosen names, while Cancel goes straight to
    // reject and stores nothing.
    connect(ok, &QPushButton::clicked, this, &PrintEdoInfoDialog::slotOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
}

void PrintEdoInfoDialog::setQRCode(const QString &projectId, const QString &detailKey)
{
    const ProductConfig *config = ProductConfig::instance();
    // Without a product configuration the link is built from an empty service address.
    m_qr->setQRData(TrackLabelContent::scanLink(config ? config->collaborationServiceUrl() : QString(), projectId,
                                                detailKey),
                    3);
}

void PrintEdoInfoDialog::clearContent()
{
    m_content.clear();
    writeRows();
    showLabels();
}

// Refills the dialog for one of three cases: no element (id 0), a known element, or an id that
// cannot be resolved. An absent manager counts as unresolved when the id is not 0.
void PrintEdoInfoDialog::setPrintInfo(const QVector<QPair<QString, QString>> &lines, quint64 edoId)
{
    clearContent();
    const EdoManager *manager = EdoManager::instance();
    // The condition groups as (edoId != 0 && manager), so getEdo runs with a non-zero id and an
    // existing manager.
    const Edo *edo = edoId != 0 && manager ? manager->getEdo(edoId) : nullptr;
    if (edoId != 0 && !edo) {
        // Unknown element: the detail rows stay, the label stays empty.
        m_content.fill(lines, nullptr, m_bUseLastSelection);
        // Has to follow fill and precede showLabels, which draws whatever label lines are left in
        // m_content.
        m_content.dropLabelLines();
        writeRows();
        showLabels();
        return;
    }
    if (edo) {
        // A local copy that lives until the end of this block, long enough for the fill call it is
        // passed to.
        const TrackLabelContent::Element element = elementOf(*edo);
        m_content.fill(lines, &element, m_bUseLastSelection);
    } else {
        m_content.fill(lines, nullptr, m_bUseLastSelection);
    }
    writeRows();
    showLabels();
}

// Replaces the table's records with the rows of m_content. The source is inactive meanwhile, and
// the records are gathered in a list and appended in one go.
void PrintEdoInfoDialog::writeRows()
{
    // Makes onIsPrintChanged ignore the IsPrint values written here, which come from m_content and
    // must not be fed back into it.
    m_writing = true;
    m_source->setActive(false);
    m_table.clear();
    QVTRecordList records = QVTRecordList::create();
    for (const TrackLabelContent::Row &row : m_content.rows()) {
        QVTRecord r = m_table.newRecord();
        r.setAsUInt64(QStringLiteral("ID"), quint64(row.id));
        // A parent id of 0 marks a top-level row; its PropertyPID is left unset instead of
        // pointing at a row 0.
        if (row.parentId != 0)
            r.setAsUInt64(QStringLiteral("PropertyPID"), quint64(row.parentId));
        r.setAsString(QStringLiteral("Name"), row.name);
        r.setAsInteger(QStringLiteral("Type"), row.type);
        if (row.type == 2) // group rows show no check box
            r.setAsBoolean(QStringLiteral("IsPrint"), row.isPrint);
        r.setAsString(QStringLiteral("Value"), row.value);
        records.add(r);
    }
    m_table.append(records);
    m_source->setActive(true);
    // Needs the active source, since the rows to expand exist in the view after activation.
    m_view->expandAll();
    m_writing = false;
}

// Rebuilds both columns from nothing. A content line named A with the value B becomes a label "A
// :" and a label "B" at the same index.
void PrintEdoInfoDialog::showLabels()
{
    for (QVBoxLayout *column : {m_names, m_values}) {
        while (QLayoutItem *item = column->takeAt(0)) {
            // takeAt merely removes the item from the layout, and deleting a layout item does not
            // delete its widget, so both are deleted here.
            delete item->widget();
            delete item;
        }
    }
    for (const auto &line : m_content.labelLines()) {
        auto *name = new QLabel(line.first + QStringLiteral(" :"));
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_names->addWidget(name);
        m_values->addWidget(new QLabel(line.second));
    }
    // The caller renders this widget, so it is fitted to the new number and width of the lines at
    // once.
    m_pPrintArea->adjustSize();
}

QList<QPair<QString, QString>> PrintEdoInfoDialog::shownLines() const
{
    QList<QPair<QString, QString>> out;
    // Stops at the shorter column, so a name is not reported without its value.
    for (int i = 0; i < m_names->count() && i < m_values->count(); ++i) {
        const auto *name = qobject_cast<QLabel *>(m_names->itemAt(i)->widget());
        const auto *value = qobject_cast<QLabel *>(m_values->itemAt(i)->widget());
        if (name && value)
            out.append({name->text(), value->text()});
    }
    return out;
}

// Carries a changed check box from the table into m_content and redraws the label. The table
// already holds the new value, so writeRows is not needed.
void PrintEdoInfoDialog::onIsPrintChanged(IQVTField *f, bool)
{
    QVTField field(f);
    if (m_writing || field.isNull())
        return;
    const QVTRecord r = field.record();
    // Group rows have no print mark of their own and are ignored.
    if (r.asInteger(QStringLiteral("Type")) != 2)
        return;
    m_content.setPrinted(int(r.asUInt64(QStringLiteral("ID"))), r.asBoolean(QStringLiteral("IsPrint")));
    showLabels();
}

// Returns the ID of the selected row, or 0 when nothing is selected. Selecting a row yields one
// index per column, all of the same row, so the first index with a row node is enough.
int PrintEdoInfoDialog::selectedRowId() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : rows) {
        if (QVTCustomRowNode *node = m_gridModel->rowNode(index))
            return int(node->record().asUInt64(QStringLiteral("ID")));
    }
    return 0;
}

// Moves the line of the selected row in m_content. The property list is not rewritten, so its
// selection stays; a refused move changes nothing. Within this class the name hides the
// QWidget::move overloads.
void PrintEdoInfoDialog::move(bool up)
{
    const int id = selectedRowId();
    if (id == 0 || !(up ? m_content.moveUp(id) : m_content.moveDown(id)))
        return;
    showLabels();
    // The selection has not changed and sends no signal, so the buttons are updated by hand: a
    // line that has just reached the top can no longer go up.
    slotSelectionChanged(QItemSelection());
}

void PrintEdoInfoDialog::slotUp()
{
    move(true);
}

void PrintEdoInfoDialog::slotDown()
{
    move(false);
}

// Ignores its argument and asks the view for the selected row, which is why move can call it with
// an empty selection.
void PrintEdoInfoDialog::slotSelectionChanged(const QItemSelection &)
{
    const int id = selectedRowId();
    m_up->setEnabled(id != 0 && m_content.canMoveUp(id));
    m_down->setEnabled(id != 0 && m_content.canMoveDown(id));
}

void PrintEdoInfoDialog::slotOk()
{
    // Names are stored on OK alone, and just in the mode that also builds the label from them.
    if (m_bUseLastSelection)
        m_content.storeLineNames();
    accept();
}
