#pragma once
// The elements of a relate action that other items already hold, with a
// check per row: the checked ones are taken over for the current item.
// Closing the window counts as OK; Esc rejects.
#include <QDialog>
#include <QVTModel.h>
#include <QVTTable.h>

class ContextMenuTableView;

class RepeatRelateModelDlg : public QDialog
{
    Q_OBJECT
public:
    explicit RepeatRelateModelDlg(QWidget *parent = nullptr);
    ~RepeatRelateModelDlg() override;

    // Rows: edo_id, edo_name, item_name, relate_cur.
    QVTTable repeatTable() const { return m_repeatTable; }
    ContextMenuTableView *grid() const { return m_repeatGrid; }

    void setAllRelateCur(bool on);
    void setSelectedRelateCur(bool on);

public slots:
    void slotCheckSelect();
    void slotUncheckSelect();
    void slotCheckAll();
    void slotUncheckAll();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QVTTable m_repeatTable;
    ContextMenuTableView *m_repeatGrid = nullptr;
    QVTModel m_repeatModel;
};
