#pragma once
#include "AniSelectionSet.h"

#include <ViewerBase.h>

#include <QPoint>

class AniSelectCommand;
namespace Json {
class Value;
}
namespace vgx {
class CSceneNode;
class CViewer;
} // namespace vgx

// The 3D view of the animation workspace. "AniSelect" is its command at
// rest: every other command runs until it ends itself or is stopped, and
// then "AniSelect" starts again. The view owns the workspace's element
// selection and shows the animation's background (sky or colours).
class ModelViewerWidget : public ViewerBase
{
    Q_OBJECT
public:
    explicit ModelViewerWidget(QWidget *parent = nullptr);
    ~ModelViewerWidget() override;

    // Starts "AniSelect" with this view as its context, whatever is asked.
    bool executeSelectCommand(const QString &name = QString(), void *userData = nullptr, int mode = 0) override;
    // Ends the running command with the result and starts "AniSelect";
    // nothing while "AniSelect" or no command runs.
    void stopCurrentCommand(int result = 2) override;
    // Ends the command as finished from the event loop, when it still runs
    // then: for a command ended by a signal of its own dialog, which the
    // ending deletes.
    void stopCommandLater(AniSelectCommand *command);

    // Neither "AniSelect" nor a navigation or explosion command runs.
    bool canStopCurrentCommand() const;
    void stopEditCommand();
    void stopPositionEditCommand();

    void addSceneChild(vgx::CSceneNode *node);
    AniSelectionSet &selectionSet() { return m_selectionSet; }
    vgx::CViewer *sceneViewer() { return viewer(); }
    QPoint lastPressPos() const { return m_lastPressPos; }

    // The animation's "SkyData": null shows the default sky; "Sky" 1 the
    // sky from the settings; anything else one colour ("BackGroundType" 1)
    // or four corner colours.
    void applySkyData(const Json::Value &settings);
    void setViewAxesEnabled(bool on);
    // Zooms to the node's box when it is not empty; the view is redrawn.
    void zoomToNode(CSceneNodePtr node);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Takes the document's overlays and dimension nodes off this view and
    // tells the compositor to stop drawing on it.
    void releaseDocumentViews();

    AniSelectionSet m_selectionSet;
    QPoint m_lastPressPos;
};
