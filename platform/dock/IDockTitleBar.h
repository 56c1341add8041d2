#pragma once
// What a dock item asks of its title bar: the title it shows and whether it
// offers the float and close buttons.
#include <QString>

class IDockTitleBar
{
public:
    virtual ~IDockTitleBar() = default;
    virtual QString title() const = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual void setButtonsVisible(bool visible) = 0;
};
