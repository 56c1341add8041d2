#pragma once
// Shows the rows of the open project's "change_log" table, read-only, as
// they stand when the dialog is opened.
#include <QDialog>

class QTableView;

class ChangeLogDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ChangeLogDlg(QWidget *parent = nullptr);

    QTableView *view() const { return m_tvChangeLog; }

private:
    QTableView *m_tvChangeLog;
};
