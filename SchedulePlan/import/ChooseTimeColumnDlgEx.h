#pragma once
// Options of a network-plan import: overwrite or update, which dates an
// update takes, whether real dates are taken.
#include <QDialog>

class QCheckBox;
class QRadioButton;

class ChooseTimeColumnDlgEx : public QDialog
{
    Q_OBJECT
public:
    explicit ChooseTimeColumnDlgEx(QWidget *parent = nullptr);

    // PlanDateKind of the two date boxes.
    int dateKind() const;

    QCheckBox *m_planTime = nullptr;
    QCheckBox *m_expectTime = nullptr;
    QRadioButton *m_overwrite = nullptr;
    QRadioButton *m_update = nullptr;
    QCheckBox *m_keepReal = nullptr;

public slots:
    void accept() override;
    void reject() override;
    void slotStateChanged(bool checked);
};
