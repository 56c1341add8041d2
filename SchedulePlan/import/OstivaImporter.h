#pragma once
// Imports the plan files of the network-planning program through its plan
// server: the jobs JSON becomes tasks and links, written by overwrite or
// by an update in place.
#include "ScheduleImporterBase.h"

#include <QMap>
#include <QStringList>

#include <memory>

class INetworkPlanServer;

class OstivaImporter : public ScheduleImporterBase
{
    Q_OBJECT
public:
    OstivaImporter();
    ~OstivaImporter() override;

    void setModel(const QVTModel &model) override;
    bool syncWithSource() override;
    bool openFile(const QString &path) override;
    void sendFilePath(const QString &path) override;
    bool writeBackRealDates() override;
    bool import(const QString &path) override;

    bool readPlan(const QString &path, bool reimport);

    // One job of the jobs JSON.
    struct JobRow
    {
        int id = 0;
        QString name;
        int row = 0;
        QString jobType;
        quint32 planStart = 0;
        quint32 planStop = 0;
        quint32 realStart = 0;
        quint32 realStop = 0;
        int critical = 0;
        QString depends;
        QStringList entries;
        QString predecessors; // resolved, joined by ","
        int parentId = 0;
        bool hasParent = false;
    };
    using JobRows = QMap<int, JobRow>;
    // False when the text does not parse (no jobs).
    static bool parseJobs(const QString &json, JobRows &rows);
    static ImportTask taskFromJobRow(const JobRow &row, const JobRows &rows, QVector<ImportLink> &links);
    static QString readHolidays(const QString &json);
    // Seconds since 1970 (UTC) as a local ISO date-time.
    static QString localIso(quint32 seconds);

    bool writeSchedule(const QString &path, bool reimport);
    void writeCalendar();

    int updateMode = 0;
    int dateKind = DatesPlan - 1;
    bool keepRealDates = false;
    QString jobText;
    QString holidayText;

signals:
    void signalRefreshSchedule();

private:
    // False when the server is missing.
    bool ensureServer();
    void writeRealDates();

    qint32 m_creationResult = 0;
    std::unique_ptr<INetworkPlanServer> m_server;
};
