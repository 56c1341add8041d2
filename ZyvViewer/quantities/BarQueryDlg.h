#pragma once
// Edits one row of the rebar filter: every value the row can take as a
// check list, the row's current values checked; OK hands back the checked
// values joined by ";".
#include <QDialog>
#include <QStringList>
#include <QVector>

class QLabel;
class QPushButton;
class TreeWidget;

class BarQueryDlg : public QDialog
{
    Q_OBJECT
public:
    explicit BarQueryDlg(QWidget *parent = nullptr);

    void initForRow(int row);
    int row() const { return m_row; }

    void fillTypeList(int count, const QVector<int> &current);
    void fillClassificationList(int count, const QVector<int> &current);
    void fillJointTypeList(int count, const QVector<int> &current);
    void fillLevelTree(const QVector<QString> &current);
    void fillDiameterList(const QStringList &current);

    // Codes (rows 0, 1, 4) or texts (rows 2, 3) of the checked leaves.
    QString resultText(int row) const;

    TreeWidget *tree() const { return m_treeWidget; }
    QLabel *label() const { return m_label; }
    QPushButton *checkAllButton() const { return m_pBtnCheckedAll; }
    QPushButton *uncheckAllButton() const { return m_pBtnCancelAllChecked; }
    QPushButton *okButton() const { return m_pBtnOk; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void slotCheckedAll();
    void slotCancelCheckedAll();

private:
    void fillCodes(int count, const QVector<int> &current, QString (*caption)(int));
    void fillTexts(const QVector<struct TreeNodeData> &nodes, const QStringList &current);

    int m_row = -1;
    QLabel *m_label;
    TreeWidget *m_treeWidget;
    QPushButton *m_pBtnCheckedAll, *m_pBtnCancelAllChecked, *m_pBtnOk, *m_pBtnCancel;
};
