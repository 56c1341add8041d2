#pragma once
// Records which functions of the program are used: one line per use in
// "<program folder>/Error/behavior/<yyyy-MM-dd>.log" and a JSON record for
// the usage-statistics client. Function codes and names come from the
// table "Behavior" shipped as a resource.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVTModel.h>
#include <QVTTable.h>

class BehaviorLog
{
public:
    static BehaviorLog *instance();

    void open();
    bool isOpen() const { return !m_table.isNull(); }
    void logFunction(quint64 code, const QString &query = QString());
    void logProjectClose(const QString &projectPath, const QString &elementCount, const QString &projectSize);
    void markProjectStart();
    void setProjectStart(const QDateTime &when) { m_projectStart = when; }

    // The record logFunction sends for a row (empty when the code is unknown).
    QJsonObject usageRecord(quint64 code, const QString &query) const;
    // The folder the daily files go to (tests point it elsewhere).
    QString folder() const;
    void setFolder(const QString &folder) { m_folder = folder; }

private:
    BehaviorLog() = default;
    QVTRecord row(quint64 code) const;
    void appendLine(const QString &line) const;

    QVTModel m_model;
    QVTTable m_table;
    QString m_user;
    QString m_projectPath;
    QString m_elementCount;
    QString m_projectSize;
    QString m_duration;
    QDateTime m_projectStart;
    QString m_folder;
};
