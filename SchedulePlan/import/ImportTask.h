#pragma once
// The records in which the importers carry tasks and links from a plan file
// to the schedule tables.
#include <QString>

struct ImportTask
{
    quint64 sourceId = 0;
    QString parentSourceId;
    int ganttRow = 0;
    QString name;
    QString preTask;
    QString planStart;
    QString planEnd;
    QString planDuration;
    QString expectStart;
    QString expectEnd;
    QString expectDuration;
    QString durationUnit;
    QString realStart;
    QString realEnd;
    QString realDuration;
    QString extraText;
    bool isMilestone = false;
    int statusId = 0;
    bool spareFlag = false;
    QString spareText1;
    QString spareText2;
    bool isCritical = false;
    qint64 uniqueId = 0;
};

struct ImportLink
{
    quint64 predecessorId = 0;
    quint64 successorId = 0;
    int connectType = 0; // 1 FS, 2 SF, 3 SS, 4 FF; 0 not written
    QString delay;
};
