#pragma once
// The frame of the viewer commands whose dialog picks elements in the
// viewport ("选取图元…" hides the dialog; a right press brings it back with
// the selection) and writes the row with the dialog's content on OK.
#include "FeatureCommandContext.h"

#include <SelectCommand.h>

#include <QObject>
#include <QPointer>

class PickingAnimationDlg;

class PickingAnimationCmd : public QObject, public SelectCommand
{
    Q_OBJECT
public:
    ~PickingAnimationCmd() override;

    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    void OnActivate(bool active) override;
    int OnDeactivate(bool active) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;

    bool isPicking() const { return m_picking; }
    const FeatureCommandContext &context() const { return m_context; }

public slots:
    void slotFinish();
    void slotSelEdo();

protected:
    PickingAnimationCmd() = default;
    // The kind's dialog, made on the first run.
    virtual PickingAnimationDlg *createDialog() const = 0;
    PickingAnimationDlg *pickingDialog() const { return m_dialog; }

private:
    FeatureCommandContext m_context;
    QPointer<PickingAnimationDlg> m_dialog;
    bool m_picking = false;
};
