/*
 * Lets the user tick track plans and pick a folder, then closes with Accepted once both are
 * usable. The constructor builds the controls, gathers the plan records and hands them to
 * fillPlans, which stores each plan's id in its list item; checkedPlanIds reads those ids back.
 * The dialog writes no drawing itself: after it is accepted, its caller can take the ids from
 * checkedPlanIds and the folder from LocateDrawingFiles. That folder setting is shared, as
 * fillPlans and SlotBrowse start from it and accept updates it.
 */
#include "ExportTrackPlanDwgWgt.h"

#include "LocateDrawingFiles.h"
#include "TrackPlan.h"
#include "TrackTables.h"

#include <ContextMenuTableView.h>
#include <QVTView.h>

#include <QVTTable.h>

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ExportTrackPlanDwgWgt::ExportTrackPlanDwgWgt(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ExportTrackPlanDwgWgt"));
    setWindowTitle(QStringLiteral("选择计划"));
    resize(491, 366);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(6);
    column->setContentsMargins(11, 11, 11, 11);
    auto *label = new QLabel(QStringLiteral("计划："), this);
    label->setObjectName(QStringLiteral("label"));
    column->addWidget(label);
    m_listTrackPlan = new QListWidget(this);
    m_listTrackPlan->setObjectName(QStringLiteral("m_listTrackPlan"));
    column->addWidget(m_listTrackPlan);

    auto *folderRow = new QHBoxLayout;
    folderRow->setObjectName(QStringLiteral("horizontalLayout"));
    auto *label2 = new QLabel(QStringLiteral("保存目录："), this);
    label2->setObjectName(QStringLiteral("label_2"));
    m_editSavePath = new QLineEdit(this);
    m_editSavePath->setObjectName(QStringLiteral("m_editSavePath"));
    m_btnBrowse = new QPushButton(QStringLiteral("..."), this);
    m_btnBrowse->setObjectName(QStringLiteral("m_btnBrowse"));
    m_btnBrowse->setMaximumWidth(25);
    folderRow->addWidget(label2);
    folderRow->addWidget(m_editSavePath);
    folderRow->addWidget(m_btnBrowse);
    column->addLayout(folderRow);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_btnSelectAll = new QPushButton(QStringLiteral("全选"), this);
    m_btnSelectAll->setObjectName(QStringLiteral("m_btnSelectAll"));
    m_btnDeselectAll = new QPushButton(QStringLiteral("全部取消"), this);
    m_btnDeselectAll->setObjectName(QStringLiteral("m_btnDeselectAll"));
    m_btnOK = new QPushButton(QStringLiteral("生成并上传"), this);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    buttons->addWidget(m_btnSelectAll);
    buttons->addWidget(m_btnDeselectAll);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    column->addLayout(buttons);

    connect(m_btnBrowse, &QPushButton::clicked, this, &ExportTrackPlanDwgWgt::SlotBrowse);
    // The button goes to this class's accept, which may refuse and leave the dialog open.
    connect(m_btnOK, &QPushButton::clicked, this, &ExportTrackPlanDwgWgt::accept);
    connect(m_btnSelectAll, &QPushButton::clicked, this, &ExportTrackPlanDwgWgt::SlotCheckedAll);
    connect(m_btnDeselectAll, &QPushButton::clicked, this, &ExportTrackPlanDwgWgt::SlotUncheckedAll);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    QList<QVTRecord> plans;
    // The cast looks at the constructor's parent argument; a null parent or another widget class
    // takes the table path below.
    if (auto *page = qobject_cast<TrackPlan *>(parent)) {
        // The plan grid's first view, in its order.
        const QVTView view = page->planGrid()->viewAt(0);
        // The null test in the condition leaves the list empty when the grid has no view.
        for (int i = 0; !view.isNull() && i < view.recordCount(); ++i)
            plans.append(view.records(i));
    } else {
        const QVTTable table = TrackTables::table(QStringLiteral("matter_track"));
        for (int i = 0; !table.isNull() && i < table.recordCount(); ++i)
            plans.append(table.records(i));
        // A stable sort keeps plans with the same order_no in table order: A=2, B=1, C=2 becomes
        // B, A, C.
        std::stable_sort(plans.begin(), plans.end(), [](const QVTRecord &a, const QVTRecord &b) {
            return a.asInteger(QStringLiteral("order_no")) < b.asInteger(QStringLiteral("order_no"));
        });
    }
    fillPlans(plans);
}

