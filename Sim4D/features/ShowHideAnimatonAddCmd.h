#pragma once
// Viewer command "ShowHideAnimation": adds or edits a show/hide feature animation of the
// viewport. Its dialog picks the elements in the viewport ("选取图元…"
// hides it; a right press brings it back with the selection) and writes
// the row on OK.
#include "FeatureCommandContext.h"
#include "ViewerMenuHold.h"

#include <SelectCommand.h>

#include <QObject>
#include <QPointer>

#include "ShowHideAnimatonAddDlg.h"

class ShowHideAnimatonAddCmd : public QObject, public SelectCommand
{
    Q_OBJECT
public:
    ShowHideAnimatonAddCmd();
    ~ShowHideAnimatonAddCmd() override;

    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    void OnActivate(bool active) override;
    int OnDeactivate(bool active) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;

    ShowHideAnimatonAddDlg *dialog() const { return m_dialog; }
    bool isPicking() const { return m_picking; }
    const FeatureCommandContext &context() const { return m_context; }

public slots:
    void slotFinish();
    void slotSelEdo();

private:
    FeatureCommandContext m_context;
    QPointer<ShowHideAnimatonAddDlg> m_dialog;
    bool m_picking = false;
    ViewerMenuHold m_menuHold;
};
