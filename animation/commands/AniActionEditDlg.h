#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "新建动作": the name of a new plain action and the group it goes into.
// OK and Cancel only report (accepted() / rejected()); the command that
// owns the dialog ends and takes it with it. The pick button hides the
// dialog while the user selects the action's elements. Esc is ignored.
class AniActionEditDlg : public QDialog
{
    Q_OBJECT
public:
    explicit AniActionEditDlg(QWidget *parent = nullptr);

    // Builds the widgets and connects the buttons.
    void initUi();
    // The name as typed (blanks kept).
    QString actionName() const;
    void setGroupName(const QString &name);

    QLineEdit *nameEdit() const { return m_editName; }
    QLineEdit *groupNameEdit() const { return m_editGroupName; }
    QPushButton *selectButton() const { return m_btnSelEdo; }
    QPushButton *okButton() const { return m_btnOk; }
    QPushButton *cancelButton() const { return m_btnCancel; }

signals:
    void sigSelEdo();

public slots:
    void slotOk();
    void slotCancel();
    void slotSelEdo();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_editName = nullptr;
    QLineEdit *m_editGroupName = nullptr;
    QPushButton *m_btnSelEdo = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;
};
