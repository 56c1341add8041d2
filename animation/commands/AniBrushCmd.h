#pragma once
#include "AniSelectCommand.h"

class AniCommandHost;

// "AniBrushCmd", the animation brush: the element selected when it starts
// is the source; the user selects target elements as with "AniSelect",
// and each right press copies the source's actions onto the selected
// targets (one undo step). Esc ends it.
class AniBrushCmd : public AniSelectCommand
{
    Q_OBJECT
public:
    AniBrushCmd();
    ~AniBrushCmd() override;

    bool Initial(int mode, void *context) override;
    void OnActivate(bool active) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;

    vgx::CSceneNode *sourceNode() const { return m_source.get(); }

private:
    AniCommandHost *m_host = nullptr;
    vgx::CRefPtr<vgx::CSceneNode> m_source;
};
