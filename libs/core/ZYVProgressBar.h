#pragma once
// The shared progress window: the controls library's progress bar behind
// the progress interface.
#include "IProgressCtrl.h"
#include "KernovaExport.h"

#include <ProgressBar.h>

class KERNOVA_EXPORT ZYVProgressBar : public ProgressBar, public IProgressCtrl
{
public:
    explicit ZYVProgressBar(QWidget *parent = nullptr);
    ~ZYVProgressBar() override;

    void SetVisible(bool visible) override;
    void SetMaximum(int maximum) override;
    void UpdateValue(int value) override;
    void SetDescription(const wchar_t *text) override;
};
