#pragma once
// Asks for the name and the parent folder of a new local project; accepts
// only when the project folder can be created and is empty.
#include <QDialog>

class QLineEdit;
class QToolButton;

class DlgSelectNewProjectPath : public QDialog
{
    Q_OBJECT
public:
    explicit DlgSelectNewProjectPath(QWidget *parent = nullptr);

    QString projectName() const;
    QString projectDir() const;

public slots:
    void accept() override;
    void SlotSelectProjectDir();

private:
    QLineEdit *m_projectName;
    QLineEdit *m_projectDir;
    QToolButton *m_btnSelect;
};
