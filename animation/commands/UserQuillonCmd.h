#pragma once
#include "AniSelectCommand.h"

#include <QDialog>
#include <QPointer>

class AniCommandHost;
class QDialog;

// "UserQuillonCmd": picking the elements of the steps of a one-click
// animation. It opens the page's one-click dialog (made by
// AniCommandHost::createUserQuillonDialog) and selects like "AniSelect";
// when the dialog asks for a step's elements (its sigSelectNode(QList<quint64>)
// with their object ids) they become the view's selection, the user
// changes it, and a right press hands the selected ids back to the dialog
// (its slot SetRelationNode(QSet<quint64>)) and shows it again. The
// dialog's sigClose() ends the command; Esc too, once the dialog's
// settleUnsavedChanges(bool) agrees.
class UserQuillonCmd : public AniSelectCommand
{
    Q_OBJECT
public:
    UserQuillonCmd();
    ~UserQuillonCmd() override;

    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    void OnActivate(bool active) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;

    QDialog *dialog() const { return m_dialog.data(); }

public slots:
    void slotSelectNode(const QList<quint64> &ids);
    void slotClose();

private:
    bool dialogLetsGo();

    AniCommandHost *m_host = nullptr;
    QPointer<QDialog> m_dialog;
};
