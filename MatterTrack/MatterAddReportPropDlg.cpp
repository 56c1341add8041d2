/*
 * Shows the property rows of one craft report in a grid and edits them directly in the
 * craft_report_prop table. The constructor filters a view by the report's id and feeds it through
 * data source and model to the table view. The buttons then work on the table or on the grid's
 * current record, each inside the guarded wrapper. Setting a property opens a second dialog, whose
 * modal run can be replaced by a process-wide runner.
 */
#include "MatterAddReportPropDlg.h"

#include "GuardedSlot.h"
#include "MatterSelReportPropDlg.h"
#include "MatterTrackResources.h"

#include <MirelProject.h>
#include <QVTFilterText.h>
#include <QVTGridDataSource.h>
#include <QVTModel.h>
#include <QVTRecordList.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QVTView.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// A function-local static is built on first use, so the runner can be set before any dialog
// exists. It is shared by all instances and stays in force until it is replaced.
MatterAddReportPropDlg::SelectionRunner &selectionRunner()
{
    static MatterAddReportPropDlg::SelectionRunner runner;
    return runner;
}

} // namespace

void MatterAddReportPropDlg::setSelectionRunner(SelectionRunner runner)
{
    selectionRunner() = std::move(runner);
}

MatterAddReportPropDlg::MatterAddReportPropDlg(const QVTRecord &report, QWidget *parent)
    : QDialog(parent), m_report(report)
{
    // Resources are initialised before the grid setting file is named below, since that path
    // points into them.
    MatterTrackResources::init();
    // Creates m_tableView and the buttons, which the rest of the constructor uses without a null
    // check.
    setupUi();
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    m_dataSource = new QVTGridDataSource(this);
    m_dataSource->setGridSettingFileName(QStringLiteral(":/MatterTrack/Res/KQZ/MatterTrack/MatterAddProp.KQZ"));
    m_model = new QVTGridDataSourceModel(this);
    m_model->setDataSource(m_dataSource);
    m_tableView->setModel(m_model);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    const QVTTable props = MirelProject::instance()->table(QStringLiteral("craft_report_prop"));
    // Without the table the dialog still opens, but with no view and an inactive data source.
    if (!props.isNull()) {
        m_dataSource->setViews(
            {props.createView(QStringLiteral("craft_report_id = %1").arg(QVTFilterText::number(m_report.id64())))});
        m_dataSource->setActive(true);
    }

    connect(m_pBtnNewProp, &QPushButton::clicked, this, &MatterAddReportPropDlg::slotAddReportProp);
    connect(m_pBtnPropSetting, &QPushButton::clicked, this, &MatterAddReportPropDlg::slotSetReportProp);
    connect(m_pBtnDelProp, &QPushButton::clicked, this, &MatterAddReportPropDlg::slotDelReportProp);
    // OK and Cancel only close the dialog. Added and deleted rows reach the table as soon as their
    // button is pressed, so neither button applies or undoes them.
    connect(m_pBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The data source is a child object that the base class deletes later; it is deactivated here
// while the model and the view still exist.
MatterAddReportPropDlg::~MatterAddReportPropDlg()
{
    m_dataSource->setActive(false);
}

void MatterAddReportPropDlg::setupUi()
{
    setObjectName(QStringLiteral("MatterAddReportPropDlg"));
    resize(400, 300);
    setWindowTitle(QStringLiteral("MatterAddReportPropDlg"));
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    // Gives each button its object name and translated text; the dialog is the parent and
    // therefore the owner.
    const auto button = [this](const char *name, const char *text) {
        auto *b = new QPushButton(tr(text), this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_pBtnNewProp = button("m_pBtnNewProp", "添加属性");
    m_pBtnPropSetting = button("m_pBtnPropSetting", "设置属性");
    m_pBtnDelProp = button("m_pBtnDelProp", "删除属性");
    horizontalLayout->addWidget(m_pBtnNewProp);
    horizontalLayout->addWidget(m_pBtnPropSetting);
    horizontalLayout->addWidget(m_pBtnDelProp);
    // The row layouts are created without a parent and get their owner when they are added to an
    // outer layout.
    verticalLayout->addLayout(horizontalLayout);
    m_tableView = new QVTTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    verticalLayout->addWidget(m_tableView);
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnOk = button("m_pBtnOk", "确定");
    m_pBtnCancel = button("m_pBtnCancel", "取消");
    horizontalLayout_2->addWidget(m_pBtnOk);
    horizontalLayout_2->addWidget(m_pBtnCancel);
    verticalLayout->addLayout(horizontalLayout_2);
    gridLayout->addLayout(verticalLayout, 0, 0);
    // This connects only slots named in the on_object_signal pattern. The slots of this class are
    // not, so the connections come from the constructor.
    QMetaObject::connectSlotsByName(this);
}

void MatterAddReportPropDlg::slotAddReportProp()
{
    MatterTrackSlots::guarded(this, [this] {
        QVTTable props = MirelProject::instance()->table(QStringLiteral("craft_report_prop"));
        if (props.isNull() || m_report.isNull())
            return;
        QVTRecord r = props.newRecord();
        r.setAsString(QStringLiteral("name"), QStringLiteral("属性名"));
        // The report id is set before the append, because the grid's view selects rows by it.
        r.setAsUInt64(QStringLiteral("craft_report_id"), m_report.id64());
        props.append(r);
    });
}

void MatterAddReportPropDlg::slotDelReportProp()
{
    MatterTrackSlots::guarded(this, [this] {
        const QVTRecord current = m_dataSource->currentRecord();
        if (current.isNull())
            return;
        // In one operation, so the rows that belong to it go with it.
        QVTRecordList list = QVTRecordList::create();
        list.add(current);
        current.table().model().batchRemoveRecord(list);
    });
}

void MatterAddReportPropDlg::slotSetReportProp()
{
    MatterTrackSlots::guarded(this, [this] {
        const QVTRecord current = m_dataSource->currentRecord();
        if (current.isNull())
            return;
        // The dialog lives on the stack for this call only, so a runner must finish with it before
        // returning and must not keep the reference.
        MatterSelReportPropDlg dialog(current, nullptr);
        // Set ahead of the branch, so a runner receives the dialog with the same modality as exec
        // would use.
        dialog.setWindowModality(Qt::ApplicationModal);
        if (selectionRunner())
            selectionRunner()(dialog);
        else
            dialog.exec();
    });
}
