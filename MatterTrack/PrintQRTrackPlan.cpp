/*
 * Shows the scan code of one plan and prints it with the plan's name below. The constructor
 * resolves code and name once, so a later change of the plan does not reach an open dialog.
 * Accepting runs OnPrintSegmentTask, which closes the dialog before the printing starts.
 */
#include "PrintQRTrackPlan.h"

#include "QrLabelPrinter.h"
#include "TrackLabelContent.h"
#include "TrackTables.h"

#include <MirelProject.h>
#include <ProductConfig.h>
#include <QRWidget.h>
#include <QVTRecord.h>
#include <QVTTable.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// The dialog has no Qt parent, so whoever creates it must also see to its deletion.
PrintQRTrackPlan::PrintQRTrackPlan(QObject *requester, quint64 planId)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint), m_planId(planId)
{
    (void)requester;
    setWindowTitle(QStringLiteral("打印"));
    m_nameLabel = new QLabel(this);
    m_buttons = new QDialogButtonBox(this);
    m_buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    m_buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &PrintQRTrackPlan::OnPrintSegmentTask);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_qr = new QRWidget(this);

    auto *row = new QHBoxLayout;
    row->addWidget(m_qr);
    row->addWidget(m_nameLabel);
    auto *column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(m_buttons);

    m_qr->setQRData(planQrText(planId), 3);
    const QVTTable plans = TrackTables::table(QStringLiteral("matter_track"));
    // A missing table or an unknown id gives a null record; the name then stays empty and the code
    // is still shown.
    const QVTRecord plan = plans.isNull() ? QVTRecord() : plans.findByID64(planId);
    if (!plan.isNull())
        m_planName = plan.asString(QStringLiteral("name"));
    m_nameLabel->setText(QStringLiteral("跟踪计划名称：") + m_planName);
}

QString PrintQRTrackPlan::qrText() const
{
    return m_qr->text();
}

// Static, so the link can be had without a dialog. An absent configuration or project contributes
// an empty string.
QString PrintQRTrackPlan::planQrText(quint64 planId)
{
    const ProductConfig *config = ProductConfig::instance();
    const MirelProject *project = MirelProject::instance();
    return TrackLabelContent::planScanLink(config ? config->collaborationServiceUrl() : QString(),
                                           project ? project->projectIdText() : QString(), planId);
}

void PrintQRTrackPlan::OnPrintSegmentTask()
{
    accept();
    // grab renders the widget although accept has already hidden the dialog.
    const QImage code = m_qr->grab().toImage();
    const QString name = m_planName;
    const auto result = QrLabelPrinter::print(QPrinter::ScreenResolution, [&](QPainter &painter) {
        // A viewport 900 wide gives a = 300: the code fills x 300 to 600 and y 30 to 330, and the
        // name starts at y 345, 15 below it.
        const int a = painter.viewport().width() / 3;
        painter.drawImage(QRect(a, 30, a, a), code);
        painter.drawText(QRect(a, a + 45, a, a), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, name);
        return true;
    });
    // A cancelled print passes silently; just a failure is reported.
    if (result == QrLabelPrinter::Result::Failed)
        QMessageBox::warning(this, windowTitle(), QStringLiteral("打印失败!"), QMessageBox::Ok);
}
