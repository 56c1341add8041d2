#pragma once
// One condition of the tracking-detail filter: its state as plain values
// (checked, texts, dates), its grid columns and its filter expression. The
// filter dialog owns the widgets and keeps these values in step with them.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVTRecord.h>

class MatterFilterData
{
public:
    // Column kinds: one named column, one expand column, one column per procedure.
    enum ColumnKind { NamedColumn = 0, ExpandColumn = 1, ProcedureColumns = 2 };
    // Condition types; 4 behaves as 1.
    enum ConditionType { TextCondition = 1, DateRange = 2, NumberCondition = 3, OtherText = 4 };

    MatterFilterData(int columnKind, int conditionType, bool componentGroup);

    QStringList columnNames() const;
    // The expression of this condition; empty while it is unchecked.
    QString filterText() const;

    // The condition is in force while checked; the caption is its check box's text.
    bool checked = false;
    QString caption;
    // The value of a text or number condition, as typed.
    QString text;
    // The tracker chosen for the tracker condition.
    QString trackerText;
    int columnKind = 0;
    int conditionType = 1;
    // The bounds of a date range; a null date writes an empty bound.
    QDate startDate;
    QDate endDate;
    bool componentGroup = true;
    QList<QVTRecord> records;
    QString fieldName;

private:
    QString term(const QString &column) const;
};
