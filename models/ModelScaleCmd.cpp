/*
 * Scales the selection about its pivot by the length of the rubber band, with four checkable menu
 * actions choosing the axes. slotScale turns the checked action into m_scaleMode, which
 * scaleFactors reads on the next mouse move. ViewerMenuLock is 1 from construction until the
 * destructor clears it.
 */
#include "ModelScaleCmd.h"

#include "CRubberSymbol.h"
#include "ModelCommandMath.h"
#include "SimModelViewer.h"

#include <ViewerMenuLock.h>

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <algorithm>

ModelScaleCmd::ModelScaleCmd() : m_menu(new QMenu)
{
    ViewerMenuLock::m_lock = 1;
    for (const QString &text : {QStringLiteral("缩放XYZ"), QStringLiteral("缩放X"), QStringLiteral("缩放Y"),
                                QStringLiteral("缩放Z")}) {
        auto *action = new QAction(text, this);
        action->setCheckable(true);
        m_menu->addAction(action);
        m_actions.append(action);
        connect(action, &QAction::toggled, this, &ModelScaleCmd::slotScale);
    }
    // Blocked so that ticking the default does not run slotScale; m_scaleMode already starts at 1.
    m_actions.front()->blockSignals(true);
    m_actions.front()->setChecked(true);
    m_actions.front()->blockSignals(false);
}

ModelScaleCmd::~ModelScaleCmd()
{
    removeRubberBand();
    if (ViewerMenuLock::m_lock == 1)
        ViewerMenuLock::m_lock = 0;
    // The menu has no parent and must be deleted by hand, while the actions are children of the
    // command.
    delete m_menu;
}

vgx::CVec3f ModelScaleCmd::scaleFactors(float distance) const
{
    // A distance of 10000 gives 1 and 5000 gives 0.5; in mode 2, 15000 gives (1.5, 1, 1).
    // kMinScale is the floor for a mouse on or near the pivot.
    const float s = std::max(distance / 10000.0f, ModelCommandMath::kMinScale);
    switch (m_scaleMode) {
    case 2:
        return {s, 1, 1};
    case 3:
        return {1, s, 1};
    case 4:
        return {1, 1, s};
    default:
        return {s, s, s};
    }
}

int ModelScaleCmd::OnMouseMove(const vgx::CMouseEventArgs &event)
{
    if (!m_viewer)
        return vgx::CMD_CONTINUE;
    const vgx::CVec3f p = dragRubberBand(event);
    applyToSelection(ModelCommandMath::scalingAbout(m_pivot, scaleFactors((p - m_pivot).Length())));
    m_viewer->setDirty();
    return vgx::CMD_CONTINUE;
}

int ModelScaleCmd::RightMouseUp(const vgx::CMouseEventArgs &event)
{
    (void)event;
    // Null when the menu is dismissed. slotScale may already have run for this action; a second
    // run gives the same mode.
    if (QAction *chosen = m_menu->exec(QCursor::pos()))
        emit chosen->toggled(true);
    return vgx::CMD_CONTINUE;
}

void ModelScaleCmd::slotScale()
{
    auto *from = qobject_cast<QAction *>(sender());
    for (QAction *a : qAsConst(m_actions)) {
        // Blocked, since a change made by setChecked would otherwise call this slot again.
        a->blockSignals(true);
        a->setChecked(false);
    }
    // Ticked even if the click has just unticked it, so choosing the current mode again keeps it.
    if (from)
        from->setChecked(true);
    for (int i = 0; i < m_actions.size(); ++i)
        if (m_actions[i]->isChecked()) {
            // The menu order gives the mode: the third action, index 2, is mode 3, which scales Y.
            m_scaleMode = i + 1;
            break;
        }
    for (QAction *a : qAsConst(m_actions))
        a->blockSignals(false);
}

void ModelScaleCmd::restoreTransforms()
{
    if (m_rubberBand)
        m_rubberBand->SetVisible(false);
    ModelEditCmd::restoreTransforms();
}

void ModelScaleCmd::afterStore()
{
    if (m_viewer)
        m_viewer->setDirty();
}
