#pragma once
// "条件过滤": the conditions that restrict the tracking-detail query, joined
// into one filter text of the table engine.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVTRecord.h>

class KRVCustomComboBox;
class KRVDateTimeEditEx;
class MatterFilterData;
class QCheckBox;
class QFormLayout;
class QLineEdit;

class MatterFilterDialog : public QDialog
{
    Q_OBJECT
public:
    MatterFilterDialog(const QVTRecord &trackItem, QWidget *parent = nullptr);
    ~MatterFilterDialog() override;

    // Builds the widgets and the conditions of the tracking item; once.
    void initUI();
    void setTrackers(const QStringList &trackers);
    void saveCheckStates();
    void restoreCheckStates();
    QString filterText() const;

    const QList<MatterFilterData *> &conditions() const { return m_conditions; }
    // The condition of a field name or caption; nullptr when none.
    MatterFilterData *condition(const QString &fieldNameOrCaption) const;
    // The widgets of a condition; nullptr for those it has none of.
    QCheckBox *checkBox(const MatterFilterData *condition) const;
    QLineEdit *textEdit(const MatterFilterData *condition) const;
    KRVCustomComboBox *trackerBox(const MatterFilterData *condition) const;
    KRVDateTimeEditEx *startEdit(const MatterFilterData *condition) const;
    KRVDateTimeEditEx *endEdit(const MatterFilterData *condition) const;

public slots:
    void slotGJSelectAllPBtn_clicked();
    void slotGJCancelAllPBtn_clicked();
    void slotTrackInfoSelectAllPBtn_clicked();
    void slotTrackInfoCancelAllPBtn_clicked();
    void slotCheckBoxChanged(int state);
    void slotOK();
    void slotCancel();

private:
    // The widgets of one condition, whose values the condition follows.
    struct Widgets
    {
        QCheckBox *checkBox = nullptr;
        QLineEdit *textEdit = nullptr;
        KRVCustomComboBox *trackerBox = nullptr;
        KRVDateTimeEditEx *startEdit = nullptr;
        KRVDateTimeEditEx *endEdit = nullptr;
    };

    MatterFilterData *addCondition(const QString &fieldName, const QString &caption, int kind, int type, bool component);
    void walk(const QVTRecord &entry);
    void checkGroup(bool component, bool checked);
    // A start date after the end date (or an end date before the start
    // date) is told and set back to the other bound.
    void checkStartDate(const MatterFilterData *condition);
    void checkEndDate(const MatterFilterData *condition);

    QList<MatterFilterData *> m_conditions;
    QHash<const MatterFilterData *, Widgets> m_widgets;
    QHash<MatterFilterData *, bool> m_savedStates;
    QVTRecord m_trackItem;
    QFormLayout *m_componentForm = nullptr;
    QFormLayout *m_trackForm = nullptr;
    MatterFilterData *m_planFinish = nullptr;
    MatterFilterData *m_realFinish = nullptr;
    MatterFilterData *m_tracker = nullptr;
};
