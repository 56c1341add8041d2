#pragma once
#include <UICommand.h>

#include <vgx/CColor.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>

#include <QString>

#include <memory>
#include <vector>

class AniActionDim;
class AniCommandHost;
class CSphereNode;
class DistDimensionNode;
class PickNodeFilter;

namespace vgx {
class CSceneNode;
}

// What the three dimension commands share: the page they were started
// from, the points taken so far, the picking of model points with vertex
// snap (a purple ball marks a snapped vertex), the preview dimension and
// the creation of the dimension action.
//
// Esc and the right button end the command; a middle drag and the wheel
// navigate. Each left click that takes a point returns 1 (handled); the
// command keeps running after its last point until it is ended, so the
// created dimension stays in view.
class DimensionCmdBase : public UICommand
{
    Q_OBJECT
public:
    ~DimensionCmdBase() override;

    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    void OnActivate(bool active) override;
    int OnDeactivate(bool active) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;
    int RightMouseDown(const vgx::CMouseEventArgs &event) override;
    int LeftMouseUp(const vgx::CMouseEventArgs &event) override;
    int OnMouseMove(const vgx::CMouseEventArgs &event) override;

    int step() const { return m_step; }
    const vgx::CVec3f &firstPoint() const { return m_first; }
    const vgx::CVec3f &secondPoint() const { return m_second; }
    const vgx::CVec3f &cursorPoint() const { return m_cursor; }
    DistDimensionNode *preview() const { return m_preview.get(); }
    CSphereNode *snapMarker() const { return m_snapMarker.get(); }
    bool isAdjusting() const { return m_adjusting; }

protected:
    // Pixel rule of the snap: the angle command snaps within about 3 pixels
    // (squared distance below 10), the others within 22 pixels.
    enum SnapRule { SnapSquaredBelow10, SnapBelow22 };

    DimensionCmdBase(int kind, SnapRule rule);

    // The pick update of the command at the mouse position; false when it
    // gives no point (the click is then ignored).
    virtual bool updatePick(int x, int y) = 0;
    // Picks a model element's point under the pixel into the cursor point,
    // snapped to a near vertex when the document asks for snapping.
    bool pickModelPoint(int x, int y);
    void hideSnapMarker();
    // Creates the preview when missing and attaches it to the viewer.
    void ensurePreview(bool attach);
    // The document's current action when it is a dimension.
    static AniActionDim *currentDimension();
    // Registers a new dimension action of the command's kind from the
    // current time for 5000 ms (one undo step) and selects it in the
    // action editor.
    AniActionDim *createAction(const std::vector<vgx::CVec3f> &points);
    void addToSceneRoot(vgx::CSceneNode *node);

    // How the preview draws: dark grey at 18 pixels with the given text, or
    // in adjust mode as the current dimension does.
    struct PreviewLook
    {
        QString content;
        vgx::CColor colour{63, 63, 63, 255};
        int fontSize = 18;
    };
    PreviewLook previewLook(const QString &content) const;

    AniCommandHost *m_host = nullptr;
    int m_kind;
    SnapRule m_snapRule;
    int m_step = 0;
    vgx::CVec3f m_cursor;
    vgx::CVec3f m_first;
    vgx::CVec3f m_second;
    vgx::CVec3f m_hitNormal;
    vgx::CRefPtr<CSphereNode> m_snapMarker;
    std::unique_ptr<DistDimensionNode> m_preview;
    vgx::CRefPtr<PickNodeFilter> m_filter;
    bool m_adjusting = false;
};
