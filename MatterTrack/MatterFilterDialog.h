#pragma once
// "条件过滤": the conditions that restrict the tracking-detail query, joined
// into one filter text of the table engine.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVTRecord.h>

class QFormLayout;
class MatterFilterData;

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

public slots:
    void slotGJSelectAllPBtn_clicked();
    void slotGJCancelAllPBtn_clicked();
    void slotTrackInfoSelectAllPBtn_clicked();
    void slotTrackInfoCancelAllPBtn_clicked();
    void slotCheckBoxChanged(int state);
    void slotOK();
    void slotCancel();

private:
    MatterFilterData *addCondition(const QString &fieldName, const QString &caption, int kind, int type, bool component);
    void walk(const QVTRecord &entry);
    void checkGroup(bool component, bool checked);

    QList<MatterFilterData *> m_conditions;
    QHash<MatterFilterData *, bool> m_savedStates;
    QVTRecord m_trackItem;
    QFormLayout *m_componentForm = nullptr;
    QFormLayout *m_trackForm = nullptr;
    MatterFilterData *m_planFinish = nullptr;
    MatterFilterData *m_realFinish = nullptr;
    MatterFilterData *m_tracker = nullptr;
};
