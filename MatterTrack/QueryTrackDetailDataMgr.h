#pragma once
// Data side of the tracking-detail query: the display flags of the
// procedure columns, member names, column counts and the detail web page.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QPair>
#include <QUrl>
#include <QVector>
#include <QMap>
#include <QPersistentModelIndex>
#include <QVTModel.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <functional>
#include <memory>

class MatterViewSetting;
class PrintEdoInfoDialog;
class QPushButton;
class QVTDataSourceModel;
class QVTGridSetting;
class QVTTableView;

class QueryTrackDetailDataMgr : public QObject
{
    Q_OBJECT
public:
    QueryTrackDetailDataMgr();
    ~QueryTrackDetailDataMgr() override;

    bool showPlanFinish = true;
    bool showRealFinish = true;
    bool showTracker = true;

    // The query table "matter_track_detail" of the plans' components, for
    // the tracking item of the first plan; no fields for an empty list.
    void buildTableSchema(const QVTRecordList &plans);
    // The grid layout of that table; nothing before a schema was built.
    void buildGridSetting(const QVTRecordList &plans);
    // One row per component of the plans; procedure rows of procedures that
    // left their plan's item are deleted from the project.
    void fillRows(const QVTRecordList &plans);
    // The layout last built (null before); kept until handed over.
    QVTGridSetting *gridSetting() const { return m_grid; }
    // Hands the layout to a grid data source, which then owns it.
    QVTGridSetting *takeGridSetting();
    QVTTable tempTable(const QString &name = QStringLiteral("matter_track_detail")) const;
    QVTRecord currentItem() const { return m_currentItem; }
    int detailColumn() const { return m_detailColumn; }
    int qrColumn() const { return m_qrColumn; }
    const QMap<int, QVTRecord> &procedureColumns() const { return m_procedureColumns; }
    // Sets every procedure column's display from the flags.
    void refreshProcedureExpressions();
    // Segment of the element, else the distinct segments of its slices.
    static QString segmentText(quint64 edoId);

    // Puts "详情" and "打印" buttons into the rows in view; rows scrolled
    // out lose theirs. Call after every reset, sort, filter and scroll.
    void placeRowButtons(QVTDataSourceModel *model, QVTTableView *view);
    // Caption width: the pixels of the caption plus 25, at least 80.
    static int captionWidth(int pixels);

    // The display expression of a procedure's cell, without the leading "=";
    // "''" when every flag is off.
    QString procedureDisplayExpr(const QVTRecord &procedure) const;
    // Takes the dialog's boxes into the flags.
    void applyViewSetting(const MatterViewSetting &dialog);
    // Loads the flags into the dialog, runs it and takes them back on OK;
    // true when the flags were taken.
    bool runViewSetting(MatterViewSetting &dialog);

    // 6 + expand columns + procedures (a stage counts its children).
    static int craftColumnCount(const QVTRecord &trackItem);

    // Member ids ("u1,u2") to their names, ids without a member dropped.
    static QString memberNames(const QString &memberIds);
    static QStringList memberNameList(const QString &memberIds);

    // The label lines of a detail (a row of the query table, by its id):
    // floor, names, numbers, per procedure tracker and dates, expand values.
    // False when the detail is not in the project.
    static bool labelLines(const QVTRecord &row, QVector<QPair<QString, QString>> &lines);
    static bool labelLines(quint64 detailId, QVector<QPair<QString, QString>> &lines);

    // The detail web page of a component; empty unless the service address
    // is http(s). Every value is percent-encoded.
    static QUrl detailPageUrl(const QString &serviceUrl, const QString &projectId, quint64 detailId,
                              const QString &token, const QString &tenantId);
    // Opens the page of the detail through the opener; false when refused.
    bool showDetail(quint64 detailId, const QString &serviceUrl) const;
    // Tests replace the desktop browser (empty: the desktop).
    static void setUrlOpener(std::function<bool(const QString &program, const QStringList &arguments)> opener);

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
    void initModel();
    void addCraftFields(const QVTRecord &craft, QVTTable &table);
    void addCraftColumns(const QVTRecord &craft, int &column);
    QPushButton *rowButton(const QString &text, quint64 id);
    void printLabel(quint64 detailId);

    QVTModel m_model;
    QVTRecord m_currentItem;
    QVTGridSetting *m_grid = nullptr;
    std::unique_ptr<QVTGridSetting> m_ownedGrid;
    int m_detailColumn = -1;
    int m_qrColumn = -1;
    QMap<int, QVTRecord> m_procedureColumns;
    QList<QPersistentModelIndex> m_buttonCells;
};
