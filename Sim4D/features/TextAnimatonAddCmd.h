#pragma once
// Viewer command "TextAnimation": adds or edits a text feature animation
// of the viewport with a live preview of the text, placed with the mouse.
#include "OverlayCommandBase.h"
#include "ViewerMenuHold.h"

#include <QPointer>

#include "TextAnimatonAddDlg.h"
class TextEntity;

class TextAnimatonAddCmd : public OverlayCommandBase
{
    Q_OBJECT
public:
    TextAnimatonAddCmd();
    ~TextAnimatonAddCmd() override;

    int OnExecuting() override;
    TextAnimatonAddDlg *dialog() const { return m_dialog; }
    TextEntity *preview() const;
    void rebuildPreview();

public slots:
    void slotFinish();
    void slotSetPos();
    void slotTextChanged();

protected:
    QWidget *dialogWidget() const override;
    void placeAt(const QPointF &place) override;

private:
    QPointer<TextAnimatonAddDlg> m_dialog;
    ViewerMenuHold m_menuHold;
};
