#pragma once
// Data side of the tracking-detail query: the display flags of the
// procedure columns, member names, column counts and the detail web page.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QPair>
#include <QUrl>
#include <QVector>
#include <QVTRecord.h>

#include <functional>

class MatterViewSetting;

class QueryTrackDetailDataMgr : public QObject
{
    Q_OBJECT
public:
    QueryTrackDetailDataMgr();
    ~QueryTrackDetailDataMgr() override;

    bool showPlanFinish = true;
    bool showRealFinish = true;
    bool showTracker = true;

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

public slots:
    void slotShowDetail();
};
