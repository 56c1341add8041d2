#pragma once

#include <AniObserver.h>

class AniAction;
class ActionElementView;
class AniNameTimeSubWidget;
class QAbstractItemView;
class QMainWindow;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class SequenceComplete;

// Base of the property panels that edit exactly one kind of action (a second
// base next to the panel's QMainWindow). It follows the document: whatever
// action of its kind was added or changed last is shown, and a removal of
// one of its kind empties the panel. It leaves the document when destroyed
// (through AniObserver).
class AnimationEditBasic : public AniObserver
{
public:
    explicit AnimationEditBasic(int aniType);

    void onEvent(AniEvent code, AniAction *action) override;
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
    // Set by endWithSequenceAndElements.
    SequenceComplete *sequence() const { return m_sequence; }

protected:
    // Called by setAniAction with an action of the panel's kind: the
    // panel's own fields.
    virtual void showKindFields(AniAction *action);

    // A scrolled panel form: begin puts the name-and-times strip on top and
    // returns the layout for the panel's own rows; end adds the key-frame
    // sequence and the element view, whose two requests become the panel's
    // signals sigAppendRelationNode / sigRemoveRelationNode. All three then
    // follow setAniAction.
    QVBoxLayout *beginScrolledForm(QMainWindow *panel);
    void endWithSequenceAndElements(QMainWindow *panel, QVBoxLayout *lay);

    int m_aniType;
    ActionElementView *m_elementView = nullptr;
    AniNameTimeSubWidget *m_nameTime = nullptr;
    SequenceComplete *m_sequence = nullptr;
    void *m_owner = nullptr;
};
