#pragma once

#include <AniObserver.h>

class AniAction;
class ActionElementView;
class AniNameTimeSubWidget;
class QAbstractItemView;

// Base of the property panels that edit exactly one kind of action (a second
// base next to the panel's QMainWindow). It follows the document: whatever
// action of its kind was added or changed last is shown, and a removal of
// one of its kind empties the panel. It leaves the document when destroyed
// (through AniObserver).
class AnimationEditBasic : public AniObserver
{
public:
    explicit AnimationEditBasic(int aniType);

    void onEvent(int code, void *action) override;
    ~AnimationEditBasic() override;
    virtual void setSourceView(QAbstractItemView *view);
    virtual void setOwner(void *owner);
    virtual void setAniAction(AniAction *action);
    virtual void setSubWidgets(AniNameTimeSubWidget *nameTime, ActionElementView *elementView);

    // Only for panels that have an element view.
    void setElementViewVisible(bool visible);

    int aniType() const { return m_aniType; }
    void *owner() const { return m_owner; }
    ActionElementView *elementView() const { return m_elementView; }
    AniNameTimeSubWidget *nameTimeWidget() const { return m_nameTime; }

protected:
    int m_aniType;
    ActionElementView *m_elementView = nullptr;
    AniNameTimeSubWidget *m_nameTime = nullptr;
    void *m_owner = nullptr;
};
