/*
 * Runs the cycle of picking elements for an animation: OnExecuting() opens the dialog,
 * slotSelEdo() starts picking once the dialog has hidden itself, and a right press in
 * OnMouseEvent() hands the selection back and shows the dialog again. The viewer's selection set
 * is the shared state: it feeds the dialog's list. slotFinish() writes the row on OK and ends the
 * command either way.
 */
#include "PickingAnimationCmd.h"

#include "PickingAnimationDlg.h"

#include <MirelProject.h>
#include <SelectionSet.h>
#include <ViewerBase.h>

PickingAnimationCmd::~PickingAnimationCmd()
{
    if (ViewerBase *viewer = m_context.viewer()) {
        viewer->getSelectionSet()->Clear(true);
        viewer->setDirty();
    }
    // deleteLater() is needed because slotFinish() runs inside a signal of the dialog, which must
    // outlive that call.
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
}

bool PickingAnimationCmd::Initial(int mode, void *context)
{
    m_context.initial(context);
    return SelectCommand::Initial(mode, context);
}

int PickingAnimationCmd::OnExecuting()
{
    vgx::CCommand::OnExecuting();
    if (!m_dialog) {
        if (ViewerBase *viewer = m_context.viewer())
            viewer->getSelectionSet()->Clear(true);
        m_dialog = createDialog();
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // For a stored row (id not 0) the list is read from the selection set, so
        // highlightStoredEdos() has to come first.
        m_dialog->init(m_context.featureAnimationId());
        if (m_context.featureAnimationId() != 0 && m_context.viewer()) {
            m_context.highlightStoredEdos();
            m_dialog->setEdoList(m_context.viewer()->getSelectionSet()->GetAllSelectedNodes());
        }
        // Both outcomes end in slotFinish(), which tells them apart by result(). Hiding the dialog
        // for picking emits neither signal.
        connect(m_dialog, &QDialog::accepted, this, &PickingAnimationCmd::slotFinish);
        connect(m_dialog, &QDialog::rejected, this, &PickingAnimationCmd::slotFinish);
        connect(m_dialog, &PickingAnimationDlg::sigSelEdo, this, &PickingAnimationCmd::slotSelEdo);
    }
    if (!m_dialog->isVisible())
        m_dialog->show();
    return 0;
}

void PickingAnimationCmd::OnActivate(bool active)
{
    SelectCommand::OnActivate(active);
}

int PickingAnimationCmd::OnDeactivate(bool active)
{
    return SelectCommand::OnDeactivate(active);
}

int PickingAnimationCmd::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    // A right press ends picking and is not passed on to SelectCommand; other events reach it only
    // while m_picking is set.
    if (event.Type() == vgx::CEventArgs::EVT_MOUSE_DOWN && event.Buttons == vgx::CMouseEventArgs::BTN_RIGHT) {
        m_picking = false;
        if (m_dialog && m_context.viewer()) {
            m_dialog->setEdoList(m_context.viewer()->getSelectionSet()->GetAllSelectedNodes());
            m_dialog->show();
        }
        return 0;
    }
    if (!m_picking)
        return 0;
    return SelectCommand::OnMouseEvent(event);
}

void PickingAnimationCmd::slotSelEdo()
{
    m_picking = true;
}

void PickingAnimationCmd::slotFinish()
{
    // 1 is QDialog::Accepted; after a rejection nothing is written.
    if (m_dialog && m_dialog->result() == 1) {
        FeatureAnimationEdit edit = m_context.editFrom(m_dialog);
        edit.writesEdoList = true;
        edit.edoList = m_context.selectedEdoList();
        edit.setFixedContent(m_dialog->content());
        FeatureAnimationWriter::write(MirelProject::instance(), edit);
    }
    m_context.endCommand(); // deletes this command
}
