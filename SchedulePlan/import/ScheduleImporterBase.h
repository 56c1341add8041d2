#pragma once
// Base of the schedule importers: the tables they write, the previously
// imported plan file, and the writer both importers share.
#include "ImportTask.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVTModel.h>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <QVector>

#include <functional>

enum ScheduleSourceKind { SourceNone = 0, SourceProject = 1, SourceNetworkPlan = 2 };
enum PlanDateKind { DatesNone = 0, DatesExpected = 1, DatesPlan = 2, DatesPlanAndExpected = 3 };

class ScheduleImporterBase : public QObject
{
    Q_OBJECT
public:
    ScheduleImporterBase();
    ~ScheduleImporterBase() override;

    virtual void setModel(const QVTModel &model);
    virtual QString scheduleFilePath() const;
    virtual bool spareQuery() const { return false; }
    virtual bool syncWithSource() { return false; }
    virtual bool openFile(const QString &path);
    virtual void sendFilePath(const QString &path);
    virtual bool writeBackRealDates() { return false; }
    virtual bool import(const QString &path) = 0;

    void setTables(const QVTTable &schedule, const QVTTable &relations);
    QVTTable scheduleTable() const { return m_schedule; }
    QVTTable relationTable() const { return m_relations; }
    QVTModel model() const { return m_model; }
    QString scheduleFileName() const { return m_fileName; }

    // Kind of the previously imported file by its ending.
    int scheduleSourceKind() const;
    static int sourceKindOfName(const QString &fileName);
    static int computeTaskStatus(const QString &planStart, const QString &planEnd, const QString &realStart,
                                 const QString &realEnd, const QString &expectStart);
    void saveScheduleFileName();
    // Records the name of a newly imported file.
    void setScheduleFileName(const QString &name) { m_fileName = name; }

    // Row 0 of schedule_option of the model's database "DB".
    QVTRecord scheduleOption() const;
    // The stored file name when it is a bare name, else empty.
    static QString bareFileName(const QString &stored);
    // Project folder + "/ScheduleFile/" + name.
    static QString storedFilePath(const QString &name);

protected:
    // Reads the stored name and path from schedule_option (only a name of
    // the given kind, or any with kind 0).
    void readStoredFile(int kind);

    struct WriteOptions
    {
        bool update = false;
        // In an update, added tasks are marked new.
        bool markNew = true;
        // Fields a matched existing task takes from the file.
        QStringList matchedFields;
        // A task that cannot be created: dropped (true) or the write fails.
        bool dropFailedTask = false;
    };
    // Replaces or updates the construction schedule and all links in one
    // transaction; removed tasks take their element relations and bills
    // along. False when a task record could not be made and the options
    // do not drop it, or when a duration, a lag or the tree of the tasks is
    // refused (nothing written, the user told why). Engine errors of the final write
    // roll back and pass on.
    bool writeTasks(const QVector<ImportTask> &tasks, const QVector<ImportLink> &links, const WriteOptions &options,
                    const std::function<void()> &alsoInTransaction = {});
    // False, after telling the user which task it is, when a row is its
    // own ancestor by the parents the file gives.
    bool soundTree(const QVector<QVTRecord> &rows, const QHash<quint64, int> &rowBySource,
                   const QVector<quint64> &parentSource);
    // Fills the schedule fields of a record from a task.
    static void fillRecord(QVTRecord &record, const ImportTask &task);

    QVTTable m_schedule;
    QVTTable m_relations;
    QString m_spare;
    QVTModel m_model;
    QString m_filePath;
    QString m_fileName;
};
