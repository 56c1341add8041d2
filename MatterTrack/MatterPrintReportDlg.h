#pragma once
// "打印报表": the craft reports of a tracked component, previewed on the
// report engine beside the report tree, printed or exported to Excel (three
// modes) or PDF.
#include <QDialog>
#include <QVTRecord.h>
#include <QVTRecordList.h>

#include <functional>

class CraftReportDataMgr;
class MatterReportTree;
class PXMReportWidget;
class QAction;
class QMenu;
class QSplitter;
class QToolButton;
class ToolBar;

class MatterPrintReportDlg : public QDialog
{
    Q_OBJECT
public:
    MatterPrintReportDlg(const QVTRecordList &records, QWidget *parent = nullptr);
    ~MatterPrintReportDlg() override;

    // Keeps the component and hands its tracking item to the tree.
    void setTrackDetail(const QVTRecord &detail);
    QVTRecord trackDetail() const { return m_trackDetail; }
    QVTRecord currentReport() const { return m_curReport; }

    MatterReportTree *reportTree() const { return m_reportTree; }
    CraftReportDataMgr *dataMgr() const { return m_dataMgr; }
    // The report view of the data manager, whose engine widget fills the right pane.
    PXMReportWidget *reportWidget() const { return m_reportWidget; }
    QAction *printAction() const { return m_printAction; }
    QMenu *exportMenu() const { return m_exportMenu; }
    QToolButton *exportButton() const { return m_exportButton; }
    QSplitter *splitter() const { return m_splitter; }

    // Asks for the target file (parent, caption, proposed name, filter);
    // empty when cancelled. Tests replace the save dialog.
    using SaveFileChooser = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
    static void setSaveFileChooser(SaveFileChooser chooser);

public slots:
    void slotReportTreeChanged(QVTRecord record);
    void slotPrintReport();
    void expGeneralExcel();
    void expSingleExcel();
    void expMultiExcel();
    void expToPdf();

private:
    void buildLayout();
    void setOutputEnabled(bool enabled);
    void exportTo(const char *filter, const QString &extension, const QString &provider);

    MatterReportTree *m_reportTree = nullptr;
    CraftReportDataMgr *m_dataMgr = nullptr;
    PXMReportWidget *m_reportWidget = nullptr;
    QVTRecordList m_records;
    QVTRecord m_curReport;
    QAction *m_printAction = nullptr;
    QMenu *m_exportMenu = nullptr;
    QToolButton *m_exportButton = nullptr;
    QVTRecord m_trackDetail;
    ToolBar *m_toolBar = nullptr;
    QSplitter *m_splitter = nullptr;
};
