#pragma once
// The designer window as item tracking opens it: refreshPreView after its
// preview action wrote the temporary files.
#include "JKQDesignerBaseWindow.h"

class JKQDesignerMainWindowEx : public JKQDesignerBaseWindow
{
    Q_OBJECT
public:
    explicit JKQDesignerMainWindowEx(QWidget *parent = nullptr);
    // Hides the actions item tracking does not use (open, save as).
    void hideUnnecessaryAction();

signals:
    void refreshPreView();

protected:
    void previewWritten() override { emit refreshPreView(); }
};
