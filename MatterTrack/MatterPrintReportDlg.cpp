/*
 * Previews the report picked in a tree and sends it to the printer or to a file. A selection
 * travels from m_reportTree to slotReportTreeChanged, which loads the template, refreshes the data
 * for m_trackDetail and shows the view. m_curReport is the shared state: it is null unless a
 * report was loaded, and printing, exporting and the enabled state of both controls depend on it.
 * setTrackDetail should come before a report is selected, because the data refresh reads the
 * component at that moment and is not repeated when the component changes. The four export slots
 * differ only in the arguments they give to exportTo.
 */
#include "MatterPrintReportDlg.h"

#include "CraftReportDataMgr.h"
#include "CraftReportMessages.h"
#include "GuardedSlot.h"
#include "MatterReportTree.h"
#include "MatterTrackResources.h"
#include "PXMReportWidget.h"
#include "TrackTables.h"

#include <JKQReportWidget.h>
#include <ToolBar.h>

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// One chooser shared by all dialogs of this class. It starts empty, and an empty one makes
// exportTo fall back to QFileDialog.
MatterPrintReportDlg::SaveFileChooser &saveFileChooser()
{
    static MatterPrintReportDlg::SaveFileChooser chooser;
    return chooser;
}

// Null is tested first, so table() is never asked of a null record.
bool isReport(const QVTRecord &record)
{
    return !record.isNull() && record.table().name().compare(QLatin1String("craft_report"), Qt::CaseInsensitive) == 0;
}

} // namespace

void MatterPrintReportDlg::setSaveFileChooser(SaveFileChooser chooser)
{
    saveFileChooser() = std::move(chooser);
}

MatterPrintReportDlg::MatterPrintReportDlg(const QVTRecordList &records, QWidget *parent)
    : QDialog(parent), m_records(records)
{
    MatterTrackResources::init();
    setWindowTitle(tr("打印报表"));
    resize(1000, 800);
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    m_reportTree = new MatterReportTree(this);
    // This and the report widget get no parent, so the destructor has to delete both.
    m_dataMgr = new CraftReportDataMgr(nullptr);
    m_reportWidget = new PXMReportWidget(nullptr);
    m_dataMgr->setReportView(m_reportWidget);
    // Comes last because it places the tree and the engine widget, which must exist by then.
    buildLayout();
}

MatterPrintReportDlg::~MatterPrintReportDlg()
{
    // The engine widget sits in this dialog's tree; the report widget lets
    // go of it whoever deletes it first.
    // The preview lets go of the report data before the data goes.
    delete m_reportWidget;
    delete m_dataMgr;
}

void MatterPrintReportDlg::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_toolBar = new ToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_printAction = new QAction(QIcon(QStringLiteral(":/MatterTrack/Res/Pic/PrintReport32.png")), tr("打印报表"), this);
    m_printAction->setEnabled(false);
    connect(m_printAction, &QAction::triggered, this, &MatterPrintReportDlg::slotPrintReport);
    m_toolBar->addAction(m_printAction);

    m_exportMenu = new QMenu(this);
    const QIcon excel(QStringLiteral(":/MatterTrack/Res/Pic/GeneralExcel32.png"));
    connect(m_exportMenu->addAction(excel, tr("导出为普通模式")), &QAction::triggered, this, &MatterPrintReportDlg::expGeneralExcel);
    connect(m_exportMenu->addAction(excel, tr("导出为单页模式")), &QAction::triggered, this, &MatterPrintReportDlg::expSingleExcel);
    connect(m_exportMenu->addAction(excel, tr("导出为多页模式")), &QAction::triggered, this, &MatterPrintReportDlg::expMultiExcel);
    connect(m_exportMenu->addAction(QIcon(QStringLiteral(":/MatterTrack/Res/Pic/ExportToPdf32.png")), tr("导出到pdf")),
            &QAction::triggered, this, &MatterPrintReportDlg::expToPdf);
    m_exportButton = new QToolButton(this);
    m_exportButton->setText(tr("导出报表数据"));
    m_exportButton->setIcon(QIcon(QStringLiteral(":/MatterTrack/Res/Pic/Export.png")));
    m_exportButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A click opens the menu at once; the button has no action of its own.
    m_exportButton->setPopupMode(QToolButton::InstantPopup);
    m_exportButton->setMenu(m_exportMenu);
    m_exportButton->setEnabled(false);
    m_toolBar->addWidget(m_exportButton);
    layout->addWidget(m_toolBar);

    m_splitter = new QSplitter(this);
    m_splitter->setAutoFillBackground(true);
    m_splitter->addWidget(m_reportTree);
    connect(m_reportTree, &MatterReportTree::sigSelectedChanged, this, &MatterPrintReportDlg::slotReportTreeChanged);
    auto *right = new QWidget(m_splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setSpacing(0);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // Adding the engine widget to the layout makes it a child of the right pane. Without an engine
    // the pane stays empty.
    if (JKQReportWidget *engine = m_reportWidget->reportWidget())
        rightLayout->addWidget(engine);
    m_splitter->addWidget(right);
    // The sizes act as weights of 2 to 5: a splitter 1000 pixels wide gives about 286 to the tree
    // and 714 to the preview, if the minimum sizes allow it.
    m_splitter->setSizes({400, 1000});
    layout->addWidget(m_splitter);
}

