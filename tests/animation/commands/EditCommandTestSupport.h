#pragma once
#include "ViewTestSupport.h"

#include <AniCommandHost.h>
#include <AniEditCommandHost.h>
#include <AniKeyFrameEditor.h>
#include <AniObserver.h>
#include <TransformEditPanel.h>

#include <vgx/CCommandManager.h>

#include <QWidget>

// The workspace page as the editing commands see it: its key-frame editor
// (current action and time, enabled state, play button), its position
// panel (check states, shown values, calls) and its view.
class FakeWorkspace : public AniCommandHost,
                      public AniEditCommandHost,
                      public TransformEditPanel,
                      public AniObserver,
                      public AniKeyFrameEditor
{
public:
    explicit FakeWorkspace(ModelViewerWidget *view) : view(view) {}

    // AniCommandHost
    ModelViewerWidget *viewerWidget() override { return view; }
    QWidget *hostWidget() override { return view; }
    void blockViewSignals(bool block) override { blocked = block; }
    void selectAniAction(uint32_t id, int keyIndex) override
    {
        selectedId = id;
        selectedKey = keyIndex;
    }
    void updateAniActionUI() override { ++uiUpdates; }

    // AniEditCommandHost
    int currentKeyTime() override { return keyTime; }
    void setEditorsEnabled(bool on) override { editorsEnabled = on; }
    void togglePlay() override;
    TransformEditPanel *positionPanel() override { return this; }

    // TransformEditPanel
    bool isOnlyPivotChecked() const override { return onlyPivot; }
    bool isAdjustAxisChecked() const override { return adjustAxis; }
    bool isShowBoxChecked() const override { return showBox; }
    int alignLevel() const override { return level; }
    void markStartEndFrame(bool start, bool end) override
    {
        startMarked = start;
        endMarked = end;
    }
    void uncheckBoxAndAxis() override { showBox = adjustAxis = false; }
    void setPositionEditEnabled(bool on) override { editEnabled = on; }
    void showPositionValues(const vgx::CVec3f &p) override { shownPosition = p; }
    void showRotationValues(const vgx::CVec3f &axis, float degrees) override
    {
        shownAxis = axis;
        shownDegrees = degrees;
    }
    void showScaleValues(const vgx::CVec3f &s) override { shownScale = s; }
    void updatePathSymbol() override { ++pathUpdates; }
    void hidePathSymbol() override { ++pathHides; }

    // The document's source of the current action.
    void onEvent(AniEvent, AniAction *) override {}
    AniAction *currentAction() const override { return current; }

    ModelViewerWidget *view;
    AniAction *current = nullptr;
    int keyTime = 0;
    bool blocked = false;
    uint32_t selectedId = 0;
    int selectedKey = -1;
    int uiUpdates = 0;
    bool editorsEnabled = true;
    int playToggles = 0;
    bool onlyPivot = false, adjustAxis = false, showBox = false;
    int level = 2;
    bool startMarked = false, endMarked = false;
    bool editEnabled = false;
    vgx::CVec3f shownPosition, shownAxis, shownScale;
    float shownDegrees = 0;
    int pathUpdates = 0, pathHides = 0;
};

// A shown view with a page registered as the document's key-frame editor.
class EditCommandTest : public ViewTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a command with the page as user data; the running command as
    // the given class (null when it did not start or is another).
    template <typename Command>
    Command *start(const char *name)
    {
        if (!view->executeCommand(QString::fromLatin1(name), static_cast<AniCommandHost *>(page.get()), 0))
            return nullptr;
        return dynamic_cast<Command *>(view->commandManager()->GetActiveCommand());
    }
    // Viewport pixel of a world point and back to widget coordinates.
    QPoint pixel(const vgx::CVec3f &p) { return at(p); }
    // Where the pick ray under a widget point meets the plane through q
    // with normal n.
    vgx::CVec3f onPlane(QPoint pos, const vgx::CVec3f &q, const vgx::CVec3f &n);
    // An element the compositor moves (registered with it as well).
    vgx::CVisualNode *addAnimatedElement(uint32_t objectId, vgx::CVec3f lo, vgx::CVec3f hi);
    void press(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void dragMove(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void release(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier);

    std::unique_ptr<FakeWorkspace> page;
};
