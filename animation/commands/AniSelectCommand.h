#pragma once
#include "CCustomNavigateCmd.h"

#include <SelectCommand.h>

#include <QObject>
#include <QPointer>

#include <memory>

class AdjustLogoSizeDlg;
class AniActionLogo;
class ModelViewerWidget;
class QAction;
class QMenu;

// "AniSelect", the animation view's command at rest. A click picks the
// element under the cursor, a drag the elements inside the rectangle and
// under its corners: without keys the pick replaces the selection, Ctrl
// adds to it, Shift takes away from it, a click into empty space keeps it.
// The element under the cursor is highlighted. Esc clears the selection.
// A right click on a logo opens its menu: move, resize (with the size
// dialog) or delete. The view stays navigable: the wheel zooms to the
// cursor, a middle drag orbits about the model point under the press and
// a middle drag with Shift pans.
// The context is the owning ModelViewerWidget.
class AniSelectCommand : public QObject, public SelectCommand
{
    Q_OBJECT
public:
    AniSelectCommand();
    ~AniSelectCommand() override;

    bool Initial(int mode, void *context) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;
    void PickObjectsByRect(const vgx::CVec2<int> &corner1, const vgx::CVec2<int> &corner2) override;
    void PickObjectAtPt(const vgx::CVec2<int> &point) override;

    ModelViewerWidget *owner() const { return m_widget; }
    // A logo being moved by the mouse (between "调整位置" and the click).
    bool isMovingLogo() const { return m_movingLogo && currentLogo(); }
    // The logo last right-clicked, while the document still holds it.
    AniActionLogo *currentLogo() const;
    AdjustLogoSizeDlg *sizeDialog() const { return m_sizeDlg.get(); }
    QMenu *logoMenu() const { return m_menu.get(); }

public slots:
    void slotAdjustPos();
    void slotAdjustSize();
    void slotRemoveLogo();
    void slotWidthHeightChanged(int width, int height);
    void slotOk();
    void slotCancel();

protected:
    // The navigation of this command: it sees the command's viewer.
    class Navigation : public CCustomNavigateCmd
    {
    public:
        explicit Navigation(vgx::CCommand *outer) : m_outer(outer) {}
        vgx::CViewer *Viewer() const override { return m_outer->Viewer(); }
        int GetNavMode(const vgx::CMouseEventArgs &event) override;
        // Back to the centre of the scene: the pivot of an orbit that
        // starts over empty space.
        void recentre() { resetHomePivot(); }

    private:
        vgx::CCommand *m_outer;
    };

    void applyPick(const QVector<vgx::CRefPtr<vgx::CSceneNode>> &nodes);
    bool handleLogoMove(const vgx::CMouseEventArgs &event);
    bool openLogoMenu(const vgx::CMouseEventArgs &event);
    void endLogoMove(bool keep);
    int viewHeight() const;

    ModelViewerWidget *m_widget = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_actAdjustPos = nullptr;
    QAction *m_actAdjustSize = nullptr;
    QAction *m_actRemove = nullptr;
    // The logo is kept by id and its overlay asked for at each use: every
    // change of the action (an undo, a re-apply) replaces the overlay.
    uint32_t m_currentLogoId = 0;
    bool m_movingLogo = false;
    std::unique_ptr<AdjustLogoSizeDlg> m_sizeDlg;
    std::unique_ptr<Navigation> m_navigation;
    bool m_navigating = false;
};
