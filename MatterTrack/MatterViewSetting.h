/*
 * Offers three display choices as setter and getter pairs over check boxes, and exposes the two
 * buttons to callers.
 */
#pragma once
// "显示设置": which lines the procedure columns of the detail query show.
#include <QDialog>

class QCheckBox;
class QPushButton;

class MatterViewSetting : public QDialog
{
    Q_OBJECT
public:
    explicit MatterViewSetting(QWidget *parent = nullptr);
    ~MatterViewSetting() override;

    void setPlanDateShown(bool on);
    void setRealDateShown(bool on);
    void setTrackerShown(bool on);
    bool isPlanDateShown() const;
    bool isRealDateShown() const;
    bool isTrackerShown() const;

    QPushButton *okButton() const { return m_pBtnOk; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

private:
    // The constructor creates these as children of the dialog, which deletes them; the setters and
    // getters use them without a null check.
    QCheckBox *m_pChBoxPlanDate = nullptr;
    QCheckBox *m_pChBoxRealDate = nullptr;
    QCheckBox *m_pChBoxTracker = nullptr;
    QPushButton *m_pBtnOk = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
