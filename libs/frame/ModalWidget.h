#pragma once
// The translucent desktop-sized window that dims everything behind a
// message dialog.
#include "DialogBase.h"
#include "PanovaExport.h"

class PANOVA_EXPORT ModalWidget : public DialogBase
{
    Q_OBJECT

public:
    explicit ModalWidget(QWidget *parent);
    ~ModalWidget() override;

    void setBackgroundColor(int red, int green, int blue);
};
