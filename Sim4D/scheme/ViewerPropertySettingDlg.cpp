/*
 * Edits the settings of one viewport: its name, its date type, its transparency rows and the
 * floors and element types it displays. Name and date type go into the row as they change, while
 * the display range is written only when the caller asks for it after the dialog is accepted. The
 * dialog does not undo anything itself, so the caller must run it inside a transaction. The floor
 * tree comes from the floors and sites used by the tasks of the current plan, and the type tree
 * from the checked floors. The row stores the ids left out, not the ones shown.
 */
#include "ViewerPropertySettingDlg.h"

#include <ContextMenuTableView.h>
#include <CurrentSchedulePlan.h>
#include <ElementTypeTreeWidget.h>
#include <MirelProject.h>
#include <ScheduleHelpers.h>
#include <TreeWidget.h>

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Sim4DModule {

namespace {

QVTTable projectTable(const QString &name)
{
    MirelProject *project = MirelProject::instance();
    return project ? project->table(name) : QVTTable();
}

// Leaf ids of a tree (mode as collectLeafIds).
QSet<UINT64> leafIds(const TreeWidget *tree, int mode)
{
    QSet<UINT64> ids;
    tree->collectLeafIds(ids, mode);
    return ids;
}

} // namespace

// The order counts: loadRecord fills the widgets that setupUi makes and reads through both table
// handles.
ViewerPropertySettingDlg::ViewerPropertySettingDlg(quint64 viewerId, QWidget *parent)
    : QDialog(parent), m_viewerId(viewerId)
{
    setupUi();
    m_viewers = projectTable(QStringLiteral("simulate_viewer"));
    m_settings = projectTable(QStringLiteral("simulate_viewer_trans_setting"));
    loadRecord();
}

ViewerPropertySettingDlg::~ViewerPropertySettingDlg() = default;

void ViewerPropertySettingDlg::setupUi()
{
    setObjectName(QStringLiteral("ViewerPropertySettingDlg"));
    setWindowTitle(QStringLiteral("视口属性设置"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    resize(750, 550);
    setMinimumSize(750, 550);

    m_gbViewPortName = new QGroupBox(QStringLiteral("视口名称"), this);
    m_gbViewPortName->setObjectName(QStringLiteral("m_gbViewPortName"));
    auto *nameLayout = new QGridLayout(m_gbViewPortName);
    m_labViewPortName = new QLabel(QStringLiteral("名称:"), m_gbViewPortName);
    m_labViewPortName->setObjectName(QStringLiteral("m_labViewPortName"));
    m_pEditName = new QLineEdit(m_gbViewPortName);
    m_pEditName->setObjectName(QStringLiteral("m_pEditName"));
    m_pEditName->setMinimumHeight(20);
    nameLayout->addWidget(m_labViewPortName, 0, 0);
    nameLayout->addWidget(m_pEditName, 0, 1);

    m_gbTimeType = new QGroupBox(QStringLiteral("时间类型"), this);
    m_gbTimeType->setObjectName(QStringLiteral("m_gbTimeType"));
    auto *timeLayout = new QGridLayout(m_gbTimeType);
    m_bgDateType = new QButtonGroup(this);
    m_bgDateType->setObjectName(QStringLiteral("m_bgDateType"));
    m_btnPlanTime = new QRadioButton(QStringLiteral("计划时间"), m_gbTimeType);
    m_btnPlanTime->setObjectName(QStringLiteral("m_btnPlanTime"));
    m_btnActualTime = new QRadioButton(QStringLiteral("实际时间"), m_gbTimeType);
    m_btnActualTime->setObjectName(QStringLiteral("m_btnActualTime"));
    m_btnPlanVsActualTime = new QRadioButton(QStringLiteral("计划时间和实际时间对比"), m_gbTimeType);
    m_btnPlanVsActualTime->setObjectName(QStringLiteral("m_btnPlanVsActualTime"));
    timeLayout->addWidget(m_btnPlanTime, 0, 0);
    timeLayout->addWidget(m_btnActualTime, 1, 0);
    timeLayout->addWidget(m_btnPlanVsActualTime, 2, 0);
    // The button ids are the values stored in date_type: loadRecord finds the button by the stored
    // number and SlotDateTypeChanged writes the id back. Renumbering them would change the meaning
    // of rows already saved.
    m_bgDateType->addButton(m_btnPlanTime, 1);
    m_bgDateType->addButton(m_btnActualTime, 2);
    m_bgDateType->addButton(m_btnPlanVsActualTime, 3);

    groupBox_2 = new QGroupBox(QStringLiteral("显示设置"), this);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    auto *propLayout = new QVBoxLayout(groupBox_2);
    m_tvViewerProp = new ContextMenuTableView(groupBox_2);
    m_tvViewerProp->setObjectName(QStringLiteral("m_tvViewerProp"));
    propLayout->addWidget(m_tvViewerProp);

    groupBox = new QGroupBox(QStringLiteral("显示范围"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto *rangeLayout = new QGridLayout(groupBox);
    m_floorTreeWidget = new TreeWidget(groupBox);
    m_floorTreeWidget->setObjectName(QStringLiteral("m_floorTreeWidget"));
    m_elementTypeTreeWidget = new ElementTypeTreeWidget(groupBox);
    m_elementTypeTreeWidget->setObjectName(QStringLiteral("m_elementTypeTreeWidget"));
    rangeLayout->addWidget(m_floorTreeWidget, 0, 0);
    rangeLayout->addWidget(m_elementTypeTreeWidget, 1, 0);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // OK only closes the dialog with Accepted. The caller then has to call saveDisplayRange, and
    // can do so because the trees live as long as the dialog object.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *left = new QVBoxLayout;
    left->addWidget(m_gbViewPortName);
    left->addWidget(m_gbTimeType);
    left->addWidget(groupBox_2, 1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(groupBox, 1);
    auto *main = new QVBoxLayout(this);
    main->addLayout(columns, 1);
    main->addWidget(buttonBox);
}

void ViewerPropertySettingDlg::loadRecord()
{
    const QVTRecord row = m_viewers.isNull() ? QVTRecord() : m_viewers.findByID64(m_viewerId);
    // Without a row the fields stay empty and the edit signals unconnected, so typing writes
    // nothing. The trees are not built either.
    if (row.isNull())
        return;
    m_pEditName->setText(row.asString(QStringLiteral("name")));
    // The viewport with id 1 keeps its name: the field is shown but cannot be edited.
    m_pEditName->setEnabled(m_viewerId != 1);
    // Connected after the text is set; otherwise loading the name would at once write it back to
    // the row.
    connect(m_pEditName, &QLineEdit::textChanged, this, &ViewerPropertySettingDlg::SlotViewerNameChanged);

    const int dateType = int(row.asInteger(QStringLiteral("date_type")));
    // A stored number without a button, such as 0, gives null, and the plan time is shown instead.
    // The row keeps its old value until the user clicks, since setChecked does not emit
    // buttonClicked.
    QAbstractButton *checked = m_bgDateType->button(dateType);
    (checked ? checked : m_btnPlanTime)->setChecked(true);
    connect(m_bgDateType, QOverload<int>::of(&QButtonGroup::buttonClicked), this,
            &ViewerPropertySettingDlg::SlotDateTypeChanged);

    if (!m_settings.isNull()) {
        m_tvViewerProp->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/SimulateViewerTransSetting.KQZ"));
        // For viewport 7 the filter reads "simulate_viewer_id = 7", so the grid shows only the
        // settings of this viewport.
        QVTView view = m_settings.createView(
            QStringLiteral("%1 = %2").arg(QStringLiteral("simulate_viewer_id")).arg(m_viewerId));
        view.sort(QStringLiteral("specialty_id"));
        m_tvViewerProp->setViews({view});
    }

    // Connected before the trees are filled, so later changes of the checked floors rebuild the
    // type tree. buildRangeTrees also calls the slot itself and so does not depend on the signal.
    connect(m_floorTreeWidget, &TreeWidget::sigAllCheckedLeaf, m_elementTypeTreeWidget,
            &ElementTypeTreeWidget::slotBuildElemTree);
    buildRangeTrees();
}

void ViewerPropertySettingDlg::buildRangeTrees()
{
    m_floorTreeWidget->clearTree();
    const QVTTable schedule = projectTable(QStringLiteral("schedule"));
    // A set, because many tasks and relations name the same floor, and each floor may give only
    // one leaf.
    QSet<quint64> floorIds;
    if (!schedule.isNull()) {
        const QVTRecordList tasks = schedule.createRecordList(CurrentSchedulePlan::instance()->filterText());
        for (int t = 0; t < tasks.count(); ++t) {
            const QVTRecordList relations =
                tasks.at(t).detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("~schedule_id"));
            for (int r = 0; r < relations.count(); ++r)
                floorIds.insert(relations.at(r).asUInt64(QStringLiteral("floor_Id")));
        }
    }

    const QVTTable floors = projectTable(QStringLiteral("floor"));
    const QVTTable buildings = projectTable(QStringLiteral("building"));
    const QVTTable sites = projectTable(QStringLiteral("site"));
    const QVTTable siteFiles = projectTable(QStringLiteral("site_file"));
    // One top node per building or site file, by its table and id.
    QMap<QPair<int, quint64>, TreeNodeData> tops;
    // Adds a leaf below its master and makes the top node on first use. The map creates a missing
    // entry with default values, and an id of -1 marks it as not filled yet, so text and order are
    // read once per master. The kind is part of the key because the ids come from two tables:
    // building 5 and site file 5 become "0:5" and "1:5".
    auto leafUnder = [&tops](int kind, const QVTRecord &master, const TreeNodeData &leaf) {
        TreeNodeData &top = tops[qMakePair(kind, master.id64())];
        if (top.id == -1) {
            top.id = qint64(master.id64());
            top.text = master.asString(QStringLiteral("name"));
            top.order = int(master.asInteger(QStringLiteral("order_no")));
            top.key = QStringLiteral("%1:%2").arg(kind).arg(master.id64());
        }
        top.children.append(leaf);
    };
    // An id is tried as a floor first and as a site only when no such floor exists. The set has no
    // fixed order, so the order for display has to travel in the nodes.
    for (quint64 id : qAsConst(floorIds)) {
        const QVTRecord floor = floors.isNull() ? QVTRecord() : floors.findByID64(id);
        if (!floor.isNull()) {
            const QVTRecord building =
                buildings.isNull() ? QVTRecord() : buildings.findByID64(floor.asUInt64(QStringLiteral("building_id")));
            // A floor without its building has no top node to hang under and is left out. It is
            // not tried as a site, since the id has already been found as a floor.
            if (building.isNull())
                continue;
            TreeNodeData leaf;
            leaf.id = qint64(id);
            leaf.text = floor.asString(QStringLiteral("name"));
            leaf.order = int(floor.asInteger(QStringLiteral("order_no")));
            leafUnder(0, building, leaf);
            continue;
        }
        const QVTRecord site = sites.isNull() ? QVTRecord() : sites.findByID64(id);
        if (site.isNull())
            continue;
        const QVTRecord file =
            siteFiles.isNull() ? QVTRecord() : siteFiles.findByID64(site.asUInt64(QStringLiteral("site_file_id")));
        if (file.isNull())
            continue;
        TreeNodeData leaf;
        leaf.id = qint64(id);
        leaf.text = site.asString(QStringLiteral("name"));
        leaf.order = 0;
        leafUnder(1, file, leaf);
    }
    QVector<TreeNodeData> nodes;
    // The map sorts by kind and then by id, so buildings come before site files whatever order the
    // leaves arrived in.
    for (const TreeNodeData &top : qAsConst(tops))
        nodes.append(top);
    m_floorTreeWidget->buildTree(nodes, Qt::Unchecked);

    const QVTRecord row = m_viewers.isNull() ? QVTRecord() : m_viewers.findByID64(m_viewerId);
    const QSet<quint64> excludedFloors = idSetFromField(row, QStringLiteral("floor_id_list"));
    const QSet<quint64> excludedTypes = idSetFromField(row, QStringLiteral("element_type_id_list"));
    // With leaves 11, 12 and 13 and a stored list of 12, the floors 11 and 13 are checked. A floor
    // that enters the plan later is not in the list and therefore starts checked. Stored ids
    // without a leaf have no effect.
    const QSet<UINT64> checkedFloors = leafIds(m_floorTreeWidget, 2) - excludedFloors;
    m_floorTreeWidget->setCheckedIds(checkedFloors, nullptr, Qt::Checked);

    // The type tree must be built from the checked floors before its leaves are read, or the
    // subtraction below would work on an old or empty tree.
    m_elementTypeTreeWidget->slotBuildElemTree(checkedFloors);
    const QSet<UINT64> checkedTypes = leafIds(m_elementTypeTreeWidget, 2) - excludedTypes;
    // Takes away whatever checks the build left, so that in the end just the types in checkedTypes
    // are checked.
    m_elementTypeTreeWidget->slotDeSelectAll();
    m_elementTypeTreeWidget->setCheckedIds(checkedTypes, nullptr, Qt::Checked);
}

// Runs on every change of the text and stores it trimmed. An empty or blank text is not stored, so
// the row keeps the last usable name: deleting "AB" letter by letter leaves "A" in the row.
void ViewerPropertySettingDlg::SlotViewerNameChanged(const QString &text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return;
    // The row is fetched anew for each edit, so an edit is dropped quietly if the row has gone
    // while the dialog is open.
    QVTRecord row = m_viewers.findByID64(m_viewerId);
    if (!row.isNull())
        row.setAsString(QStringLiteral("name"), name);
}

void ViewerPropertySettingDlg::SlotDateTypeChanged(int id)
{
    QVTRecord row = m_viewers.findByID64(m_viewerId);
    if (!row.isNull())
        row.setAsInteger(QStringLiteral("date_type"), id);
}

void ViewerPropertySettingDlg::saveDisplayRange()
{
    if (m_viewers.isNull())
        return;
    QVTRecord row = m_viewers.findByID64(m_viewerId);
    // A missing row is made with the viewport's id and added to the table before the lists are
    // set, so the range is kept even for a viewport without a row.
    if (row.isNull()) {
        row = m_viewers.newRecord();
        row.setID64(m_viewerId);
        m_viewers.append(row);
    }
    // These lists are read back in buildRangeTrees as the ids to leave out, so the mode used here
    // has to collect the leaves that are not to be shown. Both fields are replaced as a whole from
    // the present trees, not merged with their old text.
    QSet<UINT64> floors, types;
    m_floorTreeWidget->collectLeafIds(floors, 0);
    m_elementTypeTreeWidget->collectLeafIds(types, 0);
    row.setAsString(QStringLiteral("floor_id_list"), idSetToText(floors));
    row.setAsString(QStringLiteral("element_type_id_list"), idSetToText(types));
}

// Reads the widgets, not the row, so it is valid only while the dialog exists. The name "A" with
// the actual time chosen gives "A-[实际时间]"; with no button checked the brackets stay empty.
QString ViewerPropertySettingDlg::titleText() const
{
    QAbstractButton *checked = m_bgDateType->checkedButton();
    return m_pEditName->text() + QStringLiteral("-[") + (checked ? checked->text() : QString()) + QStringLiteral("]");
}

} // namespace Sim4DModule
