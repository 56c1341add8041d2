#pragma once
#include <QDate>
#include <QDialog>

class QDateEdit;

// Locate-time dialog of the time line: one date edit, OK and Cancel.
class TimeLineDialog : public QDialog
{
    Q_OBJECT
public:
    TimeLineDialog(QWidget *parent, const QDate &date);

    QDate date() const;
    QDateEdit *dateEdit() const { return m_edit; }

private:
    QDateEdit *m_edit = nullptr;
    QDate m_date;
};
