/*
 * Creates a plain action from a name typed in a dialog and elements picked in the view.
 * OnExecuting() builds the dialog once and notes the current group as parent; the pick button
 * hides the dialog and lets mouse events through to the selection command until a right press
 * shows it again. Both ways out meet in slotFinish(), which registers the action or drops the
 * selection and asks the view to stop the command.
 */
#include "AniActionEditCmd.h"
#include <AniActionKinds.h>

#include "AniActionEditDlg.h"
#include "AniCommandHost.h"
#include "ModelViewerWidget.h"

#include <AniAction.h>
#include <AniActionManager.h>
#include <SelectionSet.h>


namespace {

// The dialog may be the sender of the signal that ends the command.
void deleteDialogLater(AniActionEditDlg *dialog)
{
    if (dialog)
        dialog->deleteLater();
}

} // namespace

AniActionEditCmd::AniActionEditCmd() : m_dialog(nullptr, deleteDialogLater) {}

// slotFinish clears the selection only on cancel; after OK it is cleared here.
AniActionEditCmd::~AniActionEditCmd()
{
    if (owner()) {
        owner()->getSelectionSet()->Clear(true);
        owner()->setDirty();
    }
}

bool AniActionEditCmd::Initial(int mode, void *context)
{
    m_host = static_cast<AniCommandHost *>(context);
    // The base class casts its context to the view widget, so it must not be handed the host.
    AniSelectCommand::Initial(mode, m_host ? m_host->viewerWidget() : nullptr);
    return true;
}

int AniActionEditCmd::OnExecuting()
{
    vgx::CCommand::OnExecuting();
    if (!m_dialog) {
        if (owner())
            owner()->getSelectionSet()->Clear(true);
        m_dialog.reset(new AniActionEditDlg);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->initUi();
        AniAction *current = AniActionManager::instance()->currentAction();
        // Noted when the dialog is built, so a later change of the current action does not move
        // the new one to another parent.
        if (current && current->isGroup()) {
            m_parentId = current->id();
            m_dialog->setGroupName(current->name());
        }
        connect(m_dialog.get(), &QDialog::accepted, this, &AniActionEditCmd::slotFinish);
        connect(m_dialog.get(), &QDialog::rejected, this, &AniActionEditCmd::slotFinish);
        connect(m_dialog.get(), &AniActionEditDlg::sigSelEdo, this, &AniActionEditCmd::slotSelEdo);
    }
    if (m_dialog->isHidden())
        m_dialog->show();
    return vgx::CMD_CONTINUE;
}

void AniActionEditCmd::OnActivate(bool active)
{
    AniSelectCommand::OnActivate(active);
}

int AniActionEditCmd::OnDeactivate(bool active)
{
    return AniSelectCommand::OnDeactivate(active);
}

void AniActionEditCmd::slotSelEdo()
{
    m_picking = true;
}

int AniActionEditCmd::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    if (event.Type() == vgx::CEventArgs::EVT_MOUSE_DOWN && event.Buttons == vgx::CMouseEventArgs::BTN_RIGHT) {
        m_picking = false;
        if (m_dialog)
            m_dialog->show();
    }
    // Outside picking, mouse events are swallowed and leave the selection alone.
    if (m_picking)
        return AniSelectCommand::OnMouseEvent(event);
    return vgx::CMD_CONTINUE;
}

void AniActionEditCmd::slotFinish()
{
    // A close after OK, or a second press, finds the command ending.
    if (m_finishing || !m_dialog)
        return;
    m_finishing = true;
    if (m_dialog->result() == QDialog::Accepted) {
        if (!m_action) {
            m_action = new AniAction(AniKindPlain);
            m_action->setParentId(m_parentId);
        }
        AniNodeList nodes;
        if (owner())
            for (const CSceneNodePtr &node : owner()->selectionSet().selectedNodes())
                nodes.push_back(node);
        m_action->setRelatedNodes(nodes);
        m_action->setName(m_dialog->actionName());
        // An id of 0 marks an action not yet registered. Nodes and name are set first, so
        // addAction receives it complete.
        if (m_action->id() == 0)
            AniActionManager::instance()->addAction(m_action, true);
    } else if (owner()) {
        owner()->selectionSet().clear();
    }
    m_dialog->hide();
    if (owner())
        owner()->stopCommandLater(this);
}
