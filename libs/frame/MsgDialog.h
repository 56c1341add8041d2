#pragma once
// The frame's modal message box over a dimming overlay. The static helpers
// build, run and destroy a dialog and return 1 for OK, 0 otherwise.
#include "DialogBase.h"
#include "PanovaExport.h"

#include <QPointer>

class ModalWidget;

namespace Ui {
class MsgDialog;
}

class PANOVA_EXPORT MsgDialog : public DialogBase
{
    Q_OBJECT

public:
    explicit MsgDialog(QWidget *parent = nullptr);
    ~MsgDialog() override;

    void setTitle(const QString &title);
    void setMsgInfo(const QString &title, const QString &info);
    void setMsgInfo(const QString &info);
    void setMsgIcon(const QString &path);
    void setAlignment(Qt::Alignment alignment);

    static int showError(const QString &title, const QString &message);
    static int showPrompt(const QString &title, const QString &message);
    static int showSuccess(const QString &title, const QString &message);
    static int showWarning(const QString &title, const QString &message);

public slots:
    void slotOK();
    void slotClose();
    int exec() override;

protected:
    // Every way out (OK, Cancel, close button, Escape, window close) ends
    // here, so the overlay never outlives the question.
    void done(int result) override;

private:
    static int showMessage(const QString &title, const QString &message, const QString &icon);
    void closeOverlay();

    Ui::MsgDialog *ui;
    QPointer<ModalWidget> m_overlay;
    QPointer<ModalWidget> m_shownOverlay;
    static QPointer<ModalWidget> s_pModalWid;
};
