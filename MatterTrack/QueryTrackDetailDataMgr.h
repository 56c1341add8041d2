#pragma once
// Data side of the tracking-detail query: the query table and its grid
// layout, the display flags of the procedure columns, member names, column
// counts, label lines and the detail web page. No widgets: the page measures
// captions, and QueryTrackDetailActions puts buttons and labels on screen.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QPair>
#include <QUrl>
#include <QVector>
#include <QMap>
#include <QVTModel.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <functional>
#include <memory>

class QVTGridSetting;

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
    // The pixel width of a column caption as the grid will draw it.
    using CaptionMeasure = std::function<int(const QString &caption)>;
    // The grid layout of that table; nothing before a schema was built.
    // Without a measure every caption counts as no pixels wide.
    void buildGridSetting(const QVTRecordList &plans, const CaptionMeasure &captionPixels = {});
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

    // Caption width: the pixels of the caption plus 25, at least 80.
    static int captionWidth(int pixels);

    // The display expression of a procedure's cell, without the leading "=";
    // "''" when every flag is off.
    QString procedureDisplayExpr(const QVTRecord &procedure) const;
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

private:
    void initModel();
    void addCraftFields(const QVTRecord &craft, QVTTable &table);
    void addCraftColumns(const QVTRecord &craft, int &column, const CaptionMeasure &captionPixels);

    QVTModel m_model;
    QVTRecord m_currentItem;
    QVTGridSetting *m_grid = nullptr;
    std::unique_ptr<QVTGridSetting> m_ownedGrid;
    int m_detailColumn = -1;
    int m_qrColumn = -1;
    QMap<int, QVTRecord> m_procedureColumns;
};