// Follows two links: a component with matter_track_id 7 leads to plan row 7, and if that row has
// craft_id 3, to craft_library row 3. If a table or row is absent on the way, item stays null and
// the tree is given the null record. The current preview is not rebuilt.
void MatterPrintReportDlg::setTrackDetail(const QVTRecord &detail)
{
    m_trackDetail = detail;
    QVTRecord item;
    if (!detail.isNull()) {
        const QVTTable plans = TrackTables::besideRecord(detail, QStringLiteral("matter_track"));
        const QVTRecord plan = plans.isNull() ? QVTRecord() : plans.findByID64(detail.asUInt64(QStringLiteral("matter_track_id")));
        const QVTTable crafts = TrackTables::besideRecord(detail, QStringLiteral("craft_library"));
        if (!plan.isNull() && !crafts.isNull())
            item = crafts.findByID64(plan.asUInt64(QStringLiteral("craft_id")));
    }
    m_reportTree->setTrackItem(item);
}

void MatterPrintReportDlg::setOutputEnabled(bool enabled)
{
    m_printAction->setEnabled(enabled);
    m_exportButton->setEnabled(enabled);
}

// A null record changes nothing, so the last preview stays. A row that is not a report hides the
// view and clears m_curReport.
void MatterPrintReportDlg::slotReportTreeChanged(QVTRecord record)
{
    if (record.isNull())
        return;
    // Output is off while the report loads, so neither control can act on a half-loaded one; the
    // last line decides anew.
    setOutputEnabled(false);
    const bool ok = MatterTrackSlots::guarded(this, [&] {
        if (!isReport(record)) {
            m_curReport = QVTRecord();
            m_dataMgr->setReportVisible(false);
            return;
        }
        m_curReport = record;
        m_dataMgr->loadReportStructure(record);
        QString error;
        // A failed refresh is only reported; the view is still updated and shown.
        if (!m_dataMgr->refreshReportData(m_trackDetail, &error))
            CraftReportMessages::refreshFailed(error);
        m_dataMgr->updateReportView();
        m_dataMgr->setReportVisible(true);
        const JKQReportWidget *engine = m_reportWidget->reportWidget();
        // An engine without metadata could not read the template. The exception carries its error
        // text and leads to the failure branch below.
        if (engine && !engine->metaData())
            throw std::runtime_error(tr("报表模板无法读取：%1").arg(engine->errorString()).toStdString());
    });
    if (!ok) {
        // m_curReport was set before loading began, so a failure has to clear it; otherwise output
        // would be enabled for a report that did not load.
        m_curReport = QVTRecord();
        m_dataMgr->setReportVisible(false);
    }
    setOutputEnabled(isReport(m_curReport));
}

void MatterPrintReportDlg::slotPrintReport()
{
    // Checked again here because the slot is public and can be called without the action.
    if (!isReport(m_curReport))
        return;
    // The report widget prints only a finished preview.
    if (m_reportWidget->isBuilding())
        QMessageBox::information(this, tr("提示"), tr("报表仍在生成，请稍后再打印"), tr("确定"));
    else
        m_dataMgr->printReport();
}

void MatterPrintReportDlg::expGeneralExcel()
{
    // The provider text has to end with "path=", since exportTo appends the chosen file name to
    // it.
    exportTo("Excel Files (*.xls)", QStringLiteral(".xls"), QStringLiteral("Provider=excelwriter;type=new;option=general;path="));
}

void MatterPrintReportDlg::expSingleExcel()
{
    exportTo("Excel Files (*.xls)", QStringLiteral(".xls"), QStringLiteral("Provider=excelwriter;type=new;option=single;path="));
}

void MatterPrintReportDlg::expMultiExcel()
{
    exportTo("Excel Files (*.xls)", QStringLiteral(".xls"), QStringLiteral("Provider=excelwriter;type=new;option=multi;path="));
}

void MatterPrintReportDlg::expToPdf()
{
    exportTo("PDF Files (*.pdf)", QStringLiteral(".pdf"), QStringLiteral("Provider=pdfwriter;type=open;path="));
}

void MatterPrintReportDlg::exportTo(const char *filter, const QString &extension, const QString &provider)
{
    if (!isReport(m_curReport))
        return;
    // A report named A exported to Excel is proposed as "A.xls"; the user can still change the
    // name.
    const QString proposed = m_curReport.asString(QStringLiteral("name")) + extension;
    const QString caption = tr("保存文件");
    const QString filterText = tr(filter);
    const QString chosen = saveFileChooser() ? saveFileChooser()(this, caption, proposed, filterText)
                                             : QFileDialog::getSaveFileName(this, caption, proposed, filterText);
    // An empty name means the user cancelled, so no message is shown.
    if (chosen.isEmpty())
        return;
    const QString path = QFileInfo(chosen).filePath();
    PXMReportWidget *report = m_reportWidget;
    // Empty means success: each failure below has to put a text here.
    QString reason;
    if (report->isBuilding()) {
        reason = tr("报表仍在生成，请稍后再导出");
    } else if (!report->exportReport(provider + path)) {
        const JKQReportWidget *engine = report->reportWidget();
        reason = engine ? engine->errorString() : QString();
        // The engine may be absent or give no error text. Without this fallback the failed export
        // would be announced as a success.
        if (reason.isEmpty())
            reason = tr("文件未能写入");
    }
    if (reason.isEmpty())
        QMessageBox::information(this, tr("提示"), tr("导出成功"), tr("确定"));
    else
        QMessageBox::warning(this, tr("提示"), tr("导出失败：%1").arg(reason), tr("确定"));
}
