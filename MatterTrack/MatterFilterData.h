#pragma once
// One condition of the tracking-detail filter: its widgets, its grid
// columns and its filter expression.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVTRecord.h>

class QCheckBox;
class QLineEdit;
class KRVCustomComboBox;
class KRVDateTimeEditEx;

class MatterFilterData : public QObject
{
    Q_OBJECT
public:
    // Column kinds: one named column, one expand column, one column per procedure.
    enum ColumnKind { NamedColumn = 0, ExpandColumn = 1, ProcedureColumns = 2 };
    // Condition types; 4 behaves as 1.
    enum ConditionType { TextCondition = 1, DateRange = 2, NumberCondition = 3, OtherText = 4 };

    MatterFilterData(int columnKind, int conditionType, bool componentGroup);

    QStringList columnNames() const;
    // The expression of this condition; empty while it is unchecked.
    QString filterText() const;

    QCheckBox *checkBox = nullptr;
    QLineEdit *textEdit = nullptr;
    KRVCustomComboBox *trackerBox = nullptr;
    int columnKind = 0;
    int conditionType = 1;
    KRVDateTimeEditEx *startEdit = nullptr;
    KRVDateTimeEditEx *endEdit = nullptr;
    bool componentGroup = true;
    QList<QVTRecord> records;
    QString fieldName;

public slots:
    void slotEditStartEdit();
    void slotEditEndEdit();

private:
    QString term(const QString &column) const;
};
