#include "ColorAnimatonAddCmd.h"

#include "ColorAnimatonAddDlg.h"

#include <MirelProject.h>
#include <SelectionSet.h>
#include <ViewerBase.h>

ColorAnimatonAddCmd::ColorAnimatonAddCmd() = default;

ColorAnimatonAddCmd::~ColorAnimatonAddCmd()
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

bool ColorAnimatonAddCmd::Initial(int mode, void *context)
{
    m_context.initial(context);
    return SelectCommand::Initial(mode, context);
}

int ColorAnimatonAddCmd::OnExecuting()
{
    vgx::CCommand::OnExecuting();
    if (!m_dialog) {
        if (ViewerBase *viewer = m_context.viewer())
            viewer->getSelectionSet()->Clear(true);
        m_dialog = new ColorAnimatonAddDlg;
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->init(m_context.featureAnimationId());
        if (m_context.featureAnimationId() != 0 && m_context.viewer()) {
            m_context.highlightStoredEdos();
            m_dialog->setEdoList(m_context.viewer()->getSelectionSet()->GetAllSelectedNodes());
        }
        connect(m_dialog, &QDialog::accepted, this, &ColorAnimatonAddCmd::slotFinish);
        connect(m_dialog, &QDialog::rejected, this, &ColorAnimatonAddCmd::slotFinish);
        connect(m_dialog, &ColorAnimatonAddDlg::sigSelEdo, this, &ColorAnimatonAddCmd::slotSelEdo);
    }
    if (!m_dialog->isVisible())
        m_dialog->show();
    return 0;
}

void ColorAnimatonAddCmd::OnActivate(bool active)
{
    SelectCommand::OnActivate(active);
}

int ColorAnimatonAddCmd::OnDeactivate(bool active)
{
    return SelectCommand::OnDeactivate(active);
}

int ColorAnimatonAddCmd::OnMouseEvent(const vgx::CMouseEventArgs &event)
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

void ColorAnimatonAddCmd::slotSelEdo()
{
    m_picking = true;
}

void ColorAnimatonAddCmd::slotFinish()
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
