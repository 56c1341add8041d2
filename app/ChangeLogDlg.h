#pragma once
// Shows the rows of the open project's "change_log" table, read-only, as
// they stand when the dialog is opened.
#include <QDialog>

class ContextMenuTableView;

class ChangeLogDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ChangeLogDlg(QWidget *parent = nullptr);

    static QString layoutFile() { return QStringLiteral(":/Res/KQZ/ChangeLog/ChangeLog.KQZ"); }
    ContextMenuTableView *view() const { return m_tvChangeLog; }

private:
    ContextMenuTableView *m_tvChangeLog;
};
