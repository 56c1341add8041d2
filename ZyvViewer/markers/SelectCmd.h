#pragma once
// The viewer page's default selection command ("ZyvViewerSelCmd"): the
// element selection, except that a click on a record marker goes to the
// page's overlay, and Esc also clears the marker selection.
#include "SelectCommand.h"

#include <QObject>
#include <vgx/RaySceneQueryResult.h>
#include <vector>

class MarkerPickTarget;

class SelectCmd : public QObject, public SelectCommand
{
    Q_OBJECT
public:
    SelectCmd();
    ~SelectCmd() override;

    bool Initial(int mode, void *context) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;
    void PickObjectsByRect(const vgx::CVec2<int> &corner1, const vgx::CVec2<int> &corner2) override;
    void PickObjectAtPt(const vgx::CVec2<int> &point) override;

    MarkerPickTarget *overlay() const { return m_pOverlay; }

protected:
    // Everything under the pixel, nearest first, markers included.
    virtual std::vector<vgx::RaySceneQueryResult> pickAll(const vgx::CVec2<int> &point);
    // The element pick of the base command.
    virtual void pickElementAt(const vgx::CVec2<int> &point);

private:
    MarkerPickTarget *m_pOverlay = nullptr;
};
