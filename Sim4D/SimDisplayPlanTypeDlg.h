#pragma once
// Asks the name and the kind of a new display scheme.
#include <QDialog>

class QDialogButtonBox;
class QLineEdit;
class QRadioButton;

namespace Sim4DModule {

class SimDisplayPlanTypeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SimDisplayPlanTypeDlg(QWidget *parent = nullptr);

    QString planName() const;
    // 1 construction, 2 demolition.
    int planType() const;

    void accept() override;

private:
    QLineEdit *m_pedtName = nullptr;
    QRadioButton *m_pbtnConstruct = nullptr;
    QRadioButton *m_pbtnDestroy = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};

} // namespace Sim4DModule
