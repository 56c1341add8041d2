#pragma once
// Asks for a month range of the capital summary: both dates valid, the
// start not after the end.
#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

class SetManualInputDateDlg : public QDialog
{
    Q_OBJECT
public:
    SetManualInputDateDlg(const QDate &start, const QDate &end, QWidget *parent = nullptr);
    QDate startDate() const { return m_chosenStart; }
    QDate endDate() const { return m_chosenEnd; }
    QDateEdit *startEdit() const { return m_startDate; }
    QDateEdit *endEdit() const { return m_endDate; }

public slots:
    void slotsBtnOK();
    void slotsBtnCancel();

private:
    void init();

    QLabel *label;
    QLabel *label_2;
    QDateEdit *m_startDate;
    QLabel *label_3;
    QDateEdit *m_endDate;
    QPushButton *m_btnOK;
    QPushButton *m_btnCancel;
    QDate m_start;
    QDate m_end;
    QDate m_chosenStart;
    QDate m_chosenEnd;
};
