#pragma once
// What the tracking-detail query does on screen beside its data: the "详情"
// and "打印" buttons in the grid rows, the QR labels they print and the
// tool bar exports, and the detail view settings dialog over the display
// flags. It works on the page's QueryTrackDetailDataMgr.
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <functional>

class MatterViewSetting;
class PrintEdoInfoDialog;
class QPushButton;
class QueryTrackDetailDataMgr;
class QVTDataSourceModel;
class QVTRecordList;
class QVTTableView;

class QueryTrackDetailActions : public QObject
{
    Q_OBJECT
public:
    explicit QueryTrackDetailActions(QueryTrackDetailDataMgr &data);
    ~QueryTrackDetailActions() override;

    // Puts "详情" and "打印" buttons into the rows in view; rows scrolled
    // out lose theirs. Call after every reset, sort, filter and scroll.
    void placeRowButtons(QVTDataSourceModel *model, QVTTableView *view);

    // Takes the dialog's boxes into the flags.
    void applyViewSetting(const MatterViewSetting &dialog);
    // Loads the flags into the dialog, runs it and takes them back on OK;
    // true when the flags were taken.
    bool runViewSetting(MatterViewSetting &dialog);

    // Saves a PNG label per selected row (per element of a "Single" one)
    // into a chosen folder; the lines are chosen once, in the first dialog.
    void exportQrCodes(const QVTRecordList &rows);

    // Tests replace the folder choice and the modal run of the label dialog
    // (empty: QFileDialog and exec).
    static void setFolderChooser(std::function<QString()> chooser);
    static void setLabelDialogRunner(std::function<int(PrintEdoInfoDialog &dialog)> runner);

public slots:
    void slotPrintEdoQR();
    void slotShowDetail();

private:
    QPushButton *rowButton(const QString &text, quint64 id);
    void printLabel(quint64 detailId);

    QueryTrackDetailDataMgr &m_data;
    QList<QPersistentModelIndex> m_buttonCells;
};
