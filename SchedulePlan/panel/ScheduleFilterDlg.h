/*
 * Declares a dialog whose edits stay in its widgets until accept stores them. The two filter text
 * getters read the stored row, while timeType, isFilterByTimeLine and checkedSegmentIds read the
 * widgets, so they can differ while the dialog is being edited.
 */
#pragma once
// "自定义过滤": time range, task states, critical path and segments of the
// task grid's custom filter, kept in the one row of "schedule_filter".
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;

namespace Sim4DModule {

class SegmentWBSTree;

class ScheduleFilterDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ScheduleFilterDlg(QWidget *parent = nullptr);
    ~ScheduleFilterDlg() override;

    // Call this to load the stored filter; the constructor only sets defaults.
    void initFilter(const QDate &timeLineStart, const QDate &timeLineEnd);
    // The filter of the stored row for table "schedule".
    QString filterText() const;
    QList<quint64> checkedSegmentIds() const;
    QString segmentFilterText() const;
    int timeType() const;
    bool isFilterByTimeLine() const;
    void setTimeLineRange(QDateTime start, QDateTime end);
    // The summary as of the last SlotSetFilter call.
    const QHash<int, QString> &filterTexts() const { return m_filterTexts; }

    QComboBox *m_pCbTimeType = nullptr;
    QCheckBox *m_pckFilterByTimeLine = nullptr;
    QDateEdit *m_pEdtStartTime = nullptr;
    QDateEdit *m_pEdtEndTime = nullptr;
    // In the order of the state captions; index plus one is the stored state number.
    QList<QCheckBox *> m_stateBoxes;
    QRadioButton *m_pBtnNone = nullptr;
    QRadioButton *m_pBtnCriticalPath = nullptr;
    QRadioButton *m_pBtnUnCriticalPath = nullptr;
    SegmentWBSTree *m_pSegmentFilterWnd = nullptr;
    QPushButton *m_pBtnFilter = nullptr;
    QPushButton *m_pBtnOk = nullptr;
    QPushButton *m_pBtnCancel = nullptr;

public slots:
    void SlotInitStartEndDate();
    void SlotFilterTimeModeChanged(int state);
    void SlotSDateChanged(const QDate &date);
    void SlotEDateChanged(const QDate &date);
    void SlotSetFilter();
    void SlotCheckFilter();
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Keys: 1 time range, 2 states, 3 critical path, 4 segment names, one per line.
    QHash<int, QString> m_filterTexts;
    // Used in place of the date edits while the time line box is checked.
    QDate m_timeLineStart;
    QDate m_timeLineEnd;
};

} // namespace Sim4DModule
