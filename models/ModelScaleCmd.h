#pragma once
// Viewer command "ScaleModel": scales the selected elements about the
// bottom centre of the selection by the mouse's distance from it (10000
// model units keep the size), on all axes or on the one chosen from the
// right button's menu; a left click stores, Esc puts them back.
#include "ModelEditCmd.h"

#include <QList>

class QAction;
class QMenu;

class ModelScaleCmd : public ModelEditCmd
{
    Q_OBJECT
public:
    ModelScaleCmd();
    ~ModelScaleCmd() override;

    int OnMouseMove(const vgx::CMouseEventArgs &event) override;
    // Shows the scale-mode menu; does not cancel.
    int RightMouseUp(const vgx::CMouseEventArgs &event) override;
    void restoreTransforms() override;

    // 1 all axes, 2 X, 3 Y, 4 Z.
    int scaleMode() const { return m_scaleMode; }
    QMenu *scaleMenu() const { return m_menu; }
    // The factors for a mouse at the distance from the pivot.
    vgx::CVec3f scaleFactors(float distance) const;

public slots:
    void slotScale();

protected:
    void afterStore() override;

private:
    QMenu *m_menu;
    QList<QAction *> m_actions;
    int m_scaleMode = 1;
};