// Replaces the whole list, so earlier check marks are lost, and resets the folder field to the
// stored folder, dropping text typed there.
void ExportTrackPlanDwgWgt::fillPlans(const QList<QVTRecord> &plans)
{
    m_listTrackPlan->clear();
    for (const QVTRecord &plan : plans) {
        auto *item = new QListWidgetItem(plan.asString(QStringLiteral("name")), m_listTrackPlan);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(plan.id64()));
    }
    m_editSavePath->setText(LocateDrawingFiles::drawingFolder());
}

// The ids come in list order, not in the order of ticking, and the result is empty when nothing is
// checked.
QList<quint64> ExportTrackPlanDwgWgt::checkedPlanIds() const
{
    QList<quint64> ids;
    for (int i = 0; i < m_listTrackPlan->count(); ++i) {
        const QListWidgetItem *item = m_listTrackPlan->item(i);
        if (item->checkState() == Qt::Checked)
            ids.append(item->data(Qt::UserRole).toULongLong());
    }
    return ids;
}

namespace {

// One chooser is shared by the dialogs of the process; as a local static it is built on first use,
// so setFolderChooser works before a dialog exists.
ExportTrackPlanDwgWgt::FolderChooser &folderChooser()
{
    static ExportTrackPlanDwgWgt::FolderChooser chooser;
    return chooser;
}

} // namespace

void ExportTrackPlanDwgWgt::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

// Browsing starts at the stored folder, not at the text now in the field. The answer goes into the
// field alone; accept is what stores it.
void ExportTrackPlanDwgWgt::SlotBrowse()
{
    const QString caption = QStringLiteral("选择路径");
    const QString start = LocateDrawingFiles::drawingFolder();
    const QString folder = folderChooser() ? folderChooser()(this, caption, start)
                                           : QFileDialog::getExistingDirectory(
                                                 this, caption, start,
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // An empty answer means the choice was cancelled, and the field keeps its text.
    if (!folder.isEmpty())
        m_editSavePath->setText(folder);
}

void ExportTrackPlanDwgWgt::setAllChecked(bool on)
{
    for (int i = 0; i < m_listTrackPlan->count(); ++i)
        m_listTrackPlan->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void ExportTrackPlanDwgWgt::SlotCheckedAll()
{
    setAllChecked(true);
}

void ExportTrackPlanDwgWgt::SlotUncheckedAll()
{
    setAllChecked(false);
}

// Checks the folder first and the plans second, and each failed check warns and returns with the
// dialog still open.
void ExportTrackPlanDwgWgt::accept()
{
    const QString folder = m_editSavePath->text();
    // mkpath creates missing parent folders too and succeeds for a folder that already exists. The
    // blank test comes first, so mkpath is not tried with an empty path.
    if (folder.trimmed().isEmpty() || !QDir().mkpath(folder)) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("文件夹路径非法！"), QMessageBox::Ok);
        return;
    }
    // The folder is stored before the plans are checked, so it is remembered, and already created
    // on disk, even if the user then cancels because no plan was ticked.
    LocateDrawingFiles::setDrawingFolder(folder);
    if (checkedPlanIds().isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("请选择跟踪计划！"), QMessageBox::Ok);
        return;
    }
    // The base version is named explicitly; a plain accept() would call this function again
    // without end.
    QDialog::accept();
}
