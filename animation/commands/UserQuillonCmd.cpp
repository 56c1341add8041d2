/*
 * Alternates between a modal dialog and picking in the view. OnExecuting opens the dialog,
 * slotSelectNode loads a step's elements into the view's selection, and a right press sends the
 * selection back and shows the dialog again. The dialog is known only as a QDialog, so its signals
 * and slots are reached by name at run time.
 */
#include "UserQuillonCmd.h"

#include "AniCommandHost.h"
#include "ModelViewerWidget.h"

#include <AniActionManager.h>
#include <ViewerMenuLock.h>


#include <QDialog>
#include <QSet>

UserQuillonCmd::UserQuillonCmd() = default;

namespace {
const char kPickingHint[] = "框选构件（变为蓝色）后单击鼠标右键，交给当前工序并回到对话框";
}

UserQuillonCmd::~UserQuillonCmd()
{
    if (owner())
        owner()->setHint(QString());
    // Deleted from the event loop, because the command can end as a result of a signal the dialog
    // itself sent.
    if (m_dialog)
        m_dialog->deleteLater();
}

bool UserQuillonCmd::Initial(int mode, void *context)
{
    m_host = static_cast<AniCommandHost *>(context);
    // The base class is given the view as its context, not the host this command received.
    return AniSelectCommand::Initial(mode, m_host ? m_host->viewerWidget() : nullptr);
}

int UserQuillonCmd::OnExecuting()
{
    vgx::CCommand::OnExecuting();
    if (m_host)
        m_dialog = m_host->createUserQuillonDialog();
    if (m_dialog) {
        // Set before show, since Qt does not apply a changed modality to a window that is already
        // visible.
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->show();
        connect(m_dialog.data(), SIGNAL(sigClose()), this, SLOT(slotClose()));
        connect(m_dialog.data(), SIGNAL(sigSelectNode(QList<quint64>)), this, SLOT(slotSelectNode(QList<quint64>)));
    }
    return vgx::CMD_CONTINUE;
}

void UserQuillonCmd::OnActivate(bool active)
{
    SelectCommand::OnActivate(active);
    if (owner())
        owner()->changeCursor(ViewerBase::CURSOR_ARROW);
}

void UserQuillonCmd::slotClose()
{
    if (owner())
        owner()->stopCommandLater(this);
}

void UserQuillonCmd::slotSelectNode(const QList<quint64> &ids)
{
    if (!owner())
        return;
    // The dialog hides for the picking: the view says what to do.
    owner()->setHint(QString::fromUtf8(kPickingHint));
    AniSelectionSet &set = owner()->selectionSet();
    // The step's elements replace whatever was selected before; ids that match no node are left
    // out.
    set.clear();
    QVector<CSceneNodePtr> nodes;
    for (quint64 id : ids)
        if (vgx::CSceneNode *node = AniActionManager::instance()->nodeById(uint32_t(id)))
            nodes.append(CSceneNodePtr(node));
    set.addNodes(nodes);
}

int UserQuillonCmd::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    // Everything but a right press goes to the normal selection, which is how the user changes the
    // step's elements.
    if (event.Type() != vgx::CEventArgs::EVT_MOUSE_DOWN || event.Buttons != vgx::CMouseEventArgs::BTN_RIGHT)
        return AniSelectCommand::OnMouseEvent(event);
    if (owner() && m_dialog) {
        QSet<quint64> ids;
        for (const CSceneNodePtr &node : owner()->selectionSet().selectedNodes())
            ids.insert(node->Tag().GetObjID());
        QMetaObject::invokeMethod(m_dialog.data(), "SetRelationNode", Q_ARG(QSet<quint64>, ids));
        ViewerMenuLock::m_lock = 2;
        owner()->setHint(QString());
        m_dialog->show();
    }
    return vgx::CMD_CONTINUE;
}

// Ending the command deletes the dialog: it first settles what the user
// has not saved, and may keep the command going. A dialog without that
// question lets go at once.
bool UserQuillonCmd::dialogLetsGo()
{
    // Stays true when there is no dialog, or when it has no such method: invokeMethod then fails
    // and leaves the value alone. The direct connection is needed because the answer is read as
    // soon as the call returns.
    bool settled = true;
    if (m_dialog)
        QMetaObject::invokeMethod(m_dialog.data(), "settleUnsavedChanges", Qt::DirectConnection,
                                  Q_RETURN_ARG(bool, settled), Q_ARG(bool, true));
    return settled;
}

int UserQuillonCmd::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    // Key code 27 is Esc. A refusal from the dialog turns it into a plain continue, so the command
    // and its dialog stay.
    if (event.Type() == vgx::CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27)
        return dialogLetsGo() ? vgx::CMD_CANCELLED : vgx::CMD_CONTINUE;
    return AniSelectCommand::OnKeyEvent(event);
}
