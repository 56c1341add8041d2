#pragma once
// Asks for the range of a curve: start and end date, start not after end.
#include <QDate>
#include <QDialog>

class QDateEdit;

class TimeFilterWgt : public QDialog
{
    Q_OBJECT
public:
    TimeFilterWgt(const QDate &start, const QDate &end, QWidget *parent = nullptr);
    QDate startDate() const;
    QDate endDate() const;
    QDateEdit *startEdit() const { return m_startEdit; }
    QDateEdit *endEdit() const { return m_endEdit; }

public slots:
    void slotAccept();

private:
    QDateEdit *m_startEdit;
    QDateEdit *m_endEdit;
    QDate m_start;
    QDate m_end;
};
