#pragma once
// Viewer command "ColorAnimation": adds or edits a colour feature animation of the
// viewport. Its dialog picks the elements in the viewport ("选取图元…"
// hides it; a right press brings it back with the selection) and writes
// the row on OK.
#include "FeatureCommandContext.h"


#include <SelectCommand.h>

#include <QObject>
#include <QPointer>

#include "ColorAnimatonAddDlg.h"

class ColorAnimatonAddCmd : public QObject, public SelectCommand
{
    Q_OBJECT
public:
    ColorAnimatonAddCmd();
    ~ColorAnimatonAddCmd() override;

    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    void OnActivate(bool active) override;
    int OnDeactivate(bool active) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;

    ColorAnimatonAddDlg *dialog() const { return m_dialog; }
    bool isPicking() const { return m_picking; }
    const FeatureCommandContext &context() const { return m_context; }

public slots:
    void slotFinish();
    void slotSelEdo();

private:
    FeatureCommandContext m_context;
    QPointer<ColorAnimatonAddDlg> m_dialog;
    bool m_picking = false;

};
