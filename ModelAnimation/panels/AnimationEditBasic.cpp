#include "AnimationEditBasic.h"

#include "ActionElementView.h"
#include "AniNameTimeSubWidget.h"

#include <AniAction.h>
#include <AniActionManager.h>

AnimationEditBasic::AnimationEditBasic(int aniType)
    : m_aniType(aniType)
{
    AniActionManager::instance()->addObserver(this);
}

AnimationEditBasic::~AnimationEditBasic() = default;

void AnimationEditBasic::onEvent(int code, void *p)
{
    if (code == AniActionManager::EventUndoState || !p)
        return;
    auto *action = static_cast<AniAction *>(p);
    if (action->aniType() != m_aniType)
        return;
    setAniAction(code == AniActionManager::EventRemoved ? nullptr : action);
}

void AnimationEditBasic::setSourceView(QAbstractItemView *view)
{
    if (m_elementView)
        m_elementView->setSourceView(view);
}

void AnimationEditBasic::setOwner(void *owner)
{
    m_owner = owner;
}

void AnimationEditBasic::setAniAction(AniAction *action)
{
    if (m_elementView) {
        m_elementView->setAniAction(action);
        m_elementView->expandAll();
    }
    if (m_nameTime)
        m_nameTime->setAniAction(action);
}

void AnimationEditBasic::setSubWidgets(AniNameTimeSubWidget *nameTime, ActionElementView *elementView)
{
    m_nameTime = nameTime;
    m_elementView = elementView;
}

void AnimationEditBasic::setElementViewVisible(bool visible)
{
    if (m_elementView)
        m_elementView->setVisible(visible);
}
