#pragma once
// Writes the row of an accepted add or edit of a feature animation into
// the project's "feature_animation": the edited row, or a new one appended
// with the table's events paused and its own "change_log" entry (action
// 1). Every accepted row moves to the end of the list (largest order + 1).
#include <json/value.h>

#include <QDate>
#include <QString>
#include <QVTRecord.h>
#include <QVTTable.h>

#include <functional>

class MirelProject;

struct FeatureAnimationEdit {
    quint64 viewerId = 0;
    quint64 featureAnimationId = 0; // 0: a new row
    quint64 parentId = 0;
    quint64 scheduleId = 0; // 0: no task
    QString name;
    QDate startDate;
    QDate endDate;
    int featureType = 0;
    bool writesEdoList = false;
    QString edoList;
    // The kind's "keyFrame" content, built once the row (and its id) is
    // known, before any field is written; may do the kind's own work (the
    // picture's copy). False: nothing is written.
    std::function<bool(const QVTRecord &row, Json::Value &content)> content;

    // A content that does not depend on the row.
    void setFixedContent(const Json::Value &fixed)
    {
        content = [fixed](const QVTRecord &, Json::Value &out) {
            out = fixed;
            return true;
        };
    }
};

class FeatureAnimationWriter
{
public:
    static const QString &tableName();
    // Largest order number of the table (1 when it is empty).
    static int largestOrderNo(const QVTTable &table);
    // The written row; null when the edited row no longer exists or the
    // content failed (nothing is written then).
    static QVTRecord write(MirelProject *project, const FeatureAnimationEdit &edit);
};
