#pragma once
// Dialog of the colour feature animation: name, colour, the picked
// elements and the date range.
#include "PickingAnimationDlg.h"
#include "ViewerMenuHold.h"

#include <QColor>

class QPushButton;

class ColorAnimatonAddDlg : public PickingAnimationDlg
{
    Q_OBJECT
public:
    explicit ColorAnimatonAddDlg(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // {"color": the colour's number with alpha 255}.
    Json::Value content() const override;
    void updateColorButton();

    QPushButton *m_btnColor = nullptr;
    QPushButton *m_btnSelColor = nullptr;

public slots:
    void slotSelColor();

protected:
    void buildForm() override;
    void initKind() override;
    void loadContent(const Json::Value &content) override;

private:
    QColor m_color{255, 255, 255, 255};
    ViewerMenuHold m_menuHold;
};
