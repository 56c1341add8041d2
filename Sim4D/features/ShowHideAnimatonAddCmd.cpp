#include "ShowHideAnimatonAddCmd.h"

#include "ShowHideAnimatonAddDlg.h"

#include <MirelProject.h>
#include <SelectionSet.h>
#include <ViewerBase.h>

ShowHideAnimatonAddCmd::ShowHideAnimatonAddCmd() = default;

ShowHideAnimatonAddCmd::~ShowHideAnimatonAddCmd()
{
    if (ViewerBase *viewer = m_context.viewer()) {
        viewer->getSelectionSet()->Clear(true);
        viewer->setDirty();
    }
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
}

bool ShowHideAnimatonAddCmd::Initial(int mode, void *context)
{
    m_context.initial(context);
    return SelectCommand::Initial(mode, context);
}

int ShowHideAnimatonAddCmd::OnExecuting()
{
    vgx::CCommand::OnExecuting();
    if (!m_dialog) {
        if (ViewerBase *viewer = m_context.viewer())
            viewer->getSelectionSet()->Clear(true);
        m_dialog = new ShowHideAnimatonAddDlg;
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->init(m_context.featureAnimationId());
        if (m_context.featureAnimationId() != 0 && m_context.viewer()) {
            m_context.highlightStoredEdos();
            m_dialog->setEdoList(m_context.viewer()->getSelectionSet()->GetAllSelectedNodes());
        }
        connect(m_dialog, &QDialog::accepted, this, &ShowHideAnimatonAddCmd::slotFinish);
        connect(m_dialog, &QDialog::rejected, this, &ShowHideAnimatonAddCmd::slotFinish);
        connect(m_dialog, &ShowHideAnimatonAddDlg::sigSelEdo, this, &ShowHideAnimatonAddCmd::slotSelEdo);
    }
    if (!m_dialog->isVisible())
        m_dialog->show();
    return 0;
}

void ShowHideAnimatonAddCmd::OnActivate(bool active)
{
    SelectCommand::OnActivate(active);
}

int ShowHideAnimatonAddCmd::OnDeactivate(bool active)
{
    return SelectCommand::OnDeactivate(active);
}

int ShowHideAnimatonAddCmd::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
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

void ShowHideAnimatonAddCmd::slotSelEdo()
{
    m_picking = true;
}

void ShowHideAnimatonAddCmd::slotFinish()
{
    if (m_dialog && m_dialog->result() == 1) {
        FeatureAnimationEdit edit = m_context.editFrom(m_dialog);
        edit.writesEdoList = true;
        edit.edoList = m_context.selectedEdoList();
        const Json::Value content = m_dialog->content();
        edit.content = [content](const QVTRecord &, Json::Value &out) {
            out = content;
            return true;
        };
        FeatureAnimationWriter::write(MirelProject::instance(), edit);
    }
    m_context.endCommand(); // deletes this command
}
