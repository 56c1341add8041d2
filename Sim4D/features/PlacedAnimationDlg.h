#pragma once
// The frame of the dialogs whose animation is placed over the viewport: the
// hint shown while placing and the button that hides the dialog for it.
#include "FeatureAnimationDlg.h"

class PlacedAnimationDlg : public FeatureAnimationDlg
{
    Q_OBJECT
public:
    using FeatureAnimationDlg::FeatureAnimationDlg;

    QLabel *m_tips = nullptr;
    QPushButton *m_btnSetPos = nullptr;

signals:
    void sigSetPos();
    void sigChanged();

public slots:
    void slotSetPos();

protected:
    // The bottom row with the hint and the placing button of that text.
    QHBoxLayout *placeButtonRow(const QString &buttonText, int buttonWidth = 0);
    // Hides the hint and binds the placing button.
    void initPlacing();
};
