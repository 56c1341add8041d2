/*
 * Builds a small form in code and fills its combo box from the project's node_model_file_history
 * table, keeping the rows of one model file. Each entry shows a version number and carries the id
 * of its history row as user data, which selectedHistoryId() reads back. Accepting or rejecting
 * changes nothing here, so the caller has to look at the dialog's result itself.
 */
#include "DlgSelectNodeModelVersion.h"

#include <MirelProject.h>
#include <QVTRecord.h>
#include <QVTTable.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QVBoxLayout>

DlgSelectNodeModelVersion::DlgSelectNodeModelVersion(quint64 nodeModelFileId, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DlgSelectNodeModelVersion"));
    resize(255, 83);
    setWindowTitle(tr("请选择动画依附的模型版本"));
    auto *v = new QVBoxLayout(this);
    v->setObjectName(QStringLiteral("verticalLayout"));
    v->setSpacing(6);
    v->setContentsMargins(11, 11, 11, 11);
    auto *h = new QHBoxLayout();
    h->setObjectName(QStringLiteral("horizontalLayout"));
    h->setSpacing(6);
    label = new QLabel(tr("版本："), this);
    label->setObjectName(QStringLiteral("label"));
    comboBox = new QComboBox(this);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    h->addWidget(label);
    h->addWidget(comboBox, 1);
    v->addLayout(h);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    v->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Sorted by version number, with one entry per version: the rows (version 2, id 7), (1, 4),
    // (2, 9) give V1 with id 4 and V2 with id 9.
    QMap<int, quint64> versions;
    MirelProject *project = MirelProject::instance();
    const QVTTable history = project ? project->table(QStringLiteral("node_model_file_history")) : QVTTable();
    // A null table ends the loop before recordCount() is called, and the combo box stays empty.
    for (int i = 0; !history.isNull() && i < history.recordCount(); ++i) {
        const QVTRecord r = history.records(i);
        if (r.asUInt64(QStringLiteral("node_model_file_id")) == nodeModelFileId)
            versions[r.asInteger(QStringLiteral("node_model_file_version"))] = r.id64(); // a later row wins
    }
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        comboBox->addItem(QStringLiteral("V%1").arg(it.key()), QVariant::fromValue<quint64>(it.value()));
    if (comboBox->count() > 0) comboBox->setCurrentIndex(0);
}

quint64 DlgSelectNodeModelVersion::selectedHistoryId() const
{
    // An empty combo box has no current data, so this case is answered with 0 explicitly.
    return comboBox->count() == 0 ? 0 : comboBox->currentData(Qt::UserRole).value<quint64>();
}
