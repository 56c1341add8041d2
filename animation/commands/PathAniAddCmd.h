#pragma once
#include "CCustomNavigateCmd.h"

#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>

#include <QObject>

#include <vector>

class AniActionTransfrom;
class AniCommandHost;
class AniEditCommandHost;
class PathSymbol;
class QAction;
class QMenu;

namespace vgx {
class CViewer;
}

// Builds a path action for the selected elements from points clicked in
// the 3D view: every point lies in the horizontal plane of the first one
// (the elements' centre), a red polyline follows the cursor, the right
// button's menu finishes, drops the last point or adds the elements'
// present centre. Finishing writes one key frame per point, 2000 ms apart,
// and adds the action as one undo step; Esc discards it.
class PathAniAddCmd : public QObject, public CCustomNavigateCmd
{
    Q_OBJECT
public:
    PathAniAddCmd();
    ~PathAniAddCmd() override;

    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    void OnActivate(bool active) override;
    int OnDeactivate(bool active) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;
    void OnFinish() override;
    void OnCancel() override;

    const std::vector<vgx::CVec3f> &points() const { return m_points; }
    AniActionTransfrom *pendingAction() const { return m_action; }
    PathSymbol *pathSymbol() const { return m_pathSymbol.get(); }
    QAction *finishAction() const { return m_finishAction; }
    QAction *delPrePtAction() const { return m_delPrePtAction; }
    QAction *modelPosAction() const { return m_modelPosAction; }

    // The point of the ray under a screen point on the plane z = height;
    // false when the ray runs parallel to it.
    static bool screenPointOnHorizontalPlane(vgx::CViewer *viewer, int x, int y, double height, vgx::CVec3f &point);

public slots:
    void slotFinish();
    void slotDelPrePt();
    void slotModelPos();

private:
    void updateSymbol(const std::vector<vgx::CVec3f> &points);
    // Shows the context menu; returns the chosen item (null when none).
    virtual QAction *execMenu();

    AniCommandHost *m_page = nullptr;
    AniEditCommandHost *m_editHost = nullptr;
    AniActionTransfrom *m_action = nullptr;
    std::vector<vgx::CVec3f> m_points;
    vgx::CRefPtr<PathSymbol> m_pathSymbol;
    QMenu *m_menu = nullptr;
    QAction *m_finishAction = nullptr;
    QAction *m_delPrePtAction = nullptr;
    QAction *m_modelPosAction = nullptr;
    bool m_ended = false;
};

vgx::CCommand *createPathAniAddCmd();
