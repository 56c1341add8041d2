#pragma once
// Viewer command "PathAnimation": adds or edits a path feature animation.
// The user picks elements, clicks the path points into the view (a red
// polyline) and sets the elements' start direction (a yellow arrow) with
// the mouse or as an angle; OK writes the points and the direction.
#include "FeatureCommandContext.h"

#include <SelectCommand.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>

#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>
#include <vector>

#include "PathAnimatonAddDlg.h"
class PathSymbol;
class QAction;
class QMenu;

class PathAnimatonAddCmd : public QObject, public SelectCommand
{
    Q_OBJECT
public:
    PathAnimatonAddCmd();
    ~PathAnimatonAddCmd() override;

    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    void OnActivate(bool active) override;
    int OnDeactivate(bool active) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;

    // "x y z" pieces joined by ","; empty for fewer than two points.
    static QString pointsText(const std::vector<vgx::CVec3f> &points);
    static QString vectorText(const vgx::CVec3f &v);
    // Parts that do not have three pieces are skipped.
    static std::vector<vgx::CVec3f> pointsFromText(const QString &text);
    // False (v unchanged) unless the text has exactly three pieces.
    static bool vectorFromText(const QString &text, vgx::CVec3f &v);
    // The signed angle of the direction to the x axis in whole degrees
    // (negative below the axis); 0 for a zero direction.
    static int angleOf(const vgx::CVec3f &direction);
    // The unit direction from the arrow's start to the mouse in the ground
    // plane; the zero vector when the two lie (almost) on one spot.
    static vgx::CVec3f groundDirection(const vgx::CVec3f &from, const vgx::CVec3f &to);

    PathAnimatonAddDlg *dialog() const { return m_dialog; }
    const std::vector<vgx::CVec3f> &points() const { return m_points; }
    const vgx::CVec3f &direction() const { return m_direction; }
    const std::vector<vgx::CVec3f> &arrowPoints() const { return m_arrow; }
    PathSymbol *pathSymbol() const { return m_pathSymbol.get(); }
    PathSymbol *arrowSymbol() const { return m_arrowSymbol.get(); }
    bool isPicking() const { return m_picking; }
    bool isEditingPath() const { return m_editingPath; }
    bool isSettingDirection() const { return m_settingDirection; }
    QMenu *menu() const { return m_menu; }
    QAction *returnAction() const { return m_returnAction; }
    QAction *delPrePtAction() const { return m_delPrePtAction; }
    QAction *modelPosAction() const { return m_modelPosAction; }
    // Chooses from the context menu in place of the user (tests).
    std::function<QAction *(QMenu *)> menuChooser;

public slots:
    void slotFinish();
    void slotSelEdo();
    void slotEditPath();
    void slotSetDir();
    void slotReturnPanel();
    void slotDelPrePt();
    void slotModelPos();
    void slotSetAngle(int angle);
    void slotSetPath(const QVector<double> &vecHeight);

private:
    bool selectionBox(vgx::CVec3f &min, vgx::CVec3f &max) const;
    bool hasSelection() const;
    void drawPath(const std::vector<vgx::CVec3f> &points);
    void updateDirectionArrow(const vgx::CVec3f &direction);
    void removePathActions();
    void markDirty() const;
    QAction *execMenu();

    FeatureCommandContext m_context;
    QPointer<PathAnimatonAddDlg> m_dialog;
    bool m_picking = false;
    bool m_editingPath = false;
    bool m_settingDirection = false;
    std::vector<vgx::CVec3f> m_points;
    vgx::CVec3f m_direction{1, 0, 0};
    std::vector<vgx::CVec3f> m_arrow;
    vgx::CRefPtr<PathSymbol> m_pathSymbol;
    vgx::CRefPtr<PathSymbol> m_arrowSymbol;
    QMenu *m_menu = nullptr;
    QAction *m_returnAction = nullptr;
    QAction *m_delPrePtAction = nullptr;
    QAction *m_modelPosAction = nullptr;
};
