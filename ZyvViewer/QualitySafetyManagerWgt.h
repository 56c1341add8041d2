/*
 * Declares one abstract panel with the filter controls and link handling, and two thin subclasses
 * that fix its type and supply the layout and detail page. The date widgets and the grid come from
 * DateRecordPanel, which reaches this code through the overridden methods.
 */
#pragma once
// The quality ("质量管理") and safety ("安全管理") record panels over the
// one table quality_safety: by update date, with the last 7 or 30 days as
// shortcuts, and by inspection result.
#include "DateRecordPanel.h"

#include <QDate>
#include <functional>

class QButtonGroup;
class QRadioButton;
class QToolButton;

class QualitySafetyManagerWgt : public DateRecordPanel
{
    Q_OBJECT
public:
    // The type cannot be changed afterwards: title and filter both depend on it.
    QualitySafetyManagerWgt(int type, QWidget *parent = nullptr);

    QString composeFilter() const override;
    int type() const { return m_type; }
    CustomComboBox *statusList() const { return m_statusList; }
    QRadioButton *latest7Days() const { return m_btnLastest7days; }
    QRadioButton *latest30Days() const { return m_btnLastest30days; }
    QToolButton *clearButton() const { return m_btnClear; }
    QButtonGroup *buttonGroup() const { return m_pButtonGroup; }
    // Today's date for the day-range shortcuts (tests fix it).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

public slots:
    void slotUpdateView() override;
    void slotUpdateUrlColumn() override;
    void slotDateChanged();
    void slotStatusChanged();
    void slotLatestDays(int id);
    void slotClearFilter();

protected:
    // The address up to the query; slotUpdateUrlColumn appends "?id=" and the tenant, so an
    // override must return no query of its own.
    virtual QString detailPageBase() const = 0;
    QString tableName() const override;
    // Counted from 0, so the links sit in the fifth column; both grid layouts have to keep the
    // linked text there.
    int linkColumn() const override { return 4; }
    void firstFill() override;

private:
    void uncheckRadio();
    // start tells which date widget the user changed, so that checkDateRange knows which one to
    // put back.
    void dateWidgetChanged(bool start);

    QButtonGroup *m_pButtonGroup = nullptr;
    int m_type = 0;
    QRadioButton *m_btnLastest7days = nullptr;
    QRadioButton *m_btnLastest30days = nullptr;
    CustomComboBox *m_statusList = nullptr;
    QToolButton *m_btnClear = nullptr;
    // Called anew at each click on a shortcut, so a panel left open past midnight uses the new
    // day. It must not be empty.
    std::function<QDate()> m_today;
};

class QualityManagerWgt : public QualitySafetyManagerWgt
{
    Q_OBJECT
public:
    explicit QualityManagerWgt(QWidget *parent = nullptr) : QualitySafetyManagerWgt(0, parent) {}

protected:
    QString gridLayoutPath() const override;
    QString detailPageBase() const override;
};

class SafetyManagerWgt : public QualitySafetyManagerWgt
{
    Q_OBJECT
public:
    explicit SafetyManagerWgt(QWidget *parent = nullptr) : QualitySafetyManagerWgt(1, parent) {}

protected:
    QString gridLayoutPath() const override;
    QString detailPageBase() const override;
};
