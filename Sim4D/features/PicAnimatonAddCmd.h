#pragma once
// Viewer command "PicAnimation": adds or edits a picture feature animation
// of the viewport with a live preview of the picture, placed with the
// mouse. OK copies the picture into the project's "feature_animation/".
#include "OverlayCommandBase.h"

#include <QPointer>

#include "PicAnimatonAddDlg.h"
class PictureEntity;

class PicAnimatonAddCmd : public OverlayCommandBase
{
    Q_OBJECT
public:
    PicAnimatonAddCmd();
    ~PicAnimatonAddCmd() override;

    int OnExecuting() override;
    PicAnimatonAddDlg *dialog() const { return m_dialog; }
    PictureEntity *preview() const;
    void updatePreview();

public slots:
    void slotFinish();
    void slotSetPos();
    void slotChanged();

protected:
    QWidget *dialogWidget() const override;
    void placeAt(const QPointF &place) override;

private:
    QPointer<PicAnimatonAddDlg> m_dialog;
};
