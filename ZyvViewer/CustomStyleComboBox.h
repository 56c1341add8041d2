#pragma once
// The drop-down list in the viewer page's one dark translucent look.
#include "CustomComboBox.h"

class CustomStyleComboBox : public CustomComboBox
{
    Q_OBJECT
public:
    explicit CustomStyleComboBox(QWidget *parent = nullptr);

    // The sheet of every state.
    static QString uniformStyleSheet();

protected:
    QString stateStyleSheet(bool open, bool chosen) const override;
};
