#pragma once
// The four operations of a progress window.
struct IProgressCtrl
{
    virtual void SetVisible(bool visible) = 0;
    virtual void SetMaximum(int maximum) = 0;
    virtual void UpdateValue(int value) = 0;
    virtual void SetDescription(const wchar_t *text) = 0;

protected:
    ~IProgressCtrl() = default;
};
