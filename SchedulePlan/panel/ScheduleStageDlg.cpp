/*
 * Lists the project's construction stages that are not marked deleted and remembers the one
 * clicked. The constructor fills the list once from the project table, storing each stage's id on
 * its item. A click copies the id and name into members, and the caller fetches them with
 * selectedStage once the dialog has closed.
 */
#include "ScheduleStageDlg.h"

#include <MirelProject.h>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QVTTables.h>
#include <QVTDatabase.h>

namespace Sim4DModule {

const char *const ScheduleStageDlg::kStageTable = "construction_stage";

namespace {

// Gives a null table when no project is loaded or the database is absent; the constructor then
// leaves the list empty.
QVTTable stageTable()
{
    MirelProject *project = MirelProject::instance();
    if (!project || !project->isLoaded())
        return QVTTable();
    const QVTDatabase db = project->mainModel().findDatabase(QStringLiteral("DB"));
    if (db.isNull())
        return QVTTable();
    return db.tables().find(QString::fromLatin1(ScheduleStageDlg::kStageTable));
}

} // namespace

ScheduleStageDlg::ScheduleStageDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("施工阶段"));
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, &ScheduleStageDlg::slotitemClicked);

    const QVTTable stages = stageTable();
    if (!stages.isNull()) {
        const QVTRecordList records = stages.createRecordList(QStringLiteral("IsDelete=false"));
        for (int i = 0; i < records.count(); ++i) {
            const QVTRecord r = records.items(i);
            auto *item = new QListWidgetItem(r.asString(QStringLiteral("name")));
            // Stored explicitly as quint64, the type slotitemClicked reads back.
            item->setData(Qt::UserRole, QVariant::fromValue<quint64>(r.asUInt64(QStringLiteral("ConstructionStageID"))));
            m_list->insertItem(m_list->count(), item);
        }
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(tr("确定"), this);
    auto *cancel = new QPushButton(tr("取消"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &ScheduleStageDlg::slotOKBtn);
    connect(cancel, &QPushButton::clicked, this, &ScheduleStageDlg::slotCancelBtn);

    // Replaces the whole set of window flags instead of adding to it; done before the dialog is
    // shown, since changing flags hides a visible window.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setFixedSize(300, 300);
}

void ScheduleStageDlg::slotitemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    m_stageId = item->data(Qt::UserRole).value<quint64>();
    m_stageName = item->text();
}

void ScheduleStageDlg::slotOKBtn()
{
    accept();
}

void ScheduleStageDlg::slotCancelBtn()
{
    reject();
}

// Gives id 0 and an empty name if no stage was clicked. A click followed by cancel still leaves
// its values here, so the dialog result has to be checked first.
void ScheduleStageDlg::selectedStage(quint64 &id, QString &name) const
{
    id = m_stageId;
    name = m_stageName;
}

} // namespace Sim4DModule
