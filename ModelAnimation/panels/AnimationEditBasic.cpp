/*
 * Feeds document events and direct calls into one setAniAction, which hands the action to
 * whichever sub-widgets exist and then to the panel's own showKindFields. A panel gets its
 * sub-widgets by calling beginScrolledForm, adding its rows and calling
 * endWithSequenceAndElements, or by passing its own to setSubWidgets. Until then the pointers are
 * null, so their uses in setAniAction and the view setters are checked.
 */
#include "AnimationEditBasic.h"

#include "ActionElementView.h"
#include "AniNameTimeSubWidget.h"
#include "SequenceComplete.h"

#include <AniAction.h>
#include <AniActionManager.h>

#include <QMainWindow>
#include <QScrollArea>
#include <QVBoxLayout>

AnimationEditBasic::AnimationEditBasic(int aniType)
    : m_aniType(aniType)
{
    AniActionManager::instance()->addObserver(this);
}

AnimationEditBasic::~AnimationEditBasic() = default;

void AnimationEditBasic::onEvent(AniEvent code, AniAction *p)
{
    // Leaves before the call to aniType() below, which needs an action.
    if (code == AniActionManager::EventUndoState || !p)
        return;
    auto *action = static_cast<AniAction *>(p);
    if (action->aniType() != m_aniType)
        return;
    // The kind was checked first, so removing an action of another kind leaves the panel as it is.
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
    if (m_sequence)
        m_sequence->setAniAction(action);
    // Checked again because setAniAction can be called without going through onEvent's filter.
    if (action && action->aniType() == m_aniType)
        showKindFields(action);
}

void AnimationEditBasic::showKindFields(AniAction *) {}

QVBoxLayout *AnimationEditBasic::beginScrolledForm(QMainWindow *panel)
{
    auto *scroll = new QScrollArea(panel);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *lay = new QVBoxLayout(content);
    lay->setSpacing(3);
    m_nameTime = new AniNameTimeSubWidget(content);
    m_nameTime->setObjectName(QStringLiteral("name_time"));
    lay->addWidget(m_nameTime);
    return lay;
}

void AnimationEditBasic::endWithSequenceAndElements(QMainWindow *panel, QVBoxLayout *lay)
{
    // The layout's widget is still a child of the scroll area it goes into.
    QWidget *content = lay->parentWidget();
    // Valid only before setWidget below, which moves content under the scroll area's viewport.
    auto *scroll = static_cast<QScrollArea *>(content->parentWidget());
    m_sequence = new SequenceComplete(content);
    m_sequence->setObjectName(QStringLiteral("m_sequence"));
    lay->addWidget(m_sequence);
    auto *elements = new ActionElementView(content);
    elements->setObjectName(QStringLiteral("treeView"));
    lay->addWidget(elements);
    lay->addStretch();
    scroll->setWidget(content);
    panel->setCentralWidget(scroll);
    setSubWidgets(m_nameTime, elements);
    // Connected by name because the panel is known here only as a QMainWindow, which lacks these
    // signals; they are looked up at run time in its real class.
    QObject::connect(elements, SIGNAL(sigAppendRelationNode()), panel, SIGNAL(sigAppendRelationNode()));
    QObject::connect(elements, SIGNAL(sigRemoveRelationNode()), panel, SIGNAL(sigRemoveRelationNode()));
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
