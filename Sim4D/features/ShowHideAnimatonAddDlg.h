#pragma once
// Dialog of the show/hide feature animation: name, show or hide, the picked
// elements and the date range.
#include "PickingAnimationDlg.h"

class QRadioButton;

class ShowHideAnimatonAddDlg : public PickingAnimationDlg
{
    Q_OBJECT
public:
    explicit ShowHideAnimatonAddDlg(QWidget *parent = nullptr);

    // {"showHide": 0 when hiding is checked, else 1}.
    Json::Value content() const override;

    QRadioButton *m_radioShow = nullptr;
    QRadioButton *m_radioHide = nullptr;

protected:
    void buildForm() override;
    void initKind() override;
    void loadContent(const Json::Value &content) override;
};
