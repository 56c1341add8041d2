/*
 * Declares the importer that stands between the project-file bridge and the task writer of
 * ScheduleImporterBase. Its entry points lead to readProject or applyEditedProject, and both build
 * complete task and link lists before writing. The conversion of a single record or predecessor
 * item is static and needs no instance.
 */
#pragma once
// Imports a project plan file, read by the project-file bridge, into the
// construction schedule: overwrite, or update in place by unique id.
#include "ScheduleImporterBase.h"

#include <ProjectTaskData.h>

#include <QDate>
#include <QHash>
#include <QStringList>

#include <memory>

class MSProjectLibrary;
class QWidget;

class MSProjectImporter : public ScheduleImporterBase
{
    Q_OBJECT
public:
    // The bridge from the program folder.
    MSProjectImporter();
    explicit MSProjectImporter(const QString &bridgeFolder);
    ~MSProjectImporter() override;

    void setModel(const QVTModel &model) override;
    bool syncWithSource() override;
    bool import(const QString &path) override;

    bool importWithOptions(const QString &path, QWidget *parent);
    // keepActual has an effect only together with update.
    bool readProject(const QString &path, int timeColumn, bool update, bool keepActual);
    void buildRowsAndLinks(const ProjectTaskData &data, QVector<ImportTask> &tasks, QVector<ImportLink> &links) const;
    // Appends to links without clearing it, so one list can gather the links of many tasks.
    static void convertTaskRecord(ImportTask &task, QVector<ImportLink> &links, const ProjectTaskRecord &record,
                                  int ganttRow, qint64 uniqueId);
    // One predecessor item: the predecessor as written, link type, lag.
    static void parsePredecessorItem(const QString &item, QString &predecessor, int &type, QString &lag,
                                     QString &typeText);
    bool applyEditedProject(const ProjectTaskData &data);
    static void showBridgeError(int code);
    bool writeBackActualDates();

    // Working calendar texts into schedule_calendar.
    void importCalendarExceptions(const QString &text);
    void importWeeklyWorkDays(const QString &text);
    void importWeekRestDays(const QString &text);
    void parseTaskTextFields(ImportTask &task, QVector<ImportLink> &links, const QStringList &fields,
                             const QHash<quint64, int> &rowNumbers, QHash<quint64, quint64> &idValues) const;
    static void appendCalendarDate(QVTRecord record, const QString &field, const QString &value);
    static QDate nthWeekdayOfMonth(const QDate &firstOfMonth, int ordinal, int weekday);
    static QList<int> weekdayMaskToDays(int mask);
    static int exceptionWeekdayToDay(int code);
    static int weekdayIndexSundayZero(const QDate &date);

    // The importer keeps ownership, so the pointer is valid only while this object lives.
    MSProjectLibrary *library() const { return m_library.get(); }

    // Column used at the last successful read; syncWithSource passes it to the bridge again so
    // that the edited file is read the same way.
    int timeColumn = 0;

signals:
    // Emitted by importWithOptions after an update, whether or not it succeeded; an overwrite does
    // not emit it.
    void signalRefreshSchedule();

private:
    static QStringList matchedFields();
    QVTRecord calendarRecord() const;

    std::unique_ptr<MSProjectLibrary> m_library;
};
