#pragma once
// Options of a project-file import: overwrite or update, and whether an
// update keeps the actual dates entered here.
#include <QDialog>

class QCheckBox;
class QRadioButton;

class ChooseTimeColumnDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ChooseTimeColumnDlg(QWidget *parent = nullptr);

    int timeColumn = 0;
    QRadioButton *m_overwrite = nullptr;
    QRadioButton *m_update = nullptr;
    QCheckBox *m_keepActual = nullptr;

public slots:
    void accept() override;
    void reject() override;
    void slotStateChanged(bool checked);
};
